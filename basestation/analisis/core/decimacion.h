#pragma once
// What the chart draws of a time range, at most a few points per pixel column
// whatever the number of rows: per series and column the first, lowest, highest
// and last reading in the order they came; the columns in which the alarm was
// "Inactivo"; the range of the temperatures shown.

#include "basestation/analisis/core/tablainstantes.h"

#include <array>
#include <utility>
#include <vector>

namespace basestation {

struct PuntoSerie {
    double x; // column, 0 at the range's start, fractional
    double grados;
};

struct SerieDecimada {
    std::vector<PuntoSerie> puntos;
    // Where a new line starts: readings more than kHuecoSegundos apart are not joined.
    std::vector<size_t> cortes;
    // Readings of the series inside the range.
    qint64 lecturas = 0;
};

struct Decimado {
    // A longer silence than this between two readings of a series breaks its line,
    // and ends a period of "Inactivo".
    static constexpr qint64 kHuecoSegundos = 3600;

    std::array<SerieDecimada, 4> series;       // indexed by motor code (kMotorOtro .. kMotor3)
    std::vector<std::pair<int, int>> inactivo; // runs of columns [desde, hasta)
    bool conDatos = false;
    double minimo = 0, maximo = 0; // temperatures inside the range
    qint64 filas = 0;              // rows with an instant inside the range
};

// The range [t0, t1] of instants spread over `columnas` columns.
Decimado decimar(const TablaInstantes& tabla, double t0, double t1, int columnas);

} // namespace basestation
