#!/usr/bin/env python3
"""Idle push clients of the web view, as browsers left open on it: connects N
WebSocket clients to the port, says "listos N" on its output, then reads and
throws away whatever is pushed until its input closes; then says how many bytes
came and how many clients the server closed.

    clientes_web.py PUERTO N

A process of its own, so that reading the pushes takes nothing from the
benchmark that drives the telegrams."""

import os
import sys

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(AQUI, "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(AQUI, "..", "tests", "integracion"))
import servicios as s  # noqa: E402


def main():
    puerto, n = int(sys.argv[1]), int(sys.argv[2])
    clientes = [s.ClienteWs(puerto) for _ in range(n)]
    for c in clientes:
        c.json()  # the first push, "inicio"
    lectores = s.Lectores(clientes)
    print("listos %d" % n, flush=True)
    sys.stdin.read()
    lectores.terminar()
    print("recibidos %d bytes, cerrados %d" % (lectores.bytes, lectores.cerrados), flush=True)


if __name__ == "__main__":
    main()
