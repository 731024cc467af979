#pragma once
// "Exportar...": the rows a filter shows, as CSV (exportacioncsv.h) into a file
// the operator chooses. The file is written under a temporary name in the same
// folder and takes its name only when complete: a failed or cancelled export
// leaves no half file. Long exports show their progress, with "Cancelar".

#include "basestation/analisis/core/filtroregistros.h"

#include <optional>

class QWidget;

namespace basestation {

class IndiceRegistros;

// The whole command: file dialog, progress, messages. total: rows expected (for the bar).
void exportarRegistros(QWidget* padre, IndiceRegistros& indice, const FiltroRegistros& filtro,
                       std::optional<qint64> hastaId, qint64 total);

// How long an export runs before its progress shows (500 ms); tests show it at once.
void fijarEsperaProgreso(int ms);

} // namespace basestation
