/*
 * Rows of Registros are read by one of two routes, fixed in the constructor: an SQLite connection
 * that is opened on first use, or pages asked of a PostgreSQL server when paginado_ exists. Either
 * way the index first narrows the query to a range of ids. For a file the index then answers from
 * inside the SQL, through two registered functions; for a server the instant and temperature are
 * tested here as the rows arrive. A run is empezar(), then siguiente() until it returns false,
 * with campo() reading the current row in between. Both the end and a failure return false, and
 * error_ tells them apart.
 */
#include "basestation/analisis/consultaregistros.h"
#include "basestation/analisis/indiceregistros.h"
#include "basestation/records/core/conexionpostgres.h"
#include "basestation/records/core/lecturasqlite.h"
#include "basestation/records/core/sentencias.h"
#include "basestation/records/core/servidor.h"

#include <QDir>

#include <sqlite3.h>

#include <limits>
#include <string>
#include <utility>

namespace basestation {

// lectura lives as long as the object, while the rest is set again by empezarServidor(). Between
// pages only valores[0] changes; the SQL text stays the same.
struct ConsultaRegistros::Paginado {
    explicit Paginado(const QString& url) : lectura(url) { }
    LecturaPostgres lectura;
    FiltroRegistros filtro;
    std::string sql;
    std::vector<QByteArray> valores;
    int columnaId = 0;
    // Empty when no run of pages is under way.
    LecturaPostgres::Filas pagina;
    // Before the first row, because siguienteServidor() increments it before looking at the page.
    int fila = -1;
};

namespace {

// What the export takes of a server's table: the five fields, then its key and
// the station that wrote the row (the key the station made for it is left out).
constexpr const char* kColumnasServidor
    = "Motor AS \"Motor\", Fecha AS \"Fecha\", Temperatura AS \"Temperatura\", "
      "Alarma AS \"Alarma\", Hora AS \"Hora\", Id AS \"Id\", Estacion AS \"Estacion\"";

// The rowids a filter's rows lie between: its time range narrows them (where the
// index knows which ids it holds), hastaId ends them.
std::pair<std::optional<qint64>, std::optional<qint64>>
rangoIds(const TablaInstantes& tabla, const FiltroRegistros& filtro, std::optional<qint64> hastaId)
{
    // Without a time bound the index is not asked, so rows whose instant it does not know stay in.
    if (!filtro.desde && !filtro.hasta)
        return {std::nullopt, hastaId};
    // An open side becomes infinity, so that a filter with one bound needs no case of its own.
    const double t0
        = filtro.desde ? double(*filtro.desde) : -std::numeric_limits<double>::infinity();
    const double t1
        = filtro.hasta ? double(*filtro.hasta) : std::numeric_limits<double>::infinity();
    // Rows in that time range lie between these ids; none: no row can pass.
    const auto ids = tabla.idsEntre(t0, t1);
    // No ids gives 1 to 0, an empty range, where two nullopt would let the whole table through.
    // With ids 100 to 900, a hastaId of 500 gives 100 to 500 and none gives 100 to 900.
    return {ids ? ids->first : 1, ids ? std::min(ids->second, hastaId.value_or(ids->second)) : 0};
}

// The filter's conditions on the instant and the temperature, as the index reads
// them (what instante() and grados() answer in a file's SQL).
bool pasaPorIndice(const FiltroRegistros& f, const TablaInstantes& tabla, qint64 id)
{
    // Both bounds are inclusive. Once either is set, a row without a known instant is rejected.
    if (f.desde || f.hasta) {
        const std::optional<qint64> t = tabla.instanteDe(id);
        if (!t || (f.desde && *t < *f.desde) || (f.hasta && *t > *f.hasta))
            return false;
    }
    if (f.gradosDesde || f.gradosHasta) {
        const std::optional<double> g = tabla.gradosDe(id);
        if (!g || (f.gradosDesde && *g < *f.gradosDesde) || (f.gradosHasta && *g > *f.gradosHasta))
            return false;
    }
    return true;
}

const TablaInstantes& tablaDe(sqlite3_context* contexto)
{
    // The pointer is the one that abrir() registered with the function. The table is asked of the
    // index at each call, not kept from the time of registration.
    return static_cast<const IndiceRegistros*>(sqlite3_user_data(contexto))->tabla();
}

void funcionInstante(sqlite3_context* contexto, int, sqlite3_value** argumentos)
{
    const std::optional<qint64> t
        = tablaDe(contexto).instanteDe(sqlite3_value_int64(argumentos[0]));
    // An unknown instant becomes NULL. A comparison with NULL is not true in a WHERE, so such a
    // row drops out just as it does in pasaPorIndice().
    if (t)
        sqlite3_result_int64(contexto, *t);
    else
        sqlite3_result_null(contexto);
}

void funcionGrados(sqlite3_context* contexto, int, sqlite3_value** argumentos)
{
    const std::optional<double> g = tablaDe(contexto).gradosDe(sqlite3_value_int64(argumentos[0]));
    if (g)
        sqlite3_result_double(contexto, *g);
    else
        sqlite3_result_null(contexto);
}

bool enlazar(sqlite3_stmt* s, const QList<QVariant>& valores)
{
    // SQLite numbers its parameters from 1 and the list starts at 0, hence i + 1.
    for (int i = 0; i < valores.size(); ++i) {
        const QVariant& v = valores.at(i);
        int rc = SQLITE_OK;
        switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
            rc = sqlite3_bind_int64(s, i + 1, v.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(s, i + 1, v.toDouble());
            break;
        default: {
            // texto dies at the end of this case, before the statement runs; SQLITE_TRANSIENT
            // makes SQLite take its own copy.
            const QByteArray texto = v.toString().toUtf8();
            rc = sqlite3_bind_text(s, i + 1, texto.constData(), int(texto.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

} // namespace

ConsultaRegistros::ConsultaRegistros(const IndiceRegistros& indice) : indice_(indice)
{
    if (esServidor(indice.ruta()))
        paginado_ = std::make_unique<Paginado>(indice.ruta());
}

ConsultaRegistros::~ConsultaRegistros()
{
    // The cursor has to be finalized first: sqlite3_close() refuses to close a connection that
    // still has a statement.
    terminar();
    sqlite3_close(db_);
}

void ConsultaRegistros::fallar()
{
    // The message belongs to the connection's latest call, so this has to run before the statement
    // is finalized or the connection closed.
    error_ = indice_.noSeLee(QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : "no se puede abrir"));
}

bool ConsultaRegistros::abrir()
{
    // The connection is opened once and kept for the queries that follow.
    if (db_)
        return true;
    const LecturaSqlite lectura = lecturaSqlite(indice_.ruta());
    // SQLITE_OPEN_NOMUTEX leaves out the connection's own lock, so two threads must not use this
    // object at the same time.
    const int rc = sqlite3_open_v2(lectura.nombre.constData(), &db_,
                                   lectura.banderas | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        // A locked file is retried for up to 2000 ms before the call fails as busy.
        sqlite3_busy_timeout(db_, 2000);
        // SQLite takes a plain void pointer; tablaDe() puts the const back.
        void* indice = const_cast<IndiceRegistros*>(&indice_);
        sqlite3_create_function_v2(db_, "instante", 1, SQLITE_UTF8, indice, funcionInstante,
                                   nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db_, "grados", 1, SQLITE_UTF8, indice, funcionGrados, nullptr,
                                   nullptr, nullptr);
        return true;
    }
    // A failed open can still leave a handle, which holds the message. It is read first, then
    // closed, and db_ goes back to null so that the next call tries again.
    fallar();
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
}

sqlite3_stmt* ConsultaRegistros::preparar(const ConsultaSql& consulta)
{
    error_.clear();
    if (!abrir())
        return nullptr;
    sqlite3_stmt* s = nullptr;
    const QByteArray sql = consulta.sql.toUtf8();
    // The values are bound only if the text compiled. If either step fails the statement is freed
    // here, so the caller owns one only when the result is not null.
    if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &s, nullptr) != SQLITE_OK
        || !enlazar(s, consulta.valores)) {
        fallar();
        sqlite3_finalize(s);
        return nullptr;
    }
    return s;
}

ConsultaSql ConsultaRegistros::sql(const FiltroRegistros& filtro, const QString& columnas,
                                   std::optional<qint64> hastaId) const
{
    const auto [desde, hasta] = rangoIds(indice_.tabla(), filtro, hastaId);
    return sqlFiltro(filtro, columnas, desde, hasta);
}

bool ConsultaRegistros::empezarServidor(const FiltroRegistros& filtro, const char* columnas,
                                        int columnaId, std::optional<qint64> hastaId)
{
    // Also empties columnas_, to which the names are appended below.
    terminar();
    error_.clear();
    const auto [desde, hasta] = rangoIds(indice_.tabla(), filtro, hastaId);
    Paginado& p = *paginado_;
    p.filtro = filtro;
    p.columnaId = columnaId;
    // $1 is the last Id read: each page starts after the one before.
    p.valores = {QByteArray::number(desde ? *desde - 1 : 0)};
    // The comparison is strict, so $1 starts one below the first id wanted: from 100 on, it is 99.
    p.sql = std::string("SELECT ") + columnas + " FROM Registros WHERE Id > $1::bigint";
    // The value is added first, so that size() is its own parameter number: with hasta and motor
    // they are $2 and $3, with motor alone it is $2.
    const auto condicion = [&p](const char* sql, const QByteArray& valor) {
        p.valores.push_back(valor);
        p.sql += std::string(" AND ") + sql + std::to_string(p.valores.size());
    };
    if (hasta)
        condicion("Id <= $", QByteArray::number(*hasta));
    if (!filtro.motor.isEmpty())
        condicion("Motor = $", filtro.motor.toUtf8());
    if (!filtro.alarma.isEmpty())
        condicion("Alarma = $", filtro.alarma.toUtf8());
    // Paging depends on this order: the last row of a page has its highest Id, and the next page
    // starts above it.
    p.sql += " ORDER BY Id LIMIT " + std::to_string(kFilasPorLectura);
    if (!pedirPagina())
        return false;
    for (int c = 0; c < p.pagina.columnas(); ++c)
        columnas_ << p.pagina.nombre(c);
    return true;
}

bool ConsultaRegistros::pedirPagina()
{
    Paginado& p = *paginado_;
    p.pagina = p.lectura.consultar(p.sql.c_str(), p.valores);
    // A new page is read from its start, whether it opens the run or continues it.
    p.fila = -1;
    if (!p.pagina)
        error_ = indice_.noSeLee(p.lectura.error());
    return bool(p.pagina);
}

bool ConsultaRegistros::siguienteServidor()
{
    Paginado& p = *paginado_;
    if (!p.pagina)
        return false;
    for (;;) {
        // When the rows fill the last page exactly, one more page is asked for; it comes back
        // empty, which counts as short and ends the run.
        if (++p.fila >= p.pagina.cuantas()) {
            // A short page was the last.
            if (p.pagina.cuantas() < kFilasPorLectura || !pedirPagina()) {
                // terminar() leaves error_ alone, so a page that failed can still be told from the
                // end.
                terminar();
                return false;
            }
            continue;
        }
        const qint64 id = p.pagina.entero(p.fila, p.columnaId);
        // Moves on for rejected rows too. Otherwise a full page with no passing row would be asked
        // for again without end.
        p.valores[0] = QByteArray::number(id);
        if (pasaPorIndice(p.filtro, indice_.tabla(), id))
            return true;
    }
}

std::optional<qint64> ConsultaRegistros::ultimoId()
{
    if (paginado_) {
        error_.clear();
        const LecturaPostgres::Filas f
            = paginado_->lectura.consultar("SELECT coalesce(max(Id), 0) FROM Registros");
        // An aggregate without grouping returns exactly one row, so another count means the query
        // failed.
        if (f.cuantas() == 1)
            return f.entero(0, 0);
        error_ = indice_.noSeLee(paginado_->lectura.error());
        return std::nullopt;
    }
    sqlite3_stmt* s = preparar({QStringLiteral("SELECT max(rowid) FROM Registros"), {}});
    if (!s)
        return std::nullopt;
    std::optional<qint64> id;
    // On an empty table max() still gives a row, holding NULL, which sqlite3_column_int64() reads
    // as 0.
    if (sqlite3_step(s) == SQLITE_ROW)
        id = sqlite3_column_int64(s, 0);
    else
        fallar();
    sqlite3_finalize(s);
    return id;
}

std::optional<std::vector<qint64>> ConsultaRegistros::ids(const FiltroRegistros& filtro,
                                                          std::optional<qint64> hastaId)
{
    if (paginado_) {
        if (!empezarServidor(filtro, "Id", 0, hastaId))
            return std::nullopt;
        std::vector<qint64> ids;
        while (siguienteServidor())
            ids.push_back(paginado_->pagina.entero(paginado_->fila, 0));
        // A failure halfway discards the ids gathered so far, so that a partial list is not taken
        // for the whole.
        if (!error_.isEmpty())
            return std::nullopt;
        return ids;
    }
    sqlite3_stmt* s = preparar(sql(filtro, QStringLiteral("rowid"), hastaId));
    if (!s)
        return std::nullopt;
    std::vector<qint64> ids;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(s, 0));
    // The loop also stops on an error; only SQLITE_DONE means that the rows ran out.
    const bool bien = rc == SQLITE_DONE;
    if (!bien)
        fallar();
    sqlite3_finalize(s);
    if (!bien)
        return std::nullopt;
    return ids;
}

bool ConsultaRegistros::empezar(const FiltroRegistros& filtro, std::optional<qint64> hastaId)
{
    if (paginado_)
        return empezarServidor(filtro, kColumnasServidor, kColumnaIdServidor, hastaId);
    terminar();
    cursor_ = preparar(sql(filtro, QStringLiteral("*"), hastaId));
    if (!cursor_)
        return false;
    for (int c = 0; c < sqlite3_column_count(cursor_); ++c)
        columnas_ << QString::fromUtf8(sqlite3_column_name(cursor_, c));
    return true;
}

bool ConsultaRegistros::siguiente()
{
    if (paginado_)
        return siguienteServidor();
    if (!cursor_)
        return false;
    const int rc = sqlite3_step(cursor_);
    if (rc == SQLITE_ROW)
        return true;
    // The message is read before terminar() finalizes the statement.
    if (rc != SQLITE_DONE)
        fallar();
    terminar();
    return false;
}

std::string_view ConsultaRegistros::campo(int columna) const
{
    if (paginado_)
        return paginado_->pagina.texto(paginado_->fila, columna);
    // The text is asked for before its length, since sqlite3_column_bytes() then counts the UTF-8
    // form. The view points into SQLite's memory and lasts only until the next step or terminar().
    // NULL gives an empty view.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(cursor_, columna));
    return p ? std::string_view(p, size_t(sqlite3_column_bytes(cursor_, columna)))
             : std::string_view();
}

void ConsultaRegistros::terminar()
{
    if (paginado_)
        paginado_->pagina = LecturaPostgres::Filas();
    // Finalizing a null cursor does nothing, so this can be called at any time and more than once.
    sqlite3_finalize(cursor_);
    cursor_ = nullptr;
    columnas_.clear();
}

} // namespace basestation
