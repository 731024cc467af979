#pragma once
// Reading rows of the record file through a filter: the ids for the grid, and
// the rows themselves for the export. A read-only connection of its own, with the
// SQL functions instante(rowid) and grados(rowid) backed by the file's index.
// On a server the motor and alarm are compared there, a page of rows by Id at a
// time, and the instants and temperatures here, from the index.

#include "basestation/analisis/filtroregistros.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace basestation {

class IndiceRegistros;
class LecturaPostgres;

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

    // The rows that pass, every column of the table (on a server the five
    // fields, Id and Estacion), one at a time.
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
    // columnaId: where Id is among columnas.
    bool empezarServidor(const FiltroRegistros& filtro, const char* columnas, int columnaId,
                         std::optional<qint64> hastaId);
    bool pedirPagina();
    bool siguienteServidor();

    const IndiceRegistros& indice_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* cursor_ = nullptr;
    // On a server: the statement of a page, its values ($1 the last Id read),
    // the page and the place in it.
    struct Paginado;
    std::unique_ptr<Paginado> paginado_;
    QStringList columnas_;
    QString error_;
};

} // namespace basestation
