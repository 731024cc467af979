#pragma once
// The rows a filter shows, written as CSV (EscritorCsv) into a device, a block
// at a time, with a word now and then on how far it got: the export's work,
// without its dialogs (exportacion.h).

#include "basestation/analisis/core/filtroregistros.h"

#include <QString>

#include <functional>
#include <optional>

class QIODevice;

namespace basestation {

class ConsultaRegistros;

struct ResultadoExportacion {
    bool bien = false;
    bool cancelada = false;
    qint64 filas = 0;
    QString error;
};

// Writes the rows into destino. seguir(filasHechas) is asked now and then; false cancels.
ResultadoExportacion escribirCsv(ConsultaRegistros& consulta, const FiltroRegistros& filtro,
                                 std::optional<qint64> hastaId, QIODevice& destino,
                                 const std::function<bool(qint64)>& seguir);

// Rows between two progress reports.
inline constexpr qint64 kFilasPorAvance = 8192;

} // namespace basestation
