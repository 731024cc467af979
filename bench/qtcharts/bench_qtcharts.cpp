// What Qt Charts costs on the chart's workload: one line series of N readings a
// 7 s apart on a date axis, in a 1200 x 700 view, offscreen. Prints the time from
// handing over the points to the first paint, three zoom redraws and the
// resident memory.
//
//   bench_qtcharts [N]   (N defaults to 1,000,000)

#include "../medicion.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>

#include <cstdio>

using medicion::ms;
using medicion::residenteMb;

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int filas = argc > 1 ? QByteArray(argv[1]).toInt() : 1000000;

    QElapsedTimer reloj;
    reloj.start();
    QList<QPointF> puntos;
    puntos.reserve(filas);
    // Milliseconds, as QDateTimeAxis wants; the temperatures of the record benchmark.
    for (int i = 0; i < filas; ++i)
        puntos.append(QPointF(1.0717e12 + i * 7000.0, i % 60));
    auto* serie = new QLineSeries;
    serie->replace(puntos);
    auto* grafico = new QChart;
    grafico->addSeries(serie);
    auto* tiempo = new QDateTimeAxis;
    auto* grados = new QValueAxis;
    grafico->addAxis(tiempo, Qt::AlignBottom);
    grafico->addAxis(grados, Qt::AlignLeft);
    serie->attachAxis(tiempo);
    serie->attachAxis(grados);
    QChartView vista(grafico);
    vista.resize(1200, 700);
    vista.show();
    QCoreApplication::processEvents();
    vista.repaint();
    std::printf("filas %d: abrir %.1f ms", filas, ms(reloj));
    for (int i = 0; i < 3; ++i) {
        reloj.restart();
        grafico->zoom(2);
        QCoreApplication::processEvents();
        vista.repaint();
        std::printf(", zoom %.1f ms", ms(reloj));
    }
    std::printf(", RSS %.0f MB\n", residenteMb());
    return 0;
}
