#!/usr/bin/env python3
"""The real basestation under faults, one case per run (each a CTest test of the
label fiabilidad):

    fiabilidad.py matar | bloques_tcp | bloques_pty | clientes | ciclos |
                  bloqueo | sin_com1 | puerto_ocupado

The program runs under Xvfb with a temporary record file, a socat pty pair as
COM1 and a free loopback port; telegrams and blobs are sent straight from here.
Every wait is bounded; only the processes started here are ended, by id."""

import math
import os
import random
import socket
import sqlite3
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import escritorio as e  # noqa: E402

SEMILLA = int(os.environ.get("FIABILIDAD_SEMILLA", "20031221"))


def captura(nombre):
    """Where a screenshot of this suite goes: tests/fiabilidad/capturas of the build tree."""
    return os.path.join(e.carpeta_artefactos(os.path.join("fiabilidad", "capturas")),
                        nombre + ".png")


class Caso:
    """One run: display, cable, basestation, record file."""

    def __init__(self, nombre):
        self.nombre = nombre
        self.carpeta = e.carpeta_temporal("fiabilidad-%s-" % nombre)
        self.procesos = e.Procesos()
        self.azar = random.Random(SEMILLA)

    def __enter__(self):
        self.x = e.Escritorio(self.procesos)
        self.cable = e.Cable(self.procesos, self.carpeta)
        return self

    def __exit__(self, tipo, *exc):
        if tipo is not None and getattr(self, "x", None):
            try:
                self.x.captura(captura("%s-fallo" % self.nombre))
            except Exception:  # the screenshot only helps; the failure is what counts
                pass
        self.procesos.terminar_todos()
        e.borrar_carpeta(self.carpeta)
        return False

    def base(self, via="internet", **kw):
        kw.setdefault("com1", self.cable.a)
        b = e.Base(self.procesos, self.x, self.carpeta, **kw)
        b.ventana = b.abrir(via)
        return b

    def comprobar(self, condicion, texto):
        if not condicion:
            e.fallar("%s: %s" % (self.nombre, texto))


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


# Random blobs over the pty: as many rows as the 40 ms gap and the 1024-byte
# buffer make reads.
def bloques_pty(c):
    # Every read waits for 40 ms of quiet, so a blob costs 40 ms per KiB: 10,000
    # would take over seven minutes. 300 blobs of 1 byte to 4 KiB, with the edge
    # sizes of the buffer, NUL and bytes above 127, and one of 64 KiB (64 reads of
    # a full buffer), keep the case near half a minute.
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
        esperadas += lecturas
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
    aviso = c.x.ventanas(base.pid, "Registros")
    c.comprobar(aviso, "no se avisó al operador del archivo bloqueado")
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
    c.x.captura(captura("sin_com1"), base.ventana)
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


CASOS = {f.__name__: f for f in (matar, bloques_tcp, bloques_pty, clientes, ciclos, bloqueo,
                                 sin_com1, puerto_ocupado)}


def main():
    e.correr(CASOS, Caso, "fiabilidad.py")


if __name__ == "__main__":
    main()
