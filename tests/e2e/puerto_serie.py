#!/usr/bin/env python3
"""The serial line of the real programs on a desktop, one case per run (each a
CTest test of the label e2e):

    puerto_serie.py eleccion | variable | ocupado | sin_permiso | campo

The port is chosen in the settings window ("&Archivo", "&Puerto serie...") as
an operator would, with the keyboard through xdotool; a socat pty pair stands
for the cable and is unplugged by ending it. Screenshots of the settings window
and of each state of the line go to <build>/tests/puerto_serie/capturas.
Every wait is bounded; only the processes started here are ended, by id."""

import os
import shutil
import stat
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import escritorio as e  # noqa: E402

# The line is tried again every 2 s: back within 3 s of the plug.
PLAZO_VUELTA = 3
CAMPO_CLIENTE = 5565 + e.BARRA_LINEA
CMD_AUTOMATICO = (5520, 3720, 1815, 375)


def recordar(carpeta_config, programa, dispositivo):
    """The choice a settings window left in an earlier run."""
    carpeta = os.path.join(carpeta_config, "Calimbra")
    os.makedirs(carpeta, exist_ok=True)
    with open(os.path.join(carpeta, programa + ".conf"), "w") as f:
        f.write("[puertoSerie]\ndispositivo=%s\n" % dispositivo)


def recordado(carpeta_config, programa):
    ruta = os.path.join(carpeta_config, "Calimbra", programa + ".conf")
    if not os.path.exists(ruta):
        return None
    with open(ruta) as f:
        for linea in f:
            if linea.startswith("dispositivo="):
                return linea.split("=", 1)[1].strip()
    return None


class Caso(e.Caso):
    def __init__(self, nombre):
        super().__init__("puerto-serie", nombre, os.path.join("puerto_serie", "capturas"))

    def captura(self, ventana, nombre, espera=1.1):
        ruta = self.ruta_captura(nombre)
        # The status line shows the last byte once a second: let it catch up.
        time.sleep(espera)
        self.x.captura(ruta, ventana)
        e.paso("captura " + ruta)

    def desenchufar(self):
        """Ends socat: both ends of the cable and their links go."""
        self.procesos.terminar(self.cable.proceso)
        e.esperar(lambda: not os.path.lexists(self.cable.a), 5, que="enlace quitado")

    def enchufar(self):
        self.cable = e.Cable(self.procesos, self.carpeta)
        return time.monotonic()

    def abrir_ajustes(self, ventana, pid):
        """"&Archivo", then "&Puerto serie...": the settings window. Archivo is the
        first menu, highlighted by Alt and opened by Down ("&Ayuda" shares its A)."""
        self.x.menu(ventana, "Down", "p")
        return self.x.esperar_ventana(pid, "Puerto serie", segundos=10)

    def elegir_dispositivo(self, dialogo, ruta):
        # The path box has the focus; its text is replaced and Enter is "Aceptar".
        self.x.teclas(dialogo, "End", "shift+Home")
        self.x.escribir(dialogo, ruta)
        self.x.teclas(dialogo, "Return")
        self.x.esperar_oculta(dialogo)

    def esperar_abierto(self, pid, ruta, desde, que):
        e.esperar(lambda: e.tiene_abierto(pid, ruta), PLAZO_VUELTA + 2, paso=0.05, que=que)
        tardo = time.monotonic() - desde
        self.comprobar(tardo <= PLAZO_VUELTA, "%s: %.1f s" % (que, tardo))
        return tardo


def abrir_campo(c, env, prefijo=()):
    """The real fieldstation, past its start-up window: (process, serial window)."""
    proceso = c.procesos.lanzar(list(prefijo) + [e.programa("fieldstation")], env=c.x.env(env))
    entrada = c.x.esperar_ventana(proceso.pid, "Entrada al Sistema")
    c.x.teclas(entrada, "Return")
    return proceso, c.x.esperar_ventana(proceso.pid, "Calimbra")


def enviar_y_esperar(c, lector, n, datos, que, segundos=PLAZO_VUELTA):
    extremo = e.Extremo(c.cable.b)
    extremo.escribir(datos)
    extremo.cerrar()
    lector.esperar_cuenta(n, segundos, que=que)


# No variable, a remembered device that is not there; the operator picks the
# cable in the settings window; the cable is unplugged and plugged back; the
# choice holds at the next start.
def eleccion(c):
    base = e.Base(c.procesos, c.x, c.carpeta, com1="")
    recordar(base.config, "basestation", os.path.join(c.carpeta, "ttyUSB-desenchufado"))
    ventana = base.abrir("serial")
    c.captura(ventana, "base-no-existe")
    dialogo = c.abrir_ajustes(ventana, base.pid)
    c.captura(dialogo, "ventana-puerto-serie")
    c.elegir_dispositivo(dialogo, c.cable.a)
    e.esperar(lambda: e.tiene_abierto(base.pid, c.cable.a), 5, que="el puerto elegido se abre")
    c.comprobar(recordado(base.config, "basestation") == c.cable.a, "la elección no se recordó")
    lector = e.Lector(base.db)
    enviar_y_esperar(c, lector, 1, b"Mo2aM28", "fila tras elegir el puerto")
    c.captura(ventana, "base-abierto")

    c.desenchufar()
    time.sleep(0.5)
    c.comprobar(base.vive(), "basestation terminó al desenchufar")
    c.captura(ventana, "base-perdido")
    desde = c.enchufar()
    tardo = c.esperar_abierto(base.pid, c.cable.a, desde, "el puerto vuelve")
    enviar_y_esperar(c, lector, 2, b"A33", "fila tras volver el puerto",
                     segundos=PLAZO_VUELTA - tardo + 0.5)
    e.paso("de vuelta en %.1f s; fila en %.1f s desde el enchufe" % (tardo, time.monotonic() - desde))
    c.captura(ventana, "base-de-nuevo")

    # The next start opens the remembered device by itself.
    c.procesos.terminar(base.proceso)
    lector.cerrar()
    base.lanzar()
    base.abrir("serial")
    e.esperar(lambda: e.tiene_abierto(base.pid, c.cable.a), 5, que="el recordado se abre al inicio")
    lector = e.Lector(base.db)
    enviar_y_esperar(c, lector, 3, b"Mo1iM22", "fila tras el reinicio")
    c.comprobar([f[:3] for f in e.filas_sqlite3(base.db)] == [
        ("Motor2", "28", "Activada"), ("Motor3", "33", "Activada"), ("Motor1", "22", "Inactivo")],
        "filas: %r" % e.filas_sqlite3(base.db))


# The variable fixes the device: the window says so, and the line uses it
# whatever was remembered.
def variable(c):
    base = e.Base(c.procesos, c.x, c.carpeta, com1=c.cable.a)
    recordar(base.config, "basestation", os.path.join(c.carpeta, "ttyUSB-recordado"))
    ventana = base.abrir("serial")
    e.esperar(lambda: e.tiene_abierto(base.pid, c.cable.a), 5, que="la variable manda")
    dialogo = c.abrir_ajustes(ventana, base.pid)
    c.captura(dialogo, "ventana-puerto-serie-variable")
    c.x.teclas(dialogo, "Escape")
    c.x.esperar_oculta(dialogo)
    lector = e.Lector(base.db)
    enviar_y_esperar(c, lector, 1, b"A27", "fila por el dispositivo de la variable")


# Another program holds the port: said as such; taken once it is free.
def ocupado(c):
    config = os.path.join(c.carpeta, "config")
    campo, _ = abrir_campo(c, {"FIELDSTATION_COM1": c.cable.a, "XDG_CONFIG_HOME": config})
    e.esperar(lambda: e.tiene_abierto(campo.pid, c.cable.a), 5, que="fieldstation tiene el puerto")
    base = e.Base(c.procesos, c.x, c.carpeta, com1=c.cable.a)
    ventana = base.abrir("serial")
    time.sleep(0.5)
    c.comprobar(not e.tiene_abierto(base.pid, c.cable.a), "dos programas con un puerto")
    c.captura(ventana, "base-ocupado")
    c.procesos.terminar(campo)
    desde = time.monotonic()
    c.esperar_abierto(base.pid, c.cable.a, desde, "libre, el puerto se toma")
    lector = e.Lector(base.db)
    enviar_y_esperar(c, lector, 1, b"Mo3iM31", "fila cuando el puerto quedó libre")
    # And the other way round: the field station finds the port held.
    campo, ventana_campo = abrir_campo(c, {"FIELDSTATION_COM1": c.cable.a,
                                           "XDG_CONFIG_HOME": config})
    time.sleep(0.5)
    c.comprobar(not e.tiene_abierto(campo.pid, c.cable.a), "dos programas con un puerto")
    c.captura(ventana_campo, "campo-ocupado")
    c.procesos.terminar(campo)


# The user may not open the device: the window says so and how to fix it; once
# the rights are there the line opens by itself.
def sin_permiso(c):
    setpriv = shutil.which("setpriv")
    if os.geteuid() != 0 or not setpriv:
        print("se omite: hace falta root y setpriv para abrir el dispositivo como otro usuario")
        return
    nadie = os.path.join(c.carpeta, "nadie")
    os.makedirs(nadie)
    os.chmod(c.carpeta, 0o755)
    os.chmod(nadie, 0o777)
    dispositivo = os.path.realpath(c.cable.a)
    os.chmod(dispositivo, 0)
    # The programs started as nobody, without any group.
    como_nadie = [setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"]
    base = e.Base(c.procesos, c.x, nadie, com1=c.cable.a,
                  extra={"XDG_RUNTIME_DIR": nadie, "HOME": nadie},
                  prefijo=como_nadie)
    ventana = base.abrir("serial")
    time.sleep(0.5)
    c.comprobar(base.vive() and not e.tiene_abierto(base.pid, c.cable.a),
                "abrió un dispositivo sin permiso")
    c.captura(ventana, "base-sin-permiso")
    campo, ventana_campo = abrir_campo(
        c, {"FIELDSTATION_COM1": c.cable.a, "XDG_CONFIG_HOME": os.path.join(nadie, "config"),
            "XDG_RUNTIME_DIR": nadie, "HOME": nadie},
        prefijo=como_nadie)
    time.sleep(0.5)
    c.comprobar(not e.tiene_abierto(campo.pid, c.cable.a), "abrió un dispositivo sin permiso")
    c.captura(ventana_campo, "campo-sin-permiso")
    # Ended first, so that the rights given below go to basestation alone.
    c.procesos.terminar(campo)
    # What the advice says, done by hand: the rights come, the line opens.
    os.chmod(dispositivo, stat.S_IRUSR | stat.S_IWUSR | stat.S_IRGRP | stat.S_IWGRP
             | stat.S_IROTH | stat.S_IWOTH)
    desde = time.monotonic()
    c.esperar_abierto(base.pid, c.cable.a, desde, "con permiso, el puerto se abre")
    lector = e.Lector(base.db)
    enviar_y_esperar(c, lector, 1, b"A21", "fila tras dar el permiso")


# The field station: the port chosen in its own settings window; unplugged, the
# activations say nothing went out; plugged back, they go out again.
def campo(c):
    config = os.path.join(c.carpeta, "config")
    recordar(config, "fieldstation", os.path.join(c.carpeta, "ttyUSB-desenchufado"))
    programa, ventana = abrir_campo(c, {"XDG_CONFIG_HOME": config})
    c.captura(ventana, "campo-no-existe")
    dialogo = c.abrir_ajustes(ventana, programa.pid)
    c.captura(dialogo, "ventana-puerto-serie-campo")
    c.elegir_dispositivo(dialogo, c.cable.b)
    e.esperar(lambda: e.tiene_abierto(programa.pid, c.cable.b), 5, que="el puerto elegido se abre")
    c.comprobar(recordado(config, "fieldstation") == c.cable.b, "la elección no se recordó")

    def activar_y_leer():
        extremo = e.Extremo(c.cable.a)
        c.x.clic(ventana, CMD_AUTOMATICO, CAMPO_CLIENTE)
        fin = time.monotonic() + 5
        leido = b""
        os.set_blocking(extremo.fd, False)
        while time.monotonic() < fin and not leido:
            try:
                leido = os.read(extremo.fd, 64)
            except BlockingIOError:
                time.sleep(0.02)
        extremo.cerrar()
        return leido

    c.comprobar(activar_y_leer() == b"A", "la activación no salió por el puerto elegido")
    c.captura(ventana, "campo-abierto")
    c.desenchufar()
    time.sleep(0.5)
    c.x.clic(ventana, CMD_AUTOMATICO, CAMPO_CLIENTE)
    # Before the 1.5 s timer hides "NO SE ENVIARON DATOS".
    c.captura(ventana, "campo-perdido", espera=0)
    desde = c.enchufar()
    c.esperar_abierto(programa.pid, c.cable.b, desde, "el puerto vuelve")
    c.comprobar(activar_y_leer() == b"A", "la activación no salió tras volver el puerto")
    c.captura(ventana, "campo-de-nuevo")


CASOS = {f.__name__: f for f in (eleccion, variable, ocupado, sin_permiso, campo)}


if __name__ == "__main__":
    e.correr(CASOS, Caso, "puerto_serie.py")
