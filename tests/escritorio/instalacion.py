#!/usr/bin/env python3
"""What a packager and a user get: `cmake --install` into a DESTDIR and any
prefix (case instalar), and the Debian packages built with CPack, installed
with dpkg on this machine, started and removed again (case paquete).

Usage: instalacion.py instalar|paquete <build folder>"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

PROGRAMAS = ("basestation", "fieldstation")
TAMANOS = (16, 22, 24, 32, 48, 64, 128, 256)
SALTAR = 77  # CTest SKIP_RETURN_CODE


def fallar(texto):
    print("FALLO: " + texto, file=sys.stderr, flush=True)
    sys.exit(1)


def correr(args, env=None, timeout=120, comprobar=True):
    r = subprocess.run(args, capture_output=True, text=True, timeout=timeout, env=env)
    if comprobar and r.returncode != 0:
        fallar("%s terminó con %d:\n%s%s" % (" ".join(args), r.returncode, r.stdout, r.stderr))
    return r


def sin_pantalla():
    """An environment without any display: a program that opened a window fails."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env["QT_QPA_PLATFORM"] = "xcb"
    return env


def version_y_ayuda(binario, programa, version):
    r = correr([binario, "--version"], env=sin_pantalla(), timeout=30)
    if r.stdout != "%s %s\n" % (programa, version):
        fallar("%s --version dio %r" % (binario, r.stdout))
    r = correr([binario, "--help"], env=sin_pantalla(), timeout=30)
    for parte in ("Uso:", "Opciones:", "--version", "--serie"):
        if parte not in r.stdout:
            fallar("%s --help no dice %r:\n%s" % (binario, parte, r.stdout))


def version_del_proyecto(build):
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for linea in f:
            if linea.startswith("CMAKE_PROJECT_VERSION:"):
                return linea.split("=", 1)[1].strip()
    fallar("CMakeCache.txt sin CMAKE_PROJECT_VERSION")


def lado_png(ruta):
    with open(ruta, "rb") as f:
        cabeza = f.read(24)
    if cabeza[:8] != b"\x89PNG\r\n\x1a\n":
        fallar("no es PNG: " + ruta)
    return struct.unpack(">II", cabeza[16:24])


def entrada_escritorio(ruta):
    valores = {}
    with open(ruta, encoding="utf-8") as f:
        for linea in f:
            if "=" in linea and not linea.startswith("#"):
                clave, valor = linea.rstrip("\n").split("=", 1)
                valores[clave] = valor
    return valores


def comprobar_arbol(raiz, programa, version):
    """The files of one program under an installed prefix, each checked."""
    binario = os.path.join(raiz, "bin", programa)
    if not os.access(binario, os.X_OK):
        fallar("falta el programa " + binario)
    version_y_ayuda(binario, programa, version)

    escritorio = os.path.join(raiz, "share", "applications", programa + ".desktop")
    r = correr(["desktop-file-validate", escritorio], comprobar=False)
    if r.returncode != 0 or r.stdout.strip() or r.stderr.strip():
        fallar("desktop-file-validate %s:\n%s%s" % (escritorio, r.stdout, r.stderr))
    entrada = entrada_escritorio(escritorio)
    if entrada.get("Exec", "").split()[0] != programa or entrada.get("Icon") != programa:
        fallar("%s: Exec o Icon no nombran %s: %r" % (escritorio, programa, entrada))
    for clave in ("Name", "GenericName", "Comment"):
        if not re.search("[áéíóúñ]| de | y ", entrada.get(clave, "")):
            fallar("%s: %s no está en castellano: %r" % (escritorio, clave, entrada.get(clave)))

    iconos = os.path.join(raiz, "share", "icons", "hicolor")
    for t in TAMANOS:
        png = os.path.join(iconos, "%dx%d" % (t, t), "apps", programa + ".png")
        if not os.path.exists(png) or lado_png(png) != (t, t):
            fallar("icono %s: falta o no mide %dx%d" % (png, t, t))
    svg = os.path.join(iconos, "scalable", "apps", programa + ".svg")
    ET.parse(svg)

    metainfo = [n for n in os.listdir(os.path.join(raiz, "share", "metainfo"))
                if n.endswith("." + programa + ".metainfo.xml")]
    if len(metainfo) != 1:
        fallar("metainfo de %s: %r" % (programa, metainfo))
    ruta = os.path.join(raiz, "share", "metainfo", metainfo[0])
    r = correr(["appstreamcli", "validate", "--no-net", "--pedantic", ruta], comprobar=False)
    if r.returncode != 0:
        fallar("appstreamcli validate %s:\n%s%s" % (ruta, r.stdout, r.stderr))
    componente = ET.parse(ruta).getroot()
    if componente.findtext("id") + ".metainfo.xml" != metainfo[0]:
        fallar("%s: el id no es el nombre del archivo" % ruta)
    if componente.findtext("launchable") != programa + ".desktop":
        fallar("%s: launchable no es %s.desktop" % (ruta, programa))
    if componente.findtext("provides/binary") != programa:
        fallar("%s: provides/binary no es %s" % (ruta, programa))
    if componente.findtext("project_license") != "MIT":
        fallar("%s: la licencia no es MIT" % ruta)
    if componente.find("releases/release").get("version") != version:
        fallar("%s: la versión publicada no es %s" % (ruta, version))

    copyright = os.path.join(raiz, "share", "doc", "calimbra-" + programa, "copyright")
    with open(copyright) as f:
        texto = f.read()
    if "License: MIT" not in texto or "Permission is hereby granted" not in texto:
        fallar(copyright + " no lleva la licencia MIT")


def instalar(build):
    version = version_del_proyecto(build)
    destino = tempfile.mkdtemp(prefix="instalacion-")
    try:
        prefijo = "/opt/calimbra prueba"
        env = dict(os.environ, DESTDIR=destino)
        correr(["cmake", "--install", build, "--prefix", prefijo], env=env, timeout=120)
        raiz = destino + prefijo
        for programa in PROGRAMAS:
            comprobar_arbol(raiz, programa, version)
        # Only under DESTDIR: nothing was written into the prefix itself.
        if os.path.exists(prefijo):
            fallar("se instaló fuera de DESTDIR, en " + prefijo)
        # Nothing of the tests, benches or build tools.
        instalados = sorted(os.listdir(os.path.join(raiz, "bin")))
        if instalados != sorted(PROGRAMAS):
            fallar("bin/ tiene %r" % instalados)
    finally:
        shutil.rmtree(destino, ignore_errors=True)
    print("instalar: ok")


def campo(deb, nombre):
    return correr(["dpkg-deb", "-f", deb, nombre]).stdout.strip()


def instalado(paquete):
    r = correr(["dpkg-query", "-W", "-f=${Status}", paquete], comprobar=False)
    return r.returncode == 0 and "installed" in r.stdout and "not-installed" not in r.stdout


def paquete(build):
    if os.geteuid() != 0:
        print("paquete: se salta, dpkg -i necesita ser root", flush=True)
        sys.exit(SALTAR)
    version = version_del_proyecto(build)
    nombres = ["calimbra-" + p for p in PROGRAMAS]
    ajenos = [n for n in nombres if instalado(n)]
    if ajenos:
        # Not ours to replace or remove.
        fallar("ya estaban instalados en esta máquina: %s" % ", ".join(ajenos))
    carpeta = tempfile.mkdtemp(prefix="paquete-")
    try:
        correr(["cpack", "-G", "DEB", "-B", carpeta,
                "--config", os.path.join(build, "CPackConfig.cmake")], timeout=300)
        debs = {}
        for programa, nombre in zip(PROGRAMAS, nombres):
            deb = os.path.join(carpeta, "%s_%s_%s.deb" % (
                nombre, version, correr(["dpkg", "--print-architecture"]).stdout.strip()))
            if not os.path.exists(deb):
                fallar("cpack no dejó " + deb)
            debs[programa] = deb
            depende = campo(deb, "Depends")
            for necesita in ("libqt6widgets6", "libqt6serialport6", "qt6-qpa-plugins",
                             "fonts-liberation") + (("libqt6sql6-sqlite", "libqt6sql6-psql", "libpq5")
                                                    if programa == "basestation" else ()):
                if necesita not in depende:
                    fallar("%s no depende de %s: %s" % (deb, necesita, depende))
            if "qt6-translations-l10n" not in campo(deb, "Recommends"):
                fallar(deb + " no recomienda qt6-translations-l10n")
            contenido = correr(["dpkg-deb", "-c", deb]).stdout
            if "./usr/bin/" + programa not in contenido:
                fallar("%s no lleva /usr/bin/%s" % (deb, programa))
            if "test_" in contenido or "bench" in contenido:
                fallar(deb + " lleva pruebas o bancos de medida")
        try:
            correr(["dpkg", "-i"] + list(debs.values()), timeout=300)
            for programa, nombre in zip(PROGRAMAS, nombres):
                if not instalado(nombre):
                    fallar(nombre + " no quedó instalado")
                comprobar_arbol("/usr", programa, version)
                if shutil.which(programa) != "/usr/bin/" + programa:
                    fallar("%s no es /usr/bin/%s" % (shutil.which(programa), programa))
        finally:
            correr(["dpkg", "--purge"] + nombres, timeout=300, comprobar=False)
        for programa, nombre in zip(PROGRAMAS, nombres):
            if instalado(nombre) or os.path.exists("/usr/bin/" + programa):
                fallar(nombre + " sigue instalado tras dpkg --purge")
    finally:
        shutil.rmtree(carpeta, ignore_errors=True)
    print("paquete: ok")


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("instalar", "paquete"):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    {"instalar": instalar, "paquete": paquete}[sys.argv[1]](os.path.abspath(sys.argv[2]))
