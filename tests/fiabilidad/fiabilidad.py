#!/usr/bin/env python3
"""The real basestation under faults, one case per run (each a CTest test of the
label fiabilidad):

    fiabilidad.py matar | bloques_tcp | bloques_pty | clientes | ciclos |
                  bloqueo | sin_com1 | puerto_ocupado | lleno_salir |
                  lleno_sigterm | matar_reposicion | reemplazado

The program runs under Xvfb with a temporary record file, a socat pty pair as
COM1 and a free loopback port; telegrams and blobs are sent straight from here.
Every wait is bounded; only the processes started here are ended, by id. A case
that needs what this machine does not allow (mounting a tmpfs) says so and ends
with code 77, which CTest counts as skipped."""

import glob

import math
import os
import random
import signal
import socket
import sqlite3
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import escritorio as e  # noqa: E402

SEMILLA = int(os.environ.get("FIABILIDAD_SEMILLA", "20031221"))
SALTADO = 77
# The base Internet window: its client height and its "Salir" button, in twips.
BASE_INTERNET = {"alto": 8595, "cmdSalir": (7200, 6600, 1455, 375)}


class Caso(e.Caso):
    """One run: display, cable, basestation, record file; screenshots in
    tests/fiabilidad/capturas of the build tree."""

    def __init__(self, nombre):
        super().__init__("fiabilidad", nombre, os.path.join("fiabilidad", "capturas"))
        self.azar = random.Random(SEMILLA)
        self.montados = []

    def soltar(self):
        for montado in reversed(self.montados):
            subprocess.run(["umount", "-l", montado], stderr=subprocess.DEVNULL)

    def base(self, via="internet", **kw):
        kw.setdefault("com1", self.cable.a)
        b = e.Base(self.procesos, self.x, self.carpeta, **kw)
        b.ventana = b.abrir(via)
        return b

    def disco(self, tamano):
        """A small tmpfs of its own, or the case is skipped where none can be mounted."""
        carpeta = os.path.join(self.carpeta, "disco")
        os.makedirs(carpeta)
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%s,mode=0755" % tamano, "tmpfs",
                            carpeta], capture_output=True, text=True)
        if r.returncode != 0:
            print("SALTADO: %s: no se puede montar un tmpfs (%s)" % (
                self.nombre, r.stderr.strip() or r.returncode), flush=True)
            sys.exit(SALTADO)
        self.montados.append(carpeta)
        return carpeta


def temperaturas(db):
    return [f[1] for f in e.filas_sqlite3(db)]


def telegrama(i):
    """A manual telegram whose temperature field (positions 6 and 7) tells it apart."""
    return b"Mo%daM%02d" % (i % 3 + 1, i % 100)


def esperar_filas(lector, n, que, segundos=10):
    lector.esperar_cuenta(n, segundos, que=que)


def enviar_contados(cliente, lector, desde, n):
    for i in range(desde, desde + n):
        cliente.sendall(telegrama(i))
        esperar_filas(lector, i + 1, "fila del telegrama %d" % i)


# kill -9 after N telegrams were each seen committed, then a restart.
def matar(c):
    n = 300
    base = c.base()
    e.esperar(base.escuchando, 10, que="escucha")
    lector = e.Lector(base.db)
    cliente = e.conectar(base.puerto)
    enviar_contados(cliente, lector, 0, n)
    c.procesos.matar(base.proceso)
    cliente.close()
    lector.cerrar()
    c.comprobar(e.integridad(base.db) == ["ok"], "integrity_check: %r" % e.integridad(base.db))
    esperadas = ["%02d" % (i % 100) for i in range(n)]
    c.comprobar(temperaturas(base.db) == esperadas, "tras kill -9 no están las %d filas" % n)
    # The file opens again and takes more rows.
    base.lanzar()
    base.ventana = base.abrir("internet")
    e.esperar(base.escuchando, 10, que="escucha tras el reinicio")
    lector = e.Lector(base.db)
    enviar_contados(e.conectar(base.puerto), lector, n, 1)
    c.comprobar(e.integridad(base.db) == ["ok"], "integrity_check tras el reinicio")
    c.comprobar(temperaturas(base.db) == esperadas + ["%02d" % (n % 100)],
                "tras el reinicio faltan o sobran filas")


CODIGOS = (b"Mo1aM", b"Mo1iM", b"Mo2aM", b"Mo2iM", b"Mo3aM", b"Mo3iM")


def telegramas_de(leido):
    """How many rows one read makes: one per whole telegram where it holds two or
    more of them one after the other and nothing else (a motor code and at most
    2 characters, or "A" and 1 to 3, none an "A" or an "M"), else one."""
    piezas, i = 0, 0
    while i < len(leido):
        if leido[i:i + 1] == b"A":
            cabeza, minimo, maximo = 1, 1, 3
        elif leido[i:i + 5] in CODIGOS:
            cabeza, minimo, maximo = 5, 0, 2
        else:
            return 1
        fin = i + cabeza
        while fin < len(leido) and leido[fin:fin + 1] not in (b"A", b"M"):
            fin += 1
        if not minimo <= fin - i - cabeza <= maximo:
            return 1
        piezas, i = piezas + 1, fin
    return max(piezas, 1)


def tamano_log(azar, maximo):
    """1 to maximo bytes, uniform in the logarithm: every order of size is as likely."""
    return min(maximo, int(math.exp(azar.uniform(0, math.log(maximo + 1)))))


def bloques(azar, n, maximo, especiales):
    """n random blobs, the special ones (edge sizes and contents) spread among them."""
    lugares = dict(zip(azar.sample(range(n), len(especiales)), especiales))
    for i in range(n):
        yield lugares.get(i) or azar.randbytes(tamano_log(azar, maximo))


# 10,000 random blobs over TCP, each waited for as rows before the next.
def bloques_tcp(c):
    n = int(os.environ.get("FIABILIDAD_BLOQUES_TCP", "10000"))
    especiales = [b"\0", b"\xff" * 65536, bytes(range(256)) * 256, b"\0" * 1024,
                  c.azar.randbytes(1 << 20)]
    base = c.base()
    e.esperar(base.escuchando, 10, que="escucha")
    lector = e.Lector(base.db)
    cliente = e.conectar(base.puerto)
    filas = 0
    total = 0
    inicio, cpu = time.monotonic(), e.procesador(base.pid)
    for i, bloque in enumerate(bloques(c.azar, n, 65536, especiales)):
        cliente.sendall(bloque)
        total += len(bloque)
        # The next goes once this one gave a committed row. A blob the network
        # splits gives more reads, and its tail may share a read with the next
        # blob: each read is one row all the same (checked in-process, where the
        # reads can be seen, by test_lecturas_fiabilidad).
        lector.esperar_cuenta(filas + 1, 30, que="fila del bloque %d (%d bytes)" % (i, len(bloque)))
        filas = lector.ultimo()
        if i % 1000 == 0:
            c.comprobar(base.vive(), "basestation terminó en el bloque %d" % i)
    time.sleep(0.3)
    filas = lector.cuenta()
    e.paso("%d bloques, %d bytes, %d filas en %.1f s (%.1f s de procesador de basestation)" % (
        n, total, filas, time.monotonic() - inicio, e.procesador(base.pid) - cpu))
    c.comprobar(base.vive(), "basestation terminó")
    c.comprobar(e.integridad(base.db) == ["ok"], "integrity_check")
    # Still a working station: a telegram after all that is shown and recorded.
    cliente.sendall(b"Mo2iM27")
    esperar_filas(lector, filas + 1, "fila del telegrama final")
    c.comprobar(e.filas_sqlite3(base.db)[-1][:3] == ("Motor2", "27", "Inactivo"),
                "el telegrama final no se registró bien")


# Random blobs over the pty: as many rows as the quiet gap and the 1024-byte
# buffer make reads.
def bloques_pty(c):
    # Every read waits for the quiet gap (4 ms on a pty at 9600 baud) and each
    # blob is waited for as rows: 300 blobs of 1 byte to 4 KiB, with the edge
    # sizes of the buffer, NUL and bytes above 127, and one of 64 KiB (64 reads of
    # a full buffer), take a few seconds.
    n = int(os.environ.get("FIABILIDAD_BLOQUES_PTY", "300"))
    especiales = [b"\0", b"\xff" * 1023, bytes(range(256)) * 4, c.azar.randbytes(1025),
                  b"\0" * 2048, c.azar.randbytes(65536)]
    base = c.base("serial")
    lector = e.Lector(base.db)
    extremo = e.Extremo(c.cable.b)
    filas = lector.cuenta()
    esperadas = 0
    for i, bloque in enumerate(bloques(c.azar, n, 4096, especiales)):
        extremo.escribir(bloque)
        lecturas = -(-len(bloque) // 1024)
        # A read of whole telegrams only is a row each (a blob of at most one buffer).
        esperadas += telegramas_de(bloque) if lecturas == 1 else lecturas
        # Reads of a full buffer each wait out the gap too.
        lector.esperar_cuenta(filas + lecturas, 5 + lecturas * 0.2,
                              que="%d filas del bloque %d (%d bytes)" % (lecturas, i, len(bloque)))
        filas = lector.cuenta()
        c.comprobar(filas == esperadas, "bloque %d de %d bytes: %d filas, se esperaban %d" % (
            i, len(bloque), filas, esperadas))
    # A read cut short would have left one row more by now.
    time.sleep(0.2)
    c.comprobar(lector.cuenta() == esperadas, "%d filas, se esperaban %d" % (
        lector.cuenta(), esperadas))
    extremo.cerrar()
    c.comprobar(base.vive(), "basestation terminó")
    c.comprobar(e.integridad(base.db) == ["ok"], "integrity_check")


# A second and a third client while one is connected: refused; the first goes on.
def clientes(c):
    base = c.base()
    e.esperar(base.escuchando, 10, que="escucha")
    lector = e.Lector(base.db)
    primero = e.conectar(base.puerto)
    primero.sendall(b"A27")
    esperar_filas(lector, 1, "fila del primer cliente")
    for otro in (2, 3):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.settimeout(3)
        try:
            s.connect(("127.0.0.1", base.puerto))
            s.sendall(b"Mo1aM22")
            # Got in before the listener closed: the program drops it.
            c.comprobar(s.recv(1) == b"", "el cliente %d no fue rechazado" % otro)
            e.paso("cliente %d: aceptado por el sistema y cortado por el programa" % otro)
        except (ConnectionRefusedError, ConnectionResetError) as error:
            e.paso("cliente %d: rechazado (%s)" % (otro, type(error).__name__))
        except socket.timeout:
            c.comprobar(False, "el cliente %d quedó conectado" % otro)
        finally:
            s.close()
    time.sleep(0.3)
    c.comprobar(lector.cuenta() == 1, "se registró algo de un cliente rechazado")
    primero.sendall(b"Mo3iM31")
    esperar_filas(lector, 2, "el primer cliente sigue")
    primero.close()
    # Once the first has gone, the port takes a new client.
    nuevo = e.conectar(base.puerto)
    nuevo.sendall(b"A33")
    esperar_filas(lector, 3, "fila del cliente nuevo")
    c.comprobar([f[:3] for f in e.filas_sqlite3(base.db)] == [
        ("Motor2", "27", "Activada"), ("Motor3", "31", "Inactivo"), ("Motor3", "33", "Activada")],
        "filas: %r" % e.filas_sqlite3(base.db))


# 1,000 connect/disconnect cycles: open files and memory flat.
def ciclos(c):
    n = 1000
    base = c.base()
    e.esperar(base.escuchando, 10, que="escucha")
    lector = e.Lector(base.db)
    muestras = {}
    for i in range(n):
        s = e.conectar(base.puerto)
        s.sendall(b"A27")
        esperar_filas(lector, i + 1, "fila del ciclo %d" % i)
        s.close()
        if i + 1 in (100, n):
            # Measured once the program listens again with no client left.
            e.esperar(lambda: base.escuchando() and e.conexiones(base.puerto) == 0, 10,
                      que="escucha otra vez")
            time.sleep(0.2)
            muestras[i + 1] = (e.abiertos(base.pid), e.memoria_kb(base.pid))
    (fd0, rss0), (fd1, rss1) = muestras[100], muestras[n]
    e.paso("descriptores %d -> %d, VmRSS %d -> %d KiB (%.2f KiB por ciclo)" % (
        fd0, fd1, rss0, rss1, (rss1 - rss0) / (n - 100)))
    c.comprobar(fd1 == fd0, "descriptores abiertos: %d tras 100 ciclos, %d tras %d" % (fd0, fd1, n))
    # The status list keeps four lines per cycle by design (about 1 KiB); a socket
    # or a binding left behind each cycle would cost far more.
    c.comprobar(rss1 - rss0 < 4096, "VmRSS creció %d KiB en %d ciclos" % (rss1 - rss0, n - 100))


# The record file locked by another program for 10 s while telegrams arrive.
def bloqueo(c):
    base = c.base()
    e.esperar(base.escuchando, 10, que="escucha")
    lector = e.Lector(base.db)
    cliente = e.conectar(base.puerto)
    enviar_contados(cliente, lector, 0, 5)
    e.esperar(lambda: c.x.titulo(base.ventana) == "Calimbra", 5, paso=0.05,
              que="título Calimbra antes del bloqueo")
    otro = subprocess.Popen(["sqlite3", base.db], stdin=subprocess.PIPE, text=True,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    c.procesos.lista.append(otro)
    otro.stdin.write("BEGIN EXCLUSIVE;\n")
    otro.stdin.flush()

    def bloqueado():
        prueba = sqlite3.connect(base.db, timeout=0)
        try:
            prueba.execute("BEGIN IMMEDIATE")
            prueba.execute("ROLLBACK")
            return False
        except sqlite3.OperationalError:
            return True
        finally:
            prueba.close()
    e.esperar(bloqueado, 5, que="el sqlite3 de al lado tiene el archivo")
    fin = time.monotonic() + 10
    i = 5
    respuestas = []
    sin_respuesta = 0
    while time.monotonic() < fin:
        # The caption says "Recibiendo Datos" once the telegram was handled: the
        # window answers while the file is locked. It is read before the send, so
        # that an answer cannot come before the look; the title timer may still
        # put the caption back before the poll sees it, so one unseen answer is
        # not yet a frozen window, two in a row are.
        antes = c.x.titulo(base.ventana)
        enviado = time.monotonic()
        cliente.sendall(telegrama(i))
        i += 1
        if antes == "Calimbra":
            try:
                e.esperar(lambda: c.x.titulo(base.ventana) == "Recibiendo Datos", 2,
                          paso=0.01, que="la ventana responde con el archivo bloqueado")
                respuestas.append(time.monotonic() - enviado)
                sin_respuesta = 0
            except TimeoutError:
                sin_respuesta += 1
                c.comprobar(sin_respuesta < 2,
                            "la ventana no responde con el archivo bloqueado")
        time.sleep(0.1)
    c.comprobar(lector.cuenta() == 5, "se escribió con el archivo bloqueado")
    e.esperar(lambda: c.x.ventanas(base.pid, "Registros"), 10,
              que="el aviso al operador del archivo bloqueado")
    otro.stdin.write("COMMIT;\n.quit\n")
    otro.stdin.close()
    otro.wait(10)
    esperar_filas(lector, i, "filas retenidas escritas tras el bloqueo", segundos=5)
    time.sleep(0.6)
    esperadas = ["%02d" % (k % 100) for k in range(i)]
    c.comprobar(temperaturas(base.db) == esperadas,
                "filas fuera de orden, repetidas o perdidas: %r" % temperaturas(base.db))
    e.paso("%d telegramas con el archivo bloqueado; la ventana respondió en %s ms" % (
        i - 5, ", ".join("%.0f" % (r * 1000) for r in respuestas)))
    c.comprobar(base.vive(), "basestation terminó")


# No COM1 device: the program runs and the TCP path still records.
def sin_com1(c):
    base = c.base("serial", com1=os.path.join(c.carpeta, "no-existe"))
    time.sleep(0.5)
    c.comprobar(base.vive(), "basestation terminó sin COM1")
    c.x.captura(c.ruta_captura("sin_com1"), base.ventana)
    c.x.teclas(base.ventana, "alt+v", "Down", "Return")
    e.esperar(base.escuchando, 10, que="escucha")
    lector = e.Lector(base.db)
    e.conectar(base.puerto).sendall(b"Mo2aM28")
    esperar_filas(lector, 1, "fila por TCP sin COM1")
    c.comprobar(e.filas_sqlite3(base.db)[0][:3] == ("Motor2", "28", "Activada"), "fila TCP")


# The port already taken: the program runs, the serial path records, and it
# listens once the port is free.
def puerto_ocupado(c):
    puerto = e.puerto_libre()
    ocupa = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    ocupa.bind(("0.0.0.0", puerto))
    ocupa.listen(1)
    base = c.base("internet", puerto=puerto)
    time.sleep(1)
    c.comprobar(base.vive(), "basestation terminó con el puerto ocupado")
    c.x.teclas(base.ventana, "alt+v", "Return")
    c.x.esperar_ventana(base.pid, "Calimbra", excluir=[base.ventana])
    lector = e.Lector(base.db)
    extremo = e.Extremo(c.cable.b)
    extremo.escribir(b"A27")
    esperar_filas(lector, 1, "fila por la vía serial con el puerto ocupado")
    ocupa.close()
    # Listening is tried again every 5 s.
    e.esperar(lambda: e.escucha(puerto), 12, paso=0.1, que="escucha cuando el puerto queda libre")
    e.conectar(puerto).sendall(b"Mo1iM23")
    esperar_filas(lector, 2, "fila por TCP tras liberar el puerto")
    extremo.cerrar()
    c.comprobar([f[:3] for f in e.filas_sqlite3(base.db)] == [
        ("Motor2", "27", "Activada"), ("Motor1", "23", "Inactivo")], "filas")


def llenar(carpeta):
    """Fills the file system of carpeta; the file that fills it."""
    relleno = os.path.join(carpeta, "relleno")
    with open(relleno, "wb", buffering=0) as f:
        try:
            while True:
                f.write(b"\0" * 65536)
        except OSError:
            pass
        try:
            while True:
                f.write(b"\0" * 512)
        except OSError:
            pass
    return relleno


def diarios(*carpetas):
    """The spill journals under carpetas."""
    return sorted(d for c in carpetas
                  for d in glob.glob(os.path.join(c, "**", "*-pendientes.txt"), recursive=True))


def lineas_de_filas(diario):
    with open(diario, "rb") as f:
        return [l for l in f.read().split(b"\n") if l and not l.startswith(b"#")]


def registro(base):
    with open(base.registro, "rb") as f:
        return f.read().decode("utf-8", "replace")


def esperar_fin(c, base, segundos=15):
    e.esperar(lambda: not base.vive(), segundos, que="basestation termina")
    return base.proceso.returncode


# A full disk with 50 telegrams waiting, then the program ends: they are in the
# journal (in the data folder, the disk being full) and in the file, in order,
# once each, after the next start.
def lleno(c, terminar):
    disco = c.disco("2m")
    datos = os.path.join(c.carpeta, "datos")
    base = c.base(db=os.path.join(disco, "TEMPERATURA.mdb"), extra={"XDG_DATA_HOME": datos})
    e.esperar(base.escuchando, 10, que="escucha")
    lector = e.Lector(base.db)
    cliente = e.conectar(base.puerto)
    enviar_contados(cliente, lector, 0, 2)
    relleno = llenar(disco)
    n = 50
    for i in range(2, 2 + n):
        cliente.sendall(telegrama(i))
        # A read is a telegram: the next one goes once the program has read this one.
        e.esperar(lambda: e.por_leer(base.puerto) == 0, 10, paso=0.005,
                  que="basestation lee el telegrama %d" % i)
    # The window hears of the client's leaving after its last read, and listens
    # again: by then it has handed every telegram to the store.
    cliente.close()
    e.esperar(base.escuchando, 10, que="basestation escucha de nuevo tras el último telegrama")
    guardadas = lector.cuenta()
    lector.cerrar()
    c.comprobar(guardadas == 2, "con el disco lleno se guardaron %d filas" % guardadas)
    c.comprobar(base.vive(), "basestation terminó con el disco lleno")
    terminar(base)
    codigo = esperar_fin(c, base)
    c.comprobar(codigo == 0, "basestation terminó con el código %r" % codigo)
    hallados = diarios(disco, datos)
    c.comprobar(len(hallados) == 1, "diarios: %r" % hallados)
    c.comprobar(hallados[0].startswith(datos), "el diario no está en la carpeta de datos")
    c.comprobar(len(lineas_de_filas(hallados[0])) == n, "el diario no tiene %d filas" % n)
    aviso = "%d registros no se pudieron escribir en el archivo %s: quedan en %s" % (
        n, base.db, hallados[0])
    c.comprobar(aviso in registro(base), "falta en stderr: %r" % aviso)
    sin_reponer = len(e.filas_sqlite3(base.db))

    os.remove(relleno)
    base.lanzar()
    base.ventana = base.abrir("internet")
    lector = e.Lector(base.db)
    esperar_filas(lector, 2 + n, "filas del diario tras el arranque")
    e.esperar(lambda: not diarios(disco, datos), 5, que="el diario se quita")
    e.esperar(lambda: c.x.ventanas(base.pid, "Registros"), 10,
              que="el aviso de los registros recuperados")
    esperadas = ["%02d" % (i % 100) for i in range(2 + n)]
    c.comprobar(temperaturas(base.db) == esperadas,
                "filas perdidas, repetidas o fuera de orden: %r" % temperaturas(base.db))
    e.paso("%d enviados, %d guardados al terminar, %d tras el arranque (esperados %d)" % (
        2 + n, sin_reponer, len(temperaturas(base.db)), 2 + n))


def lleno_salir(c):
    lleno(c, lambda base: c.x.clic(base.ventana, BASE_INTERNET["cmdSalir"],
                                   BASE_INTERNET["alto"]))


def lleno_sigterm(c):
    lleno(c, lambda base: os.kill(base.pid, signal.SIGTERM))


# Rounds of kill -9 at a random moment during a fault (the record file's disk
# full), telegrams 20 ms apart: after the restart every telegram sent more than
# 50 ms before the kill is a row, none twice, in order.
RONDAS_FALLO = int(os.environ.get("FIABILIDAD_RONDAS", "20"))


def matar_en_fallo_lleno(c):
    disco = c.disco("4m")
    datos = os.path.join(c.carpeta, "datos")
    resumen, faltas = [], []
    for ronda in range(RONDAS_FALLO):
        db = os.path.join(disco, "r%02d" % ronda, "TEMPERATURA.mdb")
        base = c.base(db=db, extra={"XDG_DATA_HOME": datos})
        e.esperar(base.escuchando, 10, que="escucha")
        lector = e.Lector(base.db)
        cliente = e.conectar(base.puerto)
        enviar_contados(cliente, lector, 0, 2)
        lector.cerrar()
        relleno = llenar(disco)
        envio = e.EnvioHastaMatar(telegrama, lambda i: "%02d" % (i % 100), 2)
        envio.enviar_y_matar(cliente, c.procesos, base.proceso, c.azar.uniform(0.3, 1.5))
        cliente.close()
        os.remove(relleno)
        base.lanzar()
        base.ventana = base.abrir("internet")
        lector = e.Lector(base.db)
        try:
            esperar_filas(lector, envio.seguros(), "ronda %d: filas tras el arranque" % ronda, 10)
            e.esperar(lambda: not diarios(os.path.dirname(db), datos), 10,
                      que="el diario se quita")
        except TimeoutError:
            pass  # what is missing is said below
        lector.cerrar()
        c.procesos.terminar(base.proceso)
        temps = temperaturas(base.db)
        resumen.append((envio.seguros(), len(temps)))
        print("ronda %d: %d enviados más de 50 ms antes de matar, %d filas tras el arranque" % (
            ronda, envio.seguros(), len(temps)), flush=True)
        falta = envio.falta(temps)
        if falta:
            faltas.append("ronda %d: %s" % (ronda, falta))
    e.paso("%d rondas: enviados antes de los 50 ms / filas tras el arranque: %s" % (
        RONDAS_FALLO, ", ".join("%d/%d" % r for r in resumen)))
    c.comprobar(not faltas, "; ".join(faltas))


def escribir_diario(ruta, archivo, filas):
    """A journal as the program writes it (the format the README gives)."""
    with open(ruta, "wb") as f:
        f.write(b"# basestation: registros pendientes\n# archivo: %s\n# diario: prueba-%d\n"
                b"# creado: 2026-01-01T00:00:00.000Z\n" % (archivo.encode(), len(filas)))
        for i, fila in enumerate(filas, 1):
            f.write(b"%d\t%s\n" % (i, b"\t".join(fila)))


# kill -9 while the journal's rows go into the file, then a restart: each row
# once, in order.
def matar_reposicion(c):
    base = c.base()
    e.esperar(base.escuchando, 10, que="escucha")
    lector = e.Lector(base.db)
    enviar_contados(e.conectar(base.puerto), lector, 0, 1)
    lector.cerrar()
    c.procesos.terminar(base.proceso)
    cortes = []
    n = 0
    for intento in range(4):
        n = 100000 * 2 ** intento
        filas = [(b"Motor1", b"01/01/2026", b"%d" % i, b"Activada", b"10:00:00")
                 for i in range(n)]
        escribir_diario(base.db + "-pendientes.txt", base.db, filas)
        base.lanzar()
        entrada = c.x.esperar_ventana(base.pid, "Entrada al Sistema")
        c.x.teclas(entrada, "Down", "Return")
        lector = e.Lector(base.db)
        e.esperar(lambda: lector.ultimo() > 1, 20, paso=0.001, que="la reposición empieza")
        c.procesos.matar(base.proceso)
        escritas = lector.cuenta() - 1
        lector.cerrar()
        cortes.append(escritas)
        if escritas < n:
            break
        # All in before the kill: the file goes back and a longer journal is tried.
        subprocess.run(["sqlite3", base.db, "DELETE FROM Registros WHERE rowid > 1; "
                        "DROP TABLE IF EXISTS DiariosRecuperados"],
                       check=True, capture_output=True)
    c.comprobar(0 < cortes[-1] < n, "no se cortó a mitad de la reposición: %r" % cortes)
    base.lanzar()
    base.ventana = base.abrir("internet")
    lector = e.Lector(base.db)
    e.esperar(lambda: not os.path.exists(base.db + "-pendientes.txt"), 30,
              que="el diario se quita tras el reinicio")
    temps = temperaturas(base.db)
    esperadas = ["00"] + ["%d" % i for i in range(n)]
    c.comprobar(temps == esperadas, "tras kill -9 en la reposición: %d filas, %d distintas "
                "(esperadas %d)" % (len(temps), len(set(temps[1:])), n + 1))
    tablas = e.sqlite3_cmd(base.db, "SELECT name FROM sqlite_master WHERE type = 'table'")
    c.comprobar(tablas == ["Registros"], "tablas que quedan: %r" % tablas)
    e.paso("%d filas en el diario, %d escritas antes del kill -9; %d en el archivo tras el "
           "reinicio (esperadas %d)" % (n, cortes[-1], len(temps) - 1, n))


# The record file deleted, replaced by another record file, and replaced by a
# file that is no database, each while telegrams come.
def reemplazado(c):
    base = c.base()
    e.esperar(base.escuchando, 10, que="escucha")
    cliente = e.conectar(base.puerto)

    def enviar(desde, n, lector=None):
        for i in range(desde, desde + n):
            # The count before the send: the row may be committed before the next line runs.
            antes = lector.ultimo() if lector else 0
            cliente.sendall(telegrama(i))
            if lector:
                esperar_filas(lector, antes + 1, "fila del telegrama %d" % i)
            else:
                time.sleep(0.05)

    lector = e.Lector(base.db)
    enviar(0, 10, lector)
    lector.cerrar()
    os.remove(base.db)
    time.sleep(0.2)
    cliente.sendall(telegrama(10))
    lector = e.Lector(base.db)
    esperar_filas(lector, 1, "fila en el archivo creado de nuevo")
    enviar(11, 9, lector)
    lector.cerrar()
    borrado = temperaturas(base.db)
    c.comprobar(borrado == ["%02d" % i for i in range(10, 20)],
                "tras borrar el archivo: %r" % borrado)
    e.esperar(lambda: c.x.ventanas(base.pid, "Registros"), 10, que="el aviso del archivo borrado")

    otro = os.path.join(c.carpeta, "otro.mdb")
    subprocess.run(["sqlite3", otro, "CREATE TABLE Registros (Motor TEXT, Fecha TEXT, "
                    "Temperatura TEXT, Alarma TEXT, Hora TEXT); INSERT INTO Registros VALUES "
                    "('Motor9', 'f', 'otro', 'a', 'h')"], check=True, capture_output=True)
    os.rename(otro, base.db)
    enviar(20, 10)
    lector = e.Lector(base.db)
    esperar_filas(lector, 11, "filas en el archivo que reemplazó al otro")
    lector.cerrar()
    reemplazo = temperaturas(base.db)
    c.comprobar(reemplazo == ["otro"] + ["%02d" % i for i in range(20, 30)],
                "tras reemplazar el archivo: %r" % reemplazo)

    with open(otro, "wb") as f:
        f.write(b"esto no es una base de datos\n" * 400)
    os.rename(otro, base.db)
    enviar(30, 10)
    time.sleep(0.5)
    c.comprobar(base.vive(), "basestation terminó con un archivo que no es una base de datos")
    c.x.clic(base.ventana, BASE_INTERNET["cmdSalir"], BASE_INTERNET["alto"])
    c.comprobar(esperar_fin(c, base) == 0, "basestation no terminó bien")
    cliente.close()
    hallados = diarios(c.carpeta)
    c.comprobar(len(hallados) == 1 and len(lineas_de_filas(hallados[0])) == 10,
                "el diario no tiene las 10 filas: %r" % hallados)
    c.comprobar("no es una base de datos" in registro(base), "no se dijo por qué")
    # The operator puts a record file back; the rows go in at the next start.
    os.remove(base.db)
    base.lanzar()
    base.ventana = base.abrir("internet")
    lector = e.Lector(base.db)
    esperar_filas(lector, 10, "filas del diario en el archivo nuevo")
    lector.cerrar()
    c.comprobar(temperaturas(base.db) == ["%02d" % i for i in range(30, 40)],
                "tras el archivo que no es base de datos: %r" % temperaturas(base.db))
    e.paso("borrado: 10 enviados, %d guardados (esperados 10); reemplazado: 10 enviados, %d "
           "guardados (esperados 10); no es base de datos: 10 enviados, %d guardados tras el "
           "arranque (esperados 10)" % (len(borrado), len(reemplazo) - 1,
                                       len(temperaturas(base.db))))


CASOS = {f.__name__: f for f in (matar_en_fallo_lleno, matar, bloques_tcp, bloques_pty, clientes, ciclos, bloqueo,
                                 sin_com1, puerto_ocupado, lleno_salir, lleno_sigterm,
                                 matar_reposicion, reemplazado)}


def main():
    e.correr(CASOS, Caso, "fiabilidad.py")


if __name__ == "__main__":
    main()
