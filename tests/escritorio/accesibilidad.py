#!/usr/bin/env python3
"""What a screen reader gets, through the real accessibility bridge: an Xvfb, a
private D-Bus session bus with the AT-SPI bus of at-spi2-core on it, and the
test program (test_accesibilidad, every window of both programs) on the xcb
platform with Qt's AT-SPI bridge on. The test program asks revisar_atspi()
below, in a process of its own, about each window it shows.

Usage: accesibilidad.py <test_accesibilidad> [its arguments]   (the runner)
       accesibilidad.py --revisar <pid> <window title>         (the checker)

A window passes when every focusable control that shows has a name a screen
reader reads out (a combo box: the label tied to it, since Qt names a combo box
by its value on Linux), every picture has a name and a description, and nothing
is reported as showing that is not on the window: outside it, or of no size."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

LANZADOR = "/usr/libexec/at-spi-bus-launcher"


def python_con_atspi():
    """An interpreter that has Debian's AT-SPI bindings (python3-gi)."""
    for python in (sys.executable, "/usr/bin/python3"):
        if subprocess.run([python, "-c", "import gi; gi.require_version('Atspi', '2.0')"],
                          capture_output=True, timeout=60).returncode == 0:
            return python
    return None


def ejecutar(programa):
    import escritorio as e
    python = python_con_atspi()
    if python is None:
        e.fallar("no hay python3-gi con Atspi (gir1.2-atspi-2.0): scripts/setup pruebas")
    with e.Procesos() as procesos:
        x = e.Escritorio(procesos)
        carpeta = tempfile.mkdtemp(prefix="atspi-")
        try:
            bus = procesos.lanzar(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                                   "--address=unix:path=%s/bus" % carpeta],
                                  stdout=subprocess.PIPE, text=True)
            direccion = bus.stdout.readline().strip()
            if not direccion:
                e.fallar("dbus-daemon no dio su dirección")
            env = x.env({"DBUS_SESSION_BUS_ADDRESS": direccion, "XDG_RUNTIME_DIR": carpeta,
                         "QT_QPA_PLATFORM": "xcb", "QT_ACCESSIBILITY": "1",
                         "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "NO_AT_BRIDGE": "0",
                         "ESTACIONES_REVISAR_ATSPI": os.path.abspath(__file__),
                         "ESTACIONES_PYTHON_ATSPI": python})
            procesos.lanzar([LANZADOR, "--launch-immediately"], env=env)
            r = subprocess.run(programa, env=env, timeout=600)
            return r.returncode
        finally:
            e.borrar_carpeta(carpeta)


def estados(nodo):
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    s = nodo.get_state_set()
    return {n for n in ("FOCUSABLE", "SHOWING", "VISIBLE")
            if s.contains(getattr(Atspi.StateType, n))}


def revisar_atspi(pid, titulo):
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    Atspi.init()
    escritorio = Atspi.get_desktop(0)
    ventana = None
    for i in range(escritorio.get_child_count()):
        app = escritorio.get_child_at_index(i)
        if app is None or app.get_process_id() != pid:
            continue
        for j in range(app.get_child_count()):
            v = app.get_child_at_index(j)
            if v is not None and v.get_name() == titulo and "SHOWING" in estados(v):
                ventana = v
    if ventana is None:
        print("no se ve la ventana %r del proceso %d por AT-SPI" % (titulo, pid))
        return 1
    marco = ventana.get_extents(Atspi.CoordType.SCREEN)
    problemas = []
    omitir = {Atspi.Role.TABLE_CELL, Atspi.Role.LIST_ITEM, Atspi.Role.TREE_ITEM,
              Atspi.Role.COLUMN_HEADER, Atspi.Role.ROW_HEADER, Atspi.Role.TABLE_COLUMN_HEADER,
              Atspi.Role.TABLE_ROW_HEADER, Atspi.Role.MENU_ITEM, Atspi.Role.MENU}

    def describir(nodo):
        return "%s %r" % (nodo.get_role_name(), nodo.get_name())

    def etiquetas(nodo):
        nombres = []
        for rel in nodo.get_relation_set() or []:
            if rel.get_relation_type() == Atspi.RelationType.LABELLED_BY:
                for k in range(rel.get_n_targets()):
                    nombres.append(rel.get_target(k).get_name())
        return [n for n in nombres if n and n.strip()]

    def recorrer(nodo, camino):
        rol = nodo.get_role()
        est = estados(nodo)
        if "SHOWING" not in est:
            return
        nombre = (nodo.get_name() or "").strip()
        aqui = camino + [describir(nodo)]
        if rol not in omitir:
            c = nodo.get_extents(Atspi.CoordType.SCREEN)
            dentro = (c.x >= marco.x - 1 and c.y >= marco.y - 1
                      and c.x + c.width <= marco.x + marco.width + 1
                      and c.y + c.height <= marco.y + marco.height + 1)
            if c.width <= 0 or c.height <= 0 or not dentro:
                problemas.append("se dice visible pero no está en la ventana (%d,%d %dx%d): %s"
                                 % (c.x, c.y, c.width, c.height, " > ".join(aqui)))
            if "FOCUSABLE" in est:
                if rol == Atspi.Role.COMBO_BOX:
                    if not etiquetas(nodo):
                        problemas.append("cuadro combinado sin etiqueta: " + " > ".join(aqui))
                elif not nombre and not etiquetas(nodo):
                    problemas.append("control sin nombre: " + " > ".join(aqui))
                elif not any(c.isalpha() for c in nombre + "".join(etiquetas(nodo))):
                    # "<" or "|<" says nothing of what the control does.
                    problemas.append("nombre que no dice qué es: " + " > ".join(aqui))
            if rol in (Atspi.Role.IMAGE, Atspi.Role.ICON) or "Image" in nodo.get_interfaces():
                if not nombre or not (nodo.get_description() or "").strip():
                    problemas.append("imagen sin nombre o sin descripción: " + " > ".join(aqui))
        if rol in (Atspi.Role.TABLE, Atspi.Role.LIST, Atspi.Role.TREE_TABLE, Atspi.Role.TREE,
                   Atspi.Role.COMBO_BOX, Atspi.Role.MENU_BAR):
            return  # their items are the control's content, named by it
        for k in range(nodo.get_child_count()):
            hijo = nodo.get_child_at_index(k)
            if hijo is not None:
                recorrer(hijo, aqui)

    for k in range(ventana.get_child_count()):
        hijo = ventana.get_child_at_index(k)
        if hijo is not None:
            recorrer(hijo, [titulo])
    for p in problemas:
        print(p)
    return 1 if problemas else 0


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--revisar":
        sys.exit(revisar_atspi(int(sys.argv[2]), sys.argv[3]))
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(ejecutar(sys.argv[1:]))
