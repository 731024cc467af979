#!/usr/bin/env python3
"""The logger a user might write instead of basestation: an asyncio TCP server
that decodes each read as one telegram and appends one row with the standard
sqlite3 module, in the same file layout and with the same settings (WAL journal,
synchronous=FULL). Used by bench/ingest as a point of comparison.

    registrador_minimo.py ARCHIVO PUERTO"""

import asyncio
import sqlite3
import sys
import time

CODIGOS = {
    "Mo1aM": ("Motor1", "Activada"), "Mo1iM": ("Motor1", "Inactivo"),
    "Mo2aM": ("Motor2", "Activada"), "Mo2iM": ("Motor2", "Inactivo"),
    "Mo3aM": ("Motor3", "Activada"), "Mo3iM": ("Motor3", "Inactivo"),
}
BANDAS = [("21", "25", "Motor1"), ("26", "30", "Motor2"), ("31", "35", "Motor3")]


def decodificar(texto):
    """(motor, alarma, temperatura), or None for a text outside the vocabulary."""
    if texto[:1] == "A":
        t = texto[1:4]
        for menor, mayor, motor in BANDAS:
            if menor <= t <= mayor:
                return motor, "Activada", t
        return None
    codigo = CODIGOS.get(texto[:5])
    return (codigo[0], codigo[1], texto[5:7]) if codigo else None


async def servir(ruta, puerto):
    con = sqlite3.connect(ruta)
    con.execute("PRAGMA journal_mode=WAL")
    con.execute("PRAGMA synchronous=FULL")
    con.execute("CREATE TABLE IF NOT EXISTS Registros "
                "(Motor TEXT, Fecha TEXT, Temperatura TEXT, Alarma TEXT, Hora TEXT)")
    con.commit()
    fecha = time.strftime("%d/%m/%Y")
    mostrado = ("", "", "")

    async def cliente(lector, escritor):
        nonlocal mostrado
        while datos := await lector.read(65536):
            mostrado = decodificar(datos.decode("latin-1")) or mostrado
            motor, alarma, temperatura = mostrado
            with con:
                con.execute("INSERT INTO Registros (Motor, Fecha, Temperatura, Alarma, Hora) "
                            "VALUES (?, ?, ?, ?, ?)",
                            (motor, fecha, temperatura, alarma, time.strftime("%H:%M:%S")))
        escritor.close()

    servidor = await asyncio.start_server(cliente, "127.0.0.1", puerto)
    async with servidor:
        await servidor.serve_forever()


if __name__ == "__main__":
    asyncio.run(servir(sys.argv[1], int(sys.argv[2])))
