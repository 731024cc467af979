// Reads the table Registros of an Access file with mdb-reader, an Access reader
// of its own (not libmdb), and prints its names, count and rows as JSON.
import MDBReader from "mdb-reader";
import { readFileSync } from "fs";

const lector = new MDBReader(readFileSync(process.argv[2]));
const tabla = lector.getTable("Registros");
const campos = ["Motor", "Fecha", "Temperatura", "Alarma", "Hora"];
const filas = tabla.getData({ columns: campos }).map((f) => campos.map((c) => f[c]));
process.stdout.write(
    JSON.stringify({ tablas: lector.getTableNames(), cuenta: tabla.rowCount, filas }));
