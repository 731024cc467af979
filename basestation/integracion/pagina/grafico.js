// The chart of the last hour, drawn as the desktop draws its own: one line per
// motor in the motor's colour, the receiver's bands behind them, the temperature
// at round values, the times at round instants labelled with their zone.
"use strict";

const Grafico = (() => {
  const HORA_MS = 3600 * 1000;
  const COLORES = { Motor1: [31, 119, 180], Motor2: [255, 127, 14], Motor3: [44, 160, 44] };
  const OTRO = [110, 110, 110];
  // Instants a time mark may stand on: 1 s ... 1 h.
  const PASOS_MS = [1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600].map((s) => s * 1000);

  const puntos = new Map(); // "ms|motor" -> [ms, motor, grados or null]
  let bandas = [];
  let marcas = { y: [], pasoY: 0, x: [], pasoX: 0, zona: "" };

  function color(motor, alfa = 1) {
    const [r, g, b] = COLORES[motor] || OTRO;
    return "rgba(" + r + "," + g + "," + b + "," + alfa + ")";
  }

  // The smallest of 1, 2, 5 times a power of ten that is at least bruto.
  function pasoRedondo(bruto) {
    const potencia = Math.pow(10, Math.floor(Math.log10(bruto)));
    for (const m of [1, 2, 5, 10])
      if (m * potencia >= bruto - 1e-9)
        return m * potencia;
    return 10 * potencia;
  }

  function dos(n) { return String(Math.floor(n)).padStart(2, "0"); }

  // The browser's zone, as the times are written in it: "Europe/Madrid, UTC+01:00".
  function zona(ms) {
    const minutos = -new Date(ms).getTimezoneOffset();
    const desfase = "UTC" + (minutos >= 0 ? "+" : "-") + dos(Math.abs(minutos) / 60) + ":" +
                    dos(Math.abs(minutos) % 60);
    const nombre = Intl.DateTimeFormat().resolvedOptions().timeZone;
    return nombre && nombre !== "UTC" ? nombre + ", " + desfase : desfase;
  }

  function reiniciar(lista) {
    puntos.clear();
    bandas = lista || [];
  }

  function agregar(serie) {
    for (const [ms, , motor, grados] of serie)
      puntos.set(ms + "|" + motor, [ms, motor, grados === undefined ? null : grados]);
    dibujar();
  }

  function dibujar() {
    const lienzo = document.getElementById("lienzo");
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
    // The bands are named beside the plot, as on the desktop; on a phone inside it.
    const margenBandas = ancho >= 560;
    const izq = 40, der = margenBandas ? 96 : 10, arriba = 22, abajo = 40;
    const ahora = Date.now();
    for (const [clave, [ms]] of puntos)
      if (ms < ahora - HORA_MS)
        puntos.delete(clave);
    const datos = [...puntos.values()].filter(([, , g]) => g !== null).sort((a, b) => a[0] - b[0]);
    document.getElementById("sin-puntos").hidden = datos.length > 0;
    // The last hour, or less while the station has not been up that long.
    const desde = datos.length ? Math.max(ahora - HORA_MS, datos[0][0] - 30000) : ahora - HORA_MS;
    const lapso = Math.max(ahora - desde, 1000);

    // The temperatures shown: the data and the bands, at round values.
    const valores = datos.map((d) => d[2]);
    for (const b of bandas)
      valores.push(b.inferior, b.superior);
    let menor = Math.min(...valores.filter((v) => v !== null), 20);
    let mayor = Math.max(...valores.filter((v) => v !== null), 30);
    const altoTrazado = alto - arriba - abajo, anchoTrazado = ancho - izq - der;
    const pasoY = pasoRedondo((mayor - menor) / Math.max(2, Math.floor(altoTrazado / 28)));
    menor = Math.floor(menor / pasoY) * pasoY;
    mayor = Math.ceil(mayor / pasoY) * pasoY;
    if (mayor === menor)
      mayor = menor + pasoY;
    const x = (ms) => izq + ((ms - desde) / lapso) * anchoTrazado;
    const y = (v) => arriba + (1 - (v - menor) / (mayor - menor)) * altoTrazado;

    c.clearRect(0, 0, ancho, alto);
    c.font = "12px 'Liberation Sans', Arial, sans-serif";

    // The bands, behind everything, each named level with it where there is room.
    // Inside, at the left: the newest points are at the right.
    c.textAlign = "left";
    c.textBaseline = "middle";
    const xRotulo = margenBandas ? ancho - der + 10 : izq + 4;
    for (const b of bandas) {
      if (b.inferior === null || b.superior === null)
        continue;
      const arribaBanda = y(b.superior), abajoBanda = y(b.inferior);
      const centro = (arribaBanda + abajoBanda) / 2;
      c.fillStyle = color(b.motor, 0.1);
      c.fillRect(izq, arribaBanda, anchoTrazado, abajoBanda - arribaBanda);
      if (margenBandas) {
        c.fillStyle = color(b.motor, 0.35);
        c.fillRect(ancho - der + 2, arribaBanda, 3, abajoBanda - arribaBanda);
      }
      c.fillStyle = color(b.motor, 0.95);
      if (margenBandas && abajoBanda - arribaBanda >= 30) {
        c.fillText("Banda " + b.motor, xRotulo, centro - 7);
        c.fillText(b.inferior + " a " + b.superior, xRotulo, centro + 7);
      } else if (abajoBanda - arribaBanda >= 14) {
        c.fillText("Banda " + b.motor, xRotulo, centro);
      }
    }

    c.strokeStyle = "#d5dbe0";
    c.fillStyle = "#5b6670";
    c.lineWidth = 1;
    const decimales = pasoY < 1 ? Math.ceil(-Math.log10(pasoY)) : 0;
    const marcasY = [];
    for (let v = menor; v <= mayor + pasoY / 2; v += pasoY) {
      const redondo = Number(v.toFixed(decimales));
      marcasY.push(redondo);
      c.beginPath();
      c.moveTo(izq, y(redondo));
      c.lineTo(izq + anchoTrazado, y(redondo));
      c.stroke();
      c.fillText(redondo.toFixed(decimales).replace(".", ","), izq - 6, y(redondo));
    }

    // Time marks at round instants of the local clock, at least 70 px apart.
    const pasoX = PASOS_MS.find((p) => (p / lapso) * anchoTrazado >= 70) || HORA_MS;
    const desfaseMs = -new Date(desde).getTimezoneOffset() * 60000;
    const marcasX = [];
    c.textAlign = "center";
    c.textBaseline = "top";
    for (let ms = Math.ceil((desde + desfaseMs) / pasoX) * pasoX - desfaseMs; ms <= ahora;
         ms += pasoX) {
      marcasX.push(ms);
      c.beginPath();
      c.moveTo(x(ms), arriba);
      c.lineTo(x(ms), alto - abajo);
      c.stroke();
      const opciones = { hour: "2-digit", minute: "2-digit" };
      if (pasoX < 60000)
        opciones.second = "2-digit";
      c.fillText(new Date(ms).toLocaleTimeString("es", opciones), x(ms), alto - abajo + 4);
    }
    const textoZona = "Hora de " + zona(ahora);
    c.textAlign = "right";
    c.fillText(textoZona, izq + anchoTrazado, alto - abajo + 22);

    // One line per motor, in its colour; few points: each one shows.
    const motores = [...new Set(datos.map((d) => d[1]))].sort();
    for (const motor of motores) {
      const suyos = datos.filter((d) => d[1] === motor);
      c.strokeStyle = color(motor);
      c.fillStyle = color(motor);
      c.lineWidth = 2;
      c.beginPath();
      suyos.forEach(([ms, , v], i) => (i === 0 ? c.moveTo(x(ms), y(v)) : c.lineTo(x(ms), y(v))));
      c.stroke();
      if (suyos.length <= 120)
        for (const [ms, , v] of suyos) {
          c.beginPath();
          c.arc(x(ms), y(v), 3, 0, 2 * Math.PI);
          c.fill();
        }
    }
    // Which colour is which motor, above the plot.
    c.textAlign = "left";
    c.textBaseline = "middle";
    let izquierda = izq;
    for (const motor of motores) {
      c.fillStyle = color(motor);
      c.fillRect(izquierda, 6, 14, 4);
      c.fillStyle = "#1d2329";
      c.fillText(motor, izquierda + 18, 8);
      izquierda += 18 + c.measureText(motor).width + 14;
    }
    marcas = { y: marcasY, pasoY: pasoY, x: marcasX, pasoX: pasoX, zona: textoZona,
               desfaseMs: desfaseMs };
  }

  return { reiniciar, agregar, dibujar, marcas: () => marcas };
})();
