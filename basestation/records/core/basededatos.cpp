#include "basestation/records/core/basededatos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>

namespace basestation {

// Debug messages (which path a connection takes) only when asked for.
Q_LOGGING_CATEGORY(lcRegistros, "basestation.store", QtInfoMsg)

namespace {

// The connections open in this thread: a connection belongs to the thread that
// opened it.
thread_local std::vector<ConexionRegistros*> abiertas;

QString nombreNuevo(const QString& prefijo)
{
    static std::atomic<quint64> siguiente{0};
    return QStringLiteral("%1-%2").arg(prefijo).arg(++siguiente);
}

// From SQLite's result code (extended or primary) and its message.
QString motivoDe(int codigoSqlite, const QString& texto, const QString& ruta)
{
    const int codigo = codigoSqlite & 0xff;
    switch (codigo) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("el archivo está bloqueado por otro programa");
    case SQLITE_READONLY:
        return QStringLiteral("el archivo es de solo lectura");
    case SQLITE_FULL:
        return QStringLiteral("el disco está lleno");
    case SQLITE_NOTADB:
        return QStringLiteral("el archivo no es una base de datos de registros");
    case SQLITE_CORRUPT:
        return QStringLiteral("el archivo está dañado");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("no hay permiso para usar el archivo");
    default:
        break;
    }
    const QFileInfo archivo(ruta);
    if (archivo.exists() && !archivo.isWritable())
        return QStringLiteral("el archivo es de solo lectura");
    if (codigo == SQLITE_CANTOPEN)
        return QStringLiteral("no se puede abrir el archivo");
    if (codigo == SQLITE_IOERR)
        return QStringLiteral("falló la lectura o la escritura en el disco");
    return texto.trimmed().isEmpty()
               ? QStringLiteral("la base de datos no responde")
               : QStringLiteral("la base de datos respondió «%1»").arg(texto.trimmed());
}

} // namespace

QString rutaRegistros()
{
    const QString propia = qEnvironmentVariable("BASESTATION_DB");
    if (!propia.isEmpty())
        return propia;
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\Temp\\TEMPERATURA.mdb");
#else
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("TEMPERATURA.mdb"));
#endif
}

IdentidadArchivo IdentidadArchivo::de(const QString& ruta)
{
    struct stat datos { };
    if (::stat(QFile::encodeName(ruta).constData(), &datos) != 0)
        return {};
    return {true, quint64(datos.st_dev), quint64(datos.st_ino)};
}

ConexionRegistros::ConexionRegistros(const QString& prefijo, ViaSqlite via)
    : prefijo_(prefijo), via_(via)
{ }

ConexionRegistros::~ConexionRegistros() { cerrar(); }

bool ConexionRegistros::abrir(const QString& ruta)
{
    cerrar();
    ruta_ = ruta;
    motivo_.clear();
    nombre_ = nombreNuevo(prefijo_);
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre_);
    db_.setDatabaseName(ruta);
    // The driver would wait 5 s on a locked file, with the windows frozen meanwhile.
    db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kEsperaBloqueoMs));
    if (!db_.open())
        return fallar(db_.lastError());
    // journal_mode also reads the file header: a file that is no database fails here.
    for (const char* ajuste : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
        if (!ejecutar(QLatin1String(ajuste)))
            return false;
    }
    sqlite_.tomar(db_, via_);
    abiertas.push_back(this);
    return true;
}

bool ConexionRegistros::prepararArchivo(const QString& ruta)
{
    const QFileInfo archivo(ruta);
    if (archivo.isDir())
        return fallar(QStringLiteral("en ese lugar hay una carpeta, no un archivo"));
    const QString carpeta = archivo.absolutePath();
    if (!QDir().mkpath(carpeta)) {
        return fallar(QStringLiteral("no se pudo crear la carpeta %1")
                          .arg(QDir::toNativeSeparators(carpeta)));
    }
    if (!archivo.exists()) {
        // A log without its file is a deleted file's: a new file would take its pages.
        for (const char* resto : {"-wal", "-shm"})
            QFile::remove(ruta + QLatin1String(resto));
    }
    return abrir(ruta) && ejecutar(QLatin1String(kCrearTablaRegistros));
}

bool ConexionRegistros::ejecutar(const QString& sql)
{
    QSqlError error;
    {
        QSqlQuery q(db_);
        if (q.exec(sql))
            return true;
        error = q.lastError();
    }
    return fallar(error);
}

QSqlQuery* ConexionRegistros::consulta(const QString& sql)
{
    for (const auto& [texto, consulta] : consultas_) {
        if (texto == sql)
            return consulta.get();
    }
    if (!abierta())
        return nullptr;
    auto nueva = std::make_unique<QSqlQuery>(db_);
    nueva->setForwardOnly(true);
    if (!nueva->prepare(sql)) {
        motivo_ = motivoDe(nueva->lastError());
        return nullptr;
    }
    consultas_.emplace_back(sql, std::move(nueva));
    return consultas_.back().second.get();
}

QString ConexionRegistros::motivoDe(const QSqlError& error) const
{
    bool leido = false;
    const int codigo = error.nativeErrorCode().toInt(&leido);
    return basestation::motivoDe(leido ? codigo : -1, error.text(), ruta_);
}

bool ConexionRegistros::fallar(const QSqlError& error) { return fallar(motivoDe(error)); }

bool ConexionRegistros::fallarSqlite()
{
    sqlite3* manejador = sqlite_.manejador();
    return fallar(basestation::motivoDe(
        manejador ? sqlite3_extended_errcode(manejador) : -1,
        manejador ? QString::fromUtf8(sqlite3_errmsg(manejador)) : QString(), ruta_));
}

bool ConexionRegistros::fallar(const QString& motivo)
{
    motivo_ = motivo;
    cerrar();
    return false;
}

void ConexionRegistros::cerrar()
{
    abiertas.erase(std::remove(abiertas.begin(), abiertas.end(), this), abiertas.end());
    sqlite_.soltar();
    consultas_.clear();
    if (!db_.isValid())
        return;
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(nombre_);
}

void ConexionRegistros::cerrarTodas(const QString& ruta)
{
    const QString clave = QDir::cleanPath(QFileInfo(ruta).absoluteFilePath());
    const std::vector<ConexionRegistros*> todas = abiertas;
    for (ConexionRegistros* conexion : todas) {
        if (QDir::cleanPath(QFileInfo(conexion->ruta_).absoluteFilePath()) == clave)
            conexion->cerrar();
    }
}

} // namespace basestation
