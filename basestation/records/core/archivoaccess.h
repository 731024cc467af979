#pragma once
// The earlier program's Access file where the record file goes: how it is told
// apart from a record file, what the store says of it, and the command that
// imports its rows into a new record file beside it (the file itself is never
// written).

#include <QString>

namespace basestation {

// The file at ruta is an Access (Jet or ACE) database, by its first page.
bool esArchivoAccess(const QString& ruta);
QString motivoArchivoAccess();
QString importarJunto(const QString& ruta);

} // namespace basestation
