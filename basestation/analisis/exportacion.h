#pragma once
// "Exportar...": the rows a filter shows, as CSV (EscritorCsv) into a file the
// operator chooses. The file is written under a temporary name in the same
// folder and takes its name only when complete: a failed or cancelled export
// leaves no half file. Long exports show their progress, with "Cancelar".

#include "basestation/analisis/filtroregistros.h"

#include <QString>

#include <functional>
#include <optional>

class QIODevice;
class QWidget;

namespace basestation {

class ConsultaRegistros;
class IndiceRegistros;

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

// The whole command: file dialog, progress, messages. total: rows expected (for the bar).
void exportarRegistros(QWidget* padre, IndiceRegistros& indice, const FiltroRegistros& filtro,
                       std::optional<qint64> hastaId, qint64 total);

// Rows between two progress reports.
inline constexpr qint64 kFilasPorAvance = 8192;

// How long an export runs before its progress shows (500 ms); tests show it at once.
void fijarEsperaProgreso(int ms);

} // namespace basestation
