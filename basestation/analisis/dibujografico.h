#pragma once
// Drawing the temperature chart on any device (screen, image, PDF, printer):
// the receiver's temperature bands as faint horizontal areas with their labels,
// the periods of alarm "Inactivo" shaded, one line per motor, the axes and a
// legend.

#include "basestation/analisis/core/decimacion.h"

#include <QColor>
#include <QRectF>
#include <QString>

class QFontMetricsF;
class QPainter;

namespace basestation {

struct VistaGrafico {
    double t0 = 0, t1 = 1; // instants at the left and right edges
    double y0 = 0, y1 = 1; // temperatures at the bottom and top edges
};

class DibujoGrafico {
public:
    // The parts of the chart within area, for the metrics of the font it is drawn in.
    DibujoGrafico(const QRectF& area, const QFontMetricsF& medidas);

    const QRectF& area() const { return area_; }
    // The plotting rectangle; the decimation has one column per unit of its width.
    const QRectF& trazado() const { return trazado_; }
    int columnas() const;

    double xDe(double t, const VistaGrafico& v) const;
    double yDe(double grados, const VistaGrafico& v) const;
    double tDe(double x, const VistaGrafico& v) const;
    double gradosDe(double y, const VistaGrafico& v) const;

    void pintar(QPainter& pintor, const VistaGrafico& vista, const Decimado& d) const;

    static QColor colorSerie(int motor);
    static QString nombreSerie(int motor);
    // How a station's lines are drawn, by its place: solid, dashed, dotted, ...
    static Qt::PenStyle trazoEstacion(int estacion);
    // Temperatures shown when the data leaves them open: with a margin, never
    // narrower than two degrees.
    static std::pair<double, double> rangoTemperaturas(const Decimado& d);

private:
    QRectF franjaDeBanda(int banda, const VistaGrafico& v) const;
    void pintarBandas(QPainter& p, const VistaGrafico& v) const;
    void pintarRotulosBandas(QPainter& p, const VistaGrafico& v) const;
    void pintarInactivo(QPainter& p, const Decimado& d) const;
    void pintarEjes(QPainter& p, const VistaGrafico& v) const;
    void pintarSeries(QPainter& p, const VistaGrafico& v, const Decimado& d) const;
    void pintarLeyenda(QPainter& p, const Decimado& d) const;

    QRectF area_, trazado_;
    double alturaLinea_ = 12;
};

} // namespace basestation
