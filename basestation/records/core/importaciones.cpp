#include "basestation/records/core/importaciones.h"
#include "basestation/records/core/basededatos.h"
#include "basestation/records/core/servidor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace basestation {

namespace {

const QString kPrefijo = QStringLiteral("importacion:");

} // namespace

ClaveEnvio claveImportada(const QString& huella, qint64 fila) { return {kPrefijo + huella, fila}; }

QString huellaImportada(const ClaveEnvio& clave)
{
    return clave.arranque.startsWith(kPrefijo) ? clave.arranque.mid(kPrefijo.size()) : QString();
}

qint64 ultimaImportada(const QString& ruta, const QString& huella, QString* motivo)
{
    const bool servidor = esServidor(ruta);
    if (!servidor && !QFileInfo::exists(ruta))
        return 0;
    ConexionRegistros conexion(QStringLiteral("registros-importaciones"));
    if (!conexion.abrir(ruta, Apertura::Lectura)) {
        *motivo = conexion.motivo();
        return -1;
    }
    qint64 ultima = -1;
    {
        QSqlQuery q(conexion.db());
        q.setForwardOnly(true);
        const QString existe
            = servidor ? QStringLiteral("SELECT to_regclass('importaciones') IS NOT NULL")
                       : QStringLiteral("SELECT count(*) > 0 FROM sqlite_master WHERE type = "
                                        "'table' AND name = 'Importaciones'");
        if (q.exec(existe) && q.next()) {
            if (!q.value(0).toBool()) {
                ultima = 0;
            } else {
                q.finish();
                q.prepare(QStringLiteral("SELECT Ultima FROM Importaciones WHERE Huella = ?"));
                q.bindValue(0, huella);
                if (q.exec())
                    ultima = q.next() ? q.value(0).toLongLong() : 0;
            }
        }
        if (ultima < 0) {
            conexion.fallar(q.lastError());
            *motivo = conexion.motivo();
        }
    }
    conexion.cerrar();
    return ultima;
}

bool esArchivoAccess(const QString& ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return false;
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
    const QString nuevo
        = QDir(access.absolutePath())
              .filePath(access.completeBaseName() + QStringLiteral("-registros.")
                        + (access.suffix().isEmpty() ? QStringLiteral("db") : access.suffix()));
    return QStringLiteral("basestation --registros \"%1\" --importar \"%2\"")
        .arg(QDir::toNativeSeparators(nuevo), QDir::toNativeSeparators(access.absoluteFilePath()));
}

} // namespace basestation
