/*
 * Opens, checks and closes the connections to the records, in a SQLite file or on a PostgreSQL
 * server, and turns their errors into a reason to show and a ClaseFallo. abrir starts from a
 * closed state and branches on the path; leerForma then describes the table, and prepararArchivo
 * orders these steps so that a file is looked at before it is changed. Most failures end in
 * fallar, which notes the reason and closes, so the reason outlives the connection. Open
 * connections are listed per thread, and cerrarTodas and soltarFijas reach the others of their
 * thread through that list.
 */
#include "basestation/records/core/basededatos.h"
#include "basestation/records/core/archivoaccess.h"
#include "basestation/records/core/bitacora.h"
#include "basestation/records/core/compartidos.h"
#include "basestation/records/core/registro.h"
#include "basestation/records/core/servidor.h"

#include "shell/sistema/errorsistema.h"
#include "shell/sistema/plataforma.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>

namespace basestation {

namespace {

// The connections open in this thread: a connection belongs to the thread that
// opened it.
thread_local std::vector<ConexionRegistros*> abiertas;
// Immutable readers of the whole process, unlike the list above, which is per thread; hence
// atomic. abrir raises it and cerrar lowers it.
std::atomic<int> fijas{0};

// Qt keeps connections in one registry per process, and adding a name already there replaces the
// older connection. The counter keeps names apart across threads: registros-creacion-1, then
// registros-creacion-2 and so on.
QString nombreNuevo(const QString& prefijo)
{
    static std::atomic<quint64> siguiente{0};
    return QStringLiteral("%1-%2").arg(prefijo).arg(++siguiente);
}

struct Motivo {
    QString texto;
    // A reason built from its text alone counts as passing; damage has to be said explicitly.
    ClaseFallo clase = ClaseFallo::Pasajero;
};

// From SQLite's result code (extended or primary) and its message.
Motivo motivoDe(int codigoSqlite, const QString& texto, const QString& ruta)
{
    // The low byte of an extended code is the primary one: SQLITE_IOERR_READ, 266, becomes 10,
    // SQLITE_IOERR. The -1 that callers pass for "no code" becomes 255, which matches no case and
    // ends in the general text.
    const int codigo = codigoSqlite & 0xff;
    switch (codigo) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return {QStringLiteral("el archivo está bloqueado por otro programa")};
    case SQLITE_FULL:
        return {QStringLiteral("el disco está lleno")};
    case SQLITE_NOTADB:
        // The earlier program's file, copied to where the record file goes.
        if (esArchivoAccess(ruta))
            return {motivoArchivoAccess(), ClaseFallo::Danado};
        return {QStringLiteral("el archivo no es una base de datos de registros"),
                ClaseFallo::Danado};
    case SQLITE_CORRUPT:
        return {QStringLiteral("el archivo está dañado"), ClaseFallo::Danado};
    default:
        break;
    }
    // These codes tell little of the cause, so soloLectura is asked for a more exact one first.
    // When it finds none, the second switch words the code itself.
    if (codigo == SQLITE_READONLY || codigo == SQLITE_CANTOPEN || codigo == SQLITE_PERM
        || codigo == SQLITE_AUTH || codigo == SQLITE_IOERR) {
        const QString cual = soloLectura(ruta);
        if (!cual.isEmpty())
            return {cual};
    }
    switch (codigo) {
    case SQLITE_READONLY:
        return {QStringLiteral("el archivo es de solo lectura")};
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return {QStringLiteral("no hay permiso para usar el archivo")};
    case SQLITE_CANTOPEN:
        return {QStringLiteral("no se puede abrir el archivo")};
    case SQLITE_IOERR:
        return {QStringLiteral("falló la lectura o la escritura en el disco")};
    default:
        break;
    }
    return {texto.trimmed().isEmpty()
                ? QStringLiteral("la base de datos no responde")
                : QStringLiteral("la base de datos respondió «%1»").arg(texto.trimmed())};
}

Motivo motivoDe(const QSqlError& error, const QString& ruta)
{
    // A server's codes are not SQLite's numbers, so they must not reach the switch above. Its
    // errors all get the default class, Pasajero.
    if (esServidor(ruta))
        return {motivoServidor(error.nativeErrorCode(), error.databaseText(), ruta)};
    bool leido = false;
    const int codigo = error.nativeErrorCode().toInt(&leido);
    return motivoDe(leido ? codigo : -1, error.text(), ruta);
}

// SQLite's rules for a column's affinity: only TEXT and none (BLOB or no type)
// keep a text such as "07" as it is.
bool guardaTexto(const QString& tipo)
{
    // The order matters, as in SQLite: INT wins over the text names. VARCHAR(10) keeps text, while
    // DATETIME matches nothing here and is numeric, so "07" stored in it would come back as 7.
    const QString t = tipo.toUpper();
    if (t.contains(QLatin1String("INT")))
        return false;
    for (const char* texto : {"CHAR", "CLOB", "TEXT"}) {
        if (t.contains(QLatin1String(texto)))
            return true;
    }
    return t.trimmed().isEmpty() || t.contains(QLatin1String("BLOB"));
}

// What Registros is in db; false with the error that stopped the reading.
bool leerFormaDe(QSqlDatabase& db, FormaTabla* forma, QSqlError* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Copies the error out while the query still holds it, and gives the false that each failed
    // step returns.
    const auto fallo = [&] {
        *error = q.lastError();
        return false;
    };
    // The schema is the first thing read: a file that is no database fails here.
    if (!q.prepare(QLatin1String(kTipoTabla)))
        return fallo();
    q.addBindValue(QLatin1String(kNombreTabla));
    if (!q.exec())
        return fallo();
    if (q.next()) {
        forma->existe = true;
        forma->vista = q.value(0).toString() == QLatin1String("view");
    }
    // next() answers false at the end of the rows and on an error alike; without this look a
    // failed read would pass for a missing table.
    if (q.lastError().isValid())
        return fallo();
    // A missing table is an answer, not a failure: true, with existe left false.
    if (!forma->existe)
        return true;
    if (!q.prepare(QLatin1String(kColumnasTabla)))
        return fallo();
    q.addBindValue(QLatin1String(kNombreTabla));
    if (!q.exec())
        return fallo();
    while (q.next()) {
        const QString nombre = q.value(0).toString();
        // Column names are compared without regard to case, as SQLite does. Columns that match no
        // known field are passed over, so a table with extra ones is still accepted.
        for (size_t c = 0; c < kNombresCampos.size(); ++c) {
            if (nombre.compare(QLatin1String(kNombresCampos[c]), Qt::CaseInsensitive) != 0)
                continue;
            forma->campos[c] = true;
            const QString tipo = q.value(1).toString();
            if (!forma->vista && !guardaTexto(tipo))
                forma->numericos << QStringLiteral("%1 %2").arg(nombre, tipo);
        }
    }
    if (q.lastError().isValid())
        return fallo();
    // A view has a row id column that is always NULL; WITHOUT ROWID has none,
    // which SQLite tells as a plain error (a lock or damage is told otherwise).
    forma->conRowid = !forma->vista;
    if (forma->conRowid && !q.exec(QLatin1String(kProbarRowid))) {
        // Only the plain error means that there is no row id. Taking a lock for it would have a
        // good table refused as WITHOUT ROWID.
        if (q.lastError().nativeErrorCode() != QString::number(SQLITE_ERROR))
            return fallo();
        forma->conRowid = false;
    }
    return true;
}

// The reading connection's settings from the server's URL; false when the URL
// cannot be read.
bool ajustarServidor(QSqlDatabase& db, const QString& url)
{
    // take() removes what has a setter of its own, so that the loop below passes on just the
    // remaining settings as connection options.
    auto ajustes = ajustesServidor(url);
    if (!ajustes)
        return false;
    db.setHostName(ajustes->take(QStringLiteral("host")));
    db.setDatabaseName(ajustes->take(QStringLiteral("dbname")));
    db.setUserName(ajustes->take(QStringLiteral("user")));
    db.setPassword(ajustes->take(QStringLiteral("password")));
    const QString puerto = ajustes->take(QStringLiteral("port"));
    if (!puerto.isEmpty())
        db.setPort(puerto.toInt());
    // The window's thread waits for these connections: not for long, not even
    // for a server whose network went silent (no answer, no refusal).
    if (!ajustes->contains(QStringLiteral("connect_timeout")))
        ajustes->insert(QStringLiteral("connect_timeout"), QString::number(kEsperaConexionS));
    // As with the connection's wait, a value given in the URL wins over the default.
    if (!ajustes->contains(QStringLiteral("tcp_user_timeout")))
        ajustes->insert(QStringLiteral("tcp_user_timeout"), QString::number(kEsperaLecturaMs));
    QStringList opciones;
    for (auto it = ajustes->cbegin(); it != ajustes->cend(); ++it) {
        QString valor = it.value();
        // Backslashes go first: done after the quotes, this would double the ones just added. A
        // value a'b ends up as 'a\'b'.
        valor.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('\''), QLatin1String("\\'"));
        opciones << QStringLiteral("%1='%2'").arg(it.key(), valor);
    }
    db.setConnectOptions(opciones.join(QLatin1Char(';')));
    return true;
}

} // namespace

QString rutaRegistros()
{
    // An empty variable counts as one that is not set.
    const QString propia = qEnvironmentVariable("BASESTATION_DB");
    return propia.isEmpty() ? rutaRegistrosPredeterminada() : propia;
}

QString rutaRegistrosPredeterminada()
{
    return shell::sistema::rutaPredeterminada(QStringLiteral("TEMPERATURA.mdb"));
}

QString enumerar(const QStringList& partes)
{
    // One part comes back as it is and none gives an empty text; three give "a, b y c".
    if (partes.size() < 2)
        return partes.value(0);
    return QStringList(partes.mid(0, partes.size() - 1)).join(QStringLiteral(", "))
           + QStringLiteral(" y ") + partes.last();
}

QString prepararCarpeta(const QString& ruta)
{
    // An empty answer means that the folder is there, found or just made; otherwise it is the
    // reason why not.
    const QFileInfo archivo(ruta);
    if (archivo.isDir())
        return QStringLiteral("en ese lugar hay una carpeta, no un archivo");
    const QString carpeta = archivo.absolutePath();
    if (QFileInfo(carpeta).isDir())
        return QString();
    // The highest folder that is missing.
    QString primera = carpeta;
    // With /datos there and /datos/a/b wanted, this stops at /datos/a, whose parent exists. The
    // comparison with padre ends the climb at the root, which is its own parent.
    for (QString padre = QFileInfo(primera).absolutePath();
         padre != primera && !QFileInfo::exists(padre); padre = QFileInfo(primera).absolutePath())
        primera = padre;
    const QString nativa = QDir::toNativeSeparators(carpeta);
    // The first folder to make would sit directly in the root, as for /datos/a when /datos is
    // missing too. That is refused before anything is created.
    if (QFileInfo(primera).absolutePath() == QFileInfo(primera).absoluteDir().rootPath()) {
        const QString donde
            = QStringLiteral("la carpeta %1, en la raíz del sistema de archivos, donde no se "
                             "crean carpetas")
                  .arg(nativa);
        // Without HOME and without a file of the user's choice, the missing variable is told as
        // the cause, since creating the folder would not be the remedy.
        if (qEnvironmentVariable("HOME").isEmpty()
            && qEnvironmentVariable("BASESTATION_DB").isEmpty())
            return QStringLiteral("la variable HOME no está definida, y sin ella el archivo iría "
                                  "a %1; defina HOME o indique el archivo con BASESTATION_DB "
                                  "(--registros)")
                .arg(donde);
        return QStringLiteral("el archivo iría a %1; cree la carpeta o indique otro archivo")
            .arg(donde);
    }
    // The form with an error code does not throw, so a refusal comes back as text like the other
    // reasons.
    std::error_code error;
    std::filesystem::create_directories(
        std::filesystem::path(QFile::encodeName(carpeta).toStdString()), error);
    if (!error)
        return QString();
    return QStringLiteral("no se pudo crear la carpeta %1: %2")
        .arg(nativa, shell::motivoDelSistema(QString(), error.default_error_condition().value()));
}

IdentidadArchivo IdentidadArchivo::de(const QString& ruta)
{
    const std::optional<shell::sistema::Identidad> suya = shell::sistema::identidad(ruta);
    if (!suya)
        return {};
    return {true, suya->dispositivo, suya->nodo};
}

QString FormaTabla::rechazo() const
{
    // A view comes first because leerFormaDe leaves it without row id as well, and it would
    // otherwise be told as a WITHOUT ROWID table. An empty answer means that the shape is
    // accepted.
    if (vista)
        return QStringLiteral("Registros es una vista, no una tabla");
    if (!conRowid)
        return QStringLiteral("la tabla Registros no tiene número de fila (WITHOUT ROWID)");
    QStringList faltan;
    for (size_t c = 0; c < kNombresCampos.size(); ++c) {
        if (!campos[c])
            faltan << QLatin1String(kNombresCampos[c]);
    }
    if (faltan.size() == 1)
        return QStringLiteral("a la tabla Registros le falta el campo %1").arg(faltan.first());
    if (!faltan.isEmpty())
        return QStringLiteral("a la tabla Registros le faltan los campos %1").arg(enumerar(faltan));
    if (numericos.size() == 1) {
        return QStringLiteral("el campo %1 de la tabla Registros tiene un tipo numérico")
            .arg(numericos.first());
    }
    if (!numericos.isEmpty()) {
        return QStringLiteral("los campos %1 de la tabla Registros tienen tipos numéricos")
            .arg(enumerar(numericos));
    }
    return QString();
}

ClaseFallo FormaTabla::clase() const
{
    // TiposNumericos is kept for a table whose types are its one fault. With a field missing as
    // well, the answer is OtraForma.
    const bool completa = std::all_of(campos.begin(), campos.end(), [](bool c) { return c; });
    return !vista && conRowid && completa && !numericos.isEmpty() ? ClaseFallo::TiposNumericos
                                                                  : ClaseFallo::OtraForma;
}

ClaveFilas FormaTabla::claveFilas() const
{
    // The server is asked about first: abrirServidor sets no conRowid, so that field says nothing
    // of a server's table.
    if (servidor)
        return ClaveFilas::Id;
    return conRowid ? ClaveFilas::Rowid : ClaveFilas::Lugar;
}

ConexionRegistros::ConexionRegistros(const QString& prefijo, ViaSqlite via)
    : prefijo_(prefijo), via_(via)
{ }

ConexionRegistros::~ConexionRegistros() { cerrar(); }

bool ConexionRegistros::abrir(const QString& ruta, Apertura modo)
{
    // Whatever was open goes first, with its queries and its registered name; pointers got from
    // consulta() before this call no longer hold.
    cerrar();
    ruta_ = ruta;
    motivo_.clear();
    clase_ = ClaseFallo::Pasajero;
    forma_ = FormaTabla();
    nombre_ = nombreNuevo(prefijo_);
    if (esServidor(ruta))
        return abrirServidor();
    const LecturaSqlite lectura = lecturaSqlite(ruta);
    // Immutable reading needs both a connection for reading and a file for which lecturaSqlite
    // allows it; a writer never gets it.
    fija_ = modo == Apertura::Lectura && lectura.fija;
    // Counted before the opening is tried: if open() fails, fallar goes through cerrar, which
    // takes this one off again.
    if (fija_)
        ++fijas;
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre_);
    db_.setDatabaseName(fija_ ? QString::fromUtf8(lectura.nombre) : ruta);
    // The driver would wait 5 s on a locked file, with the windows frozen meanwhile.
    QString opciones = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kEsperaBloqueoMs);
    if (modo == Apertura::Lectura)
        opciones += QStringLiteral(";QSQLITE_OPEN_READONLY");
    // The name set above is then a URI, which SQLite would take for a plain file name without this
    // option.
    if (fija_)
        opciones += QStringLiteral(";QSQLITE_OPEN_URI");
    db_.setConnectOptions(opciones);
    if (!db_.open())
        return fallar(db_.lastError());
    const QString camino = sqlite_.tomar(db_, via_);
    qCDebug(lcRegistros) << db_.connectionName() << qUtf8Printable(camino);
    // Listed only once open, so cerrarTodas and soltarFijas never meet a connection that failed to
    // open.
    abiertas.push_back(this);
    return true;
}

bool ConexionRegistros::abrirServidor()
{
    // Qt's PostgreSQL driver is a package of its own, only recommended.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return fallar(QStringLiteral("falta el controlador PostgreSQL de Qt (paquete "
                                     "libqt6sql6-psql), con el que se leen los registros de un "
                                     "servidor; instálelo y vuelva a abrir la ventana"));
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nombre_);
    if (!ajustarServidor(db_, ruta_))
        return fallar(QStringLiteral("la dirección del servidor no es válida"));
    if (!db_.open())
        return fallar(db_.lastError());
    // The server itself ends a statement that runs longer than this. When the setting is refused,
    // ejecutar has already noted the reason and closed.
    if (!ejecutar(QStringLiteral("SET statement_timeout = %1").arg(kEsperaLecturaMs)))
        return false;
    // The server's table is the station's own: its shape is not read, it is known.
    forma_.existe = true;
    forma_.servidor = true;
    forma_.campos.fill(true);
    abiertas.push_back(this);
    return true;
}

bool ConexionRegistros::abrirLectura(const QString& ruta)
{
    return abrir(ruta, Apertura::Lectura) && leerForma();
}

bool ConexionRegistros::leerForma()
{
    // abrirServidor has filled in the shape, and the queries of leerFormaDe are for SQLite's own
    // schema.
    if (forma_.servidor)
        return true;
    FormaTabla forma;
    QSqlError error;
    if (!leerFormaDe(db_, &forma, &error))
        return fallar(error);
    // Taken over only when read to the end, so a failed reading leaves no half-filled shape.
    forma_ = forma;
    return true;
}

bool ConexionRegistros::comprobarIntegridad()
{
    QSqlError error;
    QString resultado;
    {
        // The inner block destroys the query before fallar can close the connection: Qt warns when
        // a connection is removed while a query still uses it. The 1 has the check stop at the
        // first problem, and a sound file answers "ok".
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        if (q.exec(QStringLiteral("PRAGMA quick_check(1)")) && q.next())
            resultado = q.value(0).toString();
        error = q.lastError();
    }
    if (error.isValid())
        return fallar(error);
    if (resultado != QLatin1String("ok"))
        return fallar(QStringLiteral("el archivo está dañado"), ClaseFallo::Danado);
    return true;
}

bool ConexionRegistros::prepararArchivo(const QString& ruta, Preparacion como, bool integridad)
{
    if (esServidor(ruta)) {
        return abrir(ruta, Apertura::Escritura)
               && (prepararTablaServidor([this](const char* sql) {
                       ResultadoSql r;
                       QSqlQuery q(db_);
                       r.bien = q.exec(QLatin1String(sql));
                       r.verdadero = r.bien && q.next() && q.value(0).toBool();
                       if (!r.bien)
                           fallar(q.lastError());
                       return r;
                   })
                   || fallar(motivo_));
    }
    // The folder comes first, since SQLite creates a missing file but not the folders above it.
    const QString sinCarpeta = prepararCarpeta(ruta);
    if (!sinCarpeta.isEmpty())
        return fallar(sinCarpeta);
    const bool existe = QFileInfo::exists(ruta);
    if (!existe) {
        // A log without its file is a deleted file's: a new file would take its pages.
        for (const char* resto : {"-wal", "-shm"})
            QFile::remove(ruta + QLatin1String(resto));
    }
    // Everything that looks comes before anything that could change the file. A
    // file that may not be written is looked at as a reader would: a connection
    // for writing falls back to reading and may leave a read-only log beside it.
    const QString cual = soloLectura(ruta);
    const bool soloMirar = existe && !cual.isEmpty();
    if (!abrir(ruta, soloMirar ? Apertura::Lectura : Apertura::Escritura) || !leerForma())
        return false;
    const FormaTabla forma = forma_;
    // Refused before any setting or table is written, so a file of another shape stays as it was
    // found.
    if (forma.existe && !forma.rechazo().isEmpty())
        return fallar(forma.rechazo(), forma.clase());
    // Crear on a file that has its table changes nothing, so it also skips the integrity check. On
    // a file without the table it checks and creates the table but leaves the settings alone. A
    // new file gets both, and there is nothing to check.
    const bool ajustar = como == Preparacion::Escribir || !existe;
    const bool escribira = ajustar || !forma.existe;
    if (existe && escribira && (integridad || !forma.existe) && !comprobarIntegridad())
        return false;
    // Told only after the shape and any check, so that damage or a wrong table is named ahead of a
    // mere lack of permission.
    if (!cual.isEmpty())
        return fallar(cual);
    if (ajustar) {
        // WAL stays with the file, while synchronous belongs to this connection and has to be set
        // on each one that writes. FULL flushes the log at each commit.
        for (const char* ajuste : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
            if (!ejecutar(QLatin1String(ajuste)))
                return false;
        }
    }
    // The shape is read again after the creation; forma() would otherwise still say that there is
    // no table.
    if (!forma.existe && (!ejecutar(QLatin1String(kCrearTablaRegistros)) || !leerForma()))
        return false;
    return true;
}

bool ConexionRegistros::ejecutar(const QString& sql)
{
    QSqlError error;
    {
        QSqlQuery q(db_);
        if (q.exec(sql))
            return true;
        // Copied out so that the query is gone before fallar closes the connection.
        error = q.lastError();
    }
    return fallar(error);
}

QSqlQuery* ConexionRegistros::consulta(const QString& sql)
{
    // Each text is prepared once per connection. The query belongs to the connection and its
    // pointer holds until cerrar; later additions do not move it, because the list holds pointers.
    // Callers share one query per text and should finish() it after reading.
    for (const auto& [texto, consulta] : consultas_) {
        if (texto == sql)
            return consulta.get();
    }
    if (!abierta())
        return nullptr;
    auto nueva = std::make_unique<QSqlQuery>(db_);
    nueva->setForwardOnly(true);
    if (!nueva->prepare(sql)) {
        // Notes the reason without fallar: closing here would destroy the other prepared queries,
        // whose pointers callers may hold.
        const Motivo motivo = motivoDe(nueva->lastError(), ruta_);
        motivo_ = motivo.texto;
        clase_ = motivo.clase;
        return nullptr;
    }
    consultas_.emplace_back(sql, std::move(nueva));
    return consultas_.back().second.get();
}

qint64 ConexionRegistros::contarFilas(QSqlError* error)
{
    // Where the address space is limited the map fails, and SQLite reads as usual.
    constexpr qint64 kMapa = qint64(1) << 30;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    // A server has no such setting (and an error would end its transaction).
    const bool archivo = !forma_.servidor;
    // The file is mapped for this one count, up to 1 GiB, and the setting goes back to 0 below, so
    // the connection's other reads do not use the map.
    if (archivo)
        q.exec(QStringLiteral("PRAGMA mmap_size=%1").arg(kMapa));
    const qint64 filas
        = q.exec(QLatin1String(kContarRegistros)) && q.next() ? q.value(0).toLongLong() : -1;
    // -1 stands for a count that failed, apart from the 0 of an empty table; the error is handed
    // over only if the caller gave a place for it.
    if (filas < 0 && error)
        *error = q.lastError();
    q.finish();
    if (archivo)
        q.exec(QStringLiteral("PRAGMA mmap_size=0"));
    return filas;
}

bool ConexionRegistros::fallar(const QSqlError& error)
{
    const Motivo motivo = motivoDe(error, ruta_);
    return fallar(motivo.texto, motivo.clase);
}

void ConexionRegistros::anotar(const QSqlError& error)
{
    // Unlike fallar, this leaves the connection and its queries open.
    const Motivo motivo = motivoDe(error, ruta_);
    motivo_ = motivo.texto;
    clase_ = motivo.clase;
}

bool ConexionRegistros::fallarSqlite()
{
    // The code and the message live in the handle, so both are read and copied before fallar
    // closes it. Without a handle the reason is the general one.
    sqlite3* manejador = sqlite_.manejador();
    const Motivo motivo = basestation::motivoDe(
        manejador ? sqlite3_extended_errcode(manejador) : -1,
        manejador ? QString::fromUtf8(sqlite3_errmsg(manejador)) : QString(), ruta_);
    return fallar(motivo.texto, motivo.clase);
}

bool ConexionRegistros::fallarConsulta(const QSqlError& error)
{
    // A server's connection is closed, so that abierta() turns false and the next use opens it
    // anew. A file's stays open with its reason unchanged, and the caller goes on with what it
    // knew.
    return esServidor(ruta_) ? fallar(error) : false;
}

bool ConexionRegistros::fallar(const QString& motivo, ClaseFallo clase)
{
    // The other overload and fallarSqlite end here too. cerrar does not touch the reason, which
    // stays readable until the next failure or abrir; the false lets callers write "return
    // fallar(...)".
    motivo_ = motivo;
    clase_ = clase;
    cerrar();
    return false;
}

void ConexionRegistros::cerrar()
{
    // May be called at any time, also twice or after a failed opening: each step does nothing when
    // there is nothing to let go of.
    abiertas.erase(std::remove(abiertas.begin(), abiertas.end(), this), abiertas.end());
    if (fija_) {
        fija_ = false;
        --fijas;
    }
    // The order is needed: the borrowed handle and the prepared queries go before the connection
    // they depend on.
    sqlite_.soltar();
    consultas_.clear();
    if (!db_.isValid())
        return;
    db_.close();
    // This copy of the connection has to be dropped before the name is removed, or Qt warns that
    // it is still in use.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(nombre_);
}

void ConexionRegistros::cerrarTodas(const QString& ruta, bool soloFijas)
{
    if (esServidor(ruta))
        return;
    // Paths are compared by their key, not as written. Connections to the file in other threads
    // are not reached, as each thread has its own list.
    const QString clave = claveRuta(ruta);
    // A copy, because cerrar takes the connection out of the list that would be walked.
    const std::vector<ConexionRegistros*> todas = abiertas;
    for (ConexionRegistros* conexion : todas) {
        if ((!soloFijas || conexion->fija_) && claveRuta(conexion->ruta_) == clave)
            conexion->cerrar();
    }
}

int ConexionRegistros::fijasAbiertas() { return fijas.load(); }

void ConexionRegistros::soltarFijas(const QString& ruta)
{
    // Asked before every batch: without an immutable reader open, nothing to
    // look at on disk.
    const bool algunaFija = std::any_of(abiertas.begin(), abiertas.end(),
                                        [](const ConexionRegistros* c) { return c->fija_; });
    if (!algunaFija || esServidor(ruta))
        return;
    // An immutable reader does not notice changes to its file. Once soloLectura finds nothing
    // against writing, this thread's immutable readers of the file are closed, and ordinary ones
    // stay open.
    if (soloLectura(ruta).isEmpty())
        cerrarTodas(ruta, true);
}

} // namespace basestation
