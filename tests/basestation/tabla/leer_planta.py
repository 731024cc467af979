#!/usr/bin/env python3
"""What test_planta reads back, as JSON on standard output.

    leer_planta.py csv ARCHIVO    the export: the delimiters csv.Sniffer finds in
                                  samples of many lengths, then
                                  every row read in an explicit dialect, and each
                                  row's Instante as UTC
    leer_planta.py fods ARCHIVO   a flat spreadsheet LibreOffice wrote: each cell's
                                  type and value, row by row
"""

import csv
import datetime
import json
import sys
import xml.etree.ElementTree as ET


def leer_csv(ruta):
    texto = open(ruta, encoding="utf-8-sig", newline="").read()
    # The delimiter guessed from the first n characters, for many n (a
    # reader's sample ends anywhere in a line).
    olfatos = set()
    for n in list(range(60, min(len(texto), 4096), 29)) + [len(texto)]:
        try:
            olfatos.add(csv.Sniffer().sniff(texto[:n]).delimiter)
        except csv.Error:
            olfatos.add("ninguno")

    class Dialecto(csv.Dialect):
        delimiter = ";"
        quotechar = '"'
        doublequote = True
        skipinitialspace = False
        lineterminator = "\r\n"
        quoting = csv.QUOTE_MINIMAL

    filas = list(csv.reader(texto.splitlines(keepends=True), Dialecto))

    def utc(t):
        if not t:
            return ""
        return datetime.datetime.fromisoformat(t).astimezone(datetime.timezone.utc).isoformat()

    return {"delimitadores": sorted(olfatos), "cabecera": filas[0], "filas": filas[1:],
            "utc": [utc(f[-1]) for f in filas[1:]]}


def leer_fods(ruta):
    tabla = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"
    office = "urn:oasis:names:tc:opendocument:xmlns:office:1.0"
    filas = []
    for fila in ET.parse(ruta).getroot().iter("{%s}table-row" % tabla):
        celdas = []
        for c in fila.findall("{%s}table-cell" % tabla):
            n = int(c.get("{%s}number-columns-repeated" % tabla, "1"))
            if n > 50:
                break
            tipo = c.get("{%s}value-type" % office, "")
            valor = (c.get("{%s}date-value" % office) or c.get("{%s}time-value" % office)
                     or c.get("{%s}value" % office) or "".join(c.itertext()).strip())
            celdas += [[tipo, valor]] * n
        filas.append(celdas)
    return filas


if __name__ == "__main__":
    como, ruta = sys.argv[1], sys.argv[2]
    print(json.dumps(leer_csv(ruta) if como == "csv" else leer_fods(ruta)))
