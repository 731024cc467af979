#pragma once
// Opening the record file with the store's settings (WAL journal, synchronous=FULL,
// a short busy wait), for the bindings and for any view that reads rows on its own.

#include <QSqlDatabase>
#include <QString>

class QSqlError;

namespace basestation {

// The one table, made when missing; rows are appended with kInsertarRegistro.
inline constexpr const char* kCrearTablaRegistros
    = "CREATE TABLE IF NOT EXISTS Registros "
      "(Motor TEXT, Fecha TEXT, Temperatura TEXT, Alarma TEXT, Hora TEXT)";
inline constexpr const char* kInsertarRegistro
    = "INSERT INTO Registros (Motor, Fecha, Temperatura, Alarma, Hora) VALUES (?, ?, ?, ?, ?)";

// How long a connection waits on a file locked by someone else before it gives up.
inline constexpr int kEsperaBloqueoMs = 40;

// A connection name that no other connection of this process uses.
QString nombreConexionRegistros(const QString& prefijo);

// Adds the Qt SQL connection `nombre` on the file at ruta and opens it with the store's
// settings. It neither creates the folder nor the table. On failure the connection
// is left closed, and *error (when given) says why.
QSqlDatabase abrirBaseRegistros(const QString& ruta, const QString& nombre,
                                QSqlError* error = nullptr);

// Closes and removes the connection; every QSqlQuery on it must be gone.
void cerrarBaseRegistros(const QString& nombre);

} // namespace basestation
