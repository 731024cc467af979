// Live view of the base station: one WebSocket brings the state, the reports
// and the temperatures of the last hour (drawn by grafico.js); nothing here can
// change the station.
"use strict";

const FILAS = 50;

function $(id) { return document.getElementById(id); }

function poner(id, texto) { $(id).textContent = texto === "" || texto == null ? "—" : texto; }

function hora(iso) {
  const d = new Date(iso);
  return isNaN(d) ? iso : d.toLocaleTimeString("es", { hour: "2-digit", minute: "2-digit",
                                                       second: "2-digit" });
}

const TEXTOS_ENLACE = {
  serie: {
    cerrado: () => "Ventana serie cerrada",
    abierto: (d) => "Abierta (" + d + ")",
    fallo: (d) => "Sin recibir: " + d,
  },
  escucha: {
    cerrado: () => "Ventana Internet cerrada",
    esperando: (d) => "Esperando conexión (" + d + ")",
    conectado: (d) => "Cliente conectado (" + d + ")",
    fallo: (d) => "Sin escuchar: " + d,
  },
};

function mostrarEnlace(id, enlace) {
  const texto = (TEXTOS_ENLACE[id][enlace.estado] || (() => enlace.estado))(enlace.detalle);
  const el = $(id);
  el.textContent = texto;
  el.classList.toggle("fallo", enlace.estado === "fallo");
  el.classList.toggle("bien", enlace.estado === "abierto" || enlace.estado === "conectado");
}

function mostrarEstado(e) {
  poner("motor", e.Motor);
  poner("alarma", e.Alarma);
  poner("temperatura", e.Temperatura);
  const imagen = $("imagen");
  if (e.imagen >= 1 && e.imagen <= 6) {
    imagen.src = "/imagen/" + e.imagen + ".png";
    imagen.alt = "Estado de " + (e.Motor || "el motor") + ", alarma " + (e.Alarma || "sin dato");
    imagen.hidden = false;
  } else {
    imagen.hidden = true;
  }
  mostrarEnlace("serie", e.serie);
  mostrarEnlace("escucha", e.escucha);
  poner("cambiado", e.cambiado ? hora(e.cambiado) : "");
}

function fila(r) {
  const tr = document.createElement("tr");
  for (const valor of [r.clave, r.Motor, r.Fecha, r.Temperatura, r.Alarma, r.Hora,
                       hora(r.guardado)]) {
    const td = document.createElement("td");
    td.textContent = String(valor);
    tr.appendChild(td);
  }
  return tr;
}

function agregarRegistros(lista) {
  const cuerpo = $("filas");
  for (const r of lista)
    cuerpo.insertBefore(fila(r), cuerpo.firstChild);
  while (cuerpo.childElementCount > FILAS)
    cuerpo.removeChild(cuerpo.lastChild);
}

function recibir(mensaje) {
  const m = JSON.parse(mensaje.data);
  if (m.tipo === "inicio") {
    $("estacion").textContent = m.estacion;
    document.title = "Calimbra · " + m.estacion;
    $("filas").replaceChildren();
    Grafico.reiniciar(m.bandas);
    agregarRegistros(m.registros);
    Grafico.agregar(m.serie);
  } else if (m.tipo === "cambios") {
    if (m.registros)
      agregarRegistros(m.registros);
    if (m.serie)
      Grafico.agregar(m.serie);
  }
  if (m.estado)
    mostrarEstado(m.estado);
}

document.addEventListener("DOMContentLoaded", () => {
  Grafico.dibujar();
  conectarCanal(recibir);
  // The hour slides on even when nothing arrives.
  setInterval(Grafico.dibujar, 30000);
  window.addEventListener("resize", Grafico.dibujar);
});
