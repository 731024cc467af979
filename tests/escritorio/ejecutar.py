#!/usr/bin/env python3
"""scripts/run as the README gives it: without a display it starts the program
under an Xvfb of its own and stops that Xvfb when the program ends (also when
the script is told to stop); with a display it leaves the display alone. The
program's options pass through, and an option wins over its variable."""

import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import escritorio as e  # noqa: E402

RAIZ = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def libre():
    for n in range(170, 230):
        if not os.path.exists("/tmp/.X%d-lock" % n) and not os.path.exists("/tmp/.X11-unix/X%d" % n):
            return ":%d" % n
    e.fallar("no hay número de pantalla libre")


def responde(pantalla):
    return subprocess.run(["xdpyinfo", "-display", pantalla], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=10).returncode == 0


def correr(programa, env):
    env = dict(env, ESTACIONES_BUILD=e.raiz_build())
    r = subprocess.run([os.path.join(RAIZ, "scripts", "run"), programa, "--version"], env=env,
                       capture_output=True, text=True, timeout=300)
    ultima = r.stdout.rstrip("\n").rsplit("\n", 1)[-1]
    if r.returncode != 0 or not re.fullmatch(re.escape(programa) + r" \d+(\.\d+)*", ultima):
        e.fallar("scripts/run %s --version: %d\n%s%s" % (programa, r.returncode, r.stdout,
                                                          r.stderr))
    return r


def main():
    sin = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    pantalla = libre()
    r = correr("basestation", dict(sin, ESTACIONES_DISPLAY=pantalla))
    if "Xvfb " + pantalla not in r.stdout:
        e.fallar("scripts/run no dijo que usaba Xvfb %s:\n%s" % (pantalla, r.stdout))
    numero = pantalla[1:]
    e.esperar(lambda: not os.path.exists("/tmp/.X%s-lock" % numero) and not responde(pantalla),
              10, paso=0.2, que="que scripts/run pare su Xvfb %s" % pantalla)
    e.paso("sin pantalla: Xvfb %s puesto y quitado" % pantalla)

    # The real program: --registros wins over BASESTATION_DB; the serial window
    # (Enter on the start-up window) makes the record file.
    carpeta = e.carpeta_temporal("ejecutar-")
    try:
        opcion, variable = os.path.join(carpeta, "opcion.mdb"), os.path.join(carpeta, "var.mdb")
        pantalla = libre()
        env = dict(sin, ESTACIONES_BUILD=e.raiz_build(), ESTACIONES_DISPLAY=pantalla,
                   BASESTATION_DB=variable, BASESTATION_COM1=os.path.join(carpeta, "sin-com1"),
                   BASESTATION_PORT=str(e.puerto_libre()))
        guion = subprocess.Popen([os.path.join(RAIZ, "scripts", "run"), "basestation",
                                  "--registros", opcion], env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            def entrar():
                salida = subprocess.run(
                    ["xdotool", "search", "--onlyvisible", "--name", "^Entrada al Sistema$"],
                    env=dict(sin, DISPLAY=pantalla), capture_output=True, text=True, timeout=10)
                ventanas = salida.stdout.split()
                if ventanas:
                    subprocess.run(["xdotool", "windowfocus", "--sync", ventanas[0], "key",
                                    "Return"], env=dict(sin, DISPLAY=pantalla), timeout=10)
                return os.path.exists(opcion)
            # Without the key the countdown opens it after 10 s.
            e.esperar(entrar, 60, paso=0.3, que="el archivo de --registros")
            # As a terminal's Ctrl+C or a service manager would stop it.
            os.kill(guion.pid, signal.SIGTERM)
            guion.wait(20)
        finally:
            if guion.poll() is None:
                os.kill(guion.pid, signal.SIGKILL)
                guion.wait(10)
        if os.path.exists(variable):
            e.fallar("se usó BASESTATION_DB pese a --registros")
        numero = pantalla[1:]
        e.esperar(lambda: not os.path.exists("/tmp/.X%s-lock" % numero) and not responde(pantalla),
                  10, paso=0.2, que="que scripts/run pare su Xvfb %s tras SIGTERM" % pantalla)
        e.paso("basestation --registros: su archivo, y Xvfb quitado tras SIGTERM")
    finally:
        e.borrar_carpeta(carpeta)

    # A display of ours: used, and still there afterwards.
    with e.Procesos() as procesos:
        x = e.Escritorio(procesos)
        correr("fieldstation", dict(sin, DISPLAY=x.pantalla))
        time.sleep(0.5)
        if not responde(x.pantalla) or x.xvfb.poll() is not None:
            e.fallar("scripts/run paró una pantalla que no era suya")
    e.paso("con pantalla: la dejó como estaba")
    print("ejecutar: ok")


if __name__ == "__main__":
    main()
