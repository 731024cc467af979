/*
 * Decides whether a record file is opened by its plain path or as an immutable URI, from what this
 * process may write and which files lie beside it.
 */
#include "basestation/records/core/lecturasqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "shell/sistema/plataforma.h"

#include <sqlite3.h>

namespace basestation {

bool escribible(const QString& ruta) { return shell::sistema::puedeEscribir(ruta); }

QString soloLectura(const QString& ruta)
{
    // A file that does not exist is judged by its folder alone.
    if (QFileInfo::exists(ruta) && !escribible(ruta))
        return QStringLiteral("el archivo es de solo lectura");
    const QString carpeta = QFileInfo(ruta).absolutePath();
    if (QFileInfo::exists(carpeta) && !escribible(carpeta)) {
        return QStringLiteral("la carpeta %1 es de solo lectura")
            .arg(QDir::toNativeSeparators(carpeta));
    }
    return QString();
}

LecturaSqlite lecturaSqlite(const QString& ruta)
{
    LecturaSqlite lectura;
    lectura.fija = QFileInfo::exists(ruta) && !soloLectura(ruta).isEmpty()
                   && !QFileInfo::exists(ruta + QStringLiteral("-wal"))
                   && !QFileInfo::exists(ruta + QStringLiteral("-journal"));
    lectura.banderas = SQLITE_OPEN_READONLY;
    if (!lectura.fija) {
        lectura.nombre = QFile::encodeName(ruta);
        return lectura;
    }
    lectura.banderas |= SQLITE_OPEN_URI;
    // toEncoded() escapes a "?" or "#" in the path, so that the only bare "?" starts the query:
    // "a?b.db" ends as "a%3Fb.db?immutable=1".
    lectura.nombre = QUrl::fromLocalFile(QFileInfo(ruta).absoluteFilePath()).toEncoded()
                     + QByteArrayLiteral("?immutable=1");
    return lectura;
}

} // namespace basestation
