// Draws an SVG icon as a PNG of the given size, for the hicolor sizes that the
// installation ships and the window icon. Run: rasterizar_icono <svg> <size> <png>.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "uso: rasterizar_icono <svg> <tamaño> <png>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QSvgRenderer dibujo(QString::fromLocal8Bit(argv[1]));
    const int lado = QByteArray(argv[2]).toInt();
    if (!dibujo.isValid() || lado <= 0) {
        std::fprintf(stderr, "rasterizar_icono: no se puede leer %s\n", argv[1]);
        return 1;
    }
    QImage imagen(lado, lado, QImage::Format_ARGB32_Premultiplied);
    imagen.fill(Qt::transparent);
    QPainter pintor(&imagen);
    pintor.setRenderHint(QPainter::Antialiasing);
    dibujo.render(&pintor);
    pintor.end();
    if (!imagen.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "rasterizar_icono: no se puede escribir %s\n", argv[3]);
        return 1;
    }
    return 0;
}
