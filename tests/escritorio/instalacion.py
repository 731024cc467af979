#!/usr/bin/env python3
"""What a packager and a user get: `cmake --install` into a DESTDIR and any
prefix (case instalar), and the Debian packages built with CPack, installed
with dpkg on this machine, started and removed again (case paquete), and
checked by lintian (case lintian).

Usage: instalacion.py instalar|lintian|paquete <build folder>"""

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


FUENTES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def leido_en_fuentes(programa, patron):
    """What the sources of a program (its folder and shell/) name by a pattern."""
    nombres = set()
    for carpeta in (programa, "shell"):
        for raiz, _, archivos in os.walk(os.path.join(FUENTES, carpeta)):
            for archivo in archivos:
                if archivo.endswith((".cpp", ".h")):
                    with open(os.path.join(raiz, archivo), encoding="utf-8") as f:
                        nombres.update(re.findall(patron, f.read()))
    return nombres


def terminos_de_la_ayuda(texto):
    """Each option, variable, category, file and exit code the help lists."""
    return set(re.findall(r"^  (\S(?:\S| (?! ))*)", texto, re.M))


def version_y_ayuda(binario, programa, version):
    r = correr([binario, "--version"], env=sin_pantalla(), timeout=30)
    if r.stdout != "%s %s\n" % (programa, version):
        fallar("%s --version dio %r" % (binario, r.stdout))
    env = sin_pantalla()
    env.pop("BASESTATION_DB", None)
    env.pop("XDG_DATA_HOME", None)
    env["HOME"] = "/home/alguien"
    ayuda = correr([binario, "--help"], env=env, timeout=30).stdout
    for parte in ("Uso:", "Opciones:", "--version", "--serie", "Variables de entorno",
                  "Categorías del registro", "Estado de salida"):
        if parte not in ayuda:
            fallar("%s --help no dice %r:\n%s" % (binario, parte, ayuda))
    # Every variable and logging category the program's code reads or defines.
    prefijo = programa.upper()
    for variable in leido_en_fuentes(programa, r'"(%s_[A-Z0-9_]+)"' % prefijo):
        if variable not in ayuda:
            fallar("%s --help no nombra la variable %s" % (binario, variable))
    for categoria in leido_en_fuentes(programa, r'Q_LOGGING_CATEGORY\(\w+, "([\w.]+)"'):
        if categoria.split(".")[0] in (programa, "estaciones") and categoria not in ayuda:
            fallar("%s --help no nombra la categoría %s" % (binario, categoria))
    if programa == "basestation" and \
            "/home/alguien/.local/share/basestation/TEMPERATURA.mdb" not in ayuda:
        fallar("%s --help no da el archivo de registros por omisión:\n%s" % (binario, ayuda))

    # A wrong value is refused while the line is read, naming the option.
    if programa == "basestation":
        for valor in ("abc", "0", "70000"):
            r = correr([binario, "--puerto", valor], env=sin_pantalla(), comprobar=False,
                       timeout=30)
            if r.returncode != 2 or "--puerto" not in r.stderr or valor not in r.stderr:
                fallar("%s --puerto %s: %d %r" % (binario, valor, r.returncode, r.stderr))
    # No display: one Spanish line and 1, not Qt's abort.
    r = correr([binario], env=sin_pantalla(), comprobar=False, timeout=30)
    if r.returncode != 1 or r.stderr.count("\n") != 1 or "no hay pantalla" not in r.stderr:
        fallar("%s sin pantalla: %d %r" % (binario, r.returncode, r.stderr))
    return ayuda


def comprobar_manual(raiz, programa, ayuda):
    """The manual page: it reads, and says each thing the help lists."""
    pagina = os.path.join(raiz, "share", "man", "man1", programa + ".1.gz")
    if not os.path.exists(pagina):
        fallar("falta la página de manual " + pagina)
    r = correr(["man", "--warnings", "-E", "UTF-8", "-l", pagina],
               env=dict(os.environ, MANWIDTH="200", LC_ALL="C.UTF-8"))
    if r.stderr.strip():
        fallar("man %s avisa:\n%s" % (pagina, r.stderr))
    texto = re.sub(r"\s+", " ", r.stdout.replace("\u2010 ", ""))
    for termino in terminos_de_la_ayuda(ayuda):
        # The help's data folder is this user's; the page's is any user's.
        termino = termino.replace("/home/alguien", "~")
        if termino not in texto:
            fallar("la página de manual de %s no dice %r" % (programa, termino))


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
    comprobar_manual(raiz, programa, version_y_ayuda(binario, programa, version))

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
    if not (componente.findtext("url[@type='homepage']") or "").startswith("https://"):
        fallar("%s: sin la dirección del proyecto" % ruta)
    imagen = componente.findtext("screenshots/screenshot[@type='default']/image") or ""
    # The picture published there is the one kept beside the packaging files.
    publicada = os.path.join(FUENTES, "packaging", "capturas", os.path.basename(imagen))
    if not imagen.startswith("https://") or not os.path.exists(publicada):
        fallar("%s: la captura %r no está en packaging/capturas" % (ruta, imagen))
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


def construir_paquetes(build, carpeta):
    """The two .deb files, built by CPack into carpeta: {program: path}."""
    version = version_del_proyecto(build)
    correr(["cpack", "-G", "DEB", "-B", carpeta,
            "--config", os.path.join(build, "CPackConfig.cmake")], timeout=300)
    arquitectura = correr(["dpkg", "--print-architecture"]).stdout.strip()
    debs = {}
    for programa in PROGRAMAS:
        deb = os.path.join(carpeta, "calimbra-%s_%s_%s.deb" % (programa, version, arquitectura))
        if not os.path.exists(deb):
            fallar("cpack no dejó " + deb)
        debs[programa] = deb
    return debs


def lintian(build):
    """Debian's own checks of both packages: not one error, warning or pedantic note."""
    carpeta = tempfile.mkdtemp(prefix="lintian-")
    try:
        debs = construir_paquetes(build, carpeta)
        r = correr(["lintian", "--pedantic", "--fail-on", "error,warning,pedantic"]
                   + list(debs.values()), comprobar=False, timeout=600)
        hallazgos = [l for l in (r.stdout + r.stderr).splitlines()
                     if re.match(r"^[EWP]: ", l)]
        if r.returncode != 0 or hallazgos:
            fallar("lintian --pedantic:\n%s%s" % (r.stdout, r.stderr))
        # The distribution's hardening, as the linker left it in the programs.
        for programa, deb in debs.items():
            raiz = os.path.join(carpeta, programa)
            correr(["dpkg-deb", "-x", deb, raiz])
            binario = os.path.join(raiz, "usr", "bin", programa)
            cabecera = correr(["readelf", "-h", "-d", "-l", "--dyn-syms", "-W", binario]).stdout
            for senal, que in (("DYN (Position-Independent Executable file)", "PIE"),
                               ("GNU_RELRO", "RELRO"), ("BIND_NOW", "enlace inmediato"),
                               ("__stack_chk_fail", "protector de pila")):
                if senal not in cabecera:
                    fallar("%s sin %s (%s)" % (binario, que, senal))
        if "libqt6sql6-psql" in campo(debs["basestation"], "Depends") or \
                "libqt6sql6-psql" not in campo(debs["basestation"], "Recommends"):
            fallar("libqt6sql6-psql debe ser Recommends de calimbra-basestation")
    finally:
        shutil.rmtree(carpeta, ignore_errors=True)
    print("lintian: ok")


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
        debs = construir_paquetes(build, carpeta)
        for programa, deb in debs.items():
            depende = campo(deb, "Depends")
            for necesita in ("libqt6widgets6", "libqt6serialport6", "qt6-qpa-plugins",
                             "fonts-liberation") + (("libqt6sql6-sqlite", "libpq5")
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
    casos = {"instalar": instalar, "lintian": lintian, "paquete": paquete}
    if len(sys.argv) != 3 or sys.argv[1] not in casos:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    casos[sys.argv[1]](os.path.abspath(sys.argv[2]))
