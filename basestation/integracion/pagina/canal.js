// The push channel both pages share: one WebSocket to /ws, its state in the
// element #vivo, and a new try after a loss, waiting longer each time.
"use strict";

function vivo(conectado, texto) {
  const el = document.getElementById("vivo");
  el.textContent = texto;
  el.classList.toggle("conectado", conectado);
  el.classList.toggle("desconectado", !conectado);
}

function conectarCanal(recibir, espera = 1000) {
  const esquema = location.protocol === "https:" ? "wss://" : "ws://";
  const ws = new WebSocket(esquema + location.host + "/ws");
  ws.onopen = () => {
    espera = 1000;
    vivo(true, "En vivo");
  };
  ws.onmessage = recibir;
  ws.onclose = () => {
    vivo(false, "Sin conexión con la estación; se reintenta…");
    setTimeout(() => conectarCanal(recibir, Math.min(espera * 2, 30000)), espera);
  };
}
