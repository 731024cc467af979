// The frame limit behind the station window's repaint and the status list's
// layout: at most one run per interval, and a held-back run always comes.

#include "shell/limitecuadro.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QTimerEvent>
#include <QtTest>

using shell::LimiteCuadro;

namespace {

// Stands for the window or the list: counts the frames its limit hands it.
class Dueno : public QObject {
public:
    LimiteCuadro cuadro;
    int cuadros = 0;
    int ajenos = 0;
    QElapsedTimer desde;
    qint64 llegada = -1; // ms from desde to the first frame

protected:
    void timerEvent(QTimerEvent* evento) override
    {
        if (!cuadro.esSuyo(evento)) {
            ++ajenos;
            return;
        }
        if (cuadros++ == 0 && desde.isValid())
            llegada = desde.elapsed();
    }
};

} // namespace

class TestLimiteCuadro : public QObject {
    Q_OBJECT
private slots:
    void primeraVezEnSeguida();
    void retenidaLlegaUnaVez_data();
    void retenidaLlegaUnaVez();
    void cumplidoCancela();
    void eventoAjeno();
};

void TestLimiteCuadro::primeraVezEnSeguida()
{
    Dueno d;
    QVERIFY(d.cuadro.ahora(&d));
    // Right after: held back.
    QVERIFY(!d.cuadro.ahora(&d));
}

void TestLimiteCuadro::retenidaLlegaUnaVez_data()
{
    QTest::addColumn<int>("intervalo");
    QTest::addColumn<int>("holgura");
    QTest::newRow("un cuadro") << LimiteCuadro::kCuadroMs << 0;
    QTest::newRow("con holgura") << LimiteCuadro::kCuadroMs << 2;
    QTest::newRow("largo") << 200 << 0;
}

void TestLimiteCuadro::retenidaLlegaUnaVez()
{
    QFETCH(int, intervalo);
    QFETCH(int, holgura);
    Dueno d;
    QVERIFY(d.cuadro.ahora(&d, intervalo, holgura));
    d.desde.start();
    // However often it is asked for within the interval: one frame, when it is over.
    for (int i = 0; i < 100; ++i)
        QVERIFY(!d.cuadro.ahora(&d, intervalo, holgura));
    QTRY_COMPARE_WITH_TIMEOUT(d.cuadros, 1, 5000);
    QVERIFY2(d.llegada >= intervalo - holgura - 1, qPrintable(QString::number(d.llegada)));
    QTest::qWait(2 * intervalo);
    QCOMPARE(d.cuadros, 1);
    // The frame has come: the work runs.
    QVERIFY(d.cuadro.ahora(&d, intervalo, holgura));
    QCOMPARE(d.ajenos, 0);
}

void TestLimiteCuadro::cumplidoCancela()
{
    Dueno d;
    QVERIFY(d.cuadro.ahora(&d));
    QVERIFY(!d.cuadro.ahora(&d));
    // Run by other means (a paint that came anyway): no frame comes, and the
    // interval starts again.
    d.cuadro.cumplido();
    QVERIFY(d.cuadro.transcurrido() < LimiteCuadro::kCuadroMs);
    QVERIFY(!d.cuadro.ahora(&d, 10 * LimiteCuadro::kCuadroMs));
    d.cuadro.cumplido();
    QTest::qWait(3 * LimiteCuadro::kCuadroMs);
    QCOMPARE(d.cuadros, 0);
}

void TestLimiteCuadro::eventoAjeno()
{
    Dueno d;
    QVERIFY(d.cuadro.ahora(&d));
    QVERIFY(!d.cuadro.ahora(&d, 500));
    // The owner's own timer is not taken for the frame, which still comes.
    QBasicTimer propio;
    propio.start(1, &d);
    QTRY_VERIFY_WITH_TIMEOUT(d.ajenos > 0, 2000);
    propio.stop();
    QCOMPARE(d.cuadros, 0);
    QTRY_COMPARE_WITH_TIMEOUT(d.cuadros, 1, 5000);
}

QTEST_GUILESS_MAIN(TestLimiteCuadro)
#include "test_limitecuadro.moc"
