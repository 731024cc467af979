// The plant: every station that records into the shared server, live over the
// WebSocket; silences count on here between the server's reads.
"use strict";

const ETIQUETAS = ["Estación", "Situación", "Motor", "Alarma", "Temperatura", "Línea serie",
                   "Escucha TCP", "Último registro"];
let planta = null;
let recibida = 0;

function $(id) { return document.getElementById(id); }

function duracion(ms) {
  const s = Math.floor(Math.max(0, ms) / 1000);
  const dos = (n) => String(n).padStart(2, "0");
  if (s < 60) return s + " s";
  if (s < 3600) return Math.floor(s / 60) + " min " + dos(s % 60) + " s";
  if (s < 86400) return Math.floor(s / 3600) + " h " + dos(Math.floor(s / 60) % 60) + " min";
  return Math.floor(s / 86400) + " d " + (Math.floor(s / 3600) % 24) + " h";
}

function hora(iso) {
  const d = new Date(iso);
  return isNaN(d) ? iso : d.toLocaleString("es", { day: "2-digit", month: "2-digit",
                                                   hour: "2-digit", minute: "2-digit",
                                                   second: "2-digit" });
}

function enlace(e) {
  return e.detalle ? e.estado + " (" + e.detalle + ")" : e.estado;
}

function celdas(e, silencio) {
  const callada = silencio > planta.silencioMaximoS * 1000;
  const situacion = callada ? "Callada hace " + duracion(silencio)
                            : "En línea (hace " + duracion(silencio) + ")";
  const registro = e.registro ? e.registro.Temperatura + " · " + e.registro.Motor + " · " +
                                    hora(e.registroEn) : "—";
  return [[e.estacion, ""], [situacion, "situacion"], [e.Motor || "—", ""],
          [e.Alarma || "—", ""], [e.Temperatura || "—", "celda-temperatura"],
          [enlace(e.serie), ""], [enlace(e.escucha), ""], [registro, ""]];
}

function mostrar() {
  const cuerpo = $("estaciones");
  cuerpo.replaceChildren();
  if (!planta)
    return;
  const pasado = Date.now() - recibida;
  for (const e of planta.estaciones) {
    const silencio = e.silencioMs + pasado;
    const tr = document.createElement("tr");
    tr.dataset.instalacion = e.instalacion;
    tr.classList.toggle("callada", silencio > planta.silencioMaximoS * 1000);
    tr.classList.toggle("propia", e.propia);
    celdas(e, silencio).forEach(([texto, clase], i) => {
      const td = document.createElement("td");
      td.textContent = texto;
      td.dataset.etiqueta = ETIQUETAS[i];
      if (clase)
        td.className = clase;
      tr.appendChild(td);
    });
    cuerpo.appendChild(tr);
  }
  $("umbral").textContent = duracion(planta.silencioMaximoS * 1000);
  $("error").hidden = !planta.error;
  $("error").textContent = planta.error ? "No se puede leer el servidor: " + planta.error : "";
}

function recibir(mensaje) {
  const m = JSON.parse(mensaje.data);
  if (m.tipo === "inicio")
    $("sin-planta").hidden = !!m.planta;
  if (m.planta) {
    planta = m.planta;
    recibida = Date.now();
    $("sin-planta").hidden = true;
    mostrar();
  }
}

document.addEventListener("DOMContentLoaded", () => {
  conectarCanal(recibir);
  setInterval(mostrar, 1000);
});
