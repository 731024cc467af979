#!/usr/bin/env python3
"""The real programs on desktops of other densities and themes, under Xvfb:
at scale 1, at QT_SCALE_FACTOR=2, with Xft.dpi 192 (set through xrdb, as a
desktop at twice the density sets it) and under a dark desktop theme (KDE's
Breeze Dark colours in kdeglobals, read by Qt's own KDE theme).

Checks that each window is twice the size at double density with the same
layout (the half-size picture matches the picture at scale 1), that under
the dark theme the windows stay light and the red text is the readable red, and
that under qt6ct with a 12 pt desktop font the windows, laid out at fixed
places, look as at scale 1 (their text whole).
Keeps every screenshot in <build>/tests/escritorio/capturas."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import escritorio as e  # noqa: E402

# KDE's Breeze Dark scheme, as kdeglobals holds it: background and text of each group.
BREEZE_OSCURO = {"Window": "49,54,59", "View": "35,38,41", "Button": "49,54,59",
                 "Selection": "61,174,233", "Tooltip": "49,54,59"}
KDEGLOBALS = "[General]\nColorScheme=BreezeDark\n" + "".join(
    "[Colors:%s]\nBackgroundNormal=%s\nForegroundNormal=239,240,241\n" % grupo
    for grupo in BREEZE_OSCURO.items())
AVISO_OSCURO = "El escritorio usa un tema oscuro"
# qt6ct, the usual Qt settings tool of desktops without one of their own, with a
# 12 pt desktop font (Qt 6's font text, as qt6ct writes it).
QT6CT = """[Appearance]
style=Fusion
standard_dialogs=default

[Fonts]
fixed="DejaVu Sans Mono,12,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
general="Liberation Sans,12,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
"""
# Share of pixels that may differ (by more than a quarter of the range) between
# the picture at scale 1 and the half-size picture at scale 2: text is drawn
# anew at each size; a control moved, cut or resized would differ far more.
DIFERENCIA_MAXIMA = 0.02


def pixeles(ruta):
    """(width, height, RGB bytes) of a picture, through ImageMagick."""
    salida = subprocess.run(["convert", ruta, "-format", "%w %h", "info:"], check=True,
                            capture_output=True, text=True, timeout=30).stdout.split()
    ancho, alto = int(salida[0]), int(salida[1])
    datos = subprocess.run(["convert", ruta, "-depth", "8", "rgb:-"], check=True,
                           capture_output=True, timeout=30).stdout
    return ancho, alto, datos


def diferencia(uno, dos, carpeta):
    """Share of pixels of the scale-1 picture that the half-size scale-2 picture
    does not match."""
    mitad = os.path.join(carpeta, "mitad.png")
    subprocess.run(["convert", dos, "-filter", "box", "-resize", "50%", mitad], check=True,
                   timeout=30)
    r = subprocess.run(["compare", "-metric", "AE", "-fuzz", "25%", uno, mitad, "null:"],
                       capture_output=True, text=True, timeout=30)
    if r.returncode not in (0, 1):
        e.fallar("compare: " + r.stderr)
    ancho, alto, _ = pixeles(uno)
    return float(r.stderr.split()[0]) / (ancho * alto)


class Sesion:
    """One desktop: an Xvfb of its own with its settings, both programs in it."""

    def __init__(self, nombre, carpeta, capturas, env=None, xrdb=None):
        self.nombre, self.carpeta, self.capturas = nombre, carpeta, capturas
        self.extra = env or {}
        self.xrdb = xrdb
        self.ventanas = {}  # name -> (width, height, screenshot)

    def tomar(self):
        with e.Procesos() as procesos:
            # -noreset: the resources set with xrdb outlive the clients.
            x = e.Escritorio(procesos, 2560, 2048, opciones=("-noreset",))
            if self.xrdb:
                subprocess.run(["xrdb", "-nocpp", "-merge", "-"], input=self.xrdb, text=True,
                               env=x.env(), check=True, timeout=30)
            base = e.Base(procesos, x, self.carpeta, extra=self.extra)
            entrada = x.esperar_ventana(base.pid, "Entrada al Sistema",
                                        abandonar=lambda: not base.vive())
            self.captura(x, entrada, "base_entrada")
            x.teclas(entrada, "Return")
            control = x.esperar_ventana(base.pid, "Calimbra")
            time.sleep(0.6)  # the clock's first tick
            self.captura(x, control, "base_control")
            with open("/proc/%d/maps" % base.pid) as f:
                self.bibliotecas = f.read()
            x.teclas(control, "ctrl+a")
            acerca = x.esperar_ventana(base.pid, "Acerca de...")
            self.captura(x, acerca, "base_acercade")
            # The grid with its filter: Ver, its third item.
            x.menu(control, "v", "Down", "Down", "Return")
            tabla = x.esperar_ventana(base.pid, "Tabla")
            time.sleep(0.3)  # the first page of the (empty) file
            self.captura(x, tabla, "base_tabla")
            self.clase, self.icono = (subprocess.run(
                ["xprop", "-id", control, propiedad], env=x.env(), capture_output=True,
                text=True, timeout=10).stdout for propiedad in ("WM_CLASS", "_NET_WM_ICON"))

            campo = procesos.lanzar([e.programa("fieldstation")], env=x.env(dict(
                self.extra, FIELDSTATION_COM1=os.path.join(self.carpeta, "sin-com1"))))
            entrada = x.esperar_ventana(campo.pid, "Entrada al Sistema")
            self.captura(x, entrada, "campo_entrada")
            x.teclas(entrada, "Return")
            control = x.esperar_ventana(campo.pid, "Calimbra")
            time.sleep(0.6)
            self.captura(x, control, "campo_control")
        with open(base.registro, errors="replace") as f:
            self.registro = f.read()
        return self

    def captura(self, x, ventana, nombre):
        ruta = os.path.join(self.capturas, "%s_%s.png" % (self.nombre, nombre))
        x.captura(ruta, ventana)
        _, _, ancho, alto = x.geometria(ventana)
        self.ventanas[nombre] = (ancho, alto, ruta)
        e.paso("%s %s: %dx%d" % (self.nombre, nombre, ancho, alto))


def comprobar_doble(uno, dos, carpeta):
    for nombre, (ancho, alto, ruta) in uno.ventanas.items():
        ancho2, alto2, ruta2 = dos.ventanas[nombre]
        if abs(ancho2 - 2 * ancho) > 1 or abs(alto2 - 2 * alto) > 1:
            e.fallar("%s %s: %dx%d, el doble de %dx%d sería %dx%d" % (
                dos.nombre, nombre, ancho2, alto2, ancho, alto, 2 * ancho, 2 * alto))
        parte = diferencia(ruta, ruta2, carpeta)
        e.paso("%s %s: %.1f %% de píxeles distintos a mitad de tamaño" % (
            dos.nombre, nombre, 100 * parte))
        if parte > DIFERENCIA_MAXIMA:
            e.fallar("%s %s: a mitad de tamaño difiere en %.1f %% de la escala 1" % (
                dos.nombre, nombre, 100 * parte))


def comprobar_igual(uno, otra):
    """Each window of otra as at scale 1: same size, the same picture."""
    for nombre, (ancho, alto, ruta) in uno.ventanas.items():
        ancho2, alto2, ruta2 = otra.ventanas[nombre]
        if (ancho2, alto2) != (ancho, alto):
            e.fallar("%s %s: %dx%d en lugar de %dx%d" % (otra.nombre, nombre, ancho2, alto2,
                                                         ancho, alto))
        r = subprocess.run(["compare", "-metric", "AE", "-fuzz", "25%", ruta, ruta2, "null:"],
                           capture_output=True, text=True, timeout=30)
        if r.returncode not in (0, 1):
            e.fallar("compare: " + r.stderr)
        parte = float(r.stderr.split()[0]) / (ancho * alto)
        e.paso("%s %s: %.1f %% de píxeles distintos" % (otra.nombre, nombre, 100 * parte))
        if parte > DIFERENCIA_MAXIMA:
            e.fallar("%s %s: difiere en %.1f %% de la escala 1 (¿texto cortado o movido?)" % (
                otra.nombre, nombre, 100 * parte))


def comprobar_claro(sesion):
    """Light windows; red text in the readable red, never the pure one."""
    for nombre, (ancho, alto, ruta) in sesion.ventanas.items():
        w, h, datos = pixeles(ruta)
        # The bottom left corner of the client area is the window's background.
        i = ((h - 3) * w + 3) * 3
        gris = sum(datos[i:i + 3]) / 3
        if gris < 200:
            e.fallar("%s %s: el fondo es oscuro (%d)" % (sesion.nombre, nombre, gris))
        if nombre.endswith("_control"):
            rojos = [datos[j] for j in range(0, len(datos), 3)
                     if datos[j] > 150 and datos[j + 1] < 40 and datos[j + 2] < 40]
            if not rojos:
                e.fallar("%s %s: no hay texto rojo (la hora)" % (sesion.nombre, nombre))
            if max(rojos) > 225:
                e.fallar("%s %s: hay rojo puro (%d), que no se lee sobre el gris" % (
                    sesion.nombre, nombre, max(rojos)))


def main():
    carpeta = e.carpeta_temporal("pantallas-")
    capturas = e.carpeta_artefactos(os.path.join("escritorio", "capturas"))
    try:
        kde = os.path.join(carpeta, "kde")
        os.makedirs(kde)
        with open(os.path.join(kde, "kdeglobals"), "w") as f:
            f.write(KDEGLOBALS)
        uno = Sesion("escala1", carpeta, capturas).tomar()
        dos = Sesion("escala2", carpeta, capturas, env={"QT_SCALE_FACTOR": "2"}).tomar()
        xft = Sesion("xft192", carpeta, capturas, xrdb="Xft.dpi: 192\n").tomar()
        oscuro = Sesion("oscuro", carpeta, capturas, env={
            "XDG_CURRENT_DESKTOP": "KDE", "KDE_SESSION_VERSION": "5",
            "XDG_CONFIG_HOME": kde}).tomar()
        ajustes = os.path.join(carpeta, "qt6ct")
        os.makedirs(os.path.join(ajustes, "qt6ct"))
        with open(os.path.join(ajustes, "qt6ct", "qt6ct.conf"), "w") as f:
            f.write(QT6CT)
        grande = Sesion("qt6ct12", carpeta, capturas, env={
            "QT_QPA_PLATFORMTHEME": "qt6ct", "XDG_CONFIG_HOME": ajustes}).tomar()
        if "libqt6ct" not in grande.bibliotecas:
            e.fallar("basestation no cargó el tema de qt6ct")
        comprobar_igual(uno, grande)

        comprobar_doble(uno, dos, carpeta)
        comprobar_doble(uno, xft, carpeta)
        for nombre, (ancho, alto, _) in uno.ventanas.items():
            if oscuro.ventanas[nombre][:2] != (ancho, alto):
                e.fallar("oscuro %s: %r en lugar de %dx%d" % (
                    nombre, oscuro.ventanas[nombre][:2], ancho, alto))
        if AVISO_OSCURO not in oscuro.registro:
            e.fallar("bajo el tema oscuro basestation no lo notó:\n" + oscuro.registro[-2000:])
        if AVISO_OSCURO in uno.registro:
            e.fallar("sin tema oscuro basestation dijo que lo había")
        comprobar_claro(uno)
        comprobar_claro(oscuro)
        # What the desktop file's StartupWMClass names.
        if not uno.clase.rstrip().endswith('"basestation", "basestation"'):
            e.fallar("WM_CLASS de basestation: %r" % uno.clase)
        # The program's own icon on its windows, in its sizes.
        if "Icon (16 x 16)" not in uno.icono or "Icon (128 x 128)" not in uno.icono:
            e.fallar("la ventana no lleva el icono del programa: %r" % uno.icono[:80])
        e.paso("capturas en " + capturas)
    finally:
        e.borrar_carpeta(carpeta)
    print("pantallas: ok")


if __name__ == "__main__":
    main()
