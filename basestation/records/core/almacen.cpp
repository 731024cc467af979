#include "basestation/records/core/almacen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace basestation {

namespace {

QHash<QString, AlmacenRegistros*>& almacenes()
{
    static QHash<QString, AlmacenRegistros*> todos;
    return todos;
}

const QString kVersion = QStringLiteral("PRAGMA data_version");
const QString kBorrar = QStringLiteral("DELETE FROM Registros WHERE rowid = ?");

} // namespace

// Each call commits one row whole (one statement in autocommit) on the store's
// connection. SQLite's own API where the driver allows it: Qt's binding layer
// costs more per row than the rest of a save, the sync to disk aside.
class AlmacenRegistros::Escritura {
public:
    explicit Escritura(ConexionRegistros& conexion) : conexion_(conexion) { }

    // The append statement; false with the connection closed and its motivo().
    bool preparar()
    {
        if (conexion_.sqlite().manejador())
            return conexion_.sqlite().sentencia(kInsertarRegistro) || conexion_.fallarSqlite();
        return conexion_.consulta(insertar()) || conexion_.fallar(conexion_.motivo());
    }

    // The new row's id, or -1 with the connection closed and its motivo().
    qint64 escribir(const Registro& fila)
    {
        if (!preparar())
            return -1;
        if (sqlite3* manejador = conexion_.sqlite().manejador())
            return escribirDirecto(manejador, conexion_.sqlite().sentencia(kInsertarRegistro),
                                   fila);
        return escribirQt(*conexion_.consulta(insertar()), fila);
    }

private:
    static const QString& insertar()
    {
        static const QString texto = QLatin1String(kInsertarRegistro);
        return texto;
    }

    qint64 escribirDirecto(sqlite3* manejador, sqlite3_stmt* sentencia, const Registro& fila)
    {
        for (int c = 0; c < kCampos; ++c) {
            const QString& texto = fila.campo(static_cast<Campo>(c));
            // With its length in bytes: a NUL inside the text is kept.
            sqlite3_bind_text16(sentencia, c + 1, texto.utf16(),
                                int(texto.size()) * int(sizeof(QChar)), SQLITE_STATIC);
        }
        const int resultado = sqlite3_step(sentencia);
        sqlite3_reset(sentencia);
        if (resultado != SQLITE_DONE) {
            conexion_.fallarSqlite();
            return -1;
        }
        return sqlite3_last_insert_rowid(manejador);
    }

    qint64 escribirQt(QSqlQuery& sentencia, const Registro& fila)
    {
        for (int c = 0; c < kCampos; ++c) {
            const QString& texto = fila.campo(static_cast<Campo>(c));
            // Qt binds a null text as NULL; the file keeps every field as text.
            sentencia.bindValue(c, texto.isNull() ? QStringLiteral("") : texto);
        }
        if (!sentencia.exec()) {
            conexion_.fallar(sentencia.lastError());
            return -1;
        }
        const qint64 id = sentencia.lastInsertId().toLongLong();
        sentencia.finish();
        return id;
    }

    ConexionRegistros& conexion_;
};

AlmacenRegistros* AlmacenRegistros::tomar(const QString& ruta)
{
    const QString k = clave(ruta);
    AlmacenRegistros*& almacen = almacenes()[k];
    if (!almacen) {
        almacen = new AlmacenRegistros(k);
        almacen->compartido_ = true;
    }
    ++almacen->usuarios_;
    return almacen;
}

void AlmacenRegistros::soltar()
{
    --usuarios_;
    liberarSiLibre();
}

QString AlmacenRegistros::clave(const QString& ruta)
{
    return QDir::cleanPath(QFileInfo(ruta).absoluteFilePath());
}

AlmacenRegistros::AlmacenRegistros(const QString& ruta, QObject* parent, ViaSqlite via)
    : QObject(parent), ruta_(clave(ruta)), conexion_(QStringLiteral("registros-escritura"), via),
      escritura_(std::make_unique<Escritura>(conexion_))
{
    reintento_.setInterval(kReintentoMs);
    connect(&reintento_, &QTimer::timeout, this, &AlmacenRegistros::reintentar);
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AlmacenRegistros::ultimoIntento);
}

AlmacenRegistros::~AlmacenRegistros()
{
    if (almacenes().value(ruta_) == this)
        almacenes().remove(ruta_);
}

void AlmacenRegistros::liberarSiLibre()
{
    // Rows still waiting keep the store alive after the last window has gone.
    if (!compartido_ || usuarios_ > 0 || !cola_.empty())
        return;
    if (almacenes().value(ruta_) == this)
        almacenes().remove(ruta_);
    // Later: this may run inside one of the store's own signals.
    deleteLater();
}

bool AlmacenRegistros::listo()
{
    const bool primeraVez = !probado_;
    if (preparar())
        return true;
    if (primeraVez && !enFallo_)
        empezarFallo();
    return false;
}

bool AlmacenRegistros::preparar()
{
    if (conexion_.abierta())
        return true;
    probado_ = true;
    const QFileInfo archivo(ruta_);
    if (archivo.isDir())
        return conexion_.fallar(QStringLiteral("en ese lugar hay una carpeta, no un archivo"));
    const QString carpeta = archivo.absolutePath();
    if (!QDir().mkpath(carpeta)) {
        return conexion_.fallar(QStringLiteral("no se pudo crear la carpeta %1")
                                    .arg(QDir::toNativeSeparators(carpeta)));
    }
    if (!conexion_.abrir(ruta_) || !conexion_.ejecutar(QLatin1String(kCrearTablaRegistros)))
        return false;
    if (!conexion_.consulta(kVersion))
        return conexion_.fallar(conexion_.motivo());
    if (!escritura_->preparar())
        return false;
    cuenta_ = -1;
    version_datos_ = -1;
    ++generacion_;
    return true;
}

qint64 AlmacenRegistros::escribir(const Registro& registro)
{
    if (!preparar())
        return -1;
    const qint64 id = escritura_->escribir(registro);
    if (id < 0)
        return -1;
    if (cuenta_ >= 0)
        ++cuenta_;
    emit filaAgregada(id);
    emit registroAgregado(id, registro);
    return id;
}

qint64 AlmacenRegistros::agregar(const Registro& registro)
{
    if (cola_.empty() && !enFallo_) {
        const qint64 id = escribir(registro);
        if (id >= 0)
            return id;
    }
    cola_.push_back(registro);
    if (!enFallo_)
        empezarFallo();
    return -1;
}

void AlmacenRegistros::reintentar()
{
    while (!cola_.empty() && escribir(cola_.front()) >= 0) {
        cola_.pop_front();
        ++escritosEnFallo_;
    }
    if (cola_.empty() && enFallo_ && listo())
        terminarFallo();
}

void AlmacenRegistros::empezarFallo()
{
    enFallo_ = true;
    escritosEnFallo_ = 0;
    reintento_.start();
    emit falloEmpezado(motivo(), pendientes());
}

void AlmacenRegistros::terminarFallo()
{
    enFallo_ = false;
    reintento_.stop();
    const int escritos = escritosEnFallo_;
    escritosEnFallo_ = 0;
    emit falloTerminado(escritos);
    liberarSiLibre();
}

void AlmacenRegistros::ultimoIntento()
{
    // The program is ending: one more chance for what waits. The statements go
    // before the driver closes the handle at exit.
    while (!cola_.empty() && escribir(cola_.front()) >= 0)
        cola_.pop_front();
    conexion_.cerrar();
}

bool AlmacenRegistros::borrar(qint64 id)
{
    if (!preparar())
        return rechazarBorrado(id);
    QSqlQuery* q = conexion_.consulta(kBorrar);
    if (!q) {
        conexion_.fallar(conexion_.motivo());
        return rechazarBorrado(id);
    }
    q->bindValue(0, id);
    if (!q->exec()) {
        conexion_.fallar(q->lastError());
        return rechazarBorrado(id);
    }
    const bool una = q->numRowsAffected() == 1;
    q->finish();
    if (una && cuenta_ >= 0)
        --cuenta_;
    else
        cuenta_ = -1;
    emit filaBorrada(id);
    return true;
}

bool AlmacenRegistros::rechazarBorrado(qint64 id)
{
    emit borradoRechazado(id, motivo());
    return false;
}

quint64 AlmacenRegistros::generacion()
{
    QSqlQuery* q = conexion_.abierta() ? conexion_.consulta(kVersion) : nullptr;
    if (!q)
        return generacion_;
    if (q->exec() && q->next()) {
        const qint64 v = q->value(0).toLongLong();
        if (v != version_datos_) {
            if (version_datos_ >= 0)
                ++generacion_;
            version_datos_ = v;
            cuenta_ = -1;
        }
    }
    q->finish();
    return generacion_;
}

qint64 AlmacenRegistros::cuenta()
{
    generacion();
    if (cuenta_ >= 0 || !listo())
        return qMax<qint64>(cuenta_, 0);
    QSqlQuery q(conexion_.db());
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT count(*) FROM Registros")) && q.next())
        cuenta_ = q.value(0).toLongLong();
    return qMax<qint64>(cuenta_, 0);
}

qint64 AlmacenRegistros::contarAntes(qint64 id)
{
    if (!listo())
        return 0;
    QSqlQuery q(conexion_.db());
    q.setForwardOnly(true);
    // Without gaps in the ids (no row ever deleted) the place follows from the id.
    q.prepare(QStringLiteral("SELECT (SELECT min(rowid) FROM Registros), "
                             "(SELECT max(rowid) FROM Registros)"));
    if (!q.exec() || !q.next())
        return 0;
    const qint64 menor = q.value(0).toLongLong();
    const qint64 mayor = q.value(1).toLongLong();
    q.finish();
    const qint64 total = cuenta();
    if (id <= menor)
        return 0;
    if (id > mayor)
        return total;
    if (mayor - menor + 1 == total)
        return id - menor;
    // Count the shorter side.
    const bool desdeAbajo = id - menor <= mayor - id;
    q.prepare(desdeAbajo ? QStringLiteral("SELECT count(*) FROM Registros WHERE rowid < ?")
                         : QStringLiteral("SELECT count(*) FROM Registros WHERE rowid >= ?"));
    q.bindValue(0, id);
    if (!q.exec() || !q.next())
        return 0;
    const qint64 n = q.value(0).toLongLong();
    return desdeAbajo ? n : total - n;
}

} // namespace basestation
