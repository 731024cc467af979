/*
 * Paints the temperature chart into a given area through QPainter. The constructor splits the area
 * into margins for text and the plot rectangle trazado_, on which xDe() and yDe() place instants
 * and temperatures, with tDe() and gradosDe() going back from pixels. pintar() lays the layers
 * from back to front: bands, inactive periods, axes, readings, then labels and legend. The
 * readings' x is counted in columns of the plot, so the Decimado has to be made for the number
 * that columnas() gives. A view needs t1 other than t0 and y1 above y0, since the scales divide by
 * the differences.
 */
#include "basestation/analisis/dibujografico.h"
#include "basestation/analisis/core/ejetiempo.h"
#include "basestation/analisis/core/lectorfilas.h"

#include "protocol/telegrama.h"
#include "shell/tema.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace basestation {

namespace {

const QColor kInactivo(214, 39, 40, 38);
const QColor kRejilla(0, 0, 0, 24);

// Steps of the temperature axis: 1, 2, 2.5 or 5 times a power of ten.
double pasoRedondo(double minimo)
{
    // minimo must be above zero for the logarithm. For 3.3 the power is 1 and the first multiple
    // that reaches it is 5; for 0.3 the power is 0.1 and the result 0.5. The 10.0 serves values
    // above five times the power, such as 7.
    const double potencia = std::pow(10.0, std::floor(std::log10(minimo)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * potencia >= minimo)
            return m * potencia;
    return 10 * potencia;
}

// The chart's ground, whatever the window's palette.
QPalette fondoBlanco()
{
    QPalette blanco(Qt::black, Qt::white);
    blanco.setColor(QPalette::Base, Qt::white);
    return blanco;
}

// Band limits come as text; one that leerGrados() cannot read counts as 0 degrees.
double numero(std::string_view texto) { return leerGrados(texto).value_or(0); }

} // namespace

DibujoGrafico::DibujoGrafico(const QRectF& area, const QFontMetricsF& m) : area_(area)
{
    alturaLinea_ = m.height();
    // The left margin holds a temperature label of that width, the top one the legend and the axis
    // title, the bottom one a line for times and one for dates.
    const double izquierda = m.horizontalAdvance(QStringLiteral("-000,0")) + 12;
    const double arriba = alturaLinea_ * 2 + 8;
    const double abajo = alturaLinea_ * 2 + 10;
    // The bands' labels stand in a margin of their own, so they never hide a reading.
    const double derecha = m.horizontalAdvance(QStringLiteral("Banda Motor3")) + 18;
    trazado_ = area.adjusted(izquierda, arriba, -derecha, -abajo);
    // Too small for margins: the plot takes the whole area, at least 10 by 10, so that the scales
    // do not divide by a zero width or height.
    if (trazado_.width() < 10 || trazado_.height() < 10)
        trazado_ = QRectF(area.topLeft(),
                          QSizeF(std::max(10.0, area.width()), std::max(10.0, area.height())));
}

int DibujoGrafico::columnas() const { return std::max(1, int(std::lround(trazado_.width()))); }

double DibujoGrafico::xDe(double t, const VistaGrafico& v) const
{
    return trazado_.left() + (t - v.t0) / (v.t1 - v.t0) * trazado_.width();
}

// Pixels grow downwards, so y0 lies on the bottom edge: in a view from 20 to 30 degrees over 200
// pixels, 25 is drawn 100 above it.
double DibujoGrafico::yDe(double grados, const VistaGrafico& v) const
{
    return trazado_.bottom() - (grados - v.y0) / (v.y1 - v.y0) * trazado_.height();
}

double DibujoGrafico::tDe(double x, const VistaGrafico& v) const
{
    return v.t0 + (x - trazado_.left()) / trazado_.width() * (v.t1 - v.t0);
}

double DibujoGrafico::gradosDe(double y, const VistaGrafico& v) const
{
    return v.y0 + (trazado_.bottom() - y) / trazado_.height() * (v.y1 - v.y0);
}

QColor DibujoGrafico::colorSerie(int motor)
{
    switch (motor) {
    case kMotor1:
        return QColor(31, 119, 180);
    case kMotor2:
        return QColor(255, 127, 14);
    case kMotor3:
        return QColor(44, 160, 44);
    default:
        return QColor(110, 110, 110);
    }
}

Qt::PenStyle DibujoGrafico::trazoEstacion(int estacion)
{
    static constexpr Qt::PenStyle kTrazos[]
        = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
    // The strokes repeat after five stations: station 5 is solid again, like station 0.
    return kTrazos[size_t(estacion) % std::size(kTrazos)];
}

QString DibujoGrafico::nombreSerie(int motor)
{
    return motor == kMotorOtro ? QStringLiteral("Otro motor")
                               : QStringLiteral("Motor%1").arg(motor);
}

// Keeps the span at 2 degrees or more before the margin, so a single reading still gives a usable
// scale. A lone 21 becomes 20 to 22 and, with 8 percent on each side, 19.84 to 22.16.
std::pair<double, double> DibujoGrafico::rangoTemperaturas(const Decimado& d)
{
    if (!d.conDatos)
        return {15, 40};
    double bajo = d.minimo, alto = d.maximo;
    if (alto - bajo < 2) {
        const double medio = (alto + bajo) / 2;
        bajo = medio - 1;
        alto = medio + 1;
    }
    const double margen = (alto - bajo) * 0.08;
    return {bajo - margen, alto + margen};
}

void DibujoGrafico::pintar(QPainter& p, const VistaGrafico& v, const Decimado& d) const
{
    p.save();
    p.fillRect(area_, Qt::white);
    // Clips on whole pixels: a fractional clip makes every fill go through a mask.
    const QRect recorte = trazado_.toAlignedRect();
    p.save();
    p.setClipRect(recorte);
    pintarBandas(p, v);
    pintarInactivo(p, d);
    p.restore();
    pintarEjes(p, v);
    p.save();
    // One pixel wider than the plot, so a stroke along its edge is not cut. The series come after
    // the axes to stay above the grid.
    p.setClipRect(recorte.adjusted(-1, -1, 1, 1));
    pintarSeries(p, v, d);
    p.restore();
    pintarRotulosBandas(p, v);
    if (!d.conDatos) {
        p.setPen(QColor(90, 90, 90));
        p.drawText(
            trazado_, Qt::AlignCenter | Qt::TextWordWrap,
            QStringLiteral("No hay lecturas con fecha, hora y temperatura en este intervalo"));
    }
    pintarLeyenda(p, d);
    p.restore();
}

// The result may reach beyond the plot or miss it: pintarBandas() relies on the clip set in
// pintar(), while pintarRotulosBandas() intersects it with trazado_.
QRectF DibujoGrafico::franjaDeBanda(int banda, const VistaGrafico& v) const
{
    const protocolo::Banda& b = protocolo::BandasReceptor.banda[banda];
    return QRectF(QPointF(trazado_.left(), yDe(numero(b.superior), v)),
                  QPointF(trazado_.right(), yDe(numero(b.inferior), v)))
        .normalized();
}

void DibujoGrafico::pintarBandas(QPainter& p, const VistaGrafico& v) const
{
    // The bands in which the receiver's automatic activation picks a motor.
    for (int b = 0; b < 3; ++b) {
        QColor relleno = colorSerie(codigoMotor(protocolo::BandasReceptor.banda[b].motor));
        relleno.setAlpha(26);
        p.fillRect(franjaDeBanda(b, v), relleno);
    }
}

void DibujoGrafico::pintarRotulosBandas(QPainter& p, const VistaGrafico& v) const
{
    // Beside the plot, level with the visible part of the band: a bar of its
    // colour, its motor and, where there is room, its temperatures.
    const QFontMetricsF m(p.font());
    const auto texto
        = [](std::string_view t) { return QString::fromLatin1(t.data(), qsizetype(t.size())); };
    for (int b = 0; b < 3; ++b) {
        const protocolo::Banda& banda = protocolo::BandasReceptor.banda[b];
        const QRectF franja = franjaDeBanda(b, v).intersected(trazado_);
        if (franja.height() < 1)
            continue;
        const QColor color = colorSerie(codigoMotor(banda.motor));
        QColor barra = color;
        barra.setAlpha(90);
        p.fillRect(QRectF(trazado_.right() + 2, franja.top(), 3, franja.height()), barra);
        const QStringList lineas{QStringLiteral("Banda ") + texto(banda.motor),
                                 texto(banda.inferior) + QStringLiteral(" a ")
                                     + texto(banda.superior)};
        const int caben = std::min(2, int(franja.height() / m.height()));
        if (caben == 0)
            continue;
        const QRectF caja(trazado_.right() + 8, franja.center().y() - caben * m.height() / 2,
                          area_.right() - trazado_.right() - 8, caben * m.height());
        p.setPen(shell::colorLegible(color, fondoBlanco()));
        p.drawText(caja, Qt::AlignLeft | Qt::AlignVCenter, lineas.mid(0, caben).join(u'\n'));
    }
}

void DibujoGrafico::pintarInactivo(QPainter& p, const Decimado& d) const
{
    if (d.inactivo.empty())
        return;
    // One row of pixels stretched over the height: filled rectangle by rectangle,
    // a few hundred thin periods cost a span per period and scanline.
    const int columnas = this->columnas();
    QImage fila(columnas, 1, QImage::Format_ARGB32_Premultiplied);
    fila.fill(Qt::transparent);
    auto* pixeles = reinterpret_cast<QRgb*>(fila.scanLine(0));
    // The image stores premultiplied colour, so the shade must be converted or it would come out
    // too bright.
    const QRgb sombra = qPremultiply(kInactivo.rgba());
    // A period covers the columns from desde up to but not including hasta: 3 and 6 fill 3, 4 and
    // 5. Filling replaces pixels instead of blending, so overlapping periods do not darken.
    for (const auto& [desde, hasta] : d.inactivo)
        std::fill(pixeles + desde, pixeles + std::min(hasta, columnas), sombra);
    p.drawImage(trazado_, fila);
}

void DibujoGrafico::pintarEjes(QPainter& p, const VistaGrafico& v) const
{
    const QFontMetricsF m(p.font());
    const QLocale locale = QLocale::system();
    // Temperatures: a line every 40 pixels or more.
    const double paso = pasoRedondo((v.y1 - v.y0) * 40 / std::max(1.0, trazado_.height()));
    const int decimales = paso < 1 ? (paso < 0.5 ? 2 : 1) : 0;
    // Starts at the first multiple of paso inside the view, so lines keep to round values while
    // the view moves: from 19.84 with a step of 0.5 it starts at 20.
    for (double g = std::ceil(v.y0 / paso) * paso; g <= v.y1; g += paso) {
        const double y = yDe(g, v);
        p.setPen(kRejilla);
        p.drawLine(QPointF(trazado_.left(), y), QPointF(trazado_.right(), y));
        p.setPen(Qt::black);
        const QString t = locale.toString(g, 'f', decimales);
        p.drawText(QPointF(trazado_.left() - 6 - m.horizontalAdvance(t), y + m.ascent() / 2 - 1),
                   t);
    }
    // Time: round instants at least 110 pixels apart.
    for (const MarcaTiempo& marca : marcasTiempo(v.t0, v.t1, trazado_.width(), 110)) {
        const double x = xDe(marca.t, v);
        p.setPen(kRejilla);
        p.drawLine(QPointF(x, trazado_.top()), QPointF(x, trazado_.bottom()));
        p.setPen(Qt::black);
        p.drawLine(QPointF(x, trazado_.bottom()), QPointF(x, trazado_.bottom() + 4));
        const double base = trazado_.bottom() + 4 + m.ascent();
        p.drawText(QPointF(x - m.horizontalAdvance(marca.texto) / 2, base), marca.texto);
        if (!marca.fecha.isEmpty())
            p.drawText(QPointF(x - m.horizontalAdvance(marca.fecha) / 2, base + m.height()),
                       marca.fecha);
    }
    // A pen of width 0 is cosmetic, one pixel wide under any transform. Drawn after the grid, the
    // frame covers the ends of its lines.
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(trazado_);
    p.drawText(QPointF(area_.left() + 4, trazado_.top() - 6), QStringLiteral("Temperatura"));
}

void DibujoGrafico::pintarSeries(QPainter& p, const VistaGrafico& v, const Decimado& d) const
{
    const double ancho = trazado_.width() / columnas();
    for (size_t serie = 0; serie < d.series.size(); ++serie) {
        const SerieDecimada& s = d.series[serie];
        if (s.puntos.empty())
            continue;
        // Series are stored four to a station: index 6 is motor 2 of station 1.
        const int motor = int(serie % 4);
        const QColor color = colorSerie(motor);
        // Smoothing costs much on the steep strokes of a dense series, and shows
        // only where the lines are few.
        p.setRenderHint(QPainter::Antialiasing, s.puntos.size() < size_t(columnas()));
        // The motor's colour; each station a stroke of its own.
        QPen pluma(color, 0, trazoEstacion(int(serie / 4)));
        p.setPen(pluma);
        p.setBrush(color);
        // Few readings in view: each one marked.
        const bool marcas = s.puntos.size() * 6 < size_t(columnas());
        QPolygonF linea;
        for (size_t c = 0; c < s.cortes.size(); ++c) {
            const size_t desde = s.cortes[c];
            // cortes holds where each unbroken stretch starts; with cuts at 0 and 5 and nine
            // points, the stretches are 0 to 4 and 5 to 8, and no line joins them.
            const size_t hasta = c + 1 < s.cortes.size() ? s.cortes[c + 1] : s.puntos.size();
            linea.clear();
            for (size_t i = desde; i < hasta; ++i)
                linea << QPointF(trazado_.left() + s.puntos[i].x * ancho,
                                 yDe(s.puntos[i].grados, v));
            if (linea.size() > 1)
                p.drawPolyline(linea);
            // A stretch of one point has no line, and without its dot it would not be seen.
            if (linea.size() == 1 || marcas)
                for (const QPointF& punto : std::as_const(linea))
                    p.drawEllipse(punto, 2.2, 2.2);
        }
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}

void DibujoGrafico::pintarLeyenda(QPainter& p, const Decimado& d) const
{
    const QFontMetricsF m(p.font());
    double x = trazado_.left();
    const double y = area_.top() + 4;
    // Draws one entry and moves x past it, so entries stand in a single row in the order of the
    // calls.
    const auto muestra = [&](const QColor& color, const QString& texto, bool franja,
                             Qt::PenStyle trazo = Qt::SolidLine) {
        const QRectF cuadro(x, y + 2, 18, alturaLinea_ - 4);
        if (franja) {
            p.fillRect(cuadro, color);
        } else {
            // Qt measures dashes in pen widths, so the thinner pen fits more of the pattern into
            // the 18 pixels.
            p.setPen(QPen(color, trazo == Qt::SolidLine ? 2 : 1, trazo));
            p.drawLine(QPointF(cuadro.left(), cuadro.center().y()),
                       QPointF(cuadro.right(), cuadro.center().y()));
        }
        p.setPen(Qt::black);
        p.drawText(QPointF(x + 22, y + m.ascent()), texto);
        x += 22 + m.horizontalAdvance(texto) + 16;
    };
    const auto conPuntos = [&d](int estacion, int motor) {
        return !d.series[lugarSerie(estacion, motor)].puntos.empty();
    };
    const int estaciones = int(d.series.size() / 4);
    const auto algunaCon = [&](int motor) {
        for (int e = 0; e < estaciones; ++e)
            if (conPuntos(e, motor))
                return true;
        return false;
    };
    // The three motors are listed even without readings, the other motors only when some station
    // has points for them.
    for (int motor : {int(kMotor1), int(kMotor2), int(kMotor3), int(kMotorOtro)})
        if (motor != kMotorOtro || algunaCon(kMotorOtro))
            muestra(colorSerie(motor), nombreSerie(motor), false);
    // Several stations in view: which stroke is whose.
    std::vector<int> vistas;
    for (int e = 0; e < estaciones; ++e)
        for (int motor = 0; motor < 4; ++motor)
            if (conPuntos(e, motor)) {
                vistas.push_back(e);
                // One motor with readings is enough; going on could list the station again.
                break;
            }
    if (vistas.size() > 1)
        for (int e : vistas)
            muestra(Qt::black, QString::fromStdString(d.estaciones[size_t(e)]), false,
                    trazoEstacion(e));
    // A sample as faint as the shade in the plot would hardly show on white.
    QColor sombra = kInactivo;
    sombra.setAlpha(90);
    muestra(sombra, QStringLiteral("Alarma «Inactivo»"), true);
}

} // namespace basestation
