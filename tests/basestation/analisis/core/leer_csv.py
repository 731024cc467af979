"""Reads a CSV file back with Python's own csv module, as a spreadsheet import
would: UTF-8 with its byte order mark, ";" between fields, RFC 4180 quoting.
Prints the rows as JSON on standard output."""

import csv
import json
import sys

with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    filas = list(csv.reader(f, delimiter=";", quotechar='"', strict=True))
json.dump(filas, sys.stdout, ensure_ascii=True)
