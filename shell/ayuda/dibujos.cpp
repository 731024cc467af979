/*
 * Paints the Earth picture and the information icon in code, with no image files. The globe is
 * built in layers, each covering the one before: stars, sea, land, clouds, shadow and rim, so the
 * order of the calls decides the result. The icon is drawn separately at 32 and 16 pixels from
 * filled rectangles and outlined boxes. The pixmaps are painted anew on each call and need a
 * running QGuiApplication.
 */
#include "dibujos.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <initializer_list>

namespace shell {

namespace {

constexpr QSize kTierra(128, 122);
constexpr QPointF kCentro(64, 61);
// The centre is the middle of the 128 by 122 picture, so this radius leaves 8 pixels free at the
// sides and 5 above and below.
constexpr qreal kRadio = 56;

// A shape given on the unit disc (x right, y down), placed on the globe.
QPolygonF enGlobo(std::initializer_list<QPointF> puntos)
{
    // For example, (0.5, -0.5) lands on (92, 33): 64 + 28 across and 61 - 28 down.
    QPolygonF poligono;
    for (const QPointF& p : puntos)
        poligono << kCentro + p * kRadio;
    return poligono;
}

void pintarEstrellas(QPainter& pintor)
{
    // A fixed sequence, so the picture is the same on every run.
    quint32 semilla = 20240611u;
    const auto siguiente = [&semilla] {
        // The product wraps modulo 2^32, which unsigned arithmetic defines; this is a linear
        // congruential generator.
        semilla = semilla * 1664525u + 1013904223u;
        // The low bits of such a generator repeat in short cycles, so the lowest eight are
        // dropped.
        return semilla >> 8;
    };
    for (int i = 0; i < 60; ++i) {
        const QPointF p(siguiente() % kTierra.width(), siguiente() % kTierra.height());
        // Gives a grey from 120 to 255, so that even the faintest star shows on the black sky.
        const int brillo = 120 + int(siguiente() % 136);
        pintor.setPen(QColor(brillo, brillo, brillo));
        pintor.drawPoint(p);
    }
}

void pintarTierras(QPainter& pintor)
{
    const QColor verde(46, 122, 58);
    const QColor pardo(150, 124, 70);
    pintor.setPen(Qt::NoPen);
    pintor.setBrush(verde);
    // North and Central America.
    pintor.drawPolygon(enGlobo({{-0.62, -0.72},
                                {-0.3, -0.86},
                                {0.02, -0.84},
                                {0.16, -0.68},
                                {0.04, -0.52},
                                {0.14, -0.38},
                                {-0.02, -0.24},
                                {-0.1, -0.1},
                                {0.02, 0.04},
                                {-0.04, 0.1},
                                {-0.2, -0.02},
                                {-0.36, -0.16},
                                {-0.52, -0.3},
                                {-0.72, -0.42},
                                {-0.8, -0.58}}));
    // South America.
    pintor.drawPolygon(enGlobo({{0.0, 0.1},
                                {0.2, 0.06},
                                {0.42, 0.18},
                                {0.54, 0.3},
                                {0.44, 0.5},
                                {0.28, 0.64},
                                {0.14, 0.9},
                                {0.04, 0.86},
                                {0.06, 0.62},
                                {-0.06, 0.42},
                                {-0.1, 0.24}}));
    // Greenland and the edge of Africa.
    pintor.drawPolygon(enGlobo({{0.24, -0.92}, {0.46, -0.86}, {0.42, -0.7}, {0.28, -0.72}}));
    // The corner (1.0, 0.32) lies about 1.05 radii from the centre, outside the globe; the
    // caller's clip cuts it off at the edge.
    pintor.drawPolygon(enGlobo({{0.8, -0.12}, {0.96, -0.22}, {1.0, 0.32}, {0.86, 0.22}}));
    // The brown patches go on after the green, since they lie on top of the continents.
    pintor.setBrush(pardo);
    pintor.drawPolygon(enGlobo({{-0.5, -0.5}, {-0.3, -0.56}, {-0.16, -0.4}, {-0.36, -0.3}}));
    pintor.drawPolygon(enGlobo({{0.1, 0.3}, {0.32, 0.28}, {0.3, 0.46}, {0.14, 0.52}}));
}

void pintarNubes(QPainter& pintor)
{
    pintor.setPen(Qt::NoPen);
    // Partly transparent, so land and sea show through the clouds.
    pintor.setBrush(QColor(255, 255, 255, 150));
    const struct {
        qreal x, y, w, h;
    } nubes[] = {
        {-0.9, -0.1, 0.7, 0.14}, {-0.4, 0.3, 0.5, 0.12}, {0.3, -0.5, 0.6, 0.12},
        {0.5, 0.62, 0.5, 0.12},  {-0.6, 0.6, 0.4, 0.1},  {-0.2, -0.98, 0.5, 0.1},
    };
    // x and y give the top left corner of the ellipse's rectangle, not its centre: the first cloud
    // starts at (13.6, 55.4) and measures 39.2 by 7.84.
    for (const auto& n : nubes)
        pintor.drawEllipse(QRectF(kCentro + QPointF(n.x, n.y) * kRadio, QSizeF(n.w, n.h) * kRadio));
}

QPixmap dibujarTierra()
{
    QPixmap imagen(kTierra);
    imagen.fill(Qt::black);
    QPainter pintor(&imagen);
    // Drawn before antialiasing is switched on, which leaves each star a crisp point; stars behind
    // the globe are painted over by the sea.
    pintarEstrellas(pintor);
    pintor.setRenderHint(QPainter::Antialiasing);

    QPainterPath globo;
    globo.addEllipse(kCentro, kRadio, kRadio);
    // The bright centre is moved up and to the left, to (46, 41), as if the light came from there;
    // the shadow below uses nearly the same direction.
    QRadialGradient mar(kCentro + QPointF(-18, -20), kRadio * 1.4);
    mar.setColorAt(0, QColor(70, 140, 225));
    mar.setColorAt(1, QColor(8, 30, 110));
    pintor.fillPath(globo, mar);

    // The clip is set inside save and restore, because the rim drawn at the end reaches beyond the
    // globe and would be cut.
    pintor.save();
    pintor.setClipPath(globo);
    pintarTierras(pintor);
    pintarNubes(pintor);
    // The night side, towards the lower right.
    QRadialGradient sombra(kCentro + QPointF(-22, -24), kRadio * 1.7);
    // Fully transparent up to 0.45 of the 95.2 pixel radius, about 43 pixels from its centre, and
    // darker from there on.
    sombra.setColorAt(0.45, QColor(0, 0, 0, 0));
    sombra.setColorAt(1, QColor(0, 0, 0, 200));
    pintor.fillPath(globo, sombra);
    pintor.restore();

    pintor.setBrush(Qt::NoBrush);
    pintor.setPen(QPen(QColor(140, 190, 255, 140), 1.5));
    // A 1.5 pixel pen at radius 56.5 covers 55.75 to 57.25, so the rim overlaps the globe's edge
    // and leaves no gap.
    pintor.drawEllipse(kCentro, kRadio + 0.5, kRadio + 0.5);
    return imagen;
}

// The 16 colours of the standard palette that the icon uses.
const QColor kNegro(0, 0, 0), kGris(128, 128, 128), kPlata(192, 192, 192), kBlanco(255, 255, 255),
    kAzulMarino(0, 0, 128), kAguamarina(0, 255, 255), kVerdeAzulado(0, 128, 128), kRojo(255, 0, 0),
    kAmarillo(255, 255, 0), kOliva(128, 128, 0);

// Leaves the painter with a black pen and no brush, so code that draws a filled shape afterwards
// has to set its brush again.
void caja(QPainter& pintor, const QRect& r, const QColor& relleno)
{
    pintor.fillRect(r, relleno);
    pintor.setPen(kNegro);
    pintor.setBrush(Qt::NoBrush);
    // With a one-pixel pen drawRect reaches one pixel further than the rectangle's size; the
    // adjustment keeps the outline inside r. A box at (1, 4) of 18 by 15 is outlined on columns 1
    // to 18 and rows 4 to 18.
    pintor.drawRect(r.adjusted(0, 0, -1, -1));
}

QPixmap iconoGrande()
{
    QPixmap imagen(32, 32);
    imagen.fill(Qt::transparent);
    QPainter pintor(&imagen);
    // Computer: monitor, stand, keyboard.
    caja(pintor, {1, 4, 18, 15}, kPlata);
    pintor.fillRect(QRect(3, 6, 14, 10), kAzulMarino);
    for (const QRect& linea : {QRect(5, 8, 8, 1), QRect(5, 10, 10, 1), QRect(5, 12, 6, 1)})
        pintor.fillRect(linea, kAguamarina);
    pintor.fillRect(QRect(15, 17, 2, 1), kVerdeAzulado);
    pintor.fillRect(QRect(8, 19, 4, 2), kGris);
    caja(pintor, {4, 21, 12, 3}, kPlata);
    caja(pintor, {1, 25, 18, 5}, kPlata);
    // Seven keys, on the odd columns from 3 to 15.
    for (int x = 3; x < 17; x += 2)
        pintor.fillRect(QRect(x, 27, 1, 1), kGris);
    // Software box: front, side, top.
    pintor.setPen(kNegro);
    pintor.setBrush(kOliva);
    pintor.drawPolygon(QPolygon({QPoint(28, 11), QPoint(31, 8), QPoint(31, 26), QPoint(28, 29)}));
    pintor.setBrush(kBlanco);
    pintor.drawPolygon(QPolygon({QPoint(20, 11), QPoint(23, 8), QPoint(31, 8), QPoint(28, 11)}));
    // The front goes last: it shares column 28 with the side and row 11 with the top, and its
    // outline has to cover theirs.
    caja(pintor, {20, 11, 9, 19}, kAmarillo);
    pintor.fillRect(QRect(21, 15, 7, 3), kRojo);
    pintor.fillRect(QRect(22, 21, 5, 5), kAzulMarino);
    pintor.fillRect(QRect(24, 23, 1, 1), kAguamarina);
    return imagen;
}

// A simpler drawing of its own instead of a reduced copy of the large one, whose one-pixel details
// would blur. The side and top of the software box shrink to single strips of one pixel.
QPixmap iconoPequeno()
{
    QPixmap imagen(16, 16);
    imagen.fill(Qt::transparent);
    QPainter pintor(&imagen);
    caja(pintor, {0, 2, 10, 8}, kPlata);
    pintor.fillRect(QRect(1, 3, 8, 5), kAzulMarino);
    pintor.fillRect(QRect(2, 4, 4, 1), kAguamarina);
    pintor.fillRect(QRect(2, 6, 5, 1), kAguamarina);
    pintor.fillRect(QRect(4, 10, 2, 1), kGris);
    caja(pintor, {0, 11, 10, 4}, kPlata);
    pintor.fillRect(QRect(15, 4, 1, 10), kOliva);
    pintor.fillRect(QRect(11, 3, 5, 1), kBlanco);
    caja(pintor, {10, 4, 5, 11}, kAmarillo);
    pintor.fillRect(QRect(11, 7, 3, 2), kRojo);
    return imagen;
}

} // namespace

QPixmap imagenTierra() { return dibujarTierra(); }

QIcon iconoInformacion()
{
    QIcon icono;
    // With both sizes in the icon, Qt can pick the one that suits the place where it is shown.
    icono.addPixmap(iconoGrande());
    icono.addPixmap(iconoPequeno());
    return icono;
}

} // namespace shell
