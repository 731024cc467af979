// Draws the six motor-state pictures once; the PNGs it writes are kept as
// resources of the base-station windows. Run: dibujar_motores <folder>.

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>

namespace {

constexpr int ancho = 313;
constexpr int alto = 206;

// Later shapes cover earlier ones, so the order is body, frame, duct, blades, hub, screws, label.
// The positions are fixed pixels of an image of ancho by alto and do not scale with it. The
// painter is left with the last pen, brush and font.
void dibujarVentilador(QPainter& p, int motor)
{
    // Motor body behind the fan, seen from three quarters.
    QLinearGradient cuerpo(0, 40, 0, 170);
    cuerpo.setColorAt(0, QColor(200, 204, 210));
    cuerpo.setColorAt(0.5, QColor(120, 126, 136));
    cuerpo.setColorAt(1, QColor(70, 74, 82));
    p.setPen(QPen(QColor(40, 40, 45), 1.5));
    p.setBrush(cuerpo);
    p.drawRoundedRect(QRectF(92, 62, 78, 86), 8, 8);
    p.setPen(QPen(QColor(60, 62, 70), 1));
    // The ribs stand at x = 104, 115 and so on to 159. The frame drawn next reaches x = 156, so
    // just the last rib stays in sight beside it.
    for (int i = 0; i < 6; ++i)
        p.drawLine(QPointF(104 + i * 11, 66), QPointF(104 + i * 11, 144));

    // Square frame with the round duct of an axial fan.
    const QPointF centro(82, 100);
    QLinearGradient marco(0, 18, 0, 182);
    marco.setColorAt(0, QColor(90, 96, 108));
    marco.setColorAt(1, QColor(35, 38, 46));
    p.setPen(QPen(QColor(20, 20, 24), 2));
    p.setBrush(marco);
    p.drawRoundedRect(QRectF(8, 26, 148, 148), 14, 14);
    QRadialGradient ducto(centro, 68);
    ducto.setColorAt(0, QColor(30, 32, 38));
    ducto.setColorAt(1, QColor(70, 74, 84));
    p.setBrush(ducto);
    p.drawEllipse(centro, 66, 66);

    // Five swept blades.
    for (int i = 0; i < 5; ++i) {
        // Without save and restore the translation and the turn of one blade would add to those of
        // the next. The blades are drawn around (0, 0) and stand at 10, 82, 154, 226 and 298
        // degrees.
        p.save();
        p.translate(centro);
        p.rotate(i * 72.0 + 10);
        QPainterPath aspa;
        aspa.moveTo(12, -6);
        aspa.cubicTo(30, -30, 58, -26, 62, -4);
        aspa.cubicTo(50, 6, 30, 10, 12, 8);
        aspa.closeSubpath();
        QLinearGradient brillo(12, -20, 60, 10);
        brillo.setColorAt(0, QColor(176, 200, 226));
        brillo.setColorAt(1, QColor(72, 104, 146));
        p.setPen(QPen(QColor(30, 44, 70), 1));
        p.setBrush(brillo);
        p.drawPath(aspa);
        p.restore();
    }
    // The hub comes after the blades to hide their roots: these start 12 to the right of the
    // centre, inside its radius of 15. The gradient's centre is moved up and left for a highlight
    // there.
    QRadialGradient cubo(centro - QPointF(4, 4), 20);
    cubo.setColorAt(0, QColor(235, 235, 240));
    cubo.setColorAt(1, QColor(110, 114, 124));
    p.setPen(QPen(QColor(30, 30, 36), 1.5));
    p.setBrush(cubo);
    p.drawEllipse(centro, 15, 15);

    // Mounting screws in the corners of the frame.
    p.setBrush(QColor(190, 190, 196));
    for (const QPointF& tornillo :
         {QPointF(22, 40), QPointF(142, 40), QPointF(22, 160), QPointF(142, 160)})
        p.drawEllipse(tornillo, 4, 4);

    // "Motor" and its digit in the lower-left corner.
    QFont letra(QStringLiteral("Liberation Sans"));
    // A size in pixels keeps the text in proportion to the image whatever the screen's resolution;
    // a size in points would depend on it.
    letra.setPixelSize(17);
    letra.setBold(true);
    p.setFont(letra);
    // The label runs from y = 178 to 202, between the frame's lower edge at 174 and the image's at
    // 206.
    const QRectF rotulo(4, 178, 90, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRoundedRect(rotulo, 4, 4);
    p.setPen(QColor(10, 30, 110));
    p.drawText(rotulo, Qt::AlignCenter, QStringLiteral("Motor %1").arg(motor));
}

// The panel is the same in both states; without an active alarm the crossing out is added on top,
// so it has to be drawn last.
void dibujarAlarma(QPainter& p, bool activa)
{
    const QRectF panel(186, 22, 120, 162);
    QLinearGradient rojo(panel.topLeft(), panel.bottomLeft());
    rojo.setColorAt(0, QColor(236, 40, 36));
    rojo.setColorAt(1, QColor(160, 10, 12));
    p.setPen(QPen(QColor(90, 0, 0), 2));
    p.setBrush(rojo);
    p.drawRoundedRect(panel, 10, 10);

    // The alarm symbol: a dot between curved lines.
    const QPointF centro(panel.center().x(), 82);
    QPen blanco(Qt::white, 5, Qt::SolidLine, Qt::RoundCap);
    p.setPen(blanco);
    p.setBrush(Qt::NoBrush);
    for (int r : {18, 32}) {
        const QRectF arco(centro.x() - r, centro.y() - r, 2 * r, 2 * r);
        // drawArc counts in sixteenths of a degree, counterclockwise from three o'clock: from 135
        // over 90 degrees gives 135 to 225, the left side, and from -45 gives -45 to 45, the
        // right.
        p.drawArc(arco, 135 * 16, 90 * 16); // left
        p.drawArc(arco, -45 * 16, 90 * 16); // right
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(centro, 8, 8);

    QFont letra(QStringLiteral("Liberation Sans"));
    letra.setPixelSize(22);
    letra.setBold(true);
    p.setFont(letra);
    p.setPen(Qt::white);
    p.drawText(QRectF(panel.left(), 136, panel.width(), 32), Qt::AlignCenter,
               QStringLiteral("ALARMA"));

    if (!activa) {
        // Crossed out: a circle with a slash over the symbol.
        QPen tachado(QColor(20, 20, 20), 7, Qt::SolidLine, Qt::RoundCap);
        p.setPen(tachado);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centro, 44, 44);
        // The slash ends on the circle: at 45 degrees a radius of 44 gives 44 * 0.7071, about
        // 31.1, in x and in y.
        const qreal d = 44 * M_SQRT1_2;
        p.drawLine(centro + QPointF(-d, -d), centro + QPointF(d, d));
    }
}

QImage dibujar(int motor, bool activa)
{
    // A new QImage has undefined pixels, so the background has to fill the whole of it before
    // anything else is drawn.
    QImage imagen(ancho, alto, QImage::Format_RGB32);
    QPainter p(&imagen);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fondo(0, 0, 0, alto);
    fondo.setColorAt(0, QColor(246, 247, 250));
    fondo.setColorAt(1, QColor(206, 212, 222));
    p.fillRect(imagen.rect(), fondo);
    dibujarVentilador(p, motor);
    dibujarAlarma(p, activa);
    return imagen;
}

} // namespace

// Stops with exit code 1 at the first picture that cannot be written; those written before it stay
// in the folder.
int main(int argc, char* argv[])
{
    // Has to be set before QApplication is built, which picks the platform then. Offscreen lets
    // the program run without a display, while the application object still provides the fonts for
    // drawText.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString carpeta = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(carpeta);
    // Numbers as the decoding gives them: motor and whether the alarm is active.
    const struct {
        int numero, motor;
        bool activa;
    } imagenes[]
        = {{1, 1, true}, {2, 3, false}, {3, 3, true}, {4, 2, true}, {5, 2, false}, {6, 1, false}};
    for (const auto& i : imagenes) {
        const QString ruta = QStringLiteral("%1/imagen%2.png").arg(carpeta).arg(i.numero);
        // The format follows from the .png ending. A folder that mkpath could not make shows up
        // here as a failed write.
        if (!dibujar(i.motor, i.activa).save(ruta)) {
            std::fprintf(stderr, "no se pudo escribir %s\n", qPrintable(ruta));
            return 1;
        }
    }
    return 0;
}
