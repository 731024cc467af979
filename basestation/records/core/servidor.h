#pragma once
// The record store on a PostgreSQL server, named by a postgresql:// URL where a
// file path would go. What the reading connections (Qt SQL) and the writing
// (libpq) share: how the URL is read, what of it may be shown, the table and
// its key, and why the server refused in the operator's words.
//
// Registros on a server: the five fields first, as text, then
//   Id        BIGINT PRIMARY KEY  the row's place in commit order: 1, 2, 3, ...
//   Estacion  TEXT                the station that wrote it (BASESTATION_NAME
//                                 or the host name), for people reading the table
//   Arranque  TEXT, Secuencia BIGINT, unique together: the key the station makes
//             for each row (one run of the program, the row's number in that run),
//             so that a commit retried after its answer was lost writes nothing twice.
//   Registrado TIMESTAMPTZ DEFAULT now(): when the row's transaction ran (NULL
//             for rows written before the column was added), for the export.
// Every writer takes one advisory lock for its transaction, so Id follows the
// order of the commits and has no gaps but those of deleted rows.

#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace basestation {

// ruta names a server, not a file.
bool esServidor(const QString& ruta);

// What may be shown or logged of ruta: a file path in the system's spelling, a
// URL without its password.
QString rutaVisible(const QString& ruta);
// The same with what it is: "el archivo ..." or "la base de datos ...", and
// "el archivo de registros ..." or "la base de datos de registros ...".
QString almacenVisible(const QString& ruta);
QString registrosVisibles(const QString& ruta);

// The libpq settings of the URL (host, port, dbname, user, password, sslmode,
// ...), those libpq defaults left out. None when libpq cannot read it.
std::optional<QMap<QString, QString>> ajustesServidor(const QString& url);

// Who writes, for the column Estacion.
QString nombreEstacion();

// Seconds a connection may take to open, and milliseconds a statement of the
// reading connections (those of the window's thread) may take.
inline constexpr int kEsperaConexionS = 3;
inline constexpr int kEsperaLecturaMs = 3000;

// Makes Registros when it is missing, through whichever connection: ejecutar
// runs one statement and returns whether it went, and for a query whether its
// one value was true.
struct ResultadoSql {
    bool bien = false;
    bool verdadero = false;
};
bool prepararTablaServidor(const std::function<ResultadoSql(const char* sql)>& ejecutar);

// The operator's words for the server's refusal: sqlstate is the five-character
// code when there is one (empty for a connection that did not open), texto the
// server's or libpq's message; the password never appears in the answer.
QString motivoServidor(const QString& sqlstate, const QString& texto, const QString& url);

} // namespace basestation
