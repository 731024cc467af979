#pragma once
// What the store keeps of the rows imported from the earlier program's Access
// file, so that each goes in exactly once. An imported row is handed over with
// a key of its own (ClaveEnvio): "importacion:" and the file's fingerprint, and
// its place in the file's table (1, 2, ...). The table Importaciones, beside
// Registros, keeps for each file its last row in the store, written in the same
// commit as the rows; on a server the key is also each row's (Arranque,
// Secuencia), as for any other row.
//
//   Importaciones (Huella TEXT PRIMARY KEY, Ultima INTEGER NOT NULL)

#include "basestation/records/core/escritura.h"

#include <QString>

namespace basestation {

inline constexpr const char* kCrearImportaciones
    = "CREATE TABLE IF NOT EXISTS Importaciones (Huella TEXT PRIMARY KEY, Ultima INTEGER NOT NULL)";
// The same on a server, where the first batch with imported rows makes it.
inline constexpr const char* kCrearImportacionesServidor
    = "CREATE TABLE Importaciones (Huella TEXT PRIMARY KEY, Ultima BIGINT NOT NULL)";

// The key of the row numbered fila of the file whose fingerprint is huella.
ClaveEnvio claveImportada(const QString& huella, qint64 fila);
// The fingerprint of an imported row's key; empty for any other row.
QString huellaImportada(const ClaveEnvio& clave);

// The last row of the file huella in the store at ruta (0: none yet, also when
// the store or its table is not there), or -1 when the store cannot be read, or
// a server's user could not make or write the table (motivo says why).
qint64 ultimaImportada(const QString& ruta, const QString& huella, QString* motivo);

} // namespace basestation
