/*
 * Decides whether a Qt SQL connection can also be driven through SQLite's own API, and keeps the
 * statements prepared that way. tomar() drops what an earlier connection left, then keeps the
 * driver's handle once the checks pass. sentencia() prepares on that handle on first use, and
 * soltar() ends it all.
 */
#include "basestation/records/core/sqlitedirecto.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

#include <cstring>

namespace basestation {

namespace {

sqlite3* manejadorDelControlador(const QSqlDatabase& db)
{
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    // constData() points at the stored pointer, not at the database, hence the extra dereference.
    return *static_cast<sqlite3* const*>(h.constData());
}

QString fuenteDelControlador(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    return q.exec(QStringLiteral("SELECT sqlite_source_id()")) && q.next() ? q.value(0).toString()
                                                                           : QString();
}

} // namespace

SqliteDirecto::~SqliteDirecto() { soltar(); }

QString SqliteDirecto::tomar(const QSqlDatabase& db, ViaSqlite via)
{
    soltar();
    if (via != ViaSqlite::Directa)
        return QStringLiteral("escribe y lee por Qt SQL (pedido)");
    sqlite3* manejador = manejadorDelControlador(db);
    if (!manejador)
        return QStringLiteral("escribe y lee por Qt SQL (sin manejador)");
    // The same source id is the same library: a bundled copy has its own.
    const QString fuente = fuenteDelControlador(db);
    // A failed query gives an empty id, which does not match, so the connection stays on Qt SQL.
    if (fuente != QLatin1String(sqlite3_sourceid()))
        return QStringLiteral("escribe y lee por Qt SQL (el controlador usa otra copia de SQLite: "
                              "%1)")
            .arg(fuente);
    manejador_ = manejador;
    return QStringLiteral("escribe y lee por la API de SQLite");
}

sqlite3_stmt* SqliteDirecto::sentencia(const char* sql)
{
    for (const auto& [texto, sentencia] : sentencias_) {
        // Equal addresses spare the comparison of text. The statement comes back as its last user
        // left it: nothing is reset here.
        if (texto == sql || std::strcmp(texto, sql) == 0)
            return sentencia;
    }
    if (!manejador_)
        return nullptr;
    sqlite3_stmt* nueva = nullptr;
    if (sqlite3_prepare_v2(manejador_, sql, -1, &nueva, nullptr) != SQLITE_OK) {
        sqlite3_finalize(nueva);
        // Nothing is kept on failure, so the next call prepares again.
        return nullptr;
    }
    sentencias_.emplace_back(sql, nueva);
    return nueva;
}

void SqliteDirecto::soltar()
{
    for (const auto& par : sentencias_)
        sqlite3_finalize(par.second);
    sentencias_.clear();
    manejador_ = nullptr;
}

} // namespace basestation
