/*
 * Keeps one shared writer per record file and appends, deletes and counts rows through a single
 * SQLite connection. A new row goes straight to the file unless rows already wait or a fault is
 * going on; then it joins a queue that a timer, and a last try at program exit, write out from the
 * front. A failed append closes the connection, and the next call that needs the file opens it
 * afresh. Two boxes frame each fault: one when it starts, one when the queue is empty and the file
 * usable again. Counts are cached and dropped when SQLite reports a change made through another
 * connection.
 */
#include "basestation/records/almacen.h"
#include "basestation/records/basededatos.h"

#include "shell/avisos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

namespace basestation {

namespace {

QHash<QString, AlmacenRegistros*>& almacenes()
{
    // Built on the first call, so it does not depend on the order in which globals of other files
    // are set up.
    static QHash<QString, AlmacenRegistros*> todos;
    return todos;
}

QString nombreArchivo(const QString& ruta) { return QDir::toNativeSeparators(ruta); }

// From SQLite's result code (extended or primary) and its message.
QString motivoDe(int codigoSqlite, const QString& texto, const QString& ruta)
{
    // The low byte of an extended code is the primary one: 266 (a failed read) & 0xff gives 10,
    // SQLITE_IOERR. The -1 passed for an unknown code becomes 255, which matches no case, so the
    // file's state and the message decide.
    const int codigo = codigoSqlite & 0xff;
    const QFileInfo archivo(ruta);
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
    // Asked before SQLITE_CANTOPEN and SQLITE_IOERR, so that a file without write permission is
    // named as such and not by the vaguer reason.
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

QString motivoDe(const QSqlError& error, const QString& ruta)
{
    bool leido = false;
    const int codigo = error.nativeErrorCode().toInt(&leido);
    return motivoDe(leido ? codigo : -1, error.text(), ruta);
}

const QString kTitulo = QStringLiteral("Registros");

} // namespace

AlmacenRegistros* AlmacenRegistros::tomar(const QString& ruta)
{
    const QString k = clave(ruta);
    // A reference into the table: for a new key it is a null entry, filled in here. A store whose
    // windows have gone but whose rows still wait is found again and taken back into use.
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
    // Works on the text of the path, so the file need not exist yet. From the folder /base,
    // "datos/../r.db" and "r.db" both give "/base/r.db" and so share one store.
    return QDir::cleanPath(QFileInfo(ruta).absoluteFilePath());
}

AlmacenRegistros::AlmacenRegistros(const QString& ruta)
    : ruta_(ruta), conexion_(nombreConexionRegistros(QStringLiteral("registros-escritura")))
{
    reintento_.setInterval(kReintentoMs);
    connect(&reintento_, &QTimer::timeout, this, &AlmacenRegistros::reintentar);
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AlmacenRegistros::ultimoIntento);
    // A file that cannot be opened starts an episode at once, before there is a row to write; the
    // timer then goes on trying.
    if (!preparar())
        empezarEpisodio();
}

AlmacenRegistros::~AlmacenRegistros()
{
    // After liberarSiLibre the key may already belong to a newer store, which must stay in the
    // table. value() is used because [] would insert an entry.
    if (almacenes().value(ruta_) == this)
        almacenes().remove(ruta_);
    cerrar();
}

void AlmacenRegistros::liberarSiLibre()
{
    // Rows still waiting keep the store alive after the last window has gone.
    if (usuarios_ > 0 || !cola_.empty())
        return;
    // Out of the table before the delayed deletion, so a tomar() in between makes a new store
    // instead of returning one about to go.
    if (almacenes().value(ruta_) == this)
        almacenes().remove(ruta_);
    // Later: this may run inside one of the store's own signals.
    deleteLater();
}

void AlmacenRegistros::cerrar()
{
    // Before the driver closes its handle, which fails with a statement still open.
    sqlite3_finalize(insertar_);
    insertar_ = nullptr;
    sqlite_ = nullptr;
    // Qt wants no query or QSqlDatabase copy left on a connection when it is removed, so the kept
    // query goes first, then db_, and the named connection last.
    version_.reset();
    if (db_.isValid()) {
        db_ = QSqlDatabase();
        cerrarBaseRegistros(conexion_);
    }
}

// insertar_ doubles as the sign that the store is ready: preparing it is the last step of
// preparar() that can fail, and cerrar() clears it.
bool AlmacenRegistros::listo() { return insertar_ || preparar(); }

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
    // Succeeds when the folder is already there, and makes missing parents too, so a folder
    // removed meanwhile comes back on a retry.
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
    QSqlQuery crear(db_);
    QSqlQuery version(db_);
    version.setForwardOnly(true);
    if (!crear.exec(QLatin1String(kCrearTablaRegistros))
        || !version.prepare(QStringLiteral("PRAGMA data_version"))) {
        anotarFallo(crear.lastError().isValid() ? crear.lastError() : version.lastError());
        // Both local queries would otherwise still be alive on the connection while cerrar() takes
        // it down.
        crear = QSqlQuery();
        version = QSqlQuery();
        cerrar();
        return false;
    }
    // The variant holds the driver's sqlite3 pointer, so constData() points to that pointer; the
    // type name is checked before the cast. The handle stays the driver's: cerrar() only forgets
    // it, but must finalize the statement made on it.
    const QVariant manija = db_.driver()->handle();
    if (qstrcmp(manija.typeName(), "sqlite3*") == 0)
        sqlite_ = *static_cast<sqlite3* const*>(manija.constData());
    if (!sqlite_
        || sqlite3_prepare_v2(sqlite_, kInsertarRegistro, -1, &insertar_, nullptr) != SQLITE_OK) {
        anotarFallo(motivoDe(sqlite_ ? sqlite3_extended_errcode(sqlite_) : -1,
                             sqlite_ ? QString::fromUtf8(sqlite3_errmsg(sqlite_)) : QString(),
                             ruta_));
        crear = QSqlQuery();
        version = QSqlQuery();
        cerrar();
        return false;
    }
    version_ = std::move(version);
    // The file may have changed while it was closed, so the count is unknown and positions worked
    // out before are void. With version_datos_ at -1, the first reading in generacion() is only a
    // starting point and does not raise the generation again.
    cuenta_ = -1;
    version_datos_ = -1;
    ++generacion_;
    return true;
}

void AlmacenRegistros::anotarFallo(const QString& motivo) { motivo_ = motivo; }

void AlmacenRegistros::anotarFallo(const QSqlError& error) { anotarFallo(motivoDe(error, ruta_)); }

qint64 AlmacenRegistros::escribir(const Registro& r)
{
    if (!preparar())
        return -1;
    // The place in this array decides the parameter: SQLite numbers them from 1, so Motor is 1 and
    // Hora is 5. SQLITE_STATIC makes no copy, so the texts of r must live until the step is done;
    // all five are bound again for each row.
    const QString* campos[] = {&r.Motor, &r.Fecha, &r.Temperatura, &r.Alarma, &r.Hora};
    for (int c = 0; c < 5; ++c) {
        // With its length in bytes: a NUL inside the text is kept.
        sqlite3_bind_text16(insertar_, c + 1, campos[c]->utf16(),
                            int(campos[c]->size()) * int(sizeof(QChar)), SQLITE_STATIC);
    }
    // One statement in autocommit: the row is committed whole or not at all.
    const int resultado = sqlite3_step(insertar_);
    // Ends the statement so that it keeps no lock on the file between rows. The error of a failed
    // step can still be read from the connection afterwards.
    sqlite3_reset(insertar_);
    if (resultado != SQLITE_DONE) {
        anotarFallo(motivoDe(sqlite3_extended_errcode(sqlite_),
                             QString::fromUtf8(sqlite3_errmsg(sqlite_)), ruta_));
        // Open afresh on the next try: a file that was read-only, replaced or
        // unreadable may be fine by then, but not through this connection.
        cerrar();
        return -1;
    }
    const qint64 id = sqlite3_last_insert_rowid(sqlite_);
    // An unknown count stays unknown: adding one to -1 would give 0, which looks like a real
    // count.
    if (cuenta_ >= 0)
        ++cuenta_;
    emit filaAgregada(id);
    return id;
}

qint64 AlmacenRegistros::agregar(const Registro& registro)
{
    // Writing directly while older rows wait would give this row a lower id than theirs and break
    // the order of arrival.
    if (cola_.empty() && !enFallo_) {
        const qint64 id = escribir(registro);
        if (id >= 0)
            return id;
    }
    cola_.push_back(registro);
    if (!enFallo_)
        empezarEpisodio();
    return -1;
}

void AlmacenRegistros::reintentar()
{
    // A row leaves the queue only after escribir() has given it an id, so a refused row stays
    // first and the loop ends there.
    while (!cola_.empty() && escribir(cola_.front()) >= 0) {
        cola_.pop_front();
        ++escritosEnFallo_;
    }
    // listo() matters when no row waited: it is then the only thing that tries to open the file.
    // After a successful write it returns at once.
    if (cola_.empty() && enFallo_ && listo())
        terminarEpisodio();
}

void AlmacenRegistros::empezarEpisodio()
{
    // Set before the box is shown, so a row arriving from now on is queued without starting a
    // second episode.
    enFallo_ = true;
    escritosEnFallo_ = 0;
    reintento_.start();
    // One arg call fills both places in a single pass, so a percent sign in the path is not taken
    // for a marker. motivo_ was left by the failure that led here.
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
        texto = QStringLiteral("El archivo de registros\n%1\nvuelve a estar disponible.")
                    .arg(archivo);
    else if (escritosEnFallo_ == 1)
        texto = QStringLiteral("Se escribió en el archivo de registros\n%1\nel registro que "
                               "estaba pendiente.")
                    .arg(archivo);
    else
        texto = QStringLiteral("Se escribieron en el archivo de registros\n%1\nlos %2 registros "
                               "que estaban pendientes, en el orden en que llegaron.")
                    .arg(archivo)
                    .arg(escritosEnFallo_);
    escritosEnFallo_ = 0;
    shell::avisar(nullptr, texto, kTitulo);
    // The queue is empty now, so a store that outlived its windows only for its rows can go.
    liberarSiLibre();
}

void AlmacenRegistros::ultimoIntento()
{
    // The program is ending: one more chance for what waits, without boxes. The
    // statement goes before the driver closes the handle at exit.
    while (!cola_.empty() && escribir(cola_.front()) >= 0)
        cola_.pop_front();
    cerrar();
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
        // The reason goes to the caller alone: a refused delete starts no episode and queues
        // nothing.
        if (motivo)
            *motivo = motivoDe(q.lastError(), ruta_);
        q = QSqlQuery();
        cerrar();
        return false;
    }
    // An id that is not in the table deletes nothing but still counts as success; the count is
    // then marked unknown and taken again when next asked for.
    if (q.numRowsAffected() == 1 && cuenta_ >= 0)
        --cuenta_;
    else
        cuenta_ = -1;
    emit filaBorrada(id);
    return true;
}

quint64 AlmacenRegistros::generacion()
{
    // With the file closed there is nothing to ask, so the last known generation stands.
    if (!version_)
        return generacion_;
    QSqlQuery& q = *version_;
    if (q.exec() && q.next()) {
        const qint64 v = q.value(0).toLongLong();
        // data_version changes when another connection commits, not on this one's own writes.
        // Reading 2 first only sets the start; reading 3 later raises the generation and drops the
        // count.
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
    // Called for its side effect: it drops the cached count if the file was changed from
    // elsewhere.
    generacion();
    if (cuenta_ >= 0 || !listo())
        return qMax<qint64>(cuenta_, 0);
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT count(*) FROM Registros")) && q.next())
        cuenta_ = q.value(0).toLongLong();
    // A failed query leaves -1, given here as 0; cuentaConocida() tells an unknown count from an
    // empty table.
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
    // On an empty table both are NULL and read as 0, and the total is 0, so the answer is 0 for
    // any id.
    const qint64 menor = q.value(0).toLongLong();
    const qint64 mayor = q.value(1).toLongLong();
    q.finish();
    const qint64 total = cuenta();
    if (id <= menor)
        return 0;
    if (id > mayor)
        return total;
    // Ids 3 to 10 with 8 rows have no gaps, since 10 - 3 + 1 is 8, so id 5 has 5 - 3 = 2 rows
    // before it.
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
    // With ids 1, 2, 5 and 9, asking for 9 counts from above: one row is at or past it, so 4 - 1 =
    // 3 come before.
    return desdeAbajo ? n : total - n;
}

} // namespace basestation
