/*
 * Reads rows from one of two stores behind the same calls: a file through SQLite or a server
 * through LecturaPostgres, chosen once from ruta. Calls that start a query go through abrir(),
 * which clears the last error and opens what is closed, then run a kept SQLite statement or ask
 * the server for a set of rows. A selection is the long-lived read: empezar() sets up a cursor or
 * a first page, siguiente() moves along it, clave(), campo() and registrado() look at the current
 * row, and terminar() drops it. Connection, selection and error all live in Datos.
 */
#include "basestation/records/core/lecturaregistros.h"
#include "basestation/records/core/conexionpostgres.h"
#include "basestation/records/core/lecturasqlite.h"
#include "basestation/records/core/servidor.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace basestation {

namespace {

// A reader waits on the log's recovery after a crash, never on a writer.
constexpr int kEsperaRecuperacionMs = 2000;

std::string_view texto(sqlite3_stmt* s, int columna)
{
    // The text is asked for before its size: sqlite3_column_text may convert the value to UTF-8,
    // and the byte count is then that of the converted text. The view dies when the statement
    // steps, is reset or is finalized.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, columna));
    return p ? std::string_view(p, size_t(sqlite3_column_bytes(s, columna))) : std::string_view();
}

// The five texts after the key (columns 1..5), as both stores read them.
LecturaRegistros::Textos textos(sqlite3_stmt* s)
{
    // Column 0 is the key, read apart; the sixth place, the station, stays empty for a file.
    return {texto(s, 1), texto(s, 2), texto(s, 3), texto(s, 4), texto(s, 5), {}};
}

LecturaRegistros::Textos textos(const LecturaPostgres::Filas& f, int fila)
{
    return {f.texto(fila, 1), f.texto(fila, 2), f.texto(fila, 3),
            f.texto(fila, 4), f.texto(fila, 5), f.texto(fila, 6)};
}

bool enlazar(sqlite3_stmt* s, const QList<QVariant>& valores)
{
    for (int i = 0; i < valores.size(); ++i) {
        const QVariant& v = valores.at(i);
        int rc = SQLITE_OK;
        if (v.typeId() == QMetaType::LongLong) {
            rc = sqlite3_bind_int64(s, i + 1, v.toLongLong());
        } else {
            const QByteArray t = v.toString().toUtf8();
            // SQLite numbers parameters from 1, so valores[0] goes to parameter 1.
            // SQLITE_TRANSIENT makes it copy the text, since t is gone at the end of this pass.
            rc = sqlite3_bind_text(s, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

// Integers and texts alike become text for the server, in the same order, so that place 0 stays
// the key that siguienteEnServidor() overwrites.
std::vector<QByteArray> comoTexto(const QList<QVariant>& valores)
{
    std::vector<QByteArray> textos;
    for (const QVariant& v : valores)
        textos.push_back(v.typeId() == QMetaType::LongLong ? QByteArray::number(v.toLongLong())
                                                           : v.toString().toUtf8());
    return textos;
}

} // namespace

struct LecturaRegistros::Datos {
    QString ruta;
    bool servidor = false;
    QString error;
    bool sinTabla = false;

    // A file's: its connection and the statements it keeps, by address.
    sqlite3* db = nullptr;
    bool fija = false; // db reads the file as immutable
    std::vector<std::pair<const char*, sqlite3_stmt*>> sentencias;
    // A server's.
    std::unique_ptr<LecturaPostgres> pg;

    // The selection being read: the reader's own condition, and on a file its
    // statement; on a server the statement of a page, its values ($1 the last
    // key read), the page (empty when no run of pages is under way) and the
    // place in it.
    std::function<bool(qint64)> pasa;
    QStringList columnas;
    sqlite3_stmt* cursor = nullptr;
    std::string sqlPagina;
    std::vector<QByteArray> valores;
    LecturaPostgres::Filas pagina;
    // -1 before the first row of a page: siguienteEnServidor() adds one before it reads.
    int fila = -1;
    // -1 when a file's rows come without their key.
    int columnaClave = 0;
    int desplazamiento = 0; // a file's columns after its rowid

    bool fallarSqlite();
    bool fallarServidor();
    // A failure for want of the table is an empty table: true then, and no error.
    bool vacia();
    // sql prepared once on db and kept until cerrar(); nullptr when it does not prepare.
    sqlite3_stmt* sentencia(const char* sql);
    std::optional<qint64> entero(const Sentencia& sql);
    bool pedirPagina();
    bool siguienteEnServidor();
    static void funcionPasa(sqlite3_context* contexto, int, sqlite3_value** argumentos);
};

// Must run before another call on db replaces its message. SQLite reports a missing table with the
// general SQLITE_ERROR, so the words are searched: "no such table: X" sets sinTabla, "no such
// column: X" does not. The result is always false, so that a caller can return it.
bool LecturaRegistros::Datos::fallarSqlite()
{
    error = QString::fromUtf8(sqlite3_errmsg(db));
    sinTabla = error.contains(QLatin1String("no such table"));
    return false;
}

bool LecturaRegistros::Datos::fallarServidor()
{
    error = pg->error();
    sinTabla = pg->sinTabla();
    return false;
}

// Called after fallarSqlite() or fallarServidor() has set sinTabla. Only the error text is
// cleared: sinTabla() stays true until the next abrir(), so a caller can still tell a missing
// table from an empty one.
bool LecturaRegistros::Datos::vacia()
{
    if (!sinTabla)
        return false;
    error.clear();
    return true;
}

sqlite3_stmt* LecturaRegistros::Datos::sentencia(const char* sql)
{
    // Compared by pointer, not by content, so callers must pass constants that outlive the
    // connection. A text built at run time could reuse an address and be given another query's
    // statement; a selection's SQL is prepared apart, as cursor.
    for (const auto& [texto, s] : sentencias) {
        if (texto == sql)
            return s;
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        fallarSqlite();
        sqlite3_finalize(s);
        return nullptr;
    }
    sentencias.emplace_back(sql, s);
    return s;
}

// A missing table is not turned into 0 here: the result is none, with sinTabla() set. A NULL in
// the row of a file's statement does read as 0, through sqlite3_column_int64.
std::optional<qint64> LecturaRegistros::Datos::entero(const Sentencia& sql)
{
    if (servidor) {
        const LecturaPostgres::Filas f = pg->consultar(sql.servidor);
        if (f.cuantas() == 1)
            return f.entero(0, 0);
        fallarServidor();
        return std::nullopt;
    }
    sqlite3_stmt* s = sentencia(sql.archivo);
    if (!s)
        return std::nullopt;
    std::optional<qint64> valor;
    if (sqlite3_step(s) == SQLITE_ROW)
        valor = sqlite3_column_int64(s, 0);
    else
        fallarSqlite();
    // Reset at once: a statement left running would hold its read open.
    sqlite3_reset(s);
    return valor;
}

// Runs inside sqlite3_step() and asks the condition of the selection current at that moment, since
// the connection registers the function once with Datos as its user data. Without a condition it
// answers 0, whereas siguienteEnServidor() then lets every row through.
void LecturaRegistros::Datos::funcionPasa(sqlite3_context* contexto, int,
                                          sqlite3_value** argumentos)
{
    const auto* d = static_cast<const Datos*>(sqlite3_user_data(contexto));
    sqlite3_result_int(contexto, d->pasa && d->pasa(sqlite3_value_int64(argumentos[0])) ? 1 : 0);
}

LecturaRegistros::LecturaRegistros(const QString& ruta) : d_(std::make_unique<Datos>())
{
    d_->ruta = ruta;
    d_->servidor = esServidor(ruta);
}

LecturaRegistros::~LecturaRegistros() { cerrar(); }

const QString& LecturaRegistros::ruta() const { return d_->ruta; }

bool LecturaRegistros::servidor() const { return d_->servidor; }

const QString& LecturaRegistros::error() const { return d_->error; }

bool LecturaRegistros::sinTabla() const { return d_->sinTabla; }

// Does nothing but reset the error when the reader is already open, so the reading calls begin
// with it. Letting go of an immutable file goes through cerrar(), which also ends a selection
// under way and the kept statements.
bool LecturaRegistros::abrir()
{
    d_->error.clear();
    d_->sinTabla = false;
    if (d_->servidor) {
        // Opened by its first statement, and again after one that failed.
        if (!d_->pg)
            d_->pg = std::make_unique<LecturaPostgres>(d_->ruta);
        return true;
    }
    // A reader that sees no change lets go once the file may be written.
    if (d_->db && d_->fija && soloLectura(d_->ruta).isEmpty())
        cerrar();
    if (d_->db)
        return true;
    if (!QFileInfo::exists(d_->ruta)) {
        d_->error = QStringLiteral("el archivo no existe");
        return false;
    }
    const LecturaSqlite lectura = lecturaSqlite(d_->ruta);
    const int rc = sqlite3_open_v2(lectura.nombre.constData(), &d_->db,
                                   lectura.banderas | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 usually hands over a connection even when it fails: its message is read
        // first, then it is closed. Without memory for one db is null, and the words come from the
        // code alone.
        d_->error = QString::fromUtf8(d_->db ? sqlite3_errmsg(d_->db) : sqlite3_errstr(rc));
        sqlite3_close(d_->db);
        d_->db = nullptr;
        return false;
    }
    d_->fija = lectura.fija;
    sqlite3_busy_timeout(d_->db, kEsperaRecuperacionMs);
    // The pointer to Datos stays good for the connection's whole life: the destructor closes db
    // before Datos goes.
    sqlite3_create_function_v2(d_->db, "pasa", 1, SQLITE_UTF8, d_.get(), Datos::funcionPasa,
                               nullptr, nullptr, nullptr);
    return true;
}

void LecturaRegistros::cerrar()
{
    // The order matters: sqlite3_close refuses with SQLITE_BUSY while a statement is not
    // finalized, so the cursor and the kept statements go first. On a closed reader this does no
    // harm, as SQLite accepts null in both calls.
    terminar();
    for (const auto& par : d_->sentencias)
        sqlite3_finalize(par.second);
    d_->sentencias.clear();
    sqlite3_close(d_->db);
    d_->db = nullptr;
    d_->fija = false;
    d_->pg.reset();
}

std::optional<qint64> LecturaRegistros::version()
{
    if (d_->servidor || !abrir())
        return std::nullopt;
    return d_->entero(kVersionRegistros);
}

bool LecturaRegistros::extremos(qint64* menor, qint64* mayor)
{
    if (!abrir())
        return false;
    if (d_->servidor) {
        const LecturaPostgres::Filas f = d_->pg->consultar(kExtremos.servidor);
        // fallarServidor() records the failure and gives false; vacia() then decides, turning a
        // missing table into true with the outputs untouched.
        if (!f)
            return d_->fallarServidor() || d_->vacia();
        if (!f.texto(0, 0).empty()) {
            *menor = f.entero(0, 0);
            *mayor = f.entero(0, 1);
        }
        return true;
    }
    sqlite3_stmt* s = d_->sentencia(kExtremos.archivo);
    if (!s)
        return d_->vacia();
    const int rc = sqlite3_step(s);
    // A row whose first column is NULL is an empty table: true, with the caller's values left
    // alone.
    if (rc == SQLITE_ROW && sqlite3_column_type(s, 0) != SQLITE_NULL) {
        *menor = sqlite3_column_int64(s, 0);
        *mayor = sqlite3_column_int64(s, 1);
    } else if (rc != SQLITE_ROW) {
        d_->fallarSqlite();
    }
    sqlite3_reset(s);
    return rc == SQLITE_ROW;
}

std::optional<qint64> LecturaRegistros::ultimaClave()
{
    return abrir() ? d_->entero(kUltimaClave) : std::nullopt;
}

std::optional<qint64> LecturaRegistros::cuenta()
{
    return abrir() ? d_->entero({kContarRegistros, kContarRegistros}) : std::nullopt;
}

std::optional<QStringList> LecturaRegistros::estaciones()
{
    if (!d_->servidor)
        return QStringList();
    if (!abrir())
        return std::nullopt;
    const LecturaPostgres::Filas f = d_->pg->consultar(kEstacionesServidor);
    if (!f) {
        d_->fallarServidor();
        // No table yet means that no station has written: an empty list, while any other failure
        // gives none.
        return d_->vacia() ? std::optional<QStringList>(QStringList()) : std::nullopt;
    }
    QStringList nombres;
    for (int i = 0; i < f.cuantas(); ++i) {
        const std::string_view t = f.texto(i, 0);
        nombres << QString::fromUtf8(t.data(), qsizetype(t.size()));
    }
    return nombres;
}

// On a file, cada runs while the kept statement is still stepping, so it must not call recorrer()
// on this reader: the inner call would get that same statement and reset it under the outer one.
// Rows handed over before a failure are not taken back, so false can follow a partial run.
bool LecturaRegistros::recorrer(qint64 desde, qint64 hasta, const Cada& cada)
{
    if (!abrir())
        return false;
    if (d_->servidor) {
        // A page of rows a statement, each after the last key of the one before.
        qint64 ultima = desde - 1;
        // For desde 10 the first query asks for keys after 9, so that 10 itself is included.
        for (;;) {
            const LecturaPostgres::Filas f = d_->pg->consultar(
                kFilasEntre.servidor, {QByteArray::number(ultima), QByteArray::number(hasta)});
            if (!f)
                return d_->fallarServidor();
            for (int i = 0; i < f.cuantas(); ++i) {
                ultima = f.entero(i, 0);
                cada(ultima, textos(f, i));
            }
            // A page shorter than kFilasPorLectura is the last. When the rows are an exact
            // multiple of it, one more query brings an empty page and ends the run.
            if (f.cuantas() < kFilasPorLectura)
                return true;
        }
    }
    sqlite3_stmt* s = d_->sentencia(kFilasEntre.archivo);
    if (!s)
        return false;
    sqlite3_bind_int64(s, 1, desde);
    sqlite3_bind_int64(s, 2, hasta);
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        cada(sqlite3_column_int64(s, 0), textos(s));
    if (rc != SQLITE_DONE)
        d_->fallarSqlite();
    sqlite3_reset(s);
    return rc == SQLITE_DONE;
}

bool LecturaRegistros::fila(qint64 clave, const Cada& cada)
{
    if (!abrir())
        return false;
    if (d_->servidor) {
        const LecturaPostgres::Filas f
            = d_->pg->consultar(kFilaPorClave.servidor, {QByteArray::number(clave)});
        if (!f)
            return d_->fallarServidor();
        // A row that is not there is no failure: false with error() empty, as SQLITE_DONE gives on
        // a file.
        if (f.cuantas() != 1)
            return false;
        cada(f.entero(0, 0), textos(f, 0));
        return true;
    }
    sqlite3_stmt* s = d_->sentencia(kFilaPorClave.archivo);
    if (!s)
        return false;
    sqlite3_bind_int64(s, 1, clave);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW)
        cada(clave, textos(s));
    else if (rc != SQLITE_DONE)
        d_->fallarSqlite();
    sqlite3_reset(s);
    return rc == SQLITE_ROW;
}

// On a file BEGIN takes no snapshot yet: the first read after it fixes what the later ones see.
bool LecturaRegistros::empezarLectura()
{
    if (!abrir())
        return false;
    if (d_->servidor)
        return d_->pg->empezarLectura() || d_->fallarServidor();
    // A file's reads go on without one if it is refused: each is then a snapshot of its own.
    sqlite3_exec(d_->db, "BEGIN", nullptr, nullptr, nullptr);
    return true;
}

void LecturaRegistros::terminarLectura()
{
    if (d_->servidor) {
        if (d_->pg)
            d_->pg->terminarLectura();
    } else if (d_->db) {
        sqlite3_exec(d_->db, "COMMIT", nullptr, nullptr, nullptr);
    }
}

bool LecturaRegistros::Datos::pedirPagina()
{
    pagina = pg->consultar(sqlPagina.c_str(), valores);
    fila = -1;
    return bool(pagina) || fallarServidor();
}

bool LecturaRegistros::empezar(const SeleccionRegistros& seleccion, Columnas columnas)
{
    terminar();
    if (!abrir())
        return false;
    d_->pasa = seleccion.pasa;
    if (d_->servidor) {
        const SqlSeleccion sql = seleccionServidor(seleccion, columnas);
        d_->sqlPagina = sql.sql;
        d_->valores = comoTexto(sql.valores);
        d_->columnaClave = columnas == Columnas::Clave ? 0 : kColumnaIdServidor;
        // The first page is read at once because a server's column names come with its rows; a
        // file's prepared statement knows them before any step.
        if (!d_->pedirPagina())
            return false;
        // The commit's seconds are not a column of their own (registrado()).
        const int hay = columnas == Columnas::Clave
                            ? d_->pagina.columnas()
                            : std::min(d_->pagina.columnas(), kColumnaRegistradoServidor);
        for (int c = 0; c < hay; ++c)
            d_->columnas << d_->pagina.nombre(c);
        return true;
    }
    SqlSeleccion sql = seleccionArchivo(seleccion, columnas);
    int rc = sqlite3_prepare_v2(d_->db, sql.sql.c_str(), int(sql.sql.size()), &d_->cursor, nullptr);
    if (rc != SQLITE_OK && columnas == Columnas::Todas) {
        // A view, or a table without row ids: its rows without their keys.
        sqlite3_finalize(d_->cursor);
        d_->cursor = nullptr;
        sql = seleccionArchivo(seleccion, Columnas::TodasSinClave);
        rc = sqlite3_prepare_v2(d_->db, sql.sql.c_str(), int(sql.sql.size()), &d_->cursor, nullptr);
        columnas = Columnas::TodasSinClave;
    }
    if (rc != SQLITE_OK || !enlazar(d_->cursor, sql.valores)) {
        // The message is taken before terminar() finalizes the cursor; terminar() itself leaves
        // error alone.
        d_->fallarSqlite();
        terminar();
        return false;
    }
    // With Todas the key is column 0 and the fields follow, so campo(0) reads column 1. With Clave
    // nothing is skipped and campo(0) is the key. With TodasSinClave there is no key to read, and
    // clave() gives -1.
    d_->desplazamiento = columnas == Columnas::Todas ? 1 : 0;
    d_->columnaClave = columnas == Columnas::TodasSinClave ? -1 : 0;
    for (int c = d_->desplazamiento; c < sqlite3_column_count(d_->cursor); ++c)
        d_->columnas << QString::fromUtf8(sqlite3_column_name(d_->cursor, c));
    return true;
}

const QStringList& LecturaRegistros::columnas() const { return d_->columnas; }

bool LecturaRegistros::Datos::siguienteEnServidor()
{
    if (!pagina)
        return false;
    for (;;) {
        // The page's length counts the rows as received, not those that pasa let through. After a
        // full page pedirPagina() puts fila back to -1, so the next pass starts at row 0 of the
        // new one.
        if (++fila >= pagina.cuantas()) {
            // A short page was the last.
            if (pagina.cuantas() < kFilasPorLectura || !pedirPagina())
                return false;
            continue;
        }
        const qint64 clave = pagina.entero(fila, columnaClave);
        // Every row read moves the mark, also one that pasa refuses: the next page must begin
        // after it, or a page refused to its end would be asked for again.
        valores[0] = QByteArray::number(clave);
        // The motor and the alarm were compared on the server, the rest here.
        if (!pasa || pasa(clave))
            return true;
    }
}

// The end and a failure both drop the selection, so a further call gives false again.
bool LecturaRegistros::siguiente()
{
    bool hay = false;
    if (d_->servidor) {
        hay = d_->siguienteEnServidor();
    } else if (d_->cursor) {
        const int rc = sqlite3_step(d_->cursor);
        hay = rc == SQLITE_ROW;
        if (!hay && rc != SQLITE_DONE)
            d_->fallarSqlite();
    }
    if (!hay) {
        // What the failure said outlives the selection.
        const QString error = d_->error;
        terminar();
        d_->error = error;
    }
    return hay;
}

// Holds only after siguiente() gave true: before that fila is -1 and the cursor stands on no row.
qint64 LecturaRegistros::clave() const
{
    if (d_->servidor)
        return d_->pagina.entero(d_->fila, d_->columnaClave);
    return d_->columnaClave < 0 ? -1 : sqlite3_column_int64(d_->cursor, 0);
}

std::string_view LecturaRegistros::campo(int columna) const
{
    if (d_->servidor)
        return d_->pagina.texto(d_->fila, columna);
    // The shift skips a file's key column, which is not among columnas(). The view ends with the
    // next siguiente().
    return texto(d_->cursor, columna + d_->desplazamiento);
}

std::optional<double> LecturaRegistros::registrado() const
{
    if (!d_->servidor || d_->pagina.columnas() <= kColumnaRegistradoServidor)
        return std::nullopt;
    const std::string_view t = d_->pagina.texto(d_->fila, kColumnaRegistradoServidor);
    if (t.empty())
        return std::nullopt;
    bool bien = false;
    const double s = QByteArray(t.data(), qsizetype(t.size())).toDouble(&bien);
    return bien ? std::optional<double>(s) : std::nullopt;
}

// May run twice in a row, as finalizing null does nothing. The page's SQL and values stay behind
// unused: the empty page stops siguiente() until empezar() sets them anew.
void LecturaRegistros::terminar()
{
    d_->pagina = LecturaPostgres::Filas();
    d_->fila = -1;
    sqlite3_finalize(d_->cursor);
    d_->cursor = nullptr;
    d_->columnas.clear();
    d_->pasa = nullptr;
}

} // namespace basestation
