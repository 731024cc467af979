"""Drives the two real programs as an operator would: under Xvfb, with xdotool,
a socat pseudo-terminal pair as the serial cable and a free loopback port.

Every process started here is remembered by its id and ended by that id only;
every wait is bounded."""

import errno
import os
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import termios
import time
import tty

TWIPS = 15  # twips per pixel at 96 dpi
# The status line of the serial windows, below their client area (twips).
BARRA_LINEA = 330
PRIMERA_PANTALLA = 140


def raiz_build():
    return os.environ.get("ESTACIONES_BUILD_DIR") or os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "build")


def programa(nombre):
    ruta = os.path.join(raiz_build(), nombre, nombre)
    if not os.access(ruta, os.X_OK):
        raise FileNotFoundError("no está compilado: " + ruta)
    return ruta


def puerto_libre():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def esperar(condicion, segundos, paso=0.05, que="condición"):
    fin = time.monotonic() + segundos
    while True:
        valor = condicion()
        if valor:
            return valor
        if time.monotonic() >= fin:
            raise TimeoutError("no se cumplió a tiempo (%.0f s): %s" % (segundos, que))
        time.sleep(paso)


class ProcesoTerminado(RuntimeError):
    """The program being waited for has ended."""


def paso(texto):
    print("[%s] %s" % (time.strftime("%H:%M:%S"), texto), flush=True)


class Procesos:
    """The processes of one run; ends only these, by id."""

    def __init__(self):
        self.lista = []

    def lanzar(self, args, env=None, **kw):
        p = subprocess.Popen(args, env=env, stdout=kw.pop("stdout", subprocess.DEVNULL),
                             stderr=kw.pop("stderr", subprocess.DEVNULL),
                             start_new_session=True, **kw)
        self.lista.append(p)
        return p

    def terminar(self, p, senal=signal.SIGTERM, espera=5):
        if p.poll() is not None:
            return p.returncode
        try:
            os.kill(p.pid, senal)
            return p.wait(espera)
        except subprocess.TimeoutExpired:
            os.kill(p.pid, signal.SIGKILL)
            return p.wait(espera)
        except ProcessLookupError:
            return p.wait(espera)

    def matar(self, p):
        """kill -9 of one process of this run, by its id."""
        return self.terminar(p, signal.SIGKILL)

    def terminar_todos(self):
        for p in reversed(self.lista):
            self.terminar(p)
        self.lista.clear()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.terminar_todos()
        return False


class Escritorio:
    """An Xvfb display of its own, with helpers around xdotool. There is no
    window manager: windows have no frame and focus is given with windowfocus."""

    def __init__(self, procesos, ancho=1280, alto=1024, opciones=()):
        self.procesos = procesos
        self.pantalla = None
        self.xvfb = None
        # Tests run in parallel: a number that looked free may be taken a moment
        # later, so a server that does not come up is given up for the next one.
        for n in range(PRIMERA_PANTALLA, PRIMERA_PANTALLA + 60):
            if os.path.exists("/tmp/.X%d-lock" % n) or os.path.exists("/tmp/.X11-unix/X%d" % n):
                continue
            p = procesos.lanzar(["Xvfb", ":%d" % n, "-screen", "0", "%dx%dx24" % (ancho, alto),
                                 "-nolisten", "tcp", *opciones])
            try:
                esperar(lambda: p.poll() is not None or self._responde(":%d" % n), 10,
                        que="Xvfb :%d" % n)
            except TimeoutError:
                pass
            if p.poll() is None and self._responde(":%d" % n):
                self.pantalla, self.xvfb = ":%d" % n, p
                return
            procesos.terminar(p)
        raise RuntimeError("no hay número de pantalla libre para Xvfb")

    @staticmethod
    def _responde(pantalla):
        return subprocess.run(["xdpyinfo", "-display", pantalla], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=10).returncode == 0

    def env(self, extra=None):
        e = dict(os.environ)
        e.pop("QT_QPA_PLATFORM", None)
        e.update({"DISPLAY": self.pantalla, "LC_ALL": "C.UTF-8",
                  "XDG_RUNTIME_DIR": e.get("XDG_RUNTIME_DIR") or tempfile.gettempdir()})
        e.update(extra or {})
        return e

    def xdotool(self, *args, timeout=10):
        r = subprocess.run(["xdotool", *args], env=self.env(), capture_output=True,
                           text=True, timeout=timeout)
        return r.stdout.strip()

    def ventanas(self, pid, titulo):
        salida = self.xdotool("search", "--all", "--onlyvisible", "--pid", str(pid), "--name",
                              "^%s$" % titulo)
        return [w for w in salida.split() if w]

    def visible(self, ventana):
        salida = self.xdotool("search", "--onlyvisible", "--name", ".")
        return ventana in salida.split()

    def esperar_ventana(self, pid, titulo, segundos=30, excluir=(), abandonar=None):
        def hay():
            if abandonar and abandonar():
                raise ProcesoTerminado("el proceso %d terminó sin la ventana '%s'" % (pid, titulo))
            nuevas = [w for w in self.ventanas(pid, titulo) if w not in excluir]
            return nuevas[0] if nuevas else None
        return esperar(hay, segundos, paso=0.1, que="ventana '%s'" % titulo)

    def esperar_oculta(self, ventana, segundos=10):
        esperar(lambda: not self.visible(ventana), segundos, paso=0.1,
                que="que se oculte la ventana %s" % ventana)

    def titulo(self, ventana):
        return self.xdotool("getwindowname", ventana)

    def geometria(self, ventana):
        salida = self.xdotool("getwindowgeometry", "--shell", ventana)
        valores = dict(l.split("=", 1) for l in salida.splitlines() if "=" in l)
        return (int(valores["X"]), int(valores["Y"]), int(valores["WIDTH"]),
                int(valores["HEIGHT"]))

    def mover(self, ventana, x, y):
        """Moves a window and waits until it stays there: a program that places
        its window itself may do so just after it was shown."""
        def alli():
            if self.geometria(ventana)[:2] == (x, y):
                return True
            self.xdotool("windowmove", ventana, str(x), str(y))
            return False
        esperar(alli, 5, paso=0.2, que="mover la ventana %s" % ventana)

    def enfocar(self, ventana):
        self.xdotool("windowraise", ventana)
        self.xdotool("windowfocus", "--sync", ventana)

    def teclas(self, ventana, *teclas):
        self.enfocar(ventana)
        for t in teclas:
            self.xdotool("key", "--clearmodifiers", t)
            time.sleep(0.08)

    def escribir(self, ventana, texto):
        self.enfocar(ventana)
        self.xdotool("type", "--delay", "20", texto)
        time.sleep(0.05)

    def menu(self, ventana, letra, *teclas):
        """Opens a menu by its access letter through the menu bar's keyboard mode
        (Alt pressed and released, then the letter), then presses teclas. Works
        where Alt+letter is taken by a button of the window."""
        self.teclas(ventana, "alt")
        time.sleep(0.1)
        self.teclas(ventana, letra, *teclas)

    def clic(self, ventana, lugar, alto_cliente):
        """Clicks the middle of a control placed in twips (left, top, width, height)
        in the client area; the menu bar is whatever the window has above it."""
        left, top, width, height = lugar
        x, y, _, h = self.geometria(ventana)
        menu = h - round(alto_cliente / TWIPS)
        cx = x + round((left + width / 2) / TWIPS)
        cy = y + menu + round((top + height / 2) / TWIPS)
        self.enfocar(ventana)
        # Not --sync: it waits for a motion that never comes when the pointer is
        # already there.
        self.xdotool("mousemove", str(cx), str(cy))
        esperar(lambda: self.xdotool("getmouselocation", "--shell").splitlines()[:2]
                == ["X=%d" % cx, "Y=%d" % cy], 5, que="puntero en %d,%d" % (cx, cy))
        self.xdotool("click", "1")
        time.sleep(0.1)

    def reemplazar_texto(self, ventana, lugar, alto_cliente, texto):
        """Clicks a text box, selects all of it and types texto over it. Not with
        Ctrl+A: in the station windows that is the menu's "Acerca de..."."""
        self.clic(ventana, lugar, alto_cliente)
        self.teclas(ventana, "End", "shift+Home")
        if texto:
            self.escribir(ventana, texto)
        else:
            self.teclas(ventana, "BackSpace")

    def elegir(self, ventana, lugar, alto_cliente, indice):
        """Picks entry `indice` (0-based) of a combo box from its open list: Home
        is the first entry whatever the box held (the arrow keys on the closed box
        start from its current index, which a typed text leaves unsettled)."""
        self.clic(ventana, lugar, alto_cliente)
        self.teclas(ventana, "alt+Down", "Home", *(["Down"] * indice), "Return")

    def captura(self, ruta, ventana=None):
        if ventana:
            self.enfocar(ventana)
        time.sleep(0.3)
        args = ["import", "-display", self.pantalla, "-window", ventana or "root", ruta]
        subprocess.run(args, check=True, timeout=30, env=self.env(),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Cable:
    """A socat pseudo-terminal pair standing for the serial cable."""

    def __init__(self, procesos, carpeta):
        self.a = os.path.join(carpeta, "com_base")
        self.b = os.path.join(carpeta, "com_campo")
        self.proceso = procesos.lanzar(["socat", "pty,raw,echo=0,link=" + self.a,
                                        "pty,raw,echo=0,link=" + self.b])
        esperar(lambda: os.path.exists(self.a) and os.path.exists(self.b), 10,
                que="pty de socat")


class Extremo:
    """This test's own end of the cable: bytes written here come out at the
    program's end of the pair unchanged."""

    def __init__(self, ruta):
        self.fd = os.open(ruta, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        atributos = termios.tcgetattr(self.fd)
        atributos[3] &= ~termios.ECHO
        termios.tcsetattr(self.fd, termios.TCSANOW, atributos)

    def escribir(self, datos, segundos=30):
        fin = time.monotonic() + segundos
        vista = memoryview(datos)
        while vista:
            try:
                n = os.write(self.fd, vista)
                vista = vista[n:]
            except BlockingIOError:
                n = 0
            except OSError as e:
                if e.errno != errno.EAGAIN:
                    raise
            if vista and time.monotonic() > fin:
                raise TimeoutError("el otro extremo no lee")

    def cerrar(self):
        os.close(self.fd)


class Caso:
    """One run of a suite's case: a display of its own, a cable, a temporary
    folder; a failure leaves a screenshot of the screen in `capturas` (a folder
    of the build tree, as carpeta_artefactos gives it)."""

    def __init__(self, suite, nombre, capturas):
        self.nombre = nombre
        self.capturas = capturas
        self.carpeta = carpeta_temporal("%s-%s-" % (suite, nombre))
        self.procesos = Procesos()

    def ruta_captura(self, nombre):
        return os.path.join(carpeta_artefactos(self.capturas), nombre + ".png")

    def __enter__(self):
        self.x = Escritorio(self.procesos)
        self.cable = Cable(self.procesos, self.carpeta)
        return self

    def __exit__(self, tipo, *exc):
        if tipo is not None and getattr(self, "x", None):
            try:
                self.x.captura(self.ruta_captura("%s-fallo" % self.nombre))
            except Exception:  # the screenshot only helps; the failure is what counts
                pass
        self.procesos.terminar_todos()
        self.soltar()
        borrar_carpeta(self.carpeta)
        return False

    def soltar(self):
        """What a case holds besides its processes and its folder, let go before the folder."""

    def comprobar(self, condicion, texto):
        if not condicion:
            fallar("%s: %s" % (self.nombre, texto))


class Base:
    """The real basestation of one run, with its settings."""

    def __init__(self, procesos, escritorio, carpeta, com1=None, puerto=None, db=None,
                 extra=None, prefijo=None):
        self.procesos, self.escritorio = procesos, escritorio
        self.db = db or os.path.join(carpeta, "TEMPERATURA.mdb")
        self.puerto = puerto or puerto_libre()
        # An empty com1 leaves BASESTATION_COM1 unset: the remembered choice counts.
        self.com1 = os.path.join(carpeta, "sin-com1") if com1 is None else com1
        self.registro = os.path.join(carpeta, "basestation.log")
        # The remembered port of this run, never the user's.
        self.config = os.path.join(carpeta, "config")
        self.extra = extra or {}
        # What the program is started through (e.g. setpriv, to run as another user).
        self.prefijo = prefijo or []
        self.proceso = None
        self.lanzar()

    def lanzar(self):
        env = self.escritorio.env({"BASESTATION_DB": self.db, "BASESTATION_COM1": self.com1,
                                   "BASESTATION_PORT": str(self.puerto),
                                   "XDG_CONFIG_HOME": self.config, **self.extra})
        if not self.com1:
            env.pop("BASESTATION_COM1")
        with open(self.registro, "ab") as salida:
            self.proceso = self.procesos.lanzar(self.prefijo + [programa("basestation")], env=env,
                                                stdout=salida, stderr=subprocess.STDOUT)
        return self.proceso

    @property
    def pid(self):
        return self.proceso.pid

    def vive(self):
        return self.proceso.poll() is None

    def sin_pantalla(self):
        """The program ended at start because it could not reach the X server."""
        if self.vive():
            return False
        with open(self.registro, "rb") as f:
            return b"could not connect to display" in f.read()[-4000:]

    def abrir(self, via):
        """From the start-up window to the station window of via ('serial' or
        'internet'); returns the station window's id."""
        # Under a loaded machine Xvfb now and then refuses a new client; that is
        # the test's display failing, not the program, so it is started again.
        for intento in range(3):
            try:
                entrada = self.escritorio.esperar_ventana(
                    self.pid, "Entrada al Sistema",
                    abandonar=lambda: not self.vive())
                break
            except ProcesoTerminado:
                if intento == 2 or not self.sin_pantalla():
                    raise
                paso("el servidor X rechazó basestation; se lanza otra vez")
                self.lanzar()
        if via == "internet":
            self.escritorio.teclas(entrada, "Down")
        self.escritorio.teclas(entrada, "Return")
        return self.escritorio.esperar_ventana(self.pid, "Calimbra")

    def escuchando(self):
        return escucha(self.puerto)


def _tabla_tcp():
    """Each TCP socket: local port, remote port, state, bytes in its send and receive queues."""
    for nombre in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(nombre) as f:
                next(f)
                for linea in f:
                    campos = linea.split()
                    local, remoto, estado = campos[1], campos[2], campos[3]
                    envio, recibo = (int(c, 16) for c in campos[4].split(":"))
                    yield (int(local.rsplit(":", 1)[1], 16), int(remoto.rsplit(":", 1)[1], 16),
                           estado, envio, recibo)
        except FileNotFoundError:
            continue


def escucha(puerto):
    """Something listens on the loopback port."""
    return any(l == puerto and e == "0A" for l, _, e, _, _ in _tabla_tcp())


def conexiones(puerto):
    """Established connections whose far end is the port (clients of it)."""
    return sum(1 for _, r, e, _, _ in _tabla_tcp() if r == puerto and e == "01")


def por_leer(puerto):
    """Bytes sent over loopback to the listener on the port that its program has not
    read yet: still on their way from a client, or waiting in the accepted socket."""
    return sum(envio if r == puerto else recibo for l, r, e, envio, recibo in _tabla_tcp()
               if e == "01" and puerto in (l, r))


def conectar(puerto, segundos=10):
    """A TCP client of the loopback port; waits while the listener is not back yet."""
    fin = time.monotonic() + segundos
    while True:
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            s.settimeout(5)
            s.connect(("127.0.0.1", puerto))
            return s
        except (ConnectionRefusedError, ConnectionResetError):
            s.close()
            if time.monotonic() > fin:
                raise
            time.sleep(0.01)


class Lector:
    """Reads the record file as another program would: a read-only connection,
    kept open so that polling costs little."""

    def __init__(self, ruta_db, segundos=30):
        self.ruta = ruta_db
        esperar(lambda: os.path.exists(ruta_db), segundos, que="archivo " + ruta_db)
        self.con = sqlite3.connect("file:%s?mode=ro" % ruta_db, uri=True, timeout=5,
                                   isolation_level=None, check_same_thread=False)

    def ultimo(self):
        try:
            fila = self.con.execute("SELECT max(rowid) FROM Registros").fetchone()
        except sqlite3.OperationalError:
            return 0
        return fila[0] or 0

    def cuenta(self):
        try:
            return self.con.execute("SELECT count(*) FROM Registros").fetchone()[0]
        except sqlite3.OperationalError:
            return 0

    def esperar_cuenta(self, n, segundos=10, que=None):
        """Waits for n rows of a file whose rows are only appended (max(rowid) is
        their count and costs nothing, where count(*) walks the table)."""
        return esperar(lambda: self.ultimo() >= n, segundos, paso=0.002,
                       que=que or "%d filas en %s" % (n, self.ruta))

    def cerrar(self):
        self.con.close()


def filas(ruta_db):
    """Rows of Registros in append order, read as another program would."""
    if not os.path.exists(ruta_db):
        return []
    con = sqlite3.connect("file:%s?mode=ro" % ruta_db, uri=True, timeout=5)
    try:
        return con.execute(
            "SELECT Motor, Fecha, Temperatura, Alarma, Hora FROM Registros ORDER BY rowid"
        ).fetchall()
    except sqlite3.OperationalError:
        return []
    finally:
        con.close()


def sqlite3_cmd(ruta_db, sql, timeout=30):
    """Runs sql with the sqlite3 command on the file, read-only; its output lines."""
    r = subprocess.run(["sqlite3", "-readonly", "-batch", "-separator", "|", "-cmd",
                        ".timeout 2000", ruta_db, sql],
                       capture_output=True, text=True, timeout=timeout)
    if r.returncode != 0:
        raise RuntimeError("sqlite3: " + r.stderr.strip())
    return r.stdout.splitlines()


def filas_sqlite3(ruta_db):
    """The rows through the sqlite3 command, as the operator would see them:
    (Motor, Temperatura, Alarma, Fecha, Hora) in append order."""
    if not os.path.exists(ruta_db):
        return []
    try:
        lineas = sqlite3_cmd(ruta_db, "SELECT Motor, Temperatura, Alarma, Fecha, Hora "
                                      "FROM Registros ORDER BY rowid")
    except RuntimeError as e:
        if "no such table" in str(e):
            return []
        raise
    return [tuple(l.split("|")) for l in lineas]


def integridad(ruta_db):
    return sqlite3_cmd(ruta_db, "PRAGMA integrity_check")


def tiene_abierto(pid, ruta):
    """The process holds the device behind ruta (a link, as socat makes) open."""
    real = os.path.realpath(ruta)
    carpeta = "/proc/%d/fd" % pid
    try:
        nombres = os.listdir(carpeta)
    except FileNotFoundError:
        return False
    for fd in nombres:
        try:
            if os.readlink(os.path.join(carpeta, fd)) == real:
                return True
        except OSError:
            continue
    return False


def abiertos(pid):
    """Open file descriptors of a process."""
    return len(os.listdir("/proc/%d/fd" % pid))


def memoria_kb(pid):
    """Resident memory (VmRSS) of a process, in KiB."""
    with open("/proc/%d/status" % pid) as f:
        for linea in f:
            if linea.startswith("VmRSS:"):
                return int(linea.split()[1])
    return 0


def procesador(pid):
    """User and system time of a process so far, in seconds."""
    with open("/proc/%d/stat" % pid) as f:
        campos = f.read().rsplit(")", 1)[1].split()
    return (int(campos[11]) + int(campos[12])) / os.sysconf("SC_CLK_TCK")


class EnvioHastaMatar:
    """Telegrams sent cada seconds apart until a moment, then the kill -9 of a
    process; what a restart must then hold: every telegram sent more than
    margen seconds before the kill a row, none twice, in order."""

    def __init__(self, telegrama, texto, desde, cada=0.02, margen=0.05):
        self.telegrama, self.texto = telegrama, texto
        self.cada, self.margen = cada, margen
        # (number, when sent); the first desde were seen as rows before.
        self.enviados = [(i, 0.0) for i in range(desde)]
        self.t_matar = None

    def enviar_y_matar(self, cliente, procesos, proceso, segundos):
        fin = time.monotonic() + segundos
        i = len(self.enviados)
        siguiente = time.monotonic()
        while time.monotonic() < fin:
            cliente.sendall(self.telegrama(i))
            self.enviados.append((i, time.monotonic()))
            i += 1
            siguiente += self.cada
            time.sleep(max(0.0, siguiente - time.monotonic()))
        self.t_matar = time.monotonic()
        procesos.matar(proceso)

    def seguros(self):
        """The telegrams that must be rows after the restart."""
        return len([1 for _, t in self.enviados if t < self.t_matar - self.margen])

    def falta(self, filas):
        """What is wrong with filas (the rows' texts after the restart, in their
        order), or None."""
        posibles = [self.texto(i) for i, _ in self.enviados]
        if len(set(filas)) != len(filas):
            return "filas dos veces: %r" % filas
        if filas != posibles[:len(filas)]:
            return "fuera de orden o ajenas: %r" % filas
        if len(filas) < self.seguros():
            return "%d filas, %d enviados más de %d ms antes de matar" % (
                len(filas), self.seguros(), round(self.margen * 1000))
        return None


def carpeta_temporal(prefijo):
    return tempfile.mkdtemp(prefix=prefijo)


def borrar_carpeta(ruta):
    shutil.rmtree(ruta, ignore_errors=True)


def carpeta_artefactos(nombre):
    """A folder of the build tree, under tests/, for what a run leaves behind
    (screenshots)."""
    ruta = os.path.join(raiz_build(), "tests", nombre)
    os.makedirs(ruta, exist_ok=True)
    return ruta


def correr(casos, nuevo_caso, programa):
    """The main of a suite of cases: the case named on the command line, in a
    fresh nuevo_caso(name) that holds what the case starts."""
    if len(sys.argv) != 2 or sys.argv[1] not in casos:
        print("uso: %s %s" % (programa, " | ".join(casos)), file=sys.stderr)
        sys.exit(2)
    inicio = time.monotonic()
    with nuevo_caso(sys.argv[1]) as c:
        casos[sys.argv[1]](c)
    paso("%s: bien, en %.1f s" % (sys.argv[1], time.monotonic() - inicio))


def fallar(texto):
    print("FALLO: " + texto, file=sys.stderr, flush=True)
    sys.exit(1)
