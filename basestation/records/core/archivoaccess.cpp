/*
 * Recognises an Access database by its first bytes, and words both the refusal shown for it and
 * the command line that imports it into a new file beside it.
 */
#include "basestation/records/core/archivoaccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace basestation {

bool esArchivoAccess(const QString& ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // 19 bytes are the 4 ahead of the name plus its 15; a shorter file gives a short read and is
    // answered false before any byte is indexed.
    const QByteArray inicio = f.read(19);
    // The first page's type (0) and the engine's name after it.
    return inicio.size() == 19 && inicio.at(0) == 0
           && (inicio.mid(4, 15) == "Standard Jet DB" || inicio.mid(4, 15) == "Standard ACE DB");
}

QString motivoArchivoAccess()
{
    return QStringLiteral("es un archivo de Access del programa anterior, no un archivo de "
                          "registros");
}

QString importarJunto(const QString& ruta)
{
    const QFileInfo access(ruta);
    // TEMPERATURA.mdb gives TEMPERATURA-registros.mdb in the same folder; a name without suffix
    // gets .db.
    const QString nuevo
        = QDir(access.absolutePath())
              .filePath(access.completeBaseName() + QStringLiteral("-registros.")
                        + (access.suffix().isEmpty() ? QStringLiteral("db") : access.suffix()));
    return QStringLiteral("basestation --registros \"%1\" --importar \"%2\"")
        .arg(QDir::toNativeSeparators(nuevo), QDir::toNativeSeparators(access.absoluteFilePath()));
}

} // namespace basestation
