#include "basestation/records/almacen.h"
#include "basestation/records/basededatos.h"

#include "shell/avisos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>

namespace basestation {

namespace {

QHash<QString, AlmacenRegistros*>& almacenes()
{
    static QHash<QString, AlmacenRegistros*> todos;
    return todos;
}

QString nombreArchivo(const QString& ruta) { return QDir::toNativeSeparators(ruta); }

// SQLite's primary result codes, as the driver reports them.
enum CodigoSqlite {
    kPerm = 3, kBusy = 5, kLocked = 6, kReadOnly = 8, kIoErr = 10, kCorrupt = 11, kFull = 13,
    kCantOpen = 14, kAuth = 23, kNotADb = 26
};

QString motivoDe(const QSqlError& error, const QString& ruta)
{
    bool leido = false;
    const int codigo = error.nativeErrorCode().toInt(&leido) & 0xff;
    const QFileInfo archivo(ruta);
    if (leido) {
        switch (codigo) {
        case kBusy:
        case kLocked:
            return QStringLiteral("el archivo está bloqueado por otro programa");
        case kReadOnly:
            return QStringLiteral("el archivo es de solo lectura");
        case kFull:
            return QStringLiteral("el disco está lleno");
        case kNotADb:
            return QStringLiteral("el archivo no es una base de datos de registros");
        case kCorrupt:
            return QStringLiteral("el archivo está dañado");
        case kPerm:
        case kAuth:
            return QStringLiteral("no hay permiso para usar el archivo");
        default:
            break;
        }
    }
    if (archivo.exists() && !archivo.isWritable())
        return QStringLiteral("el archivo es de solo lectura");
    if (leido && codigo == kCantOpen)
        return QStringLiteral("no se puede abrir el archivo");
    if (leido && codigo == kIoErr)
        return QStringLiteral("falló la lectura o la escritura en el disco");
    const QString texto = error.text().trimmed();
    return texto.isEmpty() ? QStringLiteral("la base de datos no responde")
                           : QStringLiteral("la base de datos respondió «%1»").arg(texto);
}

const QString kTitulo = QStringLiteral("Registros");

} // namespace

AlmacenRegistros* AlmacenRegistros::tomar(const QString& ruta)
{
    const QString k = clave(ruta);
    AlmacenRegistros*& almacen = almacenes()[k];
    if (!almacen)
        almacen = new AlmacenRegistros(k);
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

AlmacenRegistros::AlmacenRegistros(const QString& ruta)
    : ruta_(ruta), conexion_(nombreConexionRegistros(QStringLiteral("registros-escritura")))
{
    reintento_.setInterval(kReintentoMs);
    connect(&reintento_, &QTimer::timeout, this, &AlmacenRegistros::reintentar);
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AlmacenRegistros::ultimoIntento);
    if (!preparar())
        empezarEpisodio();
}

AlmacenRegistros::~AlmacenRegistros()
{
    if (almacenes().value(ruta_) == this)
        almacenes().remove(ruta_);
    cerrar();
}

void AlmacenRegistros::liberarSiLibre()
{
    // Rows still waiting keep the store alive after the last window has gone.
    if (usuarios_ > 0 || !cola_.empty())
        return;
    if (almacenes().value(ruta_) == this)
        almacenes().remove(ruta_);
    // Later: this may run inside one of the store's own signals.
    deleteLater();
}

void AlmacenRegistros::cerrar()
{
    insertar_.reset();
    version_.reset();
    if (db_.isValid()) {
        db_ = QSqlDatabase();
        cerrarBaseRegistros(conexion_);
    }
}

bool AlmacenRegistros::listo()
{
    return insertar_.has_value() || preparar();
}

bool AlmacenRegistros::preparar()
{
    if (insertar_)
        return true;
    const QFileInfo archivo(ruta_);
    if (archivo.isDir()) {
        anotarFallo(QStringLiteral("en ese lugar hay una carpeta, no un archivo"));
        return false;
    }
    const QString carpeta = archivo.absolutePath();
    if (!QDir().mkpath(carpeta)) {
        anotarFallo(QStringLiteral("no se pudo crear la carpeta %1").arg(nombreArchivo(carpeta)));
        return false;
    }
    QSqlError error;
    db_ = abrirBaseRegistros(ruta_, conexion_, &error);
    if (!db_.isOpen()) {
        anotarFallo(error);
        cerrar();
        return false;
    }
    // Counting a large table walks all of it: keep its pages at hand.
    QSqlQuery(db_).exec(QStringLiteral("PRAGMA cache_size=-65536"));
    QSqlQuery crear(db_);
    QSqlQuery insertar(db_);
    QSqlQuery version(db_);
    version.setForwardOnly(true);
    const bool bien =
        crear.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS Registros "
            "(Motor TEXT, Fecha TEXT, Temperatura TEXT, Alarma TEXT, Hora TEXT)")) &&
        insertar.prepare(QStringLiteral("INSERT INTO Registros (Motor, Fecha, Temperatura, "
                                        "Alarma, Hora) VALUES (?, ?, ?, ?, ?)")) &&
        version.prepare(QStringLiteral("PRAGMA data_version"));
    if (!bien) {
        anotarFallo(crear.lastError().isValid() ? crear.lastError() : insertar.lastError());
        crear = insertar = version = QSqlQuery();
        cerrar();
        return false;
    }
    insertar_ = std::move(insertar);
    version_ = std::move(version);
    cuenta_ = -1;
    version_datos_ = -1;
    ++generacion_;
    return true;
}

void AlmacenRegistros::anotarFallo(const QString& motivo) { motivo_ = motivo; }

void AlmacenRegistros::anotarFallo(const QSqlError& error) { anotarFallo(motivoDe(error, ruta_)); }

bool AlmacenRegistros::escribir(const Registro& r)
{
    if (!preparar())
        return false;
    QSqlQuery& q = *insertar_;
    q.bindValue(0, r.Motor);
    q.bindValue(1, r.Fecha);
    q.bindValue(2, r.Temperatura);
    q.bindValue(3, r.Alarma);
    q.bindValue(4, r.Hora);
    // One statement in autocommit: the row is committed whole or not at all.
    if (!q.exec()) {
        anotarFallo(q.lastError());
        // Open afresh on the next try: a file that was read-only, replaced or
        // unreadable may be fine by then, but not through this connection.
        cerrar();
        return false;
    }
    const qint64 id = q.lastInsertId().toLongLong();
    if (cuenta_ >= 0)
        ++cuenta_;
    emit filaAgregada(id);
    return true;
}

void AlmacenRegistros::agregar(const Registro& registro)
{
    if (cola_.empty() && !enFallo_ && escribir(registro))
        return;
    cola_.push_back(registro);
    if (!enFallo_)
        empezarEpisodio();
}

void AlmacenRegistros::reintentar()
{
    while (!cola_.empty() && escribir(cola_.front())) {
        cola_.pop_front();
        ++escritosEnFallo_;
    }
    if (cola_.empty() && enFallo_ && listo())
        terminarEpisodio();
}

void AlmacenRegistros::empezarEpisodio()
{
    enFallo_ = true;
    escritosEnFallo_ = 0;
    reintento_.start();
    shell::avisar(nullptr,
                  QStringLiteral("No se puede escribir en el archivo de registros\n%1\n\n"
                                 "Motivo: %2.\n\n"
                                 "Los datos recibidos se guardan en memoria, en orden, y se "
                                 "escribirán en el archivo en cuanto lo permita. "
                                 "El programa sigue funcionando.")
                      .arg(nombreArchivo(ruta_), motivo_),
                  kTitulo);
}

void AlmacenRegistros::terminarEpisodio()
{
    enFallo_ = false;
    reintento_.stop();
    const QString archivo = nombreArchivo(ruta_);
    QString texto;
    if (escritosEnFallo_ == 0)
        texto = QStringLiteral("El archivo de registros\n%1\nvuelve a estar disponible.").arg(archivo);
    else if (escritosEnFallo_ == 1)
        texto = QStringLiteral("Se escribió en el archivo de registros\n%1\nel registro que "
                               "estaba pendiente.").arg(archivo);
    else
        texto = QStringLiteral("Se escribieron en el archivo de registros\n%1\nlos %2 registros "
                               "que estaban pendientes, en el orden en que llegaron.")
                    .arg(archivo).arg(escritosEnFallo_);
    escritosEnFallo_ = 0;
    shell::avisar(nullptr, texto, kTitulo);
    liberarSiLibre();
}

void AlmacenRegistros::ultimoIntento()
{
    // The program is ending: one more chance for what waits, without boxes.
    while (!cola_.empty() && escribir(cola_.front()))
        cola_.pop_front();
}

bool AlmacenRegistros::borrar(qint64 id, QString* motivo)
{
    if (!preparar()) {
        if (motivo)
            *motivo = motivo_;
        return false;
    }
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("DELETE FROM Registros WHERE rowid = ?"));
    q.bindValue(0, id);
    if (!q.exec()) {
        if (motivo)
            *motivo = motivoDe(q.lastError(), ruta_);
        q = QSqlQuery();
        cerrar();
        return false;
    }
    if (q.numRowsAffected() == 1 && cuenta_ >= 0)
        --cuenta_;
    else
        cuenta_ = -1;
    emit filaBorrada(id);
    return true;
}

quint64 AlmacenRegistros::generacion()
{
    if (!version_)
        return generacion_;
    QSqlQuery& q = *version_;
    if (q.exec() && q.next()) {
        const qint64 v = q.value(0).toLongLong();
        if (v != version_datos_) {
            if (version_datos_ >= 0)
                ++generacion_;
            version_datos_ = v;
            cuenta_ = -1;
        }
    }
    q.finish();
    return generacion_;
}

qint64 AlmacenRegistros::cuenta()
{
    generacion();
    if (cuenta_ >= 0 || !listo())
        return qMax<qint64>(cuenta_, 0);
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT count(*) FROM Registros")) && q.next())
        cuenta_ = q.value(0).toLongLong();
    return qMax<qint64>(cuenta_, 0);
}

qint64 AlmacenRegistros::contarAntes(qint64 id)
{
    if (!listo())
        return 0;
    QSqlQuery q(db_);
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
