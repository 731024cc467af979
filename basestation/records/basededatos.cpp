/*
 * Chooses where the record file lives and manages named SQLite connections to it, where the name
 * passed to the opening call is the one later used to close and remove the connection.
 */
#include "basestation/records/basededatos.h"
#include "basestation/records/enlace.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include <atomic>

namespace basestation {

QString rutaRegistros()
{
    const QString propia = qEnvironmentVariable("BASESTATION_DB");
    // A variable set to an empty string counts as unset.
    if (!propia.isEmpty())
        return propia;
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\Temp\\TEMPERATURA.mdb");
#else
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("TEMPERATURA.mdb"));
#endif
}

QString nombreConexionRegistros(const QString& prefijo)
{
    // Shared by all prefixes and atomic, so threads asking at once get different numbers: "a" then
    // "b" give "a-1" and "b-2".
    static std::atomic<quint64> siguiente{0};
    return QStringLiteral("%1-%2").arg(prefijo).arg(++siguiente);
}

QSqlDatabase abrirBaseRegistros(const QString& ruta, const QString& nombre, QSqlError* error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre);
    db.setDatabaseName(ruta);
    // The driver would wait 5 s on a locked file, with the windows frozen meanwhile.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kEsperaBloqueoMs));
    if (!db.open()) {
        if (error)
            *error = db.lastError();
        // The name stays registered even though opening failed, until cerrarBaseRegistros removes
        // it.
        return db;
    }
    // journal_mode also reads the file header: a file that is no database fails here.
    static const char* const ajustes[] = {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"};
    for (const char* ajuste : ajustes) {
        QSqlQuery q(db);
        if (!q.exec(QLatin1String(ajuste))) {
            if (error)
                *error = q.lastError();
            // Releases the statement before its connection closes; the error was copied first
            // because a fresh query has none.
            q = QSqlQuery();
            db.close();
            return db;
        }
    }
    return db;
}

void cerrarBaseRegistros(const QString& nombre)
{
    {
        // With false, a closed connection is not reopened here. The block ends this handle before
        // removeDatabase, which warns about connections still in use.
        QSqlDatabase db = QSqlDatabase::database(nombre, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(nombre);
}

} // namespace basestation
