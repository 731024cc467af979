#include "basestation/analisis/lienzografico.h"
#include "basestation/analisis/core/indiceregistros.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace basestation {

namespace {

constexpr double kTramoMinimo = 10;                 // seconds across the chart
constexpr double kTramoMaximo = 50.0 * 366 * 86400; // fifty years
constexpr double kAcercarPorPaso = 0.8;             // one notch of the wheel
constexpr int kArrastreMinimo = 4;                  // pixels before a rectangle counts

} // namespace

LienzoGrafico::LienzoGrafico(const IndiceRegistros& indice, QWidget* parent)
    : QWidget(parent), indice_(indice)
{
    // Tracking makes Qt send moves with no button held, which posicion() needs, and the focus
    // policy lets the keys arrive. An opaque paint event means Qt does not clear the background
    // first, so the drawing has to cover the whole widget.
    setObjectName(QStringLiteral("picGrafico"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 200);
    connect(&indice_, &IndiceRegistros::cambiado, this, &LienzoGrafico::indice_cambiado);
    const Rango r = rangoTodo();
    t0_ = r.t0;
    t1_ = r.t1;
}

// Adds 2% on both sides, with 30 seconds as the least, so the outer rows do not sit on the border
// and a single row still gives a range 60 seconds wide. Rows spanning 100000 seconds get a margin
// of 2000. An empty table gives one hour, which keeps the width above zero for the divisions by
// t1_ - t0_.
LienzoGrafico::Rango LienzoGrafico::rangoTodo() const
{
    const TablaInstantes& t = indice_.tabla();
    const std::optional<qint64> primero = t.primerInstante(), ultimo = t.ultimoInstante();
    if (!primero)
        return {0, 3600};
    const double desde = double(*primero), hasta = double(*ultimo);
    const double margen = std::max((hasta - desde) * 0.02, 30.0);
    return {desde - margen, hasta + margen};
}

void LienzoGrafico::cambiar()
{
    // update() only schedules a paint, so several changes in a row may share one, while the signal
    // goes out at once for each of them.
    update();
    emit vistaCambiada();
}

void LienzoGrafico::indice_cambiado()
{
    if (todo_) {
        const Rango r = rangoTodo();
        t0_ = r.t0;
        t1_ = r.t1;
    }
    // Also needed when the range stays put, since the new rows may fall inside it.
    cambiar();
}

void LienzoGrafico::fijarEstacion(int estacion)
{
    if (estacion == estacion_)
        return;
    estacion_ = estacion;
    // The temperatures fit the rows now drawn.
    temperaturasFijas_ = false;
    cambiar();
}

void LienzoGrafico::verTodo()
{
    todo_ = true;
    temperaturasFijas_ = false;
    const Rango r = rangoTodo();
    t0_ = r.t0;
    t1_ = r.t1;
    cambiar();
}

void LienzoGrafico::fijarTiempo(double t0, double t1)
{
    // Written as a negation so that NaN is refused along with empty and reversed ranges.
    if (!(t1 > t0))
        return;
    // The limits are applied around the middle: asking for 100 to 104 gives 97 to 107.
    const double medio = (t0 + t1) / 2;
    const double tramo = std::clamp(t1 - t0, kTramoMinimo, kTramoMaximo);
    todo_ = false;
    t0_ = medio - tramo / 2;
    t1_ = medio + tramo / 2;
    cambiar();
}

void LienzoGrafico::fijarTemperaturas(double y0, double y1)
{
    if (!(y1 > y0))
        return;
    temperaturasFijas_ = true;
    y0_ = y0;
    y1_ = y1;
    cambiar();
}

// Keeps t at the same fraction of the width. With 0 to 1000, t = 250 and factor 0.8, the span
// becomes 800 and the range 50 to 850, with t still a quarter of the way in. The span is limited
// here as well because fijarTiempo() would limit it around the middle, and t would slide away from
// the pointer.
void LienzoGrafico::acercar(double factor, double t)
{
    const double tramo = std::clamp((t1_ - t0_) * factor, kTramoMinimo, kTramoMaximo);
    const double parte = (t - t0_) / (t1_ - t0_);
    fijarTiempo(t - parte * tramo, t - parte * tramo + tramo);
}

void LienzoGrafico::desplazar(double segundos)
{
    todo_ = false;
    t0_ += segundos;
    t1_ += segundos;
    cambiar();
}

QRectF LienzoGrafico::trazado() const
{
    return DibujoGrafico(QRectF(rect()), QFontMetricsF(font(), this)).trazado();
}

// Returns a reference to the one cached result, so a later call with other arguments changes what
// an earlier caller holds. The key is the table's version, the range, the columns and the station;
// anything else that comes to affect the decimation must join it.
const Decimado& LienzoGrafico::decimar(double t0, double t1, int columnas) const
{
    const quint64 version = indice_.tabla().version();
    if (version != versionDecimada_ || t0 != t0Decimado_ || t1 != t1Decimado_
        || columnas != columnasDecimadas_ || estacion_ != estacionDecimada_) {
        decimado_ = basestation::decimar(indice_.tabla(), t0, t1, columnas, estacion_);
        estacionDecimada_ = estacion_;
        versionDecimada_ = version;
        t0Decimado_ = t0;
        t1Decimado_ = t1;
        columnasDecimadas_ = columnas;
    }
    return decimado_;
}

VistaGrafico LienzoGrafico::vistaPara(const Decimado& d, double t0, double t1) const
{
    VistaGrafico v;
    v.t0 = t0;
    v.t1 = t1;
    if (temperaturasFijas_) {
        v.y0 = y0_;
        v.y1 = y1_;
    } else {
        // Fitted temperatures depend on the decimated rows, so they follow the time range as it
        // moves.
        std::tie(v.y0, v.y1) = DibujoGrafico::rangoTemperaturas(d);
    }
    return v;
}

VistaGrafico LienzoGrafico::vista() const
{
    const QRectF t = trazado();
    // At least one column, even when the widget is too narrow to leave any width.
    return vistaPara(decimar(t0_, t1_, std::max(1, int(std::lround(t.width())))), t0_, t1_);
}

void LienzoGrafico::pintarEn(QPainter& pintor, const QRectF& area) const
{
    const DibujoGrafico dibujo(area, QFontMetricsF(pintor.font(), pintor.device()));
    // Another device has its own width: a decimation of its own, the screen's
    // kept; the temperatures those on the screen.
    const Decimado d = basestation::decimar(indice_.tabla(), t0_, t1_, dibujo.columnas());
    dibujo.pintar(pintor, vista(), d);
}

void LienzoGrafico::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const DibujoGrafico dibujo(QRectF(rect()), QFontMetricsF(font(), this));
    const Decimado& d = decimar(t0_, t1_, dibujo.columnas());
    dibujo.pintar(p, vistaPara(d, t0_, t1_), d);
    if (arrastre_ == Arrastre::Rectangulo) {
        p.setPen(QPen(QColor(40, 40, 40), 0, Qt::DashLine));
        p.setBrush(QColor(30, 100, 200, 30));
        p.drawRect(QRect(origen_, actual_).normalized());
    }
    ++pintados_;
}

void LienzoGrafico::wheelEvent(QWheelEvent* evento)
{
    // Qt reports 120 units for a notch, and finer devices send fractions of it. Two notches
    // forward give 0.8 squared, 0.64 of the span; one back gives 1.25. A purely horizontal turn is
    // ignored, so that the parent may use it.
    const double pasos = evento->angleDelta().y() / 120.0;
    if (pasos == 0) {
        evento->ignore();
        return;
    }
    const QRectF t = trazado();
    const double instante = t0_ + (evento->position().x() - t.left()) / t.width() * (t1_ - t0_);
    acercar(std::pow(kAcercarPorPaso, pasos), instante);
    evento->accept();
}

void LienzoGrafico::mousePressEvent(QMouseEvent* evento)
{
    origen_ = actual_ = evento->position().toPoint();
    const bool mover
        = evento->button() == Qt::RightButton || evento->button() == Qt::MiddleButton
          || (evento->button() == Qt::LeftButton && (evento->modifiers() & Qt::ShiftModifier));
    if (mover)
        arrastre_ = Arrastre::Mover;
    else if (evento->button() == Qt::LeftButton)
        arrastre_ = Arrastre::Rectangulo;
    evento->accept();
}

void LienzoGrafico::mouseMoveEvent(QMouseEvent* evento)
{
    const QPoint ahora = evento->position().toPoint();
    const QRectF t = trazado();
    if (arrastre_ == Arrastre::Mover) {
        // The sign makes the chart follow the pointer: 50 pixels to the right on a plot 500 wide
        // showing 1000 seconds moves the range 100 seconds back. Temperatures move only when
        // fixed, because fitted ones are worked out again from the rows; they change before
        // desplazar() so that its single notice covers both.
        const double segundos = -(ahora.x() - actual_.x()) / t.width() * (t1_ - t0_);
        if (temperaturasFijas_) {
            const double grados = (ahora.y() - actual_.y()) / t.height() * (y1_ - y0_);
            y0_ += grados;
            y1_ += grados;
        }
        // The movement is measured from the previous event, so actual_ must advance each time or
        // the shift would be added again.
        actual_ = ahora;
        desplazar(segundos);
    } else if (arrastre_ == Arrastre::Rectangulo) {
        actual_ = ahora;
        update();
    }
    const VistaGrafico v = vista();
    const double instante = v.t0 + (ahora.x() - t.left()) / t.width() * (v.t1 - v.t0);
    const double grados = v.y0 + (t.bottom() - ahora.y()) / t.height() * (v.y1 - v.y0);
    emit posicion(instante, grados, t.contains(QPointF(ahora)));
}

void LienzoGrafico::mouseReleaseEvent(QMouseEvent* evento)
{
    const Arrastre era = arrastre_;
    // Cleared before the repaint asked for below, which then no longer draws the rubber band, even
    // if the rectangle proves too narrow to zoom.
    arrastre_ = Arrastre::Ninguno;
    if (era != Arrastre::Rectangulo) {
        evento->accept();
        return;
    }
    const QRect r = QRect(origen_, evento->position().toPoint()).normalized();
    update();
    if (r.width() < kArrastreMinimo)
        return;
    const QRectF t = trazado();
    // A copy taken before anything changes: both corners are converted with the view the user saw,
    // although fijarTemperaturas() alters it before fijarTiempo() runs.
    const VistaGrafico v = vista();
    const auto instante
        = [&](double x) { return v.t0 + (x - t.left()) / t.width() * (v.t1 - v.t0); };
    const auto grados
        = [&](double y) { return v.y0 + (t.bottom() - y) / t.height() * (v.y1 - v.y0); };
    // A flat rectangle zooms the time alone. Pixels grow downwards, so its bottom edge is the
    // lower temperature.
    if (r.height() >= kArrastreMinimo)
        fijarTemperaturas(grados(r.bottom()), grados(r.top()));
    fijarTiempo(instante(r.left()), instante(r.right()));
}

void LienzoGrafico::mouseDoubleClickEvent(QMouseEvent* evento)
{
    verTodo();
    evento->accept();
}

void LienzoGrafico::keyPressEvent(QKeyEvent* evento)
{
    const double medio = (t0_ + t1_) / 2, tramo = t1_ - t0_;
    switch (evento->key()) {
    case Qt::Key_Plus:
        acercar(kAcercarPorPaso, medio);
        break;
    case Qt::Key_Minus:
        // The inverse of the plus key: a span of 1000 goes to 800 and back to 1000, unless a limit
        // steps in.
        acercar(1 / kAcercarPorPaso, medio);
        break;
    case Qt::Key_Left:
        desplazar(-tramo / 10);
        break;
    case Qt::Key_Right:
        desplazar(tramo / 10);
        break;
    case Qt::Key_Home:
        verTodo();
        break;
    default:
        QWidget::keyPressEvent(evento);
        return;
    }
    evento->accept();
}

void LienzoGrafico::leaveEvent(QEvent* evento)
{
    // The zeros carry no reading; false tells the receiver to disregard them.
    emit posicion(0, 0, false);
    QWidget::leaveEvent(evento);
}

} // namespace basestation
