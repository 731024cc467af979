// What the chart draws of a range: a few points per column that keep each
// column's first, lowest, highest and last reading, lines broken at long
// silences, the columns of alarm "Inactivo"; and the marks of the time axis.

#include "basestation/analisis/core/decimacion.h"
#include "basestation/analisis/core/ejetiempo.h"

#include <QDate>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

using basestation::Decimado;
using basestation::FilaLeida;
using basestation::TablaInstantes;

namespace {

constexpr qint64 kDia = 86400;
const qint64 kInicio = QDate(2003, 12, 21).toJulianDay() * kDia;

struct Lectura {
    qint64 t;      // seconds after kInicio
    quint8 motor;  // 1..3, 0 another
    double grados; // NaN: not a number
    bool inactivo = false;
};

TablaInstantes tabla(const std::vector<Lectura>& lecturas)
{
    TablaInstantes t;
    qint64 id = 0;
    for (const Lectura& l : lecturas) {
        FilaLeida f;
        const qint64 s = kInicio + l.t;
        f.dia = qint32(s / kDia);
        f.segundo = qint32(s % kDia);
        f.grados = l.grados;
        f.motor = l.motor;
        f.alarma = l.inactivo ? basestation::kAlarmaInactivo : basestation::kAlarmaActivada;
        t.agregar(++id, f);
    }
    return t;
}

Decimado decimarEntre(const TablaInstantes& t, qint64 desde, qint64 hasta, int columnas)
{
    return basestation::decimar(t, double(kInicio + desde), double(kInicio + hasta), columnas);
}

// Every point of the series, in order, as (x, grados).
std::vector<std::pair<double, double>> puntos(const Decimado& d, int motor)
{
    std::vector<std::pair<double, double>> v;
    for (const auto& p : d.series[size_t(motor)].puntos)
        v.emplace_back(p.x, p.grados);
    return v;
}

} // namespace

class TestDecimacion : public QObject {
    Q_OBJECT

private slots:
    void casos_data();
    void casos();
    void columnasConservanExtremos();
    void inactivo_data();
    void inactivo();
    void marcas_data();
    void marcas();
};

using Puntos = std::vector<std::pair<double, double>>;
Q_DECLARE_METATYPE(Puntos)

void TestDecimacion::casos_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::addColumn<std::vector<Lectura>>("lecturas");
    QTest::addColumn<qint64>("desde");
    QTest::addColumn<qint64>("hasta");
    QTest::addColumn<Puntos>("motor1"); // the points of Motor1, x in columns of 100
    QTest::addColumn<int>("lineas");    // lines of Motor1
    QTest::addColumn<qint64>("filas");  // rows in range
    QTest::addColumn<double>("minimo");
    QTest::addColumn<double>("maximo");

    QTest::newRow("una fila") << std::vector<Lectura>{{500, 1, 27}} << qint64(0) << qint64(1000)
                              << Puntos{{50, 27}} << 1 << qint64(1) << 27.0 << 27.0;
    // Five readings in one second fall into one column: first, lowest, highest, last.
    QTest::newRow("mismo segundo")
        << std::vector<Lectura>{{500, 1, 22},
                                {500, 1, 20},
                                {500, 1, 30},
                                {500, 1, 25},
                                {500, 1, 24}}
        << qint64(0) << qint64(1000) << Puntos{{50, 22}, {50, 20}, {50, 30}, {50, 24}} << 1
        << qint64(5) << 20.0 << 30.0;
    // The highest before the lowest: drawn in that order.
    QTest::newRow("máximo antes")
        << std::vector<Lectura>{{500, 1, 25}, {501, 1, 31}, {502, 1, 19}, {503, 1, 26}} << qint64(0)
        << qint64(1000) << Puntos{{50, 25}, {50.1, 31}, {50.2, 19}, {50.3, 26}} << 1 << qint64(4)
        << 19.0 << 31.0;
    // Two days without a reading: two lines, not one across the gap.
    QTest::newRow("huecos de días")
        << std::vector<Lectura>{{0, 1, 21}, {60, 1, 22}, {3 * kDia, 1, 30}, {3 * kDia + 60, 1, 31}}
        << qint64(0) << 4 * kDia
        << Puntos{{0, 21},
                  {60.0 / (4 * kDia) * 100, 22},
                  {75, 30},
                  {(3 * kDia + 60.0) / (4 * kDia) * 100, 31}}
        << 2 << qint64(4) << 21.0 << 31.0;
    // An hour apart is still one line; a second more breaks it.
    QTest::newRow("una hora") << std::vector<Lectura>{{0, 1, 21}, {3600, 1, 22}} << qint64(0)
                              << qint64(7200) << Puntos{{0, 21}, {50, 22}} << 1 << qint64(2) << 21.0
                              << 22.0;
    QTest::newRow("una hora y un segundo")
        << std::vector<Lectura>{{0, 1, 21}, {3601, 1, 22}} << qint64(0) << qint64(7202)
        << Puntos{{0, 21}, {50, 22}} << 2 << qint64(2) << 21.0 << 22.0;
    // Readings just outside carry the line to the edges, and count for nothing.
    QTest::newRow("vecinos fuera")
        << std::vector<Lectura>{{-100, 1, 20}, {-50, 2, 35}, {500, 1, 25}, {1100, 1, 30}}
        << qint64(0) << qint64(1000) << Puntos{{-10, 20}, {50, 25}, {110, 30}} << 1 << qint64(1)
        << 25.0 << 25.0;
    // Not a number: left out of the lines (the rows still count as in the range).
    QTest::newRow("sin número") << std::vector<Lectura>{{100, 1, nan}, {500, 1, 26}} << qint64(0)
                                << qint64(1000) << Puntos{{50, 26}} << 1 << qint64(2) << 26.0
                                << 26.0;
    QTest::newRow("nada en el rango")
        << std::vector<Lectura>{{5000, 1, 26}} << qint64(0) << qint64(1000) << Puntos{{500, 26}}
        << 1 << qint64(0) << 0.0 << 0.0;
}

void TestDecimacion::casos()
{
    QFETCH(std::vector<Lectura>, lecturas);
    QFETCH(qint64, desde);
    QFETCH(qint64, hasta);
    QFETCH(Puntos, motor1);
    QFETCH(int, lineas);
    QFETCH(qint64, filas);
    QFETCH(double, minimo);
    QFETCH(double, maximo);
    const TablaInstantes t = tabla(lecturas);
    const Decimado d = decimarEntre(t, desde, hasta, 100);
    const Puntos p = puntos(d, 1);
    QCOMPARE(p.size(), motor1.size());
    for (size_t i = 0; i < p.size(); ++i) {
        QVERIFY2(std::abs(p[i].first - motor1[i].first) < 1e-6,
                 qPrintable(QStringLiteral("x %1: %2").arg(i).arg(p[i].first)));
        QCOMPARE(p[i].second, motor1[i].second);
    }
    QCOMPARE(int(d.series[1].cortes.size()), lineas);
    QCOMPARE(d.filas, filas);
    QCOMPARE(d.conDatos, filas > 0 && minimo > 0);
    if (d.conDatos) {
        QCOMPARE(d.minimo, minimo);
        QCOMPARE(d.maximo, maximo);
    }
}

// A hundred thousand readings over one hour in 50 columns: at most four points a
// column and series, and each column's lowest and highest among them.
void TestDecimacion::columnasConservanExtremos()
{
    std::vector<Lectura> lecturas;
    QRandomGenerator azar(17);
    for (int i = 0; i < 100000; ++i)
        lecturas.push_back({i * 3600 / 100000, quint8(1 + i % 3), 15 + azar.bounded(2000) / 100.0});
    const TablaInstantes t = tabla(lecturas);
    const int columnas = 50;
    const Decimado d = decimarEntre(t, 0, 3600, columnas);
    QCOMPARE(d.filas, qint64(lecturas.size()));
    for (int motor = 1; motor <= 3; ++motor) {
        std::vector<double> bajo(columnas, 1e9), alto(columnas, -1e9);
        for (const Lectura& l : lecturas) {
            if (l.motor != motor)
                continue;
            const int c = std::min(columnas - 1, int(l.t * columnas / 3600));
            bajo[size_t(c)] = std::min(bajo[size_t(c)], l.grados);
            alto[size_t(c)] = std::max(alto[size_t(c)], l.grados);
        }
        std::vector<double> bajoVisto(columnas, 1e9), altoVisto(columnas, -1e9);
        std::vector<int> cuantos(columnas, 0);
        for (const auto& p : d.series[size_t(motor)].puntos) {
            const int c = std::min(columnas - 1, int(p.x));
            ++cuantos[size_t(c)];
            bajoVisto[size_t(c)] = std::min(bajoVisto[size_t(c)], p.grados);
            altoVisto[size_t(c)] = std::max(altoVisto[size_t(c)], p.grados);
        }
        for (int c = 0; c < columnas; ++c) {
            QVERIFY2(cuantos[size_t(c)] <= 4, qPrintable(QString::number(cuantos[size_t(c)])));
            QCOMPARE(bajoVisto[size_t(c)], bajo[size_t(c)]);
            QCOMPARE(altoVisto[size_t(c)], alto[size_t(c)]);
        }
    }
}

void TestDecimacion::inactivo_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using Tramos = std::vector<std::pair<int, int>>;
    QTest::addColumn<std::vector<Lectura>>("lecturas");
    QTest::addColumn<Tramos>("tramos"); // columns of 100 over 1000 s
    // From the "Inactivo" row to the next row, whatever its motor.
    QTest::newRow("hasta la siguiente")
        << std::vector<Lectura>{{100, 1, 25, true}, {300, 2, 27}} << Tramos{{10, 30}};
    // The next row more than an hour away: only the row's own column.
    QTest::newRow("siguiente lejos")
        << std::vector<Lectura>{{100, 1, 25, true}, {100 + 3601, 2, 27}} << Tramos{{10, 11}};
    QTest::newRow("la última") << std::vector<Lectura>{{500, 1, 25, true}} << Tramos{{50, 51}};
    // Several in a row make one period; a temperature that is no number still tells the alarm.
    QTest::newRow("seguidas") << std::vector<Lectura>{{100, 1, 25, true},
                                                      {200, 1, nan, true},
                                                      {400, 3, 31},
                                                      {600, 3, 31, true},
                                                      {700, 1, 22}}
                              << Tramos{{10, 40}, {60, 70}};
    // Begun before the range: shaded from its left edge.
    QTest::newRow("desde antes") << std::vector<Lectura>{{-200, 1, 25, true}, {200, 1, 25}}
                                 << Tramos{{0, 20}};
    QTest::newRow("acabado antes")
        << std::vector<Lectura>{{-200, 1, 25, true}, {-100, 1, 25}, {200, 1, 25}} << Tramos{};
}

void TestDecimacion::inactivo()
{
    using Tramos = std::vector<std::pair<int, int>>;
    QFETCH(std::vector<Lectura>, lecturas);
    QFETCH(Tramos, tramos);
    const TablaInstantes t = tabla(lecturas);
    QCOMPARE(decimarEntre(t, 0, 1000, 100).inactivo, tramos);
}

void TestDecimacion::marcas_data()
{
    QTest::addColumn<qint64>("tramo");    // seconds across 1,000 pixels
    QTest::addColumn<qint64>("paso");     // seconds between marks; 0: months
    QTest::addColumn<QString>("primera"); // text of the first mark
    QTest::addColumn<QString>("fecha");   // date under it
    const qint64 d = kDia;
    QTest::newRow("dos minutos") << qint64(120) << qint64(15) << "10:00:00"
                                 << "21/12/2003";
    QTest::newRow("seis horas") << qint64(6 * 3600) << qint64(3600) << "10:00"
                                << "21/12/2003";
    QTest::newRow("dos días") << 2 * d << qint64(21600) << "12:00"
                              << "21/12/2003";
    QTest::newRow("diez días") << 10 * d << 2 * d << "22/12/2003"
                               << "";
    // Weeks start on a Monday: 22/12/2003 was one.
    QTest::newRow("un mes") << 30 * d << 7 * d << "22/12/2003"
                            << "";
    QTest::newRow("seis meses") << 183 * d << qint64(0) << "ene 2004"
                                << "";
    QTest::newRow("diez años") << 3653 * d << qint64(0) << "2004"
                               << "";
}

void TestDecimacion::marcas()
{
    QFETCH(qint64, tramo);
    QFETCH(qint64, paso);
    QFETCH(QString, primera);
    QFETCH(QString, fecha);
    const double t0 = double(kInicio + 10 * 3600), t1 = t0 + double(tramo);
    const std::vector<basestation::MarcaTiempo> m = basestation::marcasTiempo(t0, t1, 1000, 110);
    QVERIFY(m.size() >= 2);
    QCOMPARE(m.front().texto, primera);
    QCOMPARE(m.front().fecha, fecha);
    for (size_t i = 0; i < m.size(); ++i) {
        QVERIFY(m[i].t >= t0 && m[i].t <= t1);
        if (i > 0)
            QVERIFY2((m[i].t - m[i - 1].t) / double(tramo) * 1000 >= 110,
                     "marcas demasiado juntas");
        const QDate dia = QDate::fromJulianDay(qint64(m[i].t) / kDia);
        if (paso > 0)
            QCOMPARE(qint64(m[i].t) % paso, qint64(0));
        else
            QCOMPARE(dia.day(), 1);
        if (paso == 7 * kDia)
            QCOMPARE(dia.dayOfWeek(), 1);
        // The date is written again under the first mark of each day only.
        if (i > 0 && paso > 0 && paso < kDia)
            QCOMPARE(m[i].fecha.isEmpty(), QDate::fromJulianDay(qint64(m[i - 1].t) / kDia) == dia);
    }
}

QTEST_GUILESS_MAIN(TestDecimacion)
#include "test_decimacion.moc"
