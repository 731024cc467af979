#pragma once
// The chart's drawing surface: the rows of an IndiceRegistros over a time range,
// zoomed with the wheel or a dragged rectangle, moved by dragging with the right
// button (or the left with Shift held), everything shown again on a double click.
// While it shows everything, rows that arrive widen the range; each change is
// drawn with the next frame, from a decimation of the visible range only.

#include "basestation/analisis/core/decimacion.h"
#include "basestation/analisis/dibujografico.h"

#include <QPoint>
#include <QRect>
#include <QWidget>

namespace basestation {

class IndiceRegistros;

class LienzoGrafico : public QWidget {
    Q_OBJECT
public:
    explicit LienzoGrafico(const IndiceRegistros& indice, QWidget* parent = nullptr);

    // The whole time range of the rows, temperatures fitted to them.
    void verTodo();
    // Zooms the time range by factor (< 1 closer) around instant t.
    void acercar(double factor, double t);
    void fijarTiempo(double t0, double t1);
    void fijarTemperaturas(double y0, double y1);
    void desplazar(double segundos);
    // Draws the rows of one station (its place among the index's stations), or of all.
    void fijarEstacion(int estacion);
    int estacion() const { return estacion_; }

    bool muestraTodo() const { return todo_; }
    // The range drawn last (after a paint) or to be drawn.
    VistaGrafico vista() const;
    // What the last paint drew, and how many paints there have been.
    const Decimado& decimado() const { return decimado_; }
    int pintados() const { return pintados_; }
    // Where the plotting rectangle lies in the widget.
    QRectF trazado() const;

    // The chart as shown, drawn into area of another device (image, PDF).
    void pintarEn(QPainter& pintor, const QRectF& area) const;

signals:
    void vistaCambiada();
    // The pointer is over instant t and temperature grados (none: it left).
    void posicion(double t, double grados, bool dentro);

protected:
    void paintEvent(QPaintEvent* evento) override;
    void wheelEvent(QWheelEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseMoveEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void mouseDoubleClickEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void leaveEvent(QEvent* evento) override;

private slots:
    void indice_cambiado();

private:
    struct Rango {
        double t0, t1;
    };
    Rango rangoTodo() const;
    void cambiar();
    // Decimation for the given range and width, from the cache when it still holds.
    const Decimado& decimar(double t0, double t1, int columnas) const;
    VistaGrafico vistaPara(const Decimado& d, double t0, double t1) const;

    const IndiceRegistros& indice_;
    bool todo_ = true;
    double t0_ = 0, t1_ = 1;
    bool temperaturasFijas_ = false;
    double y0_ = 0, y1_ = 1;

    // The rubber band or the drag that moves the range.
    enum class Arrastre { Ninguno, Rectangulo, Mover } arrastre_ = Arrastre::Ninguno;
    QPoint origen_, actual_;

    mutable Decimado decimado_;
    mutable quint64 versionDecimada_ = 0;
    mutable double t0Decimado_ = 0, t1Decimado_ = 0;
    int estacion_ = kTodasLasEstaciones;
    mutable int estacionDecimada_ = kTodasLasEstaciones;
    mutable int columnasDecimadas_ = -1;
    int pintados_ = 0;
};

} // namespace basestation
