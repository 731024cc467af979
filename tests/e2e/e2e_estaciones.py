#!/usr/bin/env python3
"""The two real programs end to end, as an operator drives them: basestation and
fieldstation under Xvfb, a socat pty pair as the serial cable, a free loopback
port, xdotool for the keys and clicks, the record file read with sqlite3.

Covers a manual and an automatic activation over each path, each hidden station
window of basestation going on recording, and keeps a screenshot of each station
window in <build>/tests/e2e/capturas."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import escritorio as e  # noqa: E402

# Places in twips (left, top, width, height) and client heights, as laid out.
CAMPO_SERIAL = {
    # The client area and the status line below it: what lies above is the menu.
    "alto": 5565 + e.BARRA_LINEA,
    "cboLista": (360, 1200, 1935, 315),
    "cboAlarma": (360, 2280, 1935, 315),
    "txtTemperatura": (5040, 2280, 1215, 405),
    "cmdTransmite": (5520, 4200, 1815, 375),
}
CAMPO_INTERNET = {
    "alto": 7440,
    "txtIPservidor": (1680, 720, 2055, 285),
    "txtPuerto": (1680, 1080, 975, 285),
    "cboLista": (360, 1920, 1935, 315),
    "cboAlarma": (360, 3000, 1935, 315),
    "txtTemperatura": (4920, 3000, 1335, 375),
    "cmdConectar": (5520, 5160, 1815, 615),
}
MOTORES = ["Motor1", "Motor2", "Motor3"]
ALARMAS = ["Activada", "Inactivo"]
PLAZO_FILA = 10


class Recorrido:
    def __init__(self, carpeta, capturas):
        self.carpeta, self.capturas = carpeta, capturas
        self.procesos = e.Procesos()
        self.esperadas = []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.procesos.terminar_todos()
        return False

    def arrancar(self):
        self.x = e.Escritorio(self.procesos)
        e.paso("pantalla " + self.x.pantalla)
        self.cable = e.Cable(self.procesos, self.carpeta)
        self.base = e.Base(self.procesos, self.x, self.carpeta, com1=self.cable.a)
        self.campo = self.procesos.lanzar(
            [e.programa("fieldstation")],
            env=self.x.env({"FIELDSTATION_COM1": self.cable.b,
                            "FIELDSTATION_SERVER": "127.0.0.1",
                            "XDG_CONFIG_HOME": os.path.join(self.carpeta, "config")}))

    def esperar_fila(self, motor, temperatura, alarma, que):
        """The next row, as the sqlite3 command shows it, is the one expected."""
        self.esperadas.append((motor, temperatura, alarma))
        n = len(self.esperadas)
        filas = e.esperar(lambda: (lambda f: f if len(f) >= n else None)(
            e.filas_sqlite3(self.base.db)), PLAZO_FILA, paso=0.1, que=que)
        if [f[:3] for f in filas] != self.esperadas:
            e.fallar("%s: filas %r, se esperaban %r" % (que, filas, self.esperadas))
        e.paso("fila %d: %s" % (n, "|".join(filas[-1])))

    def elegir(self, ventana, diseno, motor, alarma):
        self.x.elegir(ventana, diseno["cboLista"], diseno["alto"], MOTORES.index(motor))
        self.x.elegir(ventana, diseno["cboAlarma"], diseno["alto"], ALARMAS.index(alarma))

    def temperatura(self, ventana, diseno, texto):
        self.x.reemplazar_texto(ventana, diseno["txtTemperatura"], diseno["alto"], texto)

    def captura(self, ventana, nombre):
        ruta = os.path.join(self.capturas, nombre + ".png")
        self.x.captura(ruta, ventana)
        e.paso("captura " + ruta)

    def correr(self):
        self.arrancar()
        try:
            self.recorrer()
        except BaseException:
            # What the screen showed when it went wrong, next to the screenshots.
            self.x.captura(os.path.join(self.capturas, "fallo.png"))
            raise

    def recorrer(self):
        x, base = self.x, self.base

        # Start-up windows: Enter takes the serial path, already selected.
        base_serial = base.abrir("serial")
        campo_entrada = x.esperar_ventana(self.campo.pid, "Entrada al Sistema")
        x.teclas(campo_entrada, "Return")
        campo_serial = x.esperar_ventana(self.campo.pid, "Calimbra")
        # No window manager: put the two programs side by side.
        x.mover(base_serial, 0, 0)
        x.mover(campo_serial, 640, 0)

        # Serial path, automatic: 27 falls in the second band.
        self.temperatura(campo_serial, CAMPO_SERIAL, "27")
        x.teclas(campo_serial, "alt+c")
        self.esperar_fila("Motor2", "27", "Activada", "activación automática por la vía serial")

        # Serial path, manual. Alt+V is both "Acti&var Manual" and the menu "&Ver"
        # in this window, so the button is clicked.
        self.elegir(campo_serial, CAMPO_SERIAL, "Motor3", "Inactivo")
        self.temperatura(campo_serial, CAMPO_SERIAL, "31")
        x.clic(campo_serial, CAMPO_SERIAL["cmdTransmite"], CAMPO_SERIAL["alto"])
        self.esperar_fila("Motor3", "31", "Inactivo", "activación manual por la vía serial")
        self.captura(base_serial, "basestation-frmControl")
        self.captura(campo_serial, "fieldstation-frmControl")

        # "&Ver" > "Via Internet" on both programs. In the field serial window the
        # menu is opened through the menu bar's keyboard mode (Alt, then V).
        x.teclas(base_serial, "alt+v", "Down", "Return")
        base_internet = x.esperar_ventana(base.pid, "Calimbra", excluir=[base_serial])
        x.esperar_oculta(base_serial)
        x.mover(base_internet, 0, 0)
        e.esperar(base.escuchando, 10, que="basestation escucha en %d" % base.puerto)
        x.menu(campo_serial, "v", "Down", "Return")
        campo_internet = x.esperar_ventana(self.campo.pid, "Calimbra", excluir=[campo_serial])
        x.esperar_oculta(campo_serial)
        x.mover(campo_internet, 640, 0)

        # Connect to the test's port (the window proposes 1007).
        x.reemplazar_texto(campo_internet, CAMPO_INTERNET["txtPuerto"], CAMPO_INTERNET["alto"],
                           str(base.puerto))
        x.clic(campo_internet, CAMPO_INTERNET["cmdConectar"], CAMPO_INTERNET["alto"])
        e.esperar(lambda: e.conexiones(base.puerto) >= 1, 10, que="conexión al puerto de la base")

        # Internet path, manual ("A&ctivacion Manual") and automatic ("Ac&tivacion Automatica").
        self.elegir(campo_internet, CAMPO_INTERNET, "Motor1", "Activada")
        self.temperatura(campo_internet, CAMPO_INTERNET, "22")
        x.teclas(campo_internet, "alt+c")
        self.esperar_fila("Motor1", "22", "Activada", "activación manual por Internet")
        self.temperatura(campo_internet, CAMPO_INTERNET, "33")
        x.teclas(campo_internet, "alt+t")
        self.esperar_fila("Motor3", "33", "Activada", "activación automática por Internet")
        # The caption says a telegram came, until the next tick of tmrTitulo.
        e.esperar(lambda: x.titulo(base_internet) == "Calimbra", 5, paso=0.1,
                  que="el título vuelve a Calimbra")
        self.captura(base_internet, "basestation-frmInternet")
        self.captura(campo_internet, "fieldstation-frmInternet")

        # The hidden serial window of the base goes on recording.
        x.teclas(campo_internet, "alt+v", "Return")
        e.esperar(lambda: x.visible(campo_serial), 10, paso=0.1, que="ventana serial del campo")
        self.temperatura(campo_serial, CAMPO_SERIAL, "24")
        x.teclas(campo_serial, "alt+c")
        self.esperar_fila("Motor1", "24", "Activada", "ventana serial oculta de la base")
        if x.visible(base_serial) or not x.visible(base_internet):
            e.fallar("la ventana serial de la base debía seguir oculta")

        # And so does its hidden Internet window, whose client stayed connected.
        x.teclas(base_internet, "alt+v", "Return")
        e.esperar(lambda: x.visible(base_serial), 10, paso=0.1, que="ventana serial de la base")
        x.esperar_oculta(base_internet)
        x.menu(campo_serial, "v", "Down", "Return")
        e.esperar(lambda: x.visible(campo_internet), 10, paso=0.1, que="ventana Internet del campo")
        self.temperatura(campo_internet, CAMPO_INTERNET, "29")
        x.teclas(campo_internet, "alt+t")
        self.esperar_fila("Motor2", "29", "Activada", "ventana Internet oculta de la base")

        filas = e.filas_sqlite3(base.db)
        if len(filas) != len(self.esperadas):
            e.fallar("filas de más: %r" % filas)
        fechas = {f[3] for f in filas}
        if len(fechas) != 1 or "" in fechas or any(not f[4] for f in filas):
            e.fallar("fecha u hora vacías o distintas: %r" % filas)
        if not base.vive() or self.campo.poll() is not None:
            e.fallar("un programa terminó antes de tiempo")


def main():
    inicio = time.monotonic()
    carpeta = e.carpeta_temporal("e2e-estaciones-")
    capturas = e.carpeta_artefactos(os.path.join("e2e", "capturas"))
    for viejo in os.listdir(capturas):
        os.remove(os.path.join(capturas, viejo))
    try:
        with Recorrido(carpeta, capturas) as r:
            r.correr()
    finally:
        e.borrar_carpeta(carpeta)
    e.paso("bien, en %.1f s" % (time.monotonic() - inicio))


if __name__ == "__main__":
    main()
