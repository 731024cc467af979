// "Gráfico de Temperaturas" on a file of known rows: what it shows and counts,
// zoom with the wheel and with a rectangle, moving, everything again; a row
// recorded while it is open drawn with the next frame, without reading the file
// again; printing, saving as PNG and PDF, exporting the rows in view.

#include "tests/basestation/analisis/core/archivoprueba.h"

#include "basestation/analisis/core/indiceregistros.h"
#include "basestation/analisis/elegirarchivo.h"
#include "basestation/analisis/grafico/frmgrafico.h"
#include "basestation/analisis/lienzografico.h"
#include "basestation/records/core/almacen.h"
#include "shell/impresion.h"
#include "tests/common/avisosgrabados.h"
#include "tests/common/controles.h"
#include "tests/common/dialogopdf.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

using basestation::LienzoGrafico;
using basestation::VistaGrafico;

namespace {

const qint64 kDia21 = QDate(2003, 12, 21).toJulianDay() * 86400;

void rueda(QWidget* w, QPoint donde, int grados)
{
    QWheelEvent e(QPointF(donde), QPointF(w->mapToGlobal(donde)), QPoint(), QPoint(0, grados * 8),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

} // namespace

class TestFrmGrafico : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void abrir();
    void acercarYMover();
    void filaEnVivo();
    void imprimirYGuardar();
    void exportarLoQueSeVe();

private:
    QString ruta() const { return dir_->filePath(QStringLiteral("TEMPERATURA.mdb")); }
    template <typename T> T* hijo(const char* nombre)
    {
        return ventana_->findChild<T*>(QLatin1String(nombre));
    }
    LienzoGrafico* lienzo() { return hijo<LienzoGrafico>("picGrafico"); }
    // Lets the window draw what is pending, as the next frame does.
    void unCuadro() { QCoreApplication::processEvents(); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<pruebas::AvisosGrabados> avisos_;
    std::unique_ptr<basestation::frmGrafico> ventana_;
};

void TestFrmGrafico::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    avisos_ = std::make_unique<pruebas::AvisosGrabados>();
    QVERIFY(pruebas::escribirArchivo(ruta(), pruebas::filasConocidas()));
    ventana_ = std::make_unique<basestation::frmGrafico>(ruta());
    ventana_->setAttribute(Qt::WA_DeleteOnClose, false);
    ventana_->show();
    QVERIFY(QTest::qWaitForWindowExposed(ventana_.get()));
    unCuadro();
}

void TestFrmGrafico::cleanup()
{
    ventana_.reset();
    basestation::instalarElegirArchivo({});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    avisos_.reset();
    dir_.reset();
}

void TestFrmGrafico::abrir()
{
    QCOMPARE(ventana_->windowTitle(), QStringLiteral("Gráfico de Temperaturas"));
    QCOMPARE(hijo<QLabel>("lblSinFecha")->text(),
             QStringLiteral("3 registros sin fecha u hora legible"));
    QCOMPARE(hijo<QLabel>("lblSinTemperatura")->text(),
             QStringLiteral("2 registros sin temperatura numérica"));
    const QStringList items{QStringLiteral("&Imprimir"), QStringLiteral("&Guardar imagen..."),
                            QStringLiteral("&Exportar...")};
    QStringList vistos;
    for (const char* nombre : {"MnuImprimir", "mnuGuardarImagen", "mnuExportar"})
        vistos << hijo<QAction>(nombre)->text();
    QCOMPARE(vistos, items);

    // Everything in view: the first and last readable rows, no message.
    LienzoGrafico* l = lienzo();
    QVERIFY(l->muestraTodo());
    QVERIFY(l->pintados() > 0);
    const VistaGrafico v = l->vista();
    QVERIFY(v.t0 <= double(kDia21 + 22 * 3600));
    QVERIFY(v.t1 >= double(kDia21 + 86400 + 8 * 3600 + 99 * 60));
    QCOMPARE(l->decimado().filas, qint64(297));
    for (int motor = 1; motor <= 3; ++motor)
        QVERIFY(l->decimado().series[size_t(motor)].lecturas > 90);
    QCOMPARE(l->decimado().series[0].lecturas, qint64(5)); // "Motor 1" and the made-up motors
    QVERIFY(!l->decimado().inactivo.empty());
    QVERIFY(v.y0 < -5 && v.y1 > 34);
    QVERIFY(hijo<QLabel>("lblRango")->text().startsWith(QStringLiteral("Del 21/12/2003 ")));
    QVERIFY(avisos_->avisos.isEmpty());
    // A record file has one station: no chooser.
    QVERIFY(!ventana_->findChild<QWidget*>(QStringLiteral("cboEstacion")));
    QCOMPARE(l->decimado().series.size(), size_t(4));
}

void TestFrmGrafico::acercarYMover()
{
    LienzoGrafico* l = lienzo();
    const QRectF t = l->trazado();
    const VistaGrafico todo = l->vista();
    const double ancho = todo.t1 - todo.t0;

    // One notch of the wheel at the middle: 0.8 of the range, around the pointer.
    rueda(l, t.center().toPoint(), 15);
    unCuadro();
    VistaGrafico v = l->vista();
    QVERIFY(!l->muestraTodo());
    QVERIFY(std::abs((v.t1 - v.t0) - ancho * 0.8) < 1);
    const double medio = todo.t0 + (t.center().x() - t.left()) / t.width() * ancho;
    QVERIFY(v.t0 < medio && v.t1 > medio);
    rueda(l, t.center().toPoint(), -15);
    unCuadro();
    v = l->vista();
    QVERIFY(std::abs((v.t1 - v.t0) - ancho) < 1);

    // A rectangle over the left quarter, from 30 to 20 degrees.
    const VistaGrafico antes = l->vista();
    const auto x = [&](double parte) { return int(t.left() + parte * t.width()); };
    const double y30 = t.bottom() - (30 - antes.y0) / (antes.y1 - antes.y0) * t.height();
    const double y20 = t.bottom() - (20 - antes.y0) / (antes.y1 - antes.y0) * t.height();
    QTest::mousePress(l, Qt::LeftButton, {}, QPoint(x(0), int(y30)));
    QTest::mouseMove(l, QPoint(x(0.25), int(y20)));
    QTest::mouseRelease(l, Qt::LeftButton, {}, QPoint(x(0.25), int(y20)));
    unCuadro();
    v = l->vista();
    QVERIFY2(std::abs(v.t0 - antes.t0) < ancho / 200, qPrintable(QString::number(v.t0 - antes.t0)));
    QVERIFY(std::abs((v.t1 - v.t0) - ancho / 4) < ancho / 100);
    QVERIFY(std::abs(v.y1 - 30) < 0.5 && std::abs(v.y0 - 20) < 0.5);
    QVERIFY(l->decimado().filas < 297 && l->decimado().filas > 0);
    // Every point drawn lies in the range (the one each side that carries a line aside).
    for (const auto& s : l->decimado().series)
        for (size_t i = 1; i + 1 < s.puntos.size(); ++i)
            QVERIFY(s.puntos[i].x >= -1 && s.puntos[i].x <= t.width() + 1);

    // Dragged with the right button half the width to the left: later times.
    const VistaGrafico movida = l->vista();
    QTest::mousePress(l, Qt::RightButton, {}, QPoint(x(0.75), int(t.center().y())));
    QTest::mouseMove(l, QPoint(x(0.25), int(t.center().y())));
    QTest::mouseRelease(l, Qt::RightButton, {}, QPoint(x(0.25), int(t.center().y())));
    unCuadro();
    v = l->vista();
    const double tramo = movida.t1 - movida.t0;
    QVERIFY(std::abs((v.t0 - movida.t0) - tramo / 2) < tramo / 100);

    // "Ver todo" puts everything back, temperatures fitted again.
    hijo<QPushButton>("cmdVerTodo")->click();
    unCuadro();
    v = l->vista();
    QVERIFY(l->muestraTodo());
    QCOMPARE(v.t0, todo.t0);
    QCOMPARE(v.y0, todo.y0);
}

// A row the station records while the chart is open shows with the next frame,
// read alone from the file; a deleted one goes.
void TestFrmGrafico::filaEnVivo()
{
    LienzoGrafico* l = lienzo();
    basestation::IndiceRegistros* indice = basestation::IndiceRegistros::tomar(ruta());
    QCOMPARE(indice->lecturasCompletas(), 1);
    basestation::AlmacenRegistros* almacen = basestation::AlmacenRegistros::tomar(ruta());
    QSignalSpy agregadas(almacen, &basestation::AlmacenRegistros::filaAgregada);
    const int antes = l->pintados();
    almacen->agregar({QStringLiteral("Motor3"), QStringLiteral("22/12/2003"), QStringLiteral("37"),
                      QStringLiteral("Inactivo"), QStringLiteral("11:00:00")});
    // The chart follows the commit, which the writer's thread tells.
    almacen->esperar();
    QCOMPARE(agregadas.count(), 1);
    const qint64 id = agregadas.first().at(0).toLongLong();
    QCOMPARE(id, qint64(301));
    unCuadro();
    QVERIFY(l->pintados() > antes);
    QCOMPARE(l->decimado().filas, qint64(298));
    const VistaGrafico v = l->vista();
    const double cuando = double(kDia21 + 86400 + 11 * 3600);
    QVERIFY(v.t1 > cuando);
    const auto& motor3 = l->decimado().series[3].puntos;
    QVERIFY(!motor3.empty());
    QCOMPARE(motor3.back().grados, 37.0);
    QVERIFY(
        std::abs(l->trazado().left()
                 + motor3.back().x * l->trazado().width() / std::lround(l->trazado().width())
                 - (l->trazado().left() + (cuando - v.t0) / (v.t1 - v.t0) * l->trazado().width()))
        < 2);
    QVERIFY(v.y1 > 37);
    QCOMPARE(indice->lecturasCompletas(), 1);

    QVERIFY(almacen->borrar(id));
    unCuadro();
    QCOMPARE(l->decimado().filas, qint64(297));
    QVERIFY(l->decimado().series[3].puntos.back().grados != 37.0);
    QCOMPARE(indice->lecturasCompletas(), 1);
    almacen->soltar();
    indice->soltar();
}

void TestFrmGrafico::imprimirYGuardar()
{
    const QString pdf = dir_->filePath(QStringLiteral("impreso.pdf"));
    {
        pruebas::DialogoPdf dialogo(pdf);
        dialogo.copias = 2;
        hijo<QAction>("MnuImprimir")->trigger();
    }
    QCOMPARE(pruebas::paginasPdf(pdf), 2);
    QCOMPARE(pruebas::lineasEscritas(ventana_.get()),
             (QStringList{QStringLiteral("Inicio: 1"), QStringLiteral("Fin: 1"),
                          QStringLiteral("Copias: 2")}));
    // Written where no control stands ("Ver todo" is at the top left).
    bool tinta = false;
    QCOMPARE(pruebas::bajoLasLineas(ventana_.get(), &tinta), QStringList());
    QVERIFY(tinta);
    {
        pruebas::DialogoPdf cancelar(pdf);
        cancelar.aceptar = false;
        hijo<QAction>("MnuImprimir")->trigger();
    }
    QCOMPARE(avisos_->avisos.size(), 1);
    QCOMPARE(avisos_->avisos.front().texto, QStringLiteral("No se definio nada en la impresora"));

    QString destino;
    basestation::instalarElegirArchivo(
        [&](QWidget*, const QString&, const QString&, const QString&) { return destino; });
    destino = dir_->filePath(QStringLiteral("grafico"));
    hijo<QAction>("mnuGuardarImagen")->trigger();
    QImage png(destino + QStringLiteral(".png"));
    QVERIFY(!png.isNull());
    QCOMPARE(png.size(), lienzo()->size() * 2);
    // Not blank: the lines of three motors in their colours.
    int color = 0;
    for (int y = 0; y < png.height(); y += 2)
        for (int x = 0; x < png.width(); x += 2)
            if (png.pixelColor(x, y).saturation() > 150)
                ++color;
    QVERIFY(color > 200);

    destino = dir_->filePath(QStringLiteral("grafico.pdf"));
    hijo<QAction>("mnuGuardarImagen")->trigger();
    QCOMPARE(pruebas::paginasPdf(destino), 1);

    destino = dir_->filePath(QStringLiteral("no/existe/grafico.png"));
    hijo<QAction>("mnuGuardarImagen")->trigger();
    QCOMPARE(avisos_->avisos.size(), 2);
    QVERIFY(
        avisos_->avisos.back().texto.startsWith(QStringLiteral("No se pudo guardar la imagen")));
}

// The rows of the range in view, every motor; those out of view and those without
// a readable date and time stay out.
void TestFrmGrafico::exportarLoQueSeVe()
{
    lienzo()->fijarTiempo(double(kDia21 + 86400), double(kDia21 + 86400 + 3600));
    unCuadro();
    const QString csv = dir_->filePath(QStringLiteral("vista.csv"));
    basestation::instalarElegirArchivo(
        [&](QWidget*, const QString&, const QString&, const QString&) { return csv; });
    hijo<QAction>("mnuExportar")->trigger();
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lineas = f.readAll().split('\n');
    int esperadas = 0;
    for (const pruebas::FilaConocida& fila : pruebas::filasConocidas())
        if (fila.instante && *fila.instante >= kDia21 + 86400 && *fila.instante <= kDia21 + 90000)
            ++esperadas;
    QCOMPARE(esperadas, 60);
    QCOMPARE(lineas.size(), 1 + esperadas + 1);
    // The wall-clock time, then the instant with this system's offset.
    QVERIFY(lineas[1].contains(";\"00:00:00\";\"2003-12-22T00:00:00"));
    QVERIFY(lineas[esperadas].contains(";\"01:00:00\";\"2003-12-22T01:00:00"));
}

QTEST_MAIN(TestFrmGrafico)
#include "test_frmgrafico.moc"
