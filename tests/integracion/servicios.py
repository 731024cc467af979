"""Real services for the integration tests and the ingest benchmark: Debian's
mosquitto on a free loopback port (password file, TLS with a throw-away CA),
mosquitto_sub as subscriber, a plain WebSocket client, plain HTTP, and Debian's
chromium driven by its DevTools protocol over a pipe.

Every process is started through escritorio.Procesos (ended by its id only);
every wait is bounded."""

import base64
import hashlib
import http.client
import json
import os
import select
import signal
import socket
import struct
import subprocess
import threading
import time

import escritorio as e

CHROMIUM = "/usr/bin/chromium"


# --- MQTT ------------------------------------------------------------------

class Broker:
    """mosquitto on 127.0.0.1, started and stopped by the test; with persistence, so
    that a persistent subscriber's session and the retained messages survive a stop."""

    def __init__(self, procesos, carpeta, usuarios=None, tls=None, nombre="broker"):
        self.procesos, self.carpeta = procesos, carpeta
        self.puerto = e.puerto_libre()
        self.conf = os.path.join(carpeta, nombre + ".conf")
        self.registro = os.path.join(carpeta, nombre + ".log")
        lineas = ["per_listener_settings false", "persistence true",
                  "persistence_location %s/" % carpeta,
                  "persistence_file %s.db" % nombre,
                  "log_dest file %s" % self.registro,
                  "log_type all", "connection_messages true",
                  "listener %d 127.0.0.1" % self.puerto]
        if os.geteuid() == 0:
            # Started as root, mosquitto would become the user mosquitto, who cannot
            # write into this test's private folder.
            lineas.insert(0, "user root")
        if tls:
            lineas += ["cafile " + tls.ca, "certfile " + tls.certificado, "keyfile " + tls.clave]
        if usuarios:
            archivo = os.path.join(carpeta, nombre + ".passwd")
            open(archivo, "w").close()
            for usuario, clave in usuarios.items():
                subprocess.run(["mosquitto_passwd", "-b", archivo, usuario, clave], check=True,
                               timeout=30, stdout=subprocess.DEVNULL)
            lineas += ["allow_anonymous false", "password_file " + archivo]
        else:
            lineas += ["allow_anonymous true"]
        with open(self.conf, "w") as f:
            f.write("\n".join(lineas) + "\n")
        self.proceso = None
        self.arrancar()

    def arrancar(self):
        self.proceso = self.procesos.lanzar(["mosquitto", "-c", self.conf])
        e.esperar(lambda: e.escucha(self.puerto) or self.proceso.poll() is not None, 10,
                  que="mosquitto escucha en %d" % self.puerto)
        if self.proceso.poll() is not None:
            raise RuntimeError("mosquitto no arrancó:\n" + self.log())

    def detener(self):
        """An orderly stop (SIGTERM): the broker writes its persistence file."""
        self.procesos.terminar(self.proceso, signal.SIGTERM, espera=10)
        e.esperar(lambda: not e.escucha(self.puerto), 10, que="mosquitto deja de escuchar")

    def log(self):
        try:
            with open(self.registro, errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""


class Autoridad:
    """A throw-away CA and a server certificate for localhost and 127.0.0.1."""

    def __init__(self, carpeta):
        self.ca = os.path.join(carpeta, "ca.pem")
        self.certificado = os.path.join(carpeta, "servidor.pem")
        self.clave = os.path.join(carpeta, "servidor.key")
        clave_ca = os.path.join(carpeta, "ca.key")
        pedido = os.path.join(carpeta, "servidor.csr")
        extension = os.path.join(carpeta, "san.cnf")
        with open(extension, "w") as f:
            f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n")

        def openssl(*args):
            subprocess.run(["openssl", *args], check=True, timeout=60,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                "-subj", "/CN=Autoridad de prueba", "-keyout", clave_ca, "-out", self.ca)
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost",
                "-keyout", self.clave, "-out", pedido)
        openssl("x509", "-req", "-in", pedido, "-CA", self.ca, "-CAkey", clave_ca,
                "-CAcreateserial", "-days", "2", "-extfile", extension, "-out", self.certificado)
        os.chmod(self.clave, 0o644)


class Suscriptor:
    """mosquitto_sub on a topic filter, QoS 1; with `sesion` a persistent session
    that the broker keeps while either side is away. Each message is one line:
    retained flag, topic, payload."""

    def __init__(self, procesos, carpeta, broker, filtro, sesion=None, usuario=None,
                 cafile=None, host="127.0.0.1", nombre="sub"):
        self.salida = os.path.join(carpeta, nombre + ".txt")
        args = ["mosquitto_sub", "-h", host, "-p", str(broker.puerto), "-q", "1", "-t", filtro,
                "-F", "%r\t%t\t%p"]
        if sesion:
            args += ["-c", "-i", sesion]
        if usuario:
            args += ["-u", usuario[0], "-P", usuario[1]]
        if cafile:
            args += ["--cafile", cafile]
        self.archivo = open(self.salida, "wb")
        antes = broker.log().count("Received SUBSCRIBE")
        self.proceso = procesos.lanzar(args, stdout=self.archivo)
        self.procesos = procesos
        # mosquitto_sub says nothing when subscribed: the broker's log does.
        e.esperar(lambda: broker.log().count("Received SUBSCRIBE") > antes
                  or self.proceso.poll() is not None, 10, que="mosquitto_sub suscrito")
        if self.proceso.poll() is not None:
            raise RuntimeError("mosquitto_sub terminó al suscribirse")

    def mensajes(self, tema=None):
        with open(self.salida, "rb") as f:
            return _partir(f.read(), tema)

    def esperar(self, n, tema=None, segundos=15):
        return e.esperar(lambda: len(self.mensajes(tema)) >= n and self.mensajes(tema), segundos,
                         paso=0.05, que="%d mensajes en %s" % (n, tema or "la suscripción"))

    def terminar(self):
        self.procesos.terminar(self.proceso)
        self.archivo.close()


def _partir(datos, tema):
    """Messages of mosquitto_sub -F '%r\\t%t\\t%p\\n': (retained, topic, payload as JSON)."""
    lista = []
    texto = datos.decode("utf-8", "replace")
    # The last line may still be on its way.
    for linea in texto.split("\n")[:None if texto.endswith("\n") else -1]:
        if not linea:
            continue
        retenido, t, carga = linea.split("\t", 2)
        if tema is None or t == tema:
            lista.append((retenido == "1", t, json.loads(carga)))
    return lista


def retenido(broker, tema, usuario=None, cafile=None, host="127.0.0.1", segundos=5):
    """The retained message of a topic, as a new subscriber gets it; None if there is none."""
    args = ["mosquitto_sub", "-h", host, "-p", str(broker.puerto), "-t", tema, "-C", "1",
            "-W", str(segundos), "-F", "%r\t%t\t%p"]
    if usuario:
        args += ["-u", usuario[0], "-P", usuario[1]]
    if cafile:
        args += ["--cafile", cafile]
    r = subprocess.run(args, capture_output=True, timeout=segundos + 10)
    mensajes = _partir(r.stdout, tema)
    return mensajes[0] if mensajes else None


# --- HTTP and WebSocket ----------------------------------------------------

def pedir(puerto, camino, metodo="GET", cabeceras=None):
    """(status, headers as a dict of lower-case names, body bytes)."""
    c = http.client.HTTPConnection("127.0.0.1", puerto, timeout=10)
    try:
        c.request(metodo, camino, headers=cabeceras or {})
        r = c.getresponse()
        return r.status, {k.lower(): v for k, v in r.getheaders()}, r.read()
    finally:
        c.close()


class CierreWs(Exception):
    def __init__(self, codigo, motivo):
        super().__init__("WebSocket cerrado: %s %s" % (codigo, motivo))
        self.codigo, self.motivo = codigo, motivo


class ClienteWs:
    """A plain RFC 6455 client: handshake, text frames in, masked frames out."""

    GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"

    def __init__(self, puerto, camino="/ws", cabeceras=None, segundos=10):
        self.s = socket.create_connection(("127.0.0.1", puerto), timeout=segundos)
        clave = base64.b64encode(os.urandom(16))
        extra = "".join("%s: %s\r\n" % kv for kv in (cabeceras or {}).items())
        pedido = ("GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\n"
                  "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n"
                  "%s\r\n" % (camino, puerto, clave.decode(), extra))
        self.s.sendall(pedido.encode())
        datos = b""
        fin = time.monotonic() + segundos
        while b"\r\n\r\n" not in datos:
            if time.monotonic() > fin:
                raise TimeoutError("sin respuesta al saludo WebSocket")
            trozo = self.s.recv(4096)
            if not trozo:
                raise ConnectionError("cerrado durante el saludo: %r" % datos)
            datos += trozo
        cabecera, self.resto = datos.split(b"\r\n\r\n", 1)
        lineas = cabecera.decode("latin-1").split("\r\n")
        self.estado = int(lineas[0].split()[1])
        self.cabeceras = {l.split(":", 1)[0].strip().lower(): l.split(":", 1)[1].strip()
                          for l in lineas[1:] if ":" in l}
        if self.estado != 101:
            raise ConnectionError("el saludo WebSocket respondió %d" % self.estado)
        esperado = base64.b64encode(hashlib.sha1(clave + self.GUID).digest()).decode()
        if self.cabeceras.get("sec-websocket-accept") != esperado:
            raise ConnectionError("Sec-WebSocket-Accept equivocado")

    def _leer(self, n, fin):
        while len(self.resto) < n:
            restante = fin - time.monotonic()
            if restante <= 0:
                raise TimeoutError("ningún mensaje WebSocket a tiempo")
            self.s.settimeout(restante)
            trozo = self.s.recv(65536)
            if not trozo:
                raise ConnectionError("el servidor cerró la conexión")
            self.resto += trozo
        datos, self.resto = self.resto[:n], self.resto[n:]
        return datos

    def recibir(self, segundos=5):
        """The next text message; CierreWs when the server closes."""
        fin = time.monotonic() + segundos
        partes = b""
        while True:
            b0, b1 = self._leer(2, fin)
            largo = b1 & 0x7F
            if largo == 126:
                largo = struct.unpack("!H", self._leer(2, fin))[0]
            elif largo == 127:
                largo = struct.unpack("!Q", self._leer(8, fin))[0]
            carga = self._leer(largo, fin)
            codigo = b0 & 0x0F
            if codigo == 8:
                cod = struct.unpack("!H", carga[:2])[0] if len(carga) >= 2 else None
                raise CierreWs(cod, carga[2:].decode("utf-8", "replace"))
            if codigo == 9:
                self._enviar(10, carga)
                continue
            if codigo in (0, 1, 2):
                partes += carga
                if b0 & 0x80:
                    return partes.decode("utf-8")

    def json(self, segundos=5):
        return json.loads(self.recibir(segundos))

    def _enviar(self, codigo, carga):
        mascara = os.urandom(4)
        largo = len(carga)
        cabeza = bytes([0x80 | codigo])
        if largo < 126:
            cabeza += bytes([0x80 | largo])
        elif largo < 65536:
            cabeza += bytes([0x80 | 126]) + struct.pack("!H", largo)
        else:
            cabeza += bytes([0x80 | 127]) + struct.pack("!Q", largo)
        self.s.sendall(cabeza + mascara + bytes(c ^ mascara[i % 4] for i, c in enumerate(carga)))

    def enviar_texto(self, texto):
        self._enviar(1, texto.encode())

    def cerrar(self):
        try:
            self._enviar(8, struct.pack("!H", 1000))
        except OSError:
            pass
        self.s.close()


class Lectores:
    """Many idle push clients (browsers left open): one thread reads and throws
    away whatever the server pushes to any of them, so none falls behind."""

    def __init__(self, clientes):
        self.clientes = clientes
        self.bytes = 0
        self.cerrados = 0
        self.parar = False
        for c in clientes:
            c.s.setblocking(False)
        self.hilo = threading.Thread(target=self._leer, daemon=True)
        self.hilo.start()

    def _leer(self):
        vivos = {c.s: c for c in self.clientes}
        while not self.parar and vivos:
            listos, _, _ = select.select(list(vivos), [], [], 0.2)
            for s in listos:
                try:
                    datos = s.recv(1 << 16)
                except BlockingIOError:
                    continue
                except OSError:
                    datos = b""
                if not datos:
                    del vivos[s]
                    self.cerrados += 1
                self.bytes += len(datos)

    def terminar(self):
        self.parar = True
        self.hilo.join(5)
        for c in self.clientes:
            c.s.close()


# --- Chromium ----------------------------------------------------------------

class Chromium:
    """Debian's chromium, headless, with an empty profile of its own, driven over
    its DevTools pipe (fd 3 in, fd 4 out, messages ended by NUL)."""

    def __init__(self, procesos, carpeta, ancho=1100, alto=1250):
        perfil = os.path.join(carpeta, "perfil-chromium")
        os.makedirs(perfil, exist_ok=True)
        args = [CHROMIUM, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--user-data-dir=" + perfil, "--remote-debugging-pipe",
                "--window-size=%d,%d" % (ancho, alto), "--hide-scrollbars", "about:blank"]
        if os.geteuid() == 0:
            # Chromium's sandbox refuses to run as root; as any other user it stays on.
            args.append("--no-sandbox")
        entrada_r, self._entrada = os.pipe()
        self._salida, salida_w = os.pipe()

        def tuberias():
            os.dup2(entrada_r, 3)
            os.dup2(salida_w, 4)

        self.registro = os.path.join(carpeta, "chromium.log")
        with open(self.registro, "wb") as log:
            self.proceso = procesos.lanzar(args, stdout=log, stderr=subprocess.STDOUT,
                                           pass_fds=(3, 4), preexec_fn=tuberias)
        os.close(entrada_r)
        os.close(salida_w)
        self.siguiente = 0
        self.respuestas = {}
        self.eventos = []
        self.cerrojo = threading.Condition()
        threading.Thread(target=self._leer, daemon=True).start()

    def _leer(self):
        resto = b""
        while True:
            try:
                datos = os.read(self._salida, 1 << 16)
            except OSError:
                datos = b""
            if not datos:
                with self.cerrojo:
                    self.respuestas[None] = "cerrado"
                    self.cerrojo.notify_all()
                return
            resto += datos
            while b"\0" in resto:
                mensaje, resto = resto.split(b"\0", 1)
                m = json.loads(mensaje)
                with self.cerrojo:
                    if "id" in m:
                        self.respuestas[m["id"]] = m
                    else:
                        self.eventos.append(m)
                    self.cerrojo.notify_all()

    def enviar(self, metodo, params=None, sesion=None, segundos=20):
        with self.cerrojo:
            self.siguiente += 1
            n = self.siguiente
        m = {"id": n, "method": metodo, "params": params or {}}
        if sesion:
            m["sessionId"] = sesion
        os.write(self._entrada, json.dumps(m).encode() + b"\0")
        fin = time.monotonic() + segundos
        with self.cerrojo:
            while n not in self.respuestas:
                if None in self.respuestas:
                    raise RuntimeError("chromium terminó:\n" + open(self.registro).read()[-3000:])
                restante = fin - time.monotonic()
                if restante <= 0:
                    raise TimeoutError("chromium no respondió a " + metodo)
                self.cerrojo.wait(restante)
            r = self.respuestas.pop(n)
        if "error" in r:
            raise RuntimeError("%s: %s" % (metodo, r["error"]))
        return r.get("result", {})

    def pagina(self, url):
        """A new tab on url, attached; returns its session id once it has loaded."""
        objetivo = self.enviar("Target.createTarget", {"url": "about:blank"})["targetId"]
        sesion = self.enviar("Target.attachToTarget",
                             {"targetId": objetivo, "flatten": True})["sessionId"]
        for dominio in ("Page", "Runtime", "Network", "Log"):
            self.enviar(dominio + ".enable", sesion=sesion)
        antes = len(self.eventos)
        self.enviar("Page.navigate", {"url": url}, sesion=sesion)
        e.esperar(lambda: any(ev.get("method") == "Page.loadEventFired"
                              and ev.get("sessionId") == sesion for ev in self.eventos[antes:]),
                  20, que="la página carga")
        return sesion

    def evaluar(self, sesion, expresion):
        r = self.enviar("Runtime.evaluate", {"expression": expresion, "returnByValue": True},
                        sesion=sesion)
        if "exceptionDetails" in r:
            raise RuntimeError("la página falló: %s" % r["exceptionDetails"])
        return r["result"].get("value")

    def telefono(self, sesion, ancho=390, alto=844):
        """The tab as a phone's screen, ancho CSS pixels wide, once the page has it."""
        self.enviar("Emulation.setDeviceMetricsOverride",
                    {"width": ancho, "height": alto, "deviceScaleFactor": 2, "mobile": True},
                    sesion=sesion)
        e.esperar(lambda: self.evaluar(sesion, "document.documentElement.clientWidth") == ancho,
                  5, que="la página a %d px" % ancho)

    def captura(self, sesion, ruta):
        datos = self.enviar("Page.captureScreenshot", {"format": "png", "captureBeyondViewport":
                                                       True}, sesion=sesion)["data"]
        with open(ruta, "wb") as f:
            f.write(base64.b64decode(datos))

    def sucesos(self, metodo, sesion=None):
        with self.cerrojo:
            return [ev["params"] for ev in self.eventos if ev.get("method") == metodo
                    and (sesion is None or ev.get("sessionId") == sesion)]
