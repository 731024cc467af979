#include "basestation/analisis/consultaregistros.h"
#include "basestation/analisis/indiceregistros.h"
#include "basestation/records/core/lecturasqlite.h"

#include <QDir>

#include <sqlite3.h>

#include <limits>

namespace basestation {

namespace {

const TablaInstantes& tablaDe(sqlite3_context* contexto)
{
    return static_cast<const IndiceRegistros*>(sqlite3_user_data(contexto))->tabla();
}

void funcionInstante(sqlite3_context* contexto, int, sqlite3_value** argumentos)
{
    const std::optional<qint64> t
        = tablaDe(contexto).instanteDe(sqlite3_value_int64(argumentos[0]));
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

ConsultaRegistros::ConsultaRegistros(const IndiceRegistros& indice) : indice_(indice) { }

ConsultaRegistros::~ConsultaRegistros()
{
    terminar();
    sqlite3_close(db_);
}

void ConsultaRegistros::fallar()
{
    error_ = indice_.noSeLee(QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : "no se puede abrir"));
}

bool ConsultaRegistros::abrir()
{
    if (db_)
        return true;
    const LecturaSqlite lectura = lecturaSqlite(indice_.ruta());
    const int rc = sqlite3_open_v2(lectura.nombre.constData(), &db_,
                                   lectura.banderas | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db_, 2000);
        void* indice = const_cast<IndiceRegistros*>(&indice_);
        sqlite3_create_function_v2(db_, "instante", 1, SQLITE_UTF8, indice, funcionInstante,
                                   nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db_, "grados", 1, SQLITE_UTF8, indice, funcionGrados, nullptr,
                                   nullptr, nullptr);
        return true;
    }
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
    std::optional<qint64> desde;
    std::optional<qint64> hasta = hastaId;
    if (filtro.desde || filtro.hasta) {
        const double t0
            = filtro.desde ? double(*filtro.desde) : -std::numeric_limits<double>::infinity();
        const double t1
            = filtro.hasta ? double(*filtro.hasta) : std::numeric_limits<double>::infinity();
        // Rows in that time range lie between these ids; none: no row can pass.
        const auto ids = indice_.tabla().idsEntre(t0, t1);
        desde = ids ? ids->first : 1;
        hasta = ids ? std::min(ids->second, hasta.value_or(ids->second)) : 0;
    }
    return sqlFiltro(filtro, columnas, desde, hasta);
}

std::optional<qint64> ConsultaRegistros::ultimoId()
{
    sqlite3_stmt* s = preparar({QStringLiteral("SELECT max(rowid) FROM Registros"), {}});
    if (!s)
        return std::nullopt;
    std::optional<qint64> id;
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
    sqlite3_stmt* s = preparar(sql(filtro, QStringLiteral("rowid"), hastaId));
    if (!s)
        return std::nullopt;
    std::vector<qint64> ids;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(s, 0));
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
    if (!cursor_)
        return false;
    const int rc = sqlite3_step(cursor_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        fallar();
    terminar();
    return false;
}

std::string_view ConsultaRegistros::campo(int columna) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(cursor_, columna));
    return p ? std::string_view(p, size_t(sqlite3_column_bytes(cursor_, columna)))
             : std::string_view();
}

void ConsultaRegistros::terminar()
{
    sqlite3_finalize(cursor_);
    cursor_ = nullptr;
    columnas_.clear();
}

} // namespace basestation
