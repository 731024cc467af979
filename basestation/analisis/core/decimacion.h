#pragma once
// What the chart draws of a time range, at most a few points per pixel column
// whatever the number of rows: per series and column the first, lowest, highest
// and last reading in the order they came; the columns in which the alarm was
// "Inactivo"; the range of the temperatures shown.

#include "basestation/analisis/core/tablainstantes.h"

#include <array>
#include <string>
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

    // One series per station and motor: station * 4 + motor code (kMotorOtro ..
    // kMotor3); a file's rows are all of station 0.
    std::vector<SerieDecimada> series;
    // The stations' names, by their place (a file's one station has none).
    std::vector<std::string> estaciones;
    std::vector<std::pair<int, int>> inactivo; // runs of columns [desde, hasta)
    bool conDatos = false;
    double minimo = 0, maximo = 0; // temperatures inside the range
    qint64 filas = 0;              // rows with an instant inside the range
};

// The range [t0, t1] of instants spread over `columnas` columns; the rows of
// one station only (its place among tabla.estaciones()), or of all (-1).
inline constexpr int kTodasLasEstaciones = -1;
Decimado decimar(const TablaInstantes& tabla, double t0, double t1, int columnas,
                 int estacion = kTodasLasEstaciones);

// Where a station's series of a motor is among Decimado::series.
inline size_t lugarSerie(int estacion, int motor) { return size_t(estacion) * 4 + size_t(motor); }

} // namespace basestation
