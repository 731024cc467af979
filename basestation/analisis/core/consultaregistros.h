#pragma once
// Reading rows of the record file through a filter: the ids for the grid, and
// the rows themselves for the export, through a reader of the records core of
// its own (lecturaregistros.h). The motor and the alarm are compared by the
// store's SQL; the instants and temperatures here, from the file's index.

#include "basestation/analisis/core/filtroregistros.h"
#include "basestation/records/core/lecturaregistros.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>
#include <vector>

namespace basestation {

class IndiceRegistros;

// ISO 8601 with the offset of this system's zone: seconds since 1970 (UTC), and
// a local wall-clock instant as the index holds it (Julian day * 86400 + second).
QString textoIso(double segundosUtc);
QString textoIsoLocal(qint64 instanteLocal);

class ConsultaRegistros {
public:
    explicit ConsultaRegistros(const IndiceRegistros& indice);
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
    const QStringList& columnas() const { return lectura_.columnas(); }
    // Steps to the next row; false at the end or on failure (error() then says why).
    bool siguiente();
    // A field of the current row as the file holds it (UTF-8).
    std::string_view campo(int columna) const { return lectura_.campo(columna); }
    // The current row's instant as ISO 8601 with this system's offset from UTC
    // at that instant: its commit's where the server keeps it, otherwise the
    // one the index infers from its date and time; empty when neither is known.
    QString instante() const;
    void terminar() { lectura_.terminar(); }

private:
    // The filter's rows, within the rowids its time range can hold.
    SeleccionRegistros seleccion(const FiltroRegistros& filtro,
                                 std::optional<qint64> hastaId) const;
    bool empezarCon(const FiltroRegistros& filtro, std::optional<qint64> hastaId,
                    Columnas columnas);
    bool fallar();

    const IndiceRegistros& indice_;
    LecturaRegistros lectura_;
    QString error_;
};

} // namespace basestation
