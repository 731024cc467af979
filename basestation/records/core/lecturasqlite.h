#pragma once
// How a reader opens a record file through SQLite so that it changes nothing on
// the disk: the store's own readers and the reader of the analysis, which looks
// at the file with SQLite's own API (lecturaregistros.h), open it alike.

#include <QByteArray>
#include <QString>

namespace basestation {

// Whether this process may write at path (a file or a folder), as the system
// would answer for this user: false for a read-only mount or an immutable file
// even for root.
bool escribible(const QString& ruta);

// Why nothing can be written into the file at ruta, when the file or its folder
// is why, in the operator's words; empty when both may be written.
QString soloLectura(const QString& ruta);

struct LecturaSqlite {
    QByteArray nombre; // for sqlite3_open_v2: the path, or a URI when fija
    int banderas = 0;  // SQLITE_OPEN_READONLY, and SQLITE_OPEN_URI when fija
    // Read as immutable: nothing is made beside the file, and nothing written
    // into it later is seen. Such a reader lets go of the file once it may be
    // written (soloLectura() empty), before it could read a page being written.
    bool fija = false;
};

// A reader of a file in WAL mode that it may not write would leave an empty log
// and index beside it, with the file's read-only mode, which would keep every
// writer out even once the file may be written again; in a read-only folder it
// could not read such a file at all. Where the file may not be written and has
// no log or journal beside it there is nothing there to read: the file alone is
// read, as immutable. (Its header, which says whether it is in WAL mode, is not
// read: a descriptor of the file closed by this process would drop every lock
// its connections hold on it.)
LecturaSqlite lecturaSqlite(const QString& ruta);

} // namespace basestation
