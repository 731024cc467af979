"""Runs one test program on an Xvfb display of its own (the xcb platform, no
window manager) and gives back its exit status; the display ends with it."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
import escritorio as e  # noqa: E402

with e.Procesos() as procesos:
    pantalla = e.Escritorio(procesos, 1280, 1024)
    entorno = pantalla.env({"QT_QPA_PLATFORM": "xcb"})
    sys.exit(subprocess.run(sys.argv[1:], env=entorno, timeout=240).returncode)
