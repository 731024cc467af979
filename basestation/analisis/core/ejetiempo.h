#pragma once
// Marks of the chart's time axis at round instants (every 10 s, 5 min, 1 h, 1 day,
// a Monday, the first of a month, ...) so that labels read well from seconds to
// years, written in the system's date and time forms.

#include <QString>

#include <vector>

namespace basestation {

struct MarcaTiempo {
    double t = 0;  // instant (Julian day * 86400 + second of the day)
    QString texto; // the time, or the date for marks a day or more apart
    QString fecha; // the date under the time, where the day changes; else empty
};

// Marks within [t0, t1] for an axis `ancho` pixels long, at least `separacion`
// pixels apart.
std::vector<MarcaTiempo> marcasTiempo(double t0, double t1, double ancho, double separacion);

// An instant as text: the system's short date, a blank, the time.
QString textoInstante(double t);

} // namespace basestation
