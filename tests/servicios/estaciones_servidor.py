#!/usr/bin/env python3
"""Real basestation processes recording into one real PostgreSQL server (a
throw-away cluster made here), one case per run (each a CTest test of the label
servicios):

    estaciones_servidor.py tres_estaciones | servidor_parado | corte_tras_commit |
                           rechazos | planta | matar_servidor_parado |
                           matar_tras_corte

Each station runs under Xvfb with its own loopback port and receives telegrams
over TCP; each telegram is sent once the station has read the one before (its
"Recibiendo:" line on standard error), so that each is one read and one row.
What the stations received is then compared with the server's rows, station by
station, in commit order. Every wait is bounded; only the processes started
here are ended, by id."""

import os
import random
import socket
import struct
import sys
import threading
import time

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(AQUI, "..", "e2e"))
sys.path.insert(0, os.path.join(AQUI, "..", "integracion"))
import escritorio as e  # noqa: E402
import servicios as s  # noqa: E402
import servidorpg  # noqa: E402

TRAFICO = {"QT_LOGGING_RULES": "basestation.net.debug=true"}
# Rounds of kill -9 during a fault; 20 for the full run.
RONDAS = int(os.environ.get("SERVICIOS_RONDAS", "5"))


def telegrama(i):
    """A manual telegram whose temperature field tells it from its neighbours."""
    return b"Mo%daM%02d" % (i % 3 + 1, i % 100)


def esperada(i):
    return ["Motor%d" % (i % 3 + 1), "%02d" % (i % 100)]


class Estacion:
    """One basestation on the server, its Internet window open."""

    def __init__(self, caso, nombre, url, **extra):
        self.nombre = nombre
        carpeta = os.path.join(caso.carpeta, nombre)
        os.makedirs(carpeta, exist_ok=True)
        # Each in a folder of its own: its own settings, so its own installation, and
        # its spill journal in a data folder of its own, never the user's.
        self.datos = os.path.join(carpeta, "datos")
        self.base = e.Base(caso.procesos, caso.x, carpeta, db=url,
                           extra=dict(TRAFICO, BASESTATION_NAME=nombre,
                                      XDG_DATA_HOME=self.datos, **extra))
        self.base.ventana = self.base.abrir("internet")
        e.esperar(self.base.escuchando, 15, que="escucha de " + nombre)
        self.enviados = 0

    def registro(self):
        with open(self.base.registro, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def leidos(self):
        return self.registro().count("Recibiendo:")

    def diarios(self):
        return [os.path.join(r, n) for r, _, ns in os.walk(self.datos) for n in ns
                if n.endswith("-pendientes.txt")]

    def reiniciar(self):
        self.base.lanzar()
        self.base.ventana = self.base.abrir("internet")
        e.esperar(self.base.escuchando, 15, que="escucha de %s tras el reinicio" % self.nombre)

    def enviar(self, n, antes_de=None):
        """n telegrams, each after the station has read the one before;
        antes_de(i) runs before telegram i."""
        cliente = e.conectar(self.base.puerto)
        try:
            for i in range(self.enviados, self.enviados + n):
                if antes_de:
                    antes_de(i)
                cliente.sendall(telegrama(i))
                e.esperar(lambda: self.leidos() > i, 20, paso=0.002,
                          que="%s leyó el telegrama %d" % (self.nombre, i))
            self.enviados += n
        finally:
            cliente.close()


class Caso:
    def __init__(self, nombre):
        self.nombre = nombre
        self.carpeta = e.carpeta_temporal("servicios-%s-" % nombre)
        self.procesos = e.Procesos()

    def __enter__(self):
        self.servidor = servidorpg.Servidor().crear()
        self.x = e.Escritorio(self.procesos)
        return self

    def __exit__(self, tipo, *exc):
        if tipo is not None and getattr(self, "x", None):
            try:
                self.x.captura(os.path.join(
                    e.carpeta_artefactos(os.path.join("servicios", "capturas")),
                    self.nombre + "-fallo.png"))
            except Exception:  # the screenshot only helps; the failure is what counts
                pass
        self.procesos.terminar_todos()
        self.servidor.borrar()
        e.borrar_carpeta(self.carpeta)
        return False

    def filas(self, estacion, base=servidorpg.BASE):
        return self.servidor.sql(base, "SELECT Motor, Temperatura, Secuencia FROM Registros "
                                       "WHERE Estacion = '%s' ORDER BY Id" % estacion)

    def cuenta(self, base=servidorpg.BASE):
        try:
            return int(self.servidor.sql(base, "SELECT count(*) FROM Registros")[0][0])
        except Exception:  # the table or the database is not there yet
            return -1

    def esperar_cuenta(self, n, segundos=60, base=servidorpg.BASE):
        e.esperar(lambda: self.cuenta(base) >= n, segundos, paso=0.2,
                  que="%d filas en el servidor (hay %d)" % (n, self.cuenta(base)))
        time.sleep(0.5)
        if self.cuenta(base) != n:
            e.fallar("%s: %d filas en el servidor, se esperaban %d" % (
                self.nombre, self.cuenta(base), n))

    def comprobar_estacion(self, est, base=servidorpg.BASE):
        """The station's rows are what it received, each once, in its order."""
        filas = self.filas(est.nombre, base)
        if len(filas) != est.enviados:
            e.fallar("%s: %d filas de %s, se enviaron %d" % (
                self.nombre, len(filas), est.nombre, est.enviados))
        for i, fila in enumerate(filas):
            if fila[:2] != esperada(i):
                e.fallar("%s: fila %d de %s es %s, se esperaba %s" % (
                    self.nombre, i, est.nombre, fila[:2], esperada(i)))
        secuencias = [int(f[2]) for f in filas]
        if secuencias != sorted(secuencias) or len(set(secuencias)) != len(secuencias):
            e.fallar("%s: las secuencias de %s no siguen el orden" % (self.nombre, est.nombre))

    def comprobar(self, condicion, texto):
        if not condicion:
            e.fallar("%s: %s" % (self.nombre, texto))


def en_paralelo(trabajos):
    errores = []

    def correr(t):
        try:
            t()
        except Exception as x:  # told after all have ended
            errores.append(x)
    hilos = [threading.Thread(target=correr, args=(t,)) for t in trabajos]
    for h in hilos:
        h.start()
    for h in hilos:
        h.join(600)
    if errores:
        raise errores[0]


def tres_estaciones(c):
    n = int(os.environ.get("SERVICIOS_TELEGRAMAS", "3000"))
    estaciones = [Estacion(c, nombre, c.servidor.url()) for nombre in ("norte", "centro", "sur")]
    inicio = time.monotonic()
    en_paralelo([lambda est=est: est.enviar(n) for est in estaciones])
    c.esperar_cuenta(3 * n)
    e.paso("%d telegramas en tres estaciones, %d filas, en %.1f s" % (
        3 * n, c.cuenta(), time.monotonic() - inicio))
    for est in estaciones:
        c.comprobar_estacion(est)
    # The stations wrote at the same time: their rows are interleaved in the table.
    orden = [f[0] for f in c.servidor.sql(servidorpg.BASE,
                                          "SELECT Estacion FROM Registros ORDER BY Id")]
    cambios = sum(1 for a, b in zip(orden, orden[1:]) if a != b)
    c.comprobar(cambios > 10, "las estaciones no escribieron a la vez (%d cambios)" % cambios)
    for est in estaciones:
        c.comprobar(est.base.vive(), est.nombre + " terminó")


def servidor_parado(c):
    n = int(os.environ.get("SERVICIOS_TELEGRAMAS", "3000"))
    estaciones = [Estacion(c, nombre, c.servidor.url()) for nombre in ("norte", "sur")]
    parado = threading.Event()

    def parar_y_volver():
        e.paso("servidor parado")
        c.servidor.parar()
        parado.set()
        time.sleep(10)
        c.servidor.arrancar()
        e.paso("servidor arrancado")

    paro = threading.Thread(target=parar_y_volver)

    def antes_de(i):
        if i == n // 3:
            paro.start()
            parado.wait(60)

    en_paralelo([lambda: estaciones[0].enviar(n, antes_de),
                 lambda: estaciones[1].enviar(n)])
    paro.join(120)
    c.esperar_cuenta(2 * n, segundos=90)
    for est in estaciones:
        c.comprobar_estacion(est)
        registro = est.registro()
        # Told once, and again when the rows that waited were written.
        c.comprobar(registro.count("No se puede escribir en la base de datos de registros") == 1,
                    "%s no avisó una vez del fallo" % est.nombre)
        c.comprobar("registros que estaban pendientes" in registro,
                    "%s no avisó de lo escrito al volver" % est.nombre)
        c.comprobar(servidorpg.CLAVE not in registro, "la contraseña salió en el registro")
        c.comprobar(est.base.vive(), est.nombre + " terminó")


def _cortar(*sockets):
    """Both directions of each, whatever state it is in."""
    for s in sockets:
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        s.close()


class Corte:
    """A loopback relay in front of the server that, once armed, lets the server
    commit a transaction of rows and drops the answer: it closes both sides at
    the CommandComplete of that COMMIT instead of passing it on."""

    def __init__(self, puerto_servidor):
        self.puerto_servidor = puerto_servidor
        self.escucha = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.escucha.bind(("127.0.0.1", 0))
        self.escucha.listen(16)
        self.puerto = self.escucha.getsockname()[1]
        self.armado = threading.Event()
        # Set: every new connection is closed at once, as a server that is gone.
        self.caido = threading.Event()
        self.caer_tras_cortar = False
        self.cortes = 0
        self.candado = threading.Lock()
        threading.Thread(target=self._aceptar, daemon=True).start()

    def _aceptar(self):
        while True:
            try:
                cliente, _ = self.escucha.accept()
            except OSError:
                return
            if self.caido.is_set():
                _cortar(cliente)
                continue
            servidor = socket.create_connection(("127.0.0.1", self.puerto_servidor))
            threading.Thread(target=self._pasar, args=(cliente, servidor), daemon=True).start()
            threading.Thread(target=self._respuestas, args=(servidor, cliente),
                             daemon=True).start()

    @staticmethod
    def _pasar(de, a):
        try:
            while True:
                datos = de.recv(65536)
                if not datos:
                    break
                a.sendall(datos)
        except OSError:
            pass
        _cortar(de, a)

    def _respuestas(self, servidor, cliente):
        """Server to client, message by message: type byte, length, body."""
        pendiente = b""
        filas_en_transaccion = 0
        try:
            while True:
                datos = servidor.recv(65536)
                if not datos:
                    break
                pendiente += datos
                salida = b""
                while len(pendiente) >= 5:
                    largo = struct.unpack("!I", pendiente[1:5])[0]
                    if len(pendiente) < 1 + largo:
                        break
                    mensaje, pendiente = pendiente[:1 + largo], pendiente[1 + largo:]
                    tipo, cuerpo = mensaje[:1], mensaje[5:]
                    if tipo == b"D":
                        filas_en_transaccion += 1
                    elif tipo == b"C" and cuerpo.startswith(b"BEGIN"):
                        filas_en_transaccion = 0
                    elif tipo == b"C" and cuerpo.startswith(b"COMMIT"):
                        # The writer's batches answer the lock, the last Id and
                        # a row per telegram (a batch may hold one telegram
                        # only); making the table answers two.
                        with self.candado:
                            cortar = self.armado.is_set() and filas_en_transaccion >= 3
                            if cortar:
                                self.armado.clear()
                                self.cortes += 1
                                if self.caer_tras_cortar:
                                    self.caido.set()
                        if cortar:
                            cliente.sendall(salida)
                            raise ConnectionAbortedError
                    salida += mensaje
                cliente.sendall(salida)
        except OSError:
            pass
        _cortar(servidor, cliente)


def corte_tras_commit(c):
    n = int(os.environ.get("SERVICIOS_TELEGRAMAS_CORTE", "1000"))
    corte = Corte(c.servidor.puerto)
    url = "postgresql://%s:%s@127.0.0.1:%d/%s?sslmode=disable&gssencmode=disable" % (
        servidorpg.USUARIO, servidorpg.CLAVE, corte.puerto, servidorpg.BASE)
    est = Estacion(c, "norte", url)
    # Several cuts, each in the middle of the traffic.
    veces = 3

    def antes_de(i):
        if i > 0 and i % (n // (veces + 1)) == 0:
            corte.armado.set()

    est.enviar(n, antes_de)
    c.esperar_cuenta(n, segundos=60)
    c.comprobar(corte.cortes >= 2, "solo se cortó %d veces tras COMMIT" % corte.cortes)
    e.paso("%d cortes tras COMMIT" % corte.cortes)
    c.comprobar_estacion(est)
    c.comprobar(est.base.vive(), "basestation terminó")


def rechazos(c):
    casos = [
        # (what is wrong, the URL, what the operator is told, the remedy)
        ("contraseña", c.servidor.url(clave="Clave-Equivocada-3"),
         "el servidor rechazó el usuario o la contraseña", servidorpg.BASE,
         "ALTER ROLE %s PASSWORD 'Clave-Equivocada-3'" % servidorpg.USUARIO, "postgres"),
        ("base", c.servidor.url(base="planta"),
         "el servidor no tiene la base de datos «planta»", "planta",
         "CREATE DATABASE planta OWNER %s" % servidorpg.USUARIO, "postgres"),
    ]
    for que, url, motivo, base, remedio, base_remedio in casos:
        est = Estacion(c, "estacion-" + que, url)
        est.enviar(5)
        e.esperar(lambda: motivo in est.registro(), 15, que="el motivo en el registro")
        registro = est.registro()
        c.comprobar(registro.count("No se puede escribir en la base de datos de registros") == 1,
                    "%s: el fallo no se avisó una vez" % que)
        c.comprobar("Clave-Equivocada-3" not in registro and servidorpg.CLAVE not in registro,
                    "%s: la contraseña salió en el registro" % que)
        avisos = c.x.ventanas(est.base.pid, "Registros")
        c.comprobar(avisos, "%s: sin el aviso en pantalla" % que)
        c.x.xdotool("windowraise", avisos[0])
        c.x.captura(os.path.join(e.carpeta_artefactos(os.path.join("servicios", "capturas")),
                                 "rechazo-%s.png" % que), avisos[0])
        c.comprobar(c.cuenta(base) <= 0, "%s: hay filas sin acceso" % que)
        # The rows wait; more come meanwhile; then the server takes them, in order.
        est.enviar(5)
        c.servidor.sql(base_remedio, remedio)
        c.esperar_cuenta(10, segundos=30, base=base)
        c.comprobar_estacion(est, base)
        c.servidor.sql("postgres", "ALTER ROLE %s PASSWORD '%s'" % (
            servidorpg.USUARIO, servidorpg.CLAVE))
        c.servidor.sql(servidorpg.BASE, "DROP TABLE IF EXISTS Registros")
        c.procesos.terminar(est.base.proceso)


def captura(nombre):
    return os.path.join(e.carpeta_artefactos(os.path.join("servicios", "capturas")),
                        nombre + ".png")


# Three stations on one server; the web view of one shows /planta in chromium, and
# "Ver → Planta" the same list on the desktop. One station is stopped: the page
# marks it silent within the set time, the other two stay on line.
def planta(c):
    silencio = 6
    web = e.puerto_libre()
    url = c.servidor.url()
    norte = Estacion(c, "norte", url, BASESTATION_WEB="127.0.0.1:%d" % web,
                     BASESTATION_PLANT_SILENCE=str(silencio))
    estaciones = [norte] + [Estacion(c, nombre, url, BASESTATION_PLANT_SILENCE=str(silencio))
                            for nombre in ("centro", "sur")]
    for est in estaciones:
        est.enviar(1 + len(est.nombre) % 3)
    e.esperar(lambda: e.escucha(web), 10, que="la vista web escucha")
    # The table on the server: one row per station, by installation, with its state.
    def filas_planta():
        try:
            return c.servidor.sql(servidorpg.BASE, "SELECT Estacion, Motor, Temperatura, "
                                                   "Instalacion FROM Planta ORDER BY Estacion")
        except Exception:  # not made yet
            return []
    ultimas = {est.nombre: esperada(est.enviados - 1) for est in estaciones}
    e.esperar(lambda: [tuple(f[:3]) for f in filas_planta()] == sorted(
        (n, m, t) for n, (m, t) in ultimas.items()), 15, que="la tabla Planta")
    c.comprobar(len(set(f[3] for f in filas_planta())) == 3, "instalaciones repetidas")

    navegador = s.Chromium(c.procesos, c.carpeta, ancho=1280, alto=700)
    sesion = navegador.pagina("http://127.0.0.1:%d/planta" % web)
    leer = lambda expresion: navegador.evaluar(sesion, expresion)  # noqa: E731
    filas = ("[...document.querySelectorAll('#estaciones tr')].map(tr => [tr.children[0]"
             ".textContent, tr.querySelector('.situacion').textContent, "
             "tr.classList.contains('callada'), tr.querySelector('.celda-temperatura').textContent])")
    e.esperar(lambda: len(leer(filas) or []) == 3, 10, que="tres estaciones en /planta")
    vistas = leer(filas)
    c.comprobar([v[0] for v in vistas] == ["centro", "norte", "sur"], "estaciones %r" % vistas)
    c.comprobar(not any(v[2] for v in vistas), "callada antes de parar: %r" % vistas)
    c.comprobar([v[3] for v in vistas] == [ultimas[n][1] for n in ("centro", "norte", "sur")],
                "temperaturas %r" % vistas)
    navegador.captura(sesion, captura("planta-1280"))

    sur = estaciones[2]
    c.procesos.matar(sur.base.proceso)
    parada = time.monotonic()
    e.esperar(lambda: leer(filas)[2][2], silencio + 10, paso=0.1, que="sur callada en /planta")
    tardo = time.monotonic() - parada
    e.paso("sur se marcó callada %.1f s después de parar (umbral %d s)" % (tardo, silencio))
    # Its silence counts from its last write, at most a beat (2 s) before it stopped;
    # marked once longer than the set time, and not long after: a beat for the
    # others' read, one for the page's count.
    c.comprobar(silencio - 2 - 0.5 <= tardo <= silencio + 2 + 2, "marcada a los %.1f s" % tardo)
    vistas = leer(filas)
    c.comprobar(vistas[2][1].startswith("Callada hace"), "situación de sur %r" % vistas[2])
    c.comprobar(not vistas[0][2] and not vistas[1][2], "las otras: %r" % vistas)
    navegador.captura(sesion, captura("planta-1280-callada"))
    navegador.telefono(sesion)
    ancho = leer("document.documentElement.scrollWidth")
    c.comprobar(ancho <= 390, "a 390 px la página mide %d px de ancho" % ancho)
    navegador.captura(sesion, captura("planta-390"))
    errores = [p["entry"] for p in navegador.sucesos("Log.entryAdded", sesion)
               if p["entry"]["level"] == "error"]
    errores += navegador.sucesos("Runtime.exceptionThrown", sesion)
    c.comprobar(not errores, "errores en la página: %r" % errores)

    # "Ver → Planta" on the desktop: the same list in a window of its own.
    c.x.teclas(norte.base.ventana, "alt+v", "p")
    ventana = c.x.esperar_ventana(norte.base.pid, "Planta")
    time.sleep(2.5)
    c.x.captura(captura("ver-planta"), ventana)


def filas_tras_matar(c, empezar_fallo, acabar_fallo, url):
    """Rounds of kill -9 at a random moment during a fault, telegrams 20 ms
    apart, each round a station of its own: after the restart every telegram
    sent more than 50 ms before the kill is a row, none twice, in order, and the
    spill journal is gone."""
    azar = random.Random(int(os.environ.get("SERVICIOS_SEMILLA", "20031221")))
    resumen, faltas = [], []
    for ronda in range(RONDAS):
        est = Estacion(c, "r%02d" % ronda, url)
        est.enviar(2)
        e.esperar(lambda: len(c.filas(est.nombre)) >= 2, 20, paso=0.1,
                  que="ronda %d: las dos primeras filas" % ronda)
        empezar_fallo()
        envio = e.EnvioHastaMatar(telegrama, lambda i: "%02d" % (i % 100), 2)
        cliente = e.conectar(est.base.puerto)
        envio.enviar_y_matar(cliente, c.procesos, est.base.proceso, azar.uniform(0.3, 1.5))
        cliente.close()
        diarios = est.diarios()
        acabar_fallo()
        est.reiniciar()
        try:
            e.esperar(lambda: len(c.filas(est.nombre)) >= envio.seguros(), 30, paso=0.2,
                      que="ronda %d: filas tras el arranque" % ronda)
            e.esperar(lambda: not est.diarios(), 15, paso=0.1, que="el diario se quita")
        except TimeoutError:
            pass  # what is missing is said below
        c.procesos.terminar(est.base.proceso)
        temps = [f[1] for f in c.filas(est.nombre)]
        resumen.append((envio.seguros(), len(temps)))
        e.paso("ronda %d: %d enviados más de 50 ms antes de matar, %d filas tras el arranque, "
               "%d diarios al matar" % (ronda, envio.seguros(), len(temps), len(diarios)))
        falta = envio.falta(temps)
        if falta:
            faltas.append("ronda %d: %s" % (ronda, falta))
        if est.diarios():
            faltas.append("ronda %d: quedan diarios %r" % (ronda, est.diarios()))
    e.paso("%d rondas: enviados antes de los 50 ms / filas tras el arranque: %s" % (
        RONDAS, ", ".join("%d/%d" % r for r in resumen)))
    c.comprobar(not faltas, "; ".join(faltas))


def matar_servidor_parado(c):
    filas_tras_matar(c, c.servidor.parar, c.servidor.arrancar, c.servidor.url())


def matar_tras_corte(c):
    # The relay lets a COMMIT through, drops its answer and then refuses every
    # connection until the round's station is killed.
    corte = Corte(c.servidor.puerto)
    corte.caer_tras_cortar = True
    url = "postgresql://%s:%s@127.0.0.1:%d/%s?sslmode=disable&gssencmode=disable" % (
        servidorpg.USUARIO, servidorpg.CLAVE, corte.puerto, servidorpg.BASE)
    cortes = []

    def acabar():
        cortes.append(corte.cortes)
        corte.armado.clear()
        corte.caido.clear()

    filas_tras_matar(c, corte.armado.set, acabar, url)
    c.comprobar(cortes == list(range(1, RONDAS + 1)),
                "no se cortó tras COMMIT en cada ronda: %r" % cortes)


CASOS = {f.__name__: f for f in (tres_estaciones, servidor_parado, corte_tras_commit, rechazos,
                                 planta, matar_servidor_parado, matar_tras_corte)}


if __name__ == "__main__":
    e.correr(CASOS, Caso, "estaciones_servidor.py")
