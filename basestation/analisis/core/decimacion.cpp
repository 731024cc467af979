/*
 * Rows are walked once in time order and each reading goes to the Acumulador of its series, which
 * reduces a pixel column to at most four points. A row's place is x = (t - t0) * escala, so
 * columns come from time and not from the count of rows. The walk reaches a little outside the
 * range, so that lines and alarm periods meet its edges, but those rows stay out of the counts and
 * the temperature limits. Alarm periods are gathered as start and end marks per column and become
 * runs in a last pass.
 */
#include "basestation/analisis/core/decimacion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace basestation {

namespace {

// One series' column being gathered: its first, lowest, highest and last reading.
struct Columna {
    // Far from the column of a plotted reading, so that the first one opens a column of its own.
    long long numero = std::numeric_limits<long long>::min();
    PuntoSerie primero{}, menor{}, mayor{}, ultimo{};
    // The two places are positions within the column; vaciar() uses them to put the extremes back
    // in the order they came.
    int lugarMenor = 0, lugarMayor = 0, cuenta = 0;
};

// Holds one open column and writes it when a reading falls in another column or follows a gap.
// Readings have to come in time order, and vaciar() has to be called after the last one or its
// column is lost. The series is held by reference, so the vector that contains it must not be
// resized meanwhile.
class Acumulador {
public:
    explicit Acumulador(SerieDecimada& serie) : serie_(serie) { }

    void agregar(double x, double grados, qint64 t)
    {
        // Floor rather than a plain cast, so that a reading just left of the range, at -0.4, falls
        // in column -1 and not in column 0.
        const auto numero = static_cast<long long>(std::floor(x));
        // Readings exactly kHuecoSegundos apart are still joined.
        const bool hueco = hayAnterior_ && t - anterior_ > Decimado::kHuecoSegundos;
        // A gap closes the column even when the number is the same, since over a long range one
        // pixel can span many hours.
        if (numero != col_.numero || hueco) {
            // The old column is written before the cut is noted, so that the cut is the index of
            // the new line's first point.
            vaciar();
            if (hueco || !hayAnterior_)
                serie_.cortes.push_back(serie_.puntos.size());
            col_ = Columna{};
            col_.numero = numero;
            col_.primero = col_.menor = col_.mayor = {x, grados};
        }
        const PuntoSerie p{x, grados};
        // Strict, so that of equal readings the earliest is kept.
        if (grados < col_.menor.grados) {
            col_.menor = p;
            col_.lugarMenor = col_.cuenta;
        }
        if (grados > col_.mayor.grados) {
            col_.mayor = p;
            col_.lugarMayor = col_.cuenta;
        }
        col_.ultimo = p;
        ++col_.cuenta;
        hayAnterior_ = true;
        anterior_ = t;
    }

    void vaciar()
    {
        if (col_.cuenta == 0)
            return;
        poner(col_.primero);
        // For 20, 25, 18, 22 the highest is at place 1 and the lowest at 2, so the points go out
        // as 20, 25, 18, 22.
        if (col_.lugarMenor <= col_.lugarMayor) {
            poner(col_.menor);
            poner(col_.mayor);
        } else {
            poner(col_.mayor);
            poner(col_.menor);
        }
        poner(col_.ultimo);
        // A second call then writes nothing.
        col_.cuenta = 0;
    }

private:
    void poner(const PuntoSerie& p)
    {
        auto& v = serie_.puntos;
        // A point equal to the one before is skipped, so a column with a single reading gives one
        // point and not four. Right after a cut it is stored anyway, because the new line needs
        // its own start.
        const bool nuevaLinea = !serie_.cortes.empty() && serie_.cortes.back() == v.size();
        if (!nuevaLinea && !v.empty() && v.back().x == p.x && v.back().grados == p.grados)
            return;
        v.push_back(p);
    }

    SerieDecimada& serie_;
    Columna col_;
    bool hayAnterior_ = false;
    qint64 anterior_ = 0;
};

// The place of each series' nearest reading on one side of the range (before
// `desde` going back, or from `desde` on), so that its line reaches the edge;
// the search is bounded, a reading that far away is a gap anyway.
constexpr size_t kNinguno = std::numeric_limits<size_t>::max();

// The series a row belongs to; kNinguno for a station not chosen.
size_t serieDe(const TablaInstantes& tabla, quint32 p, int estacion)
{
    const quint16 e = tabla.estacionEn(p);
    if (estacion != kTodasLasEstaciones && e != estacion)
        return kNinguno;
    return lugarSerie(e, tabla.motorEn(p));
}

std::vector<size_t> vecinosPorSerie(const TablaInstantes& tabla, size_t desde, bool atras,
                                    size_t series, int estacion)
{
    constexpr size_t kBusqueda = 4096;
    const auto& orden = tabla.orden();
    std::vector<size_t> lugar(series, kNinguno);
    // One station has four series, one per motor code; the search stops early once all of them are
    // found.
    size_t faltan = estacion == kTodasLasEstaciones ? series : 4;
    for (size_t n = 0; n < kBusqueda && faltan > 0; ++n) {
        // Going back from desde = 3 visits 2, 1, 0 and stops at n = 3; going forward starts at
        // desde itself.
        if (atras ? n >= desde : desde + n >= orden.size())
            break;
        const size_t k = atras ? desde - 1 - n : desde + n;
        const quint32 p = orden[k];
        const size_t s = serieDe(tabla, p, estacion);
        // The search moves away from the edge, so the first reading found for a series is its
        // nearest. Rows without a temperature do not count.
        if (s != kNinguno && lugar[s] == kNinguno && !std::isnan(tabla.gradosEn(p))) {
            lugar[s] = k;
            --faltan;
        }
    }
    return lugar;
}

void marcarInactivo(const TablaInstantes& tabla, size_t k, double x, double t0, double escala,
                    int columnas, std::vector<int>& marcas)
{
    const auto& orden = tabla.orden();
    double xFin = x;
    // The last row, and a row followed by a gap, keep xFin = x and shade only their own column.
    if (k + 1 < orden.size()) {
        const qint64 t = tabla.instanteEn(orden[k]);
        const qint64 siguiente = tabla.instanteEn(orden[k + 1]);
        if (siguiente - t <= Decimado::kHuecoSegundos)
            xFin = (double(siguiente) - t0) * escala;
    }
    if (xFin < 0 || x >= columnas)
        return;
    // A start left of the range is moved to column 0. As a is at most columnas - 1, a + 1 does not
    // exceed columnas, which the clamp of b requires.
    const int a = std::clamp(int(std::floor(std::max(x, 0.0))), 0, columnas - 1);
    // At least the row's own column, however short the period.
    const int b = std::clamp(int(std::ceil(std::min(xFin, double(columnas)))), a + 1, columnas);
    // Columns 2 to 5 add one at 2 and take one away at 5; the running sum is then positive in 2, 3
    // and 4, and overlapping periods simply add up.
    ++marcas[size_t(a)];
    --marcas[size_t(b)];
}

} // namespace

Decimado decimar(const TablaInstantes& tabla, double t0, double t1, int columnas, int estacion)
{
    Decimado d;
    // Two stations give 8 series; a table that names none still gets 4.
    const size_t series = lugarSerie(int(std::max<size_t>(tabla.estaciones().size(), 1)), 0);
    d.series.resize(series);
    d.estaciones = tabla.estaciones();
    const auto& orden = tabla.orden();
    // Written as a negation so that a NaN bound is refused too. The series are already sized, so
    // the caller gets empty ones.
    if (orden.empty() || columnas <= 0 || !(t1 > t0))
        return d;
    // Columns per second: 600 columns over 3600 s place a row 1800 s after t0 at x = 300.
    const double escala = columnas / (t1 - t0);
    const size_t desde = tabla.primeroDesde(t0);
    const size_t hasta = tabla.primeroDespues(t1);

    std::vector<Acumulador> acumuladores;
    acumuladores.reserve(series);
    for (SerieDecimada& s : d.series)
        acumuladores.emplace_back(s);
    // The readings just outside the range carry the lines to the edges.
    const std::vector<size_t> previos = vecinosPorSerie(tabla, desde, true, series, estacion);
    const std::vector<size_t> siguientes = vecinosPorSerie(tabla, hasta, false, series, estacion);
    // Starts at least one row before the range, whose alarm period may reach into it, and further
    // back where a series' neighbour lies further. kNinguno is the largest size_t, so it does not
    // pass k < inicio.
    size_t inicio = desde > 0 ? desde - 1 : 0;
    size_t fin = hasta;
    for (size_t k : previos)
        if (k < inicio)
            inicio = k;
    for (size_t k : siguientes)
        if (k != kNinguno && k + 1 > fin)
            fin = k + 1;

    // One more entry than columns, for periods that end at the right edge.
    std::vector<int> marcas(size_t(columnas) + 1, 0);
    bool primera = true;
    for (size_t k = inicio; k < fin; ++k) {
        const quint32 p = orden[k];
        const qint64 t = tabla.instanteEn(p);
        const double x = (double(t) - t0) * escala;
        const size_t serie = serieDe(tabla, p, estacion);
        if (serie == kNinguno)
            continue;
        const double grados = tabla.gradosEn(p);
        const bool dentro = k >= desde && k < hasta;
        d.filas += dentro ? 1 : 0;
        // The rows between a far neighbour and the range are visited as well, but outside the
        // range only the neighbours themselves are drawn.
        if (!std::isnan(grados) && (dentro || previos[serie] == k || siguientes[serie] == k)) {
            acumuladores[serie].agregar(x, grados, t);
            if (dentro) {
                ++d.series[serie].lecturas;
                d.minimo = primera ? grados : std::min(d.minimo, grados);
                d.maximo = primera ? grados : std::max(d.maximo, grados);
                primera = false;
            }
        }
        // "Inactivo" from this row to the next, unless the next is far away; the
        // row just before the range may reach into it.
        if (tabla.alarmaEn(p) == kAlarmaInactivo && (dentro || k + 1 == desde))
            marcarInactivo(tabla, k, x, t0, escala, columnas, marcas);
    }
    for (Acumulador& a : acumuladores)
        a.vaciar();
    // Set by readings inside the range only; neighbours that merely carry a line to the edge do
    // not count.
    d.conDatos = !primera;

    int nivel = 0;
    int empieza = -1;
    // Goes one past the last column, where sombra is false, so that a run touching the right edge
    // is closed.
    for (int c = 0; c <= columnas; ++c) {
        nivel += marcas[size_t(c)];
        const bool sombra = c < columnas && nivel > 0;
        if (sombra && empieza < 0)
            empieza = c;
        if (!sombra && empieza >= 0) {
            d.inactivo.emplace_back(empieza, c);
            empieza = -1;
        }
    }
    return d;
}

} // namespace basestation
