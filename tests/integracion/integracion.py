#!/usr/bin/env python3
"""The real basestation with its plant integration on, one case per run (each a
CTest test of the label servicios):

    integracion.py mqtt_registros | mqtt_tls | mqtt_voluntad | mqtt_corte |
                   mqtt_nombre_repetido | web_http | web_chromium

Each case starts what it needs itself: Xvfb, Debian's mosquitto on a free
loopback port (a password file for one case, a TLS listener with a throw-away CA
for another), mosquitto_sub, the program, headless chromium. Telegrams go to the
Internet window over loopback TCP; every row is read back from the record file.
Every wait is bounded; only the processes started here are ended, by id."""

import datetime
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import time
import urllib.parse

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(AQUI, "..", "e2e"))
sys.path.insert(0, AQUI)
import escritorio as e  # noqa: E402
import servicios as s  # noqa: E402

TELEGRAMAS = [b"Mo1aM22", b"A27", b"hola", b"Mo3iM\xe9\x00", b"A35", b"Mo2aM28"]


def captura(nombre):
    """Where a screenshot of this suite goes: tests/integracion/capturas of the build tree."""
    return os.path.join(e.carpeta_artefactos(os.path.join("integracion", "capturas")),
                        nombre + ".png")


class Base(e.Base):
    """The real basestation, with a log file of its own."""

    def __init__(self, procesos, x, carpeta, nombre, extra):
        self.archivo_log = os.path.join(carpeta, nombre + ".log")
        super().__init__(procesos, x, carpeta, db=os.path.join(carpeta, nombre + ".mdb"),
                         extra=extra)

    def lanzar(self):
        self.registro = self.archivo_log
        return super().lanzar()


class Caso:
    def __init__(self, nombre):
        self.nombre = nombre
        self.carpeta = e.carpeta_temporal("integracion-%s-" % nombre)
        self.procesos = e.Procesos()

    def __enter__(self):
        self.x = e.Escritorio(self.procesos)
        return self

    def __exit__(self, tipo, *exc):
        if tipo is not None:
            for nombre in os.listdir(self.carpeta):
                if nombre.endswith(".log"):
                    with open(os.path.join(self.carpeta, nombre), errors="replace") as f:
                        print("--- %s\n%s" % (nombre, f.read()[-4000:]), file=sys.stderr)
        self.procesos.terminar_todos()
        e.borrar_carpeta(self.carpeta)
        return False

    def base(self, nombre="base", entorno=None, **variables):
        extra = {"BASESTATION_" + k: v for k, v in variables.items()}
        extra.update(entorno or {})
        b = Base(self.procesos, self.x, self.carpeta, nombre, extra)
        b.ventana = b.abrir("internet")
        e.esperar(b.escuchando, 10, que="basestation escucha")
        b.lector = e.Lector(b.db)
        b.cliente = e.conectar(b.puerto)
        return b

    def comprobar(self, condicion, texto):
        if not condicion:
            e.fallar("%s: %s" % (self.nombre, texto))


def enviar(base, telegrama, segundos=5):
    """One telegram, waited for as a committed row; the row's id."""
    antes = base.lector.ultimo()
    base.cliente.sendall(telegrama)
    base.lector.esperar_cuenta(antes + 1, segundos, que="fila de %r" % telegrama)
    return base.lector.ultimo()


def filas_con_clave(db):
    con = sqlite3.connect("file:%s?mode=ro" % db, uri=True, timeout=5)
    try:
        return con.execute("SELECT rowid, Motor, Fecha, Temperatura, Alarma, Hora "
                           "FROM Registros ORDER BY rowid").fetchall()
    finally:
        con.close()


def registro_igual_a_fila(r, fila):
    clave, motor, fecha, temperatura, alarma, hora = fila
    return (r["clave"], r["Motor"], r["Fecha"], r["Temperatura"], r["Alarma"], r["Hora"]) == (
        clave, motor, fecha, temperatura, alarma, hora)


def log(base):
    with open(base.registro, errors="replace") as f:
        return f.read()


def cliente_mqtt(base):
    """The station's MQTT client id, as its log says it."""
    m = re.search(r"\(cliente (basestation-[^)]+)\)", log(base))
    return m.group(1) if m else None


def esperar_log(c, base, texto, segundos=15):
    e.esperar(lambda: texto in log(base), segundos, que="«%s» en el registro de %s" % (
        texto, base.registro))


def url_mqtt(broker, prefijo, usuario=None, clave=None, esquema="mqtt", host="127.0.0.1"):
    credenciales = ""
    if usuario:
        credenciales = urllib.parse.quote(usuario, safe="")
        if clave:
            credenciales += ":" + urllib.parse.quote(clave, safe="")
        credenciales += "@"
    return "%s://%s%s:%d/%s" % (esquema, credenciales, host, broker.puerto, prefijo)


# --- MQTT --------------------------------------------------------------------

# One message per recorded row, with the stored fields, its key and an ISO time;
# the retained state and connection mark; a broker that asks for a password, and
# a wrong password that is said without being shown.
def mqtt_registros(c):
    clave = "Cl4ve:de@prueba#1"
    broker = s.Broker(c.procesos, c.carpeta, usuarios={"estacion": clave, "lector": "lee-123"})
    lector = ("lector", "lee-123")
    sub = s.Suscriptor(c.procesos, c.carpeta, broker, "planta/#", usuario=lector)

    mala = c.base("mala", MQTT=url_mqtt(broker, "planta/norte", "estacion", "otra-clave-mala"),
                  NAME="mala")
    enviar(mala, b"A27")
    esperar_log(c, mala, "el usuario y la contraseña")
    c.procesos.terminar(mala.proceso)
    c.comprobar("otra-clave-mala" not in log(mala), "la contraseña aparece en el registro")

    inicio = datetime.datetime.now(datetime.timezone.utc)
    base = c.base(MQTT=url_mqtt(broker, "planta/norte", "estacion", clave), NAME="base-1")
    for t in TELEGRAMAS:
        enviar(base, t)
    tema = "planta/norte/base-1/registro"
    mensajes = sub.esperar(len(TELEGRAMAS), tema)
    fin = datetime.datetime.now(datetime.timezone.utc)
    filas = filas_con_clave(base.db)
    c.comprobar(len(filas) == len(TELEGRAMAS), "filas: %r" % filas)
    time.sleep(0.5)
    mensajes = sub.mensajes(tema)
    c.comprobar(len(mensajes) == len(filas), "%d mensajes para %d filas" % (len(mensajes),
                                                                          len(filas)))
    for (retenido, _, r), fila in zip(mensajes, filas):
        c.comprobar(not retenido, "un registro llegó retenido")
        c.comprobar(registro_igual_a_fila(r, fila), "mensaje %r para la fila %r" % (r, fila))
        c.comprobar(r["estacion"] == "base-1", "estación %r" % r["estacion"])
        # The number beside the text: what a flow reads without converting.
        c.comprobar(r["grados"] == (float(fila[3]) if fila[3].isdigit() else None),
                    "grados %r para la temperatura %r" % (r.get("grados"), fila[3]))
        guardado = datetime.datetime.fromisoformat(r["guardado"].replace("Z", "+00:00"))
        c.comprobar(guardado.tzinfo is not None and inicio <= guardado <= fin,
                    "hora ISO %s fuera de [%s, %s]" % (r["guardado"], inicio, fin))
    c.comprobar(filas[3][3] == "\xe9\x00", "la temperatura Latin-1 con NUL: %r" % (filas[3],))
    c.comprobar(not sub.mensajes("planta/norte/mala/registro"), "publicó con la clave mala")

    # A subscriber that comes now gets the last state and the connection mark, retained.
    retenido, _, estado = s.retenido(broker, "planta/norte/base-1/estado", usuario=lector)
    c.comprobar(retenido, "el estado no es retenido")
    c.comprobar((estado["Motor"], estado["Alarma"], estado["Temperatura"], estado["grados"],
                 estado["imagen"]) == ("Motor2", "Activada", "28", 28, 4), "estado %r" % estado)
    c.comprobar(estado["escucha"] == {"estado": "conectado", "detalle": "127.0.0.1"},
                "escucha %r" % estado["escucha"])
    c.comprobar(estado["serie"]["estado"] == "cerrado", "serie %r" % estado["serie"])
    c.comprobar(estado["descartados"] == 0, "descartados %r" % estado["descartados"])
    retenido, _, conexion = s.retenido(broker, "planta/norte/base-1/conexion", usuario=lector)
    c.comprobar(retenido and conexion["en_linea"] is True, "conexión %r" % conexion)
    # The state follows what the window shows, which takes the newest reading
    # once per frame: the changes in order, none twice, the last one last.
    temperaturas = [m[2]["Temperatura"] for m in sub.mensajes("planta/norte/base-1/estado")]
    cambios = ["22", "27", "\xe9\x00", "35", "28"]
    vistos = [t for t in temperaturas if t in cambios]
    c.comprobar(vistos and vistos[-1] == "28" and vistos == sorted(vistos, key=cambios.index)
                and len(set(vistos)) == len(vistos), "estados: %r" % temperaturas)
    c.comprobar(clave not in log(base) and urllib.parse.quote(clave, safe="") not in log(base),
                "la contraseña aparece en el registro")
    with open(sub.salida, "rb") as f:
        c.comprobar(clave.encode() not in f.read(), "la contraseña aparece en un mensaje")


def almacen_del_sistema(c, ca):
    """A certificate folder as the system's, holding the throw-away CA (OpenSSL
    finds a CA in a folder by its subject's hash)."""
    carpeta = os.path.join(c.carpeta, "certificados")
    os.mkdir(carpeta)
    huella = subprocess.run(["openssl", "x509", "-hash", "-noout", "-in", ca.ca], check=True,
                            timeout=30, capture_output=True, text=True).stdout.strip()
    shutil.copy(ca.ca, os.path.join(carpeta, huella + ".0"))
    return carpeta


# mqtts: without the CA the system's store refuses the throw-away certificate and
# nothing is published; with BASESTATION_MQTT_CA every row arrives; and so it does
# with the CA in the system's store, also after the broker went and came back.
def mqtt_tls(c):
    ca = s.Autoridad(c.carpeta)
    broker = s.Broker(c.procesos, c.carpeta, tls=ca)
    sub = s.Suscriptor(c.procesos, c.carpeta, broker, "planta/#", host="localhost", cafile=ca.ca,
                       sesion="suscriptor-tls")
    url = url_mqtt(broker, "planta", esquema="mqtts", host="localhost")

    sin_ca = c.base("sin-ca", MQTT=url, NAME="sin-ca")
    enviar(sin_ca, b"A27")
    esperar_log(c, sin_ca, "TLS")
    c.comprobar("certificate verify failed" in log(sin_ca), "motivo TLS: %s" % log(sin_ca))
    c.procesos.terminar(sin_ca.proceso)

    base = c.base(MQTT=url, MQTT_CA=ca.ca, NAME="con-ca")
    for t in TELEGRAMAS[:3]:
        enviar(base, t)
    mensajes = sub.esperar(3, "planta/con-ca/registro")
    for (_, _, r), fila in zip(mensajes, filas_con_clave(base.db)):
        c.comprobar(registro_igual_a_fila(r, fila), "mensaje %r para la fila %r" % (r, fila))
    c.comprobar(not sub.mensajes("planta/sin-ca/registro"), "publicó sin verificar el broker")
    c.procesos.terminar(base.proceso)

    sistema = c.base("sistema", entorno={"SSL_CERT_DIR": almacen_del_sistema(c, ca)}, MQTT=url,
                     NAME="sistema")
    enviar(sistema, b"A27")
    sub.esperar(1, "planta/sistema/registro")
    broker.detener()
    enviar(sistema, b"A28")
    broker.arrancar()
    mensajes = sub.esperar(2, "planta/sistema/registro", segundos=20)
    c.comprobar([m[2]["Temperatura"] for m in mensajes] == ["27", "28"],
                "con el almacén del sistema: %r" % (mensajes,))
    c.comprobar(log(sistema).count("Conectado con el broker") == 2,
                "no volvió a conectar:\n" + log(sistema))


# The last will marks the station off line after kill -9; an orderly exit marks
# it so itself, after what was still waiting.
def mqtt_voluntad(c):
    broker = s.Broker(c.procesos, c.carpeta)
    sub = s.Suscriptor(c.procesos, c.carpeta, broker, "planta/#")
    tema = "planta/v/conexion"
    base = c.base(MQTT=url_mqtt(broker, "planta"), NAME="v")
    sub.esperar(1, tema)
    enviar(base, b"A27")
    sub.esperar(1, "planta/v/registro")
    c.procesos.matar(base.proceso)
    antes = time.monotonic()
    marcas = sub.esperar(2, tema, segundos=10)
    c.comprobar({k: marcas[-1][2].get(k) for k in ("estacion", "en_linea")}
                == {"estacion": "v", "en_linea": False},
                "tras kill -9: %r" % (marcas,))
    e.paso("la última voluntad llegó %.2f s después de kill -9" % (time.monotonic() - antes))
    retenido, _, marca = s.retenido(broker, tema)
    c.comprobar(retenido and marca["en_linea"] is False, "retenido tras kill -9: %r" % marca)

    base = c.base(MQTT=url_mqtt(broker, "planta"), NAME="v")
    sub.esperar(3, tema)
    c.comprobar(s.retenido(broker, tema)[2]["en_linea"] is True, "de nuevo en línea")
    enviar(base, b"A33")
    base.cliente.close()
    # "&Salir": the program ends at once, the integration says goodbye on the way.
    c.x.teclas(base.ventana, "alt+s")
    e.esperar(lambda: not base.vive(), 10, que="basestation termina con Salir")
    marcas = sub.esperar(4, tema)
    c.comprobar(marcas[-1][2]["en_linea"] is False, "tras Salir: %r" % (marcas,))
    registros = [m[2]["Temperatura"] for m in sub.mensajes("planta/v/registro")]
    c.comprobar(registros == ["27", "33"], "registros: %r" % registros)
    # An orderly goodbye, not the will: the broker saw a DISCONNECT.
    c.comprobar("Client %s disconnected." % cliente_mqtt(base) in broker.log(),
                "el broker no vio la despedida:\n" + broker.log()[-2000:])


# The broker stopped for 10 s while 50 telegrams arrive: all 50 rows are recorded
# meanwhile, and all 50 are published, in order, once the broker is back.
def mqtt_corte(c):
    broker = s.Broker(c.procesos, c.carpeta)
    sub = s.Suscriptor(c.procesos, c.carpeta, broker, "planta/#", sesion="suscriptor-corte")
    tema = "planta/c/registro"
    base = c.base(MQTT=url_mqtt(broker, "planta"), NAME="c")
    for i in range(5):
        enviar(base, b"Mo1aM%02d" % i)
    sub.esperar(5, tema)
    # The subscriber's acknowledgements reach the broker before it goes.
    time.sleep(0.5)

    broker.detener()
    parado = time.monotonic()
    for i in range(50):
        t0 = time.monotonic()
        enviar(base, b"Mo2iM%02d" % (i + 10), segundos=2)
        e.esperar(lambda: time.monotonic() >= t0 + 0.15, 1, paso=0.01)
    grabadas = time.monotonic() - parado
    c.comprobar(base.lector.ultimo() == 55, "filas durante el corte: %d" % base.lector.ultimo())
    c.comprobar(grabadas < 10, "las 50 filas tardaron %.1f s" % grabadas)
    e.paso("50 filas grabadas en %.1f s sin broker" % grabadas)
    e.esperar(lambda: time.monotonic() >= parado + 10, 11, paso=0.1)
    broker.arrancar()
    vuelta = time.monotonic()
    mensajes = sub.esperar(55, tema, segundos=30)
    e.paso("las 50 publicadas %.1f s después de volver el broker" % (time.monotonic() - vuelta))
    time.sleep(0.5)
    mensajes = sub.mensajes(tema)
    filas = filas_con_clave(base.db)
    # QoS 1 is at least once: the broker may hand its subscriber again what it had
    # not seen acknowledged when it stopped. In order, each row, none missing:
    unicos = [m for i, m in enumerate(mensajes) if i == 0 or m[2] != mensajes[i - 1][2]]
    c.comprobar([m[2]["clave"] for m in unicos] == [f[0] for f in filas],
                "claves: %r" % [m[2]["clave"] for m in mensajes])
    # ... and the station itself sent each row once.
    enviados = [l for l in broker.log().splitlines()
                if "Received PUBLISH from %s " % cliente_mqtt(base) in l and "'%s'" % tema in l]
    c.comprobar(len(enviados) == 55 and not any("(d1," in l for l in enviados),
                "la estación publicó %d registros:\n%s" % (len(enviados), "\n".join(enviados)))
    for (_, _, r), fila in zip(unicos, filas):
        c.comprobar(registro_igual_a_fila(r, fila), "mensaje %r para la fila %r" % (r, fila))
    c.comprobar("se perdió la conexión" in log(base), "no dijo que perdió el broker")
    c.comprobar("se descartaron" not in log(base), "descartó mensajes")
    c.comprobar(log(base).count("Conectado con el broker") == 2, "conexiones:\n" + log(base))


# Two stations given one name on one broker (two installations, each its own
# settings): each keeps its own session, no take-over loop in the broker's log;
# the second is told once, names BASESTATION_NAME, publishes nothing under the
# name, and is visible on the broker; the retained conexion names the holder.
def mqtt_nombre_repetido(c):
    broker = s.Broker(c.procesos, c.carpeta)
    sub = s.Suscriptor(c.procesos, c.carpeta, broker, "planta/#")
    url = url_mqtt(broker, "planta")

    def estacion(nombre):
        config = os.path.join(c.carpeta, "config-" + nombre)
        return c.base(nombre, entorno={"XDG_CONFIG_HOME": config}, MQTT=url, NAME="norte")

    primera = estacion("primera")
    sub.esperar(1, "planta/norte/conexion")
    enviar(primera, b"A21")
    sub.esperar(1, "planta/norte/registro")
    segunda = estacion("segunda")
    esperar_log(c, segunda, "BASESTATION_NAME")
    e.esperar(lambda: any(m[1].startswith("planta/norte/duplicados/") for m in sub.mensajes()),
              10, que="la marca del duplicado")
    duplicados = [m for m in sub.mensajes() if m[1].startswith("planta/norte/duplicados/")]
    for i in range(10):
        enviar(primera, b"Mo1aM%d" % (30 + i))
        enviar(segunda, b"Mo2aM%d" % (50 + i))
    mensajes = sub.esperar(11, "planta/norte/registro")
    time.sleep(0.5)
    temperaturas = [m[2]["Temperatura"] for m in sub.mensajes("planta/norte/registro")]
    c.comprobar(temperaturas == ["21"] + [str(30 + i) for i in range(10)],
                "bajo el nombre llegó: %r" % temperaturas)
    c.comprobar(len(set(m[2]["clave"] for m in mensajes)) == len(mensajes), "claves repetidas")

    uno, dos = cliente_mqtt(primera), cliente_mqtt(segunda)
    c.comprobar(uno and dos and uno != dos, "identificadores de cliente %r y %r" % (uno, dos))
    registro = broker.log()
    c.comprobar("already connected" not in registro, "toma de sesiones:\n" + registro[-3000:])
    c.comprobar(registro.count("New client connected") <= 4,
                "conexiones en el broker:\n" + registro[-3000:])
    c.comprobar(log(segunda).count("ya lo usa otra estación") == 1,
                "aviso del nombre repetido:\n" + log(segunda))
    c.comprobar("ya lo usa otra estación" not in log(primera), "la primera se creyó duplicada")
    retenido, _, conexion = s.retenido(broker, "planta/norte/conexion")
    c.comprobar(retenido and conexion["en_linea"] is True, "conexión %r" % conexion)
    c.comprobar(duplicados and duplicados[-1][2]["en_uso_por"] == conexion["instalacion"]
                and duplicados[-1][2]["instalacion"] != conexion["instalacion"],
                "marca del duplicado %r, conexión %r" % (duplicados, conexion))
    e.paso("la instalación %s tiene el nombre; %s es el duplicado" % (
        conexion["instalacion"], duplicados[-1][2]["instalacion"]))


# --- web -----------------------------------------------------------------------

TOKEN = "ficha de prueba/1"


def base_web(c, nombre="base", **extra):
    puerto = e.puerto_libre()
    base = c.base(nombre, WEB="127.0.0.1:%d" % puerto, WEB_TOKEN=TOKEN, **extra)
    base.web = puerto
    e.esperar(lambda: e.escucha(puerto), 10, que="la vista web escucha")
    return base


def bearer():
    return {"Authorization": "Bearer " + TOKEN}


# The endpoint and the push channel, from plain HTTP and WebSocket clients.
def web_http(c):
    base = base_web(c, NAME="w")
    p = base.web
    for camino in ("/", "/api/estado", "/app.js", "/imagen/1.png"):
        estado, cab, cuerpo = s.pedir(p, camino)
        c.comprobar(estado == 401, "%s sin token: %d" % (camino, estado))
        c.comprobar(cab.get("www-authenticate") == 'Bearer realm="basestation"', repr(cab))
    estado, cab, cuerpo = s.pedir(p, "/api/estado", cabeceras=bearer())
    c.comprobar(estado == 200 and cab["content-type"] == "application/json", "%d %r" % (
        estado, cab))
    c.comprobar(cab["cache-control"] == "no-store", "caché: %r" % cab)
    c.comprobar(cab["content-security-policy"].startswith("default-src 'none'"), repr(cab))
    e.esperar(lambda: json.loads(s.pedir(p, "/api/estado", cabeceras=bearer())[2])["estado"][
        "escucha"] == {"estado": "conectado", "detalle": "127.0.0.1"}, 2,
        que="el endpoint dice que el cliente TCP está conectado")
    for metodo in ("POST", "PUT", "DELETE"):
        c.comprobar(s.pedir(p, "/api/estado", metodo, bearer())[0] == 405, metodo)
    estado, cab, _ = s.pedir(p, "/?token=" + urllib.parse.quote(TOKEN))
    c.comprobar(estado == 303 and "HttpOnly" in cab["set-cookie"], "%d %r" % (estado, cab))
    galleta = cab["set-cookie"].split(";")[0]
    c.comprobar(s.pedir(p, "/", cabeceras={"Cookie": galleta})[0] == 200, "página con la cookie")
    # The plant's page keeps its own address once the token is in the cookie.
    estado, cab, _ = s.pedir(p, "/planta?token=" + urllib.parse.quote(TOKEN))
    c.comprobar(estado == 303 and cab["location"] == "/planta", "%d %r" % (estado, cab))
    for camino in ("/planta", "/planta.js", "/planta.css", "/canal.js"):
        c.comprobar(s.pedir(p, camino)[0] == 401, camino + " sin token")
        c.comprobar(s.pedir(p, camino, cabeceras={"Cookie": galleta})[0] == 200, camino)

    try:
        s.ClienteWs(p).recibir()
        c.comprobar(False, "el WebSocket sin token no se cerró")
    except s.CierreWs as cierre:
        c.comprobar(cierre.codigo == 1008, "cierre %r" % cierre.codigo)
    ws = s.ClienteWs(p, cabeceras=bearer())
    inicio = ws.json()
    c.comprobar(inicio["tipo"] == "inicio" and inicio["estacion"] == "w", repr(inicio))
    # Whatever the client says changes nothing.
    ws.enviar_texto(json.dumps({"tipo": "estado", "estado": {"Motor": "Motor3"}}))

    recibidos = []
    for i, t in enumerate(TELEGRAMAS * 4):
        enviar(base, t)
    filas = filas_con_clave(base.db)

    def todos():
        while True:
            try:
                recibidos.append(ws.json(0.2))
            except TimeoutError:
                break
        return sum(len(m.get("registros", [])) + m.get("omitidos", 0)
                   for m in recibidos) >= len(filas)
    e.esperar(todos, 10, que="los registros empujados")
    empujados = [r for m in recibidos for r in m.get("registros", [])]
    c.comprobar(registro_igual_a_fila(empujados[-1], filas[-1]),
                "último empujado %r, fila %r" % (empujados[-1], filas[-1]))
    c.comprobar([r["clave"] for r in empujados] == sorted(r["clave"] for r in empujados),
                "fuera de orden")
    estados = [m["estado"] for m in recibidos if "estado" in m]
    c.comprobar(estados and estados[-1]["Temperatura"] == "28", "estados %r" % estados)

    _, _, cuerpo = s.pedir(p, "/api/estado?registros=5", cabeceras=bearer())
    ultimos = json.loads(cuerpo)["registros"]
    c.comprobar([r["clave"] for r in ultimos] == [f[0] for f in filas[-5:]], repr(ultimos))
    for r, f in zip(ultimos, filas[-5:]):
        c.comprobar(registro_igual_a_fila(r, f), "endpoint %r, fila %r" % (r, f))
    c.comprobar(json.loads(cuerpo)["estado"]["Motor"] == "Motor2", "el cliente cambió el estado")
    c.comprobar(base.lector.ultimo() == len(TELEGRAMAS) * 4, "el cliente grabó filas")
    c.comprobar(TOKEN not in log(base), "el token aparece en el registro")
    ws.cerrar()


# The page in headless chromium: live, no file from elsewhere, no script error;
# a telegram shows on it within 1 s. The screenshot stays in the build tree.
def web_chromium(c):
    base = base_web(c, NAME="Depósito norte")
    navegador = s.Chromium(c.procesos, c.carpeta)
    sesion = navegador.pagina("http://127.0.0.1:%d/?token=%s" % (base.web,
                                                                 urllib.parse.quote(TOKEN)))
    leer = lambda expresion: navegador.evaluar(sesion, expresion)  # noqa: E731
    e.esperar(lambda: leer("document.getElementById('vivo').textContent") == "En vivo", 10,
              que="la página en vivo")
    c.comprobar(leer("location.pathname + location.search") == "/",
                "el token quedó en la dirección")
    c.comprobar(leer("document.cookie") == "", "la cookie del token se ve desde la página")
    c.comprobar(leer("document.getElementById('estacion').textContent") == "Depósito norte",
                "nombre de la estación")

    # A few reports a second apart draw a line on the chart.
    for t in (b"A22", b"A24", b"A29", b"Mo3iM31"):
        enviar(base, t)
        time.sleep(1.05)
    antes = time.monotonic()
    base.cliente.sendall(b"A33")
    e.esperar(lambda: leer("document.getElementById('temperatura').textContent") == "33", 1,
              paso=0.02, que="la temperatura 33 en la página en 1 s")
    tardo = time.monotonic() - antes
    e.paso("la página mostró la temperatura %.3f s después del telegrama" % tardo)
    e.esperar(lambda: leer("document.querySelectorAll('#filas tr').length") == 5, 2,
              que="5 filas en la tabla")
    primera = leer("[...document.querySelector('#filas tr').children].map(td => td.textContent)")
    fila = filas_con_clave(base.db)[-1]
    c.comprobar(primera[:6] == [str(fila[0]), fila[1], fila[2], fila[3], fila[4], fila[5]],
                "primera fila %r, registro %r" % (primera, fila))
    c.comprobar(leer("document.getElementById('sin-puntos').hidden") is True,
                "el gráfico no tiene puntos")
    # One line per motor, each in its colour (the desktop's): pixels of each on the canvas.
    colores = {"Motor1": (31, 119, 180), "Motor2": (255, 127, 14), "Motor3": (44, 160, 44)}
    cuenta = ("((r, g, b) => { const l = document.getElementById('lienzo');"
              " const d = l.getContext('2d').getImageData(0, 0, l.width, l.height).data;"
              " let n = 0; for (let i = 0; i < d.length; i += 4)"
              " if (Math.abs(d[i] - r) < 12 && Math.abs(d[i + 1] - g) < 12 &&"
              " Math.abs(d[i + 2] - b) < 12 && d[i + 3] > 200) n++; return n; })(%d, %d, %d)")
    pixeles = {m: leer(cuenta % rgb) for m, rgb in colores.items()}
    c.comprobar(all(n > 20 for n in pixeles.values()), "píxeles por motor: %r" % pixeles)
    # Temperatures at round values, times at round instants with their zone.
    marcas = leer("Grafico.marcas()")
    paso = marcas["pasoY"]
    c.comprobar(any(abs(paso - m * 10 ** k) < 1e-9 for m in (1, 2, 5) for k in range(-2, 4)),
                "paso de temperaturas %r" % paso)
    c.comprobar(len(marcas["y"]) >= 3 and all(abs(v / paso - round(v / paso)) < 1e-6
                                              for v in marcas["y"]), "marcas %r" % marcas)
    c.comprobar(marcas["y"][0] <= 21 and marcas["y"][-1] >= 35, "las bandas fuera: %r" % marcas)
    c.comprobar(marcas["x"] and all((ms + marcas["desfaseMs"]) % marcas["pasoX"] == 0
                                    for ms in marcas["x"]), "marcas de tiempo %r" % marcas)
    c.comprobar(marcas["zona"].startswith("Hora de ") and "UTC" in marcas["zona"],
                "zona %r" % marcas["zona"])
    c.comprobar(leer("document.getElementById('imagen').getAttribute('src')") == "/imagen/3.png",
                "imagen del motor")
    c.comprobar(leer("document.getElementById('imagen').naturalWidth") > 0,
                "la imagen del motor no cargó")
    time.sleep(0.3)
    navegador.captura(sesion, captura("vista_web"))
    # A phone: the page, its chart and its table no wider than the screen.
    navegador.telefono(sesion)
    leer("Grafico.dibujar()")
    anchos = leer("[document.documentElement.scrollWidth, document.querySelector('.desplazable')"
                  ".scrollWidth, document.querySelector('.desplazable').clientWidth]")
    c.comprobar(anchos[0] <= 390 and anchos[1] <= anchos[2], "a 390 px: %r" % anchos)
    visibles = leer("[...document.querySelector('#filas tr').children]"
                    ".filter(td => td.offsetWidth > 0).map(td => td.textContent)")
    c.comprobar(visibles == [fila[1], fila[2], fila[3], fila[4], fila[5]],
                "a 390 px la fila muestra %r" % visibles)
    time.sleep(0.3)
    navegador.captura(sesion, captura("vista_web-390"))

    propio = ("http://127.0.0.1:%d/" % base.web, "ws://127.0.0.1:%d/" % base.web)
    pedidos = [p["request"]["url"] for p in navegador.sucesos("Network.requestWillBeSent", sesion)]
    pedidos += [p["url"] for p in navegador.sucesos("Network.webSocketCreated", sesion)]
    ajenos = [u for u in pedidos if not u.startswith(propio)]
    c.comprobar(not ajenos, "pedidos fuera de la estación: %r" % ajenos)
    errores = [p["entry"] for p in navegador.sucesos("Log.entryAdded", sesion)
               if p["entry"]["level"] == "error"]
    errores += navegador.sucesos("Runtime.exceptionThrown", sesion)
    c.comprobar(not errores, "errores en la página: %r" % errores)


CASOS = {f.__name__: f for f in (mqtt_registros, mqtt_tls, mqtt_voluntad, mqtt_corte,
                                 mqtt_nombre_repetido, web_http, web_chromium)}


def main():
    e.correr(CASOS, Caso, "integracion.py")


if __name__ == "__main__":
    main()
