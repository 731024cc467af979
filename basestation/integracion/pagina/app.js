// Live view of the base station: one WebSocket brings the state, the reports
// and the temperatures of the last hour; nothing here can change the station.
"use strict";

const HORA_MS = 3600 * 1000;
const FILAS = 50;

const puntos = new Map(); // second (ms) -> temperature text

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

function agregarPuntos(serie) {
  for (const [ms, temperatura] of serie)
    puntos.set(ms, temperatura);
  dibujar();
}

// A temperature is a text; only those that read as a number are drawn.
function numero(texto) {
  return /^\s*[-+]?\d+(?:[.,]\d*)?\s*$/.test(texto) ? parseFloat(texto.replace(",", ".")) : null;
}

function etiquetaHora(ms, conSegundos) {
  const opciones = { hour: "2-digit", minute: "2-digit" };
  if (conSegundos)
    opciones.second = "2-digit";
  return new Date(ms).toLocaleTimeString("es", opciones);
}

function dibujar() {
  const lienzo = $("lienzo");
  const c = lienzo.getContext("2d");
  // As wide as its card, sharp on a high-density screen.
  const ancho = lienzo.clientWidth || lienzo.width, alto = lienzo.clientHeight || lienzo.height;
  const densidad = window.devicePixelRatio || 1;
  const pixelesAncho = Math.round(ancho * densidad), pixelesAlto = Math.round(alto * densidad);
  if (lienzo.width !== pixelesAncho || lienzo.height !== pixelesAlto) {
    lienzo.width = pixelesAncho;
    lienzo.height = pixelesAlto;
  }
  c.setTransform(densidad, 0, 0, densidad, 0, 0);
  const izq = 48, der = 16, arriba = 12, abajo = 28;
  const ahora = Date.now();
  for (const ms of puntos.keys())
    if (ms < ahora - HORA_MS)
      puntos.delete(ms);
  const datos = [...puntos.entries()]
    .map(([ms, t]) => [ms, numero(t)])
    .filter(([, v]) => v !== null)
    .sort((a, b) => a[0] - b[0]);
  $("sin-puntos").hidden = datos.length > 0;
  // The last hour, or less while the station has not been up that long.
  const desde = datos.length ? Math.max(ahora - HORA_MS, datos[0][0] - 30000) : ahora - HORA_MS;
  const lapso = ahora - desde;

  c.clearRect(0, 0, ancho, alto);
  c.font = "12px 'Liberation Sans', Arial, sans-serif";
  c.strokeStyle = "#d5dbe0";
  c.fillStyle = "#5b6670";
  c.lineWidth = 1;
  let menor = Math.min(...datos.map((d) => d[1]), 20);
  let mayor = Math.max(...datos.map((d) => d[1]), 30);
  const holgura = (mayor - menor) * 0.1 || 1;
  menor -= holgura;
  mayor += holgura;
  const x = (ms) => izq + ((ms - desde) / lapso) * (ancho - izq - der);
  const y = (v) => arriba + (1 - (v - menor) / (mayor - menor)) * (alto - arriba - abajo);

  c.textAlign = "right";
  c.textBaseline = "middle";
  for (let i = 0; i <= 4; i++) {
    const v = menor + ((mayor - menor) * i) / 4;
    c.beginPath();
    c.moveTo(izq, y(v));
    c.lineTo(ancho - der, y(v));
    c.stroke();
    c.fillText(v.toFixed(1), izq - 6, y(v));
  }
  c.textBaseline = "top";
  for (let i = 0; i <= 4; i++) {
    const ms = desde + (lapso * i) / 4;
    c.textAlign = i === 0 ? "left" : i === 4 ? "right" : "center";
    c.fillText(etiquetaHora(ms, lapso < 10 * 60000), x(ms), alto - abajo + 8);
  }

  c.strokeStyle = "#0000ff";
  c.fillStyle = "#0000ff";
  c.lineWidth = 2;
  c.beginPath();
  datos.forEach(([ms, v], i) => (i === 0 ? c.moveTo(x(ms), y(v)) : c.lineTo(x(ms), y(v))));
  c.stroke();
  // Few points: each one shows.
  if (datos.length <= 120)
    for (const [ms, v] of datos) {
      c.beginPath();
      c.arc(x(ms), y(v), 3, 0, 2 * Math.PI);
      c.fill();
    }
}

function recibir(mensaje) {
  const m = JSON.parse(mensaje.data);
  if (m.tipo === "inicio") {
    $("estacion").textContent = m.estacion;
    document.title = "Calimbra · " + m.estacion;
    $("filas").replaceChildren();
    puntos.clear();
    agregarRegistros(m.registros);
    agregarPuntos(m.serie);
  } else if (m.tipo === "cambios") {
    if (m.registros)
      agregarRegistros(m.registros);
    if (m.serie)
      agregarPuntos(m.serie);
  }
  if (m.estado)
    mostrarEstado(m.estado);
}

document.addEventListener("DOMContentLoaded", () => {
  dibujar();
  conectarCanal(recibir);
  // The hour slides on even when nothing arrives.
  setInterval(dibujar, 30000);
  window.addEventListener("resize", dibujar);
});
