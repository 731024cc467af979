#pragma once
// The one way from a Qt SQL connection to SQLite's own API. The hot paths (the
// append, the grid's walk over the ids) call SQLite directly on the driver's
// handle, but only when the driver runs the very SQLite this program links: a
// Qt build with a copy of its own (as official Windows builds bundle) must not
// have its handle passed to ours. Without the handle, callers use Qt SQL.

#include <QString>

#include <utility>
#include <vector>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

namespace basestation {

enum class ViaSqlite {
    Directa, // SQLite's own API on the driver's handle when the driver runs our copy
    QtSql,   // Qt SQL only
};

class SqliteDirecto {
public:
    SqliteDirecto() = default;
    ~SqliteDirecto();
    SqliteDirecto(const SqliteDirecto&) = delete;
    SqliteDirecto& operator=(const SqliteDirecto&) = delete;

    // Looks once at the driver of db, which is open: its handle is kept when via
    // allows it and the driver's SQLite is the one this program links. Returns
    // which way the connection reads and writes, and why, for the store's log.
    QString tomar(const QSqlDatabase& db, ViaSqlite via);
    // nullptr: take the Qt SQL path.
    sqlite3* manejador() const { return manejador_; }

    // sql (a literal: it is kept by address) prepared once on the handle and kept
    // until soltar(); nullptr without a handle or when it does not prepare (the
    // handle's error says why).
    sqlite3_stmt* sentencia(const char* sql);

    // Finalizes the statements and lets go of the handle: before the driver
    // closes it, which fails with a statement still open.
    void soltar();

private:
    sqlite3* manejador_ = nullptr;
    std::vector<std::pair<const char*, sqlite3_stmt*>> sentencias_;
};

} // namespace basestation
