#pragma once
// Reading rows of the record file through a filter: the ids for the grid, and
// the rows themselves for the export. A read-only connection of its own, with the
// SQL functions instante(rowid) and grados(rowid) backed by the file's index.

#include "basestation/analisis/filtroregistros.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace basestation {

class IndiceRegistros;

class ConsultaRegistros {
public:
    explicit ConsultaRegistros(const IndiceRegistros& indice);
    ~ConsultaRegistros();
    ConsultaRegistros(const ConsultaRegistros&) = delete;
    ConsultaRegistros& operator=(const ConsultaRegistros&) = delete;

    // Why the last call failed.
    const QString& error() const { return error_; }

    // The highest rowid now (0 for an empty table); none on failure.
    std::optional<qint64> ultimoId();
    // The ids of the rows that pass, in append order; none on failure.
    std::optional<std::vector<qint64>> ids(const FiltroRegistros& filtro,
                                           std::optional<qint64> hastaId = std::nullopt);

    // The rows that pass, every column of the table, one at a time.
    bool empezar(const FiltroRegistros& filtro, std::optional<qint64> hastaId = std::nullopt);
    const QStringList& columnas() const { return columnas_; }
    // Steps to the next row; false at the end or on failure (error() then says why).
    bool siguiente();
    // A field of the current row as the file holds it (UTF-8).
    std::string_view campo(int columna) const;
    void terminar();

private:
    bool abrir();
    sqlite3_stmt* preparar(const ConsultaSql& consulta);
    // The filter's SQL, within the rowids its time range can hold.
    ConsultaSql sql(const FiltroRegistros& filtro, const QString& columnas,
                    std::optional<qint64> hastaId) const;
    void fallar();

    const IndiceRegistros& indice_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* cursor_ = nullptr;
    QStringList columnas_;
    QString error_;
};

} // namespace basestation
