#!/usr/bin/env python3
"""A throw-away PostgreSQL cluster for one test run: made with initdb in a
temporary folder, run by an unprivileged user (the server refuses root: under
root it runs as the `postgres` user Debian creates), listening on a free
loopback port and on a socket in that folder, stopped at the end. Nothing
depends on a server already running.

As a module: `with Servidor() as s: ...`. From the command line (for the C++
tests), one call per step, the state kept in the folder:

    servidorpg.py crear CARPETA      prints the station's URL (password included)
    servidorpg.py parar CARPETA | arrancar CARPETA | borrar CARPETA
    servidorpg.py sql CARPETA BASE SQL   prints the rows, one a line, fields by '|'
"""

import glob
import json
import os
import pwd
import shutil
import socket
import subprocess
import sys
import tempfile
import time

USUARIO = "estacion"
CLAVE = "clave-de-prueba-7Qx"
BASE = "registros"


def _binarios():
    for carpeta in sorted(glob.glob("/usr/lib/postgresql/*/bin"), reverse=True):
        if os.access(os.path.join(carpeta, "initdb"), os.X_OK):
            return carpeta
    raise FileNotFoundError("no está instalado PostgreSQL (scripts/setup lo instala)")


def _puerto_libre():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _como_dueno():
    """The command prefix that runs as the cluster's owner."""
    if os.geteuid() != 0:
        return []
    return ["runuser", "-u", "postgres", "--"]


class Servidor:
    def __init__(self, carpeta=None):
        self.bin = _binarios()
        self.carpeta = carpeta or tempfile.mkdtemp(prefix="servidorpg-")
        self.datos = os.path.join(self.carpeta, "datos")
        self.socket = os.path.join(self.carpeta, "socket")
        self.estado = os.path.join(self.carpeta, "estado.json")
        if os.path.exists(self.estado):
            with open(self.estado) as f:
                self.puerto = json.load(f)["puerto"]
        else:
            self.puerto = _puerto_libre()

    # -- life ---------------------------------------------------------------
    def crear(self):
        os.makedirs(self.socket, exist_ok=True)
        clave = os.path.join(self.carpeta, "clave-admin")
        with open(clave, "w") as f:
            f.write("admin\n")
        if os.geteuid() == 0:
            dueno = pwd.getpwnam("postgres")
            os.chmod(self.carpeta, 0o755)
            for ruta in (self.carpeta, self.socket, clave):
                os.chown(ruta, dueno.pw_uid, dueno.pw_gid)
        self._correr([os.path.join(self.bin, "initdb"), "-D", self.datos, "-U", "postgres",
                      "--auth-local=trust", "--auth-host=scram-sha-256", "--pwfile", clave,
                      "--locale=C", "-E", "UTF8", "--no-sync"])
        os.remove(clave)
        with open(self.estado, "w") as f:
            json.dump({"puerto": self.puerto}, f)
        self.arrancar()
        self.sql("postgres", "CREATE ROLE %s LOGIN PASSWORD '%s'" % (USUARIO, CLAVE))
        self.sql("postgres", "CREATE DATABASE %s OWNER %s" % (BASE, USUARIO))
        return self

    def arrancar(self):
        opciones = "-p %d -k %s -c listen_addresses=127.0.0.1 -c fsync=on" % (
            self.puerto, self.socket)
        self._correr([os.path.join(self.bin, "pg_ctl"), "-D", self.datos, "-w", "-t", "60",
                      "-l", os.path.join(self.carpeta, "servidor.log"), "-o", opciones,
                      "start"])

    def parar(self, modo="fast"):
        self._correr([os.path.join(self.bin, "pg_ctl"), "-D", self.datos, "-w", "-t", "60",
                      "-m", modo, "stop"])

    def borrar(self):
        if os.path.exists(os.path.join(self.datos, "postmaster.pid")):
            try:
                self.parar("immediate")
            except subprocess.CalledProcessError:
                pass
        shutil.rmtree(self.carpeta, ignore_errors=True)

    def __enter__(self):
        return self.crear()

    def __exit__(self, *exc):
        self.borrar()
        return False

    # -- use ----------------------------------------------------------------
    def url(self, usuario=USUARIO, clave=CLAVE, base=BASE):
        credencial = usuario + (":" + clave if clave else "")
        return "postgresql://%s@127.0.0.1:%d/%s" % (credencial, self.puerto, base)

    def sql(self, base, texto, timeout=60):
        """Runs texto as the superuser through the socket; the rows as lists of fields."""
        salida = self._correr([os.path.join(self.bin, "psql"), "-X", "-q", "-A", "-t",
                               "-F", "|", "-v", "ON_ERROR_STOP=1", "-h", self.socket,
                               "-p", str(self.puerto), "-U", "postgres", "-d", base,
                               "-c", texto], timeout=timeout)
        return [linea.split("|") for linea in salida.splitlines() if linea]

    def _correr(self, args, timeout=120):
        r = subprocess.run(_como_dueno() + args, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, text=True, timeout=timeout, cwd="/")
        if r.returncode != 0:
            raise subprocess.CalledProcessError(r.returncode, args, r.stdout, r.stderr)
        return r.stdout


def main(argv):
    orden, carpeta = argv[1], argv[2]
    s = Servidor(carpeta)
    try:
        if orden == "crear":
            os.makedirs(carpeta, exist_ok=True)
            print(s.crear().url())
        elif orden == "parar":
            s.parar()
        elif orden == "arrancar":
            s.arrancar()
        elif orden == "borrar":
            s.borrar()
        elif orden == "sql":
            for fila in s.sql(argv[3], argv[4]):
                print("|".join(fila))
        else:
            print("orden desconocida: " + orden, file=sys.stderr)
            return 2
    except subprocess.CalledProcessError as e:
        print(e.stderr, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
