#pragma once
// Every statement on the table Registros, in one place: for the record file
// (SQLite, its rows keyed by rowid) and for a PostgreSQL server (keyed by Id,
// servidor.h). The store, the cursor, the grid, the two writers and the reader
// of the analysis (lecturaregistros.h) take theirs from here. Every value is a
// bound parameter (? in a file and through Qt SQL, $n through libpq): no text of
// the operator's or of a row is ever pasted into one.

#include "basestation/records/core/registro.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace basestation {

// A statement in its two forms: a file's and a server's.
struct Sentencia {
    const char* archivo;
    const char* servidor;
    const char* en(bool enServidor) const { return enServidor ? servidor : archivo; }
};

// --- The table -----------------------------------------------------------

// The one table of a file, made when missing; rows go in with kInsertarRegistro.
inline constexpr const char* kCrearTablaRegistros
    = "CREATE TABLE IF NOT EXISTS Registros "
      "(Motor TEXT, Fecha TEXT, Temperatura TEXT, Alarma TEXT, Hora TEXT)";
// A server's table: the five fields, then the columns that servidor.h describes.
inline constexpr const char* kCrearTablaServidor
    = "CREATE TABLE Registros (Motor TEXT, Fecha TEXT, Temperatura TEXT, Alarma TEXT, Hora TEXT, "
      "Id BIGINT PRIMARY KEY, Estacion TEXT NOT NULL, Arranque TEXT NOT NULL, "
      "Secuencia BIGINT NOT NULL, Registrado TIMESTAMPTZ DEFAULT now(), UNIQUE (Arranque, "
      "Secuencia))";
// A table made before Registrado was kept gains it, when its owner starts the
// station (a role that may only read and write rows leaves it as it is); its
// old rows keep NULL there. now() is the time of the row's transaction.
inline constexpr const char* kAgregarRegistradoServidor
    = "DO $$ BEGIN "
      "IF NOT EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = 'registros'::regclass "
      "AND attname = 'registrado' AND NOT attisdropped) "
      "AND pg_has_role((SELECT relowner FROM pg_class WHERE oid = 'registros'::regclass), "
      "'USAGE') THEN "
      "ALTER TABLE Registros ADD COLUMN Registrado TIMESTAMPTZ; "
      "ALTER TABLE Registros ALTER COLUMN Registrado SET DEFAULT now(); "
      "END IF; END $$";
// Whether the server has the table (one value, true or false).
inline constexpr const char* kHayTablaServidor = "SELECT to_regclass('registros') IS NOT NULL";

// What Registros is in a file, from its schema: a table or a view (the name
// bound as kNombreTabla, as SQLite matches names: without case), which columns
// it has and their declared types, and whether its rows carry row ids.
inline constexpr const char* kNombreTabla = "Registros";
inline constexpr const char* kTipoTabla
    = "SELECT type FROM sqlite_master "
      "WHERE type IN ('table', 'view') AND name = ? COLLATE NOCASE";
inline constexpr const char* kColumnasTabla = "SELECT name, type FROM pragma_table_info(?)";
inline constexpr const char* kProbarRowid = "SELECT rowid FROM Registros LIMIT 0";
// Every column of the file's table, no row: their names.
inline constexpr const char* kColumnasRegistros = "SELECT * FROM Registros LIMIT 0";

// --- Writing -------------------------------------------------------------

inline constexpr const char* kInsertarRegistro
    = "INSERT INTO Registros (Motor, Fecha, Temperatura, Alarma, Hora) VALUES (?, ?, ?, ?, ?)";
inline constexpr Sentencia kBorrarRegistro{"DELETE FROM Registros WHERE rowid = ?",
                                           "DELETE FROM Registros WHERE Id = $1::bigint"};
// The advisory lock every writer of a server's Registros holds for its
// transaction (its key is "BASEREG" in ASCII).
inline constexpr const char* kCerrojoRegistros = "SELECT pg_advisory_xact_lock(18649174364013895)";
// A server's row goes in with the next Id unless its key ($7, $8) is there
// already (its commit went through and the answer was lost); either way the
// row's Id comes back, and whether it is new. The SELECT does not see the
// INSERT beside it. $1..$5 the five fields, $6 the station.
inline constexpr const char* kInsertarServidor
    = "WITH nueva AS (INSERT INTO Registros "
      "(Motor, Fecha, Temperatura, Alarma, Hora, Id, Estacion, Arranque, Secuencia) "
      "SELECT $1, $2, $3, $4, $5, coalesce(max(Id), 0) + 1, $6, $7, $8::bigint FROM Registros "
      "ON CONFLICT (Arranque, Secuencia) DO NOTHING RETURNING Id) "
      "SELECT Id, true FROM nueva UNION ALL "
      "SELECT Id, false FROM Registros WHERE Arranque = $7 AND Secuencia = $8::bigint";

// --- Counting ------------------------------------------------------------

// What changes whenever anyone commits: SQLite's count of commits, a server's last Id.
inline constexpr Sentencia kVersionRegistros{"PRAGMA data_version",
                                             "SELECT coalesce(max(Id), 0) FROM Registros"};
inline constexpr const char* kContarRegistros = "SELECT count(*) FROM Registros";
// The highest key (0 for an empty table).
inline constexpr Sentencia kUltimaClave{"SELECT coalesce(max(rowid), 0) FROM Registros",
                                        "SELECT coalesce(max(Id), 0) FROM Registros"};
// On a server the count goes with the last Id of the same snapshot.
inline constexpr const char* kContarYUltimaServidor
    = "SELECT count(*), coalesce(max(Id), 0) FROM Registros";
// The lowest and the highest key (NULL for an empty table), each in a query of
// its own: together in one a file's would walk the whole table.
inline constexpr Sentencia kExtremos{
    "SELECT (SELECT min(rowid) FROM Registros), (SELECT max(rowid) FROM Registros)",
    "SELECT (SELECT min(Id) FROM Registros), (SELECT max(Id) FROM Registros)"};
// The rows before the key ?, and those from it on.
inline constexpr Sentencia kContarAntes{"SELECT count(*) FROM Registros WHERE rowid < ?",
                                        "SELECT count(*) FROM Registros WHERE Id < ?"};
inline constexpr Sentencia kContarDesde{"SELECT count(*) FROM Registros WHERE rowid >= ?",
                                        "SELECT count(*) FROM Registros WHERE Id >= ?"};

// --- The binding's steps ---------------------------------------------------

// How a table's rows are keyed in append order: by SQLite's row id, by their
// place counted from 1 (a table without row ids, which is only read), or by a
// server's Id.
enum class ClaveFilas { Rowid, Lugar, Id };
enum class Paso { Primera, Ultima, Siguiente, Desde, Anterior };

// The key, then the five fields (NULL for one the table lacks) and on a server
// the station, of the row that the step reaches: the first, the last, the one after the key ?, the
// one at or after it, the one before it.
QString pasoRegistros(Paso paso, ClaveFilas clave, const std::array<bool, kCampos>& campos);

// --- The grid ----------------------------------------------------------------

// A page of rows, the key first and then every column of a file's table (a
// server's five fields and the station that wrote the row): keys ? to ?, and
// from the key ? up to ? as many rows as the LIMIT ? says.
inline constexpr Sentencia kPaginaRegistros{
    "SELECT rowid, * FROM Registros WHERE rowid BETWEEN ? AND ? ORDER BY rowid",
    "SELECT Id, Motor, Fecha, Temperatura, Alarma, Hora, Estacion FROM Registros "
    "WHERE Id BETWEEN ? AND ? ORDER BY Id"};
inline constexpr Sentencia kPaginaDesde{
    "SELECT rowid, * FROM Registros WHERE rowid BETWEEN ? AND ? ORDER BY rowid LIMIT ?",
    "SELECT Id, Motor, Fecha, Temperatura, Alarma, Hora, Estacion FROM Registros "
    "WHERE Id BETWEEN ? AND ? ORDER BY Id LIMIT ?"};
// The grid's heading of a server's column Estacion.
inline constexpr const char* kTituloEstacion = "Estación";
// Without row ids: the places ? to ?.
inline constexpr const char* kPaginaSinRowid
    = "SELECT * FROM (SELECT row_number() OVER () AS _fila, * FROM Registros) "
      "WHERE _fila BETWEEN ? AND ? ORDER BY _fila";
// The keys from a known one on, within the load's first and last: up from the
// first ? to the second, down from below the first ? to the second, and down
// from the first ? (the last key) to the second.
inline constexpr Sentencia kClavesDesde{
    "SELECT rowid FROM Registros WHERE rowid >= ? AND rowid <= ? ORDER BY rowid",
    "SELECT Id FROM Registros WHERE Id >= ? AND Id <= ? ORDER BY Id"};
inline constexpr Sentencia kClavesAntes{
    "SELECT rowid FROM Registros WHERE rowid < ? AND rowid >= ? ORDER BY rowid DESC",
    "SELECT Id FROM Registros WHERE Id < ? AND Id >= ? ORDER BY Id DESC"};
inline constexpr Sentencia kClavesHastaElFinal{
    "SELECT rowid FROM Registros WHERE rowid <= ? AND rowid >= ? ORDER BY rowid DESC",
    "SELECT Id FROM Registros WHERE Id <= ? AND Id >= ? ORDER BY Id DESC"};

// --- The reader of the analysis ----------------------------------------------

// Rows a server's page holds at most (the LIMIT of the server's pages below):
// a page stays well within the readers' statement timeout.
inline constexpr int kFilasPorLectura = 50000;

// The key and the five fields (a server's also the station) of the rows with
// keys ? to ? (a server's: after $1 up to $2, a page at a time), and of the row
// with the key ?.
inline constexpr Sentencia kFilasEntre{
    "SELECT rowid, Motor, Fecha, Temperatura, Alarma, Hora FROM Registros "
    "WHERE rowid BETWEEN ? AND ? ORDER BY rowid",
    "SELECT Id, Motor, Fecha, Temperatura, Alarma, Hora, Estacion FROM Registros "
    "WHERE Id > $1::bigint AND Id <= $2::bigint ORDER BY Id LIMIT 50000"};
inline constexpr Sentencia kFilaPorClave{
    "SELECT rowid, Motor, Fecha, Temperatura, Alarma, Hora FROM Registros WHERE rowid = ?",
    "SELECT Id, Motor, Fecha, Temperatura, Alarma, Hora, Estacion FROM Registros "
    "WHERE Id = $1::bigint"};
// The stations that wrote rows into a server's table, by name.
inline constexpr const char* kEstacionesServidor
    = "SELECT DISTINCT Estacion FROM Registros ORDER BY 1";

// Which rows a reader selects: keys from desde to hasta, a motor, an alarm
// state and (on a server) a station exactly as the rows hold them (empty: any),
// and a condition of the reader's own on each row's key (in a file's SQL, the
// function pasa(rowid)).
struct SeleccionRegistros {
    std::optional<qint64> desde, hasta;
    QString motor, alarma, estacion;
    std::function<bool(qint64 clave)> pasa;
};

// What a selection reads of each row: its key, or every column (a file's every
// column; a server's five fields, then its Id and the station that wrote the
// row; after them, not among the columns, the seconds since 1970 of the row's
// commit, empty where the table does not keep it). A file's Todas reads its
// rowid first, not among the columns; SinClave, for a table without row ids,
// does not.
enum class Columnas { Clave, Todas, TodasSinClave };
// Where Id, and the commit's seconds, are among a server's columns for Todas.
inline constexpr int kColumnaIdServidor = 5;
inline constexpr int kColumnaRegistradoServidor = 7;

struct SqlSeleccion {
    std::string sql;
    // In the order of the statement's parameters: qint64 or QString. A
    // server's first is the last key read ($1): each page starts after it.
    QList<QVariant> valores;
};
SqlSeleccion seleccionArchivo(const SeleccionRegistros& seleccion, Columnas columnas);
SqlSeleccion seleccionServidor(const SeleccionRegistros& seleccion, Columnas columnas);

} // namespace basestation
