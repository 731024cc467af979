/*
 * Tests the entry window, which counts down some seconds and then opens the station window picked
 * with its radio buttons: frmControl for serial, frmInternet for internet. Accepting opens it
 * sooner. Each test calls crear, which registers the windows and shows the entry window, and then
 * makes the seconds pass by calling the timer's slot directly. The results are read from the
 * label, the timer and the list of station windows loaded so far.
 */
#include "shell/frmentrada.h"
#include "shell/ventanas.h"
#include "tests/common/ventanasprueba.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

using shell::ConfigEntrada;
using shell::frmEntrada;

class TestFrmEntrada : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void arranque_data();
    void arranque();
    void cuentaAtras_data();
    void cuentaAtras();
    void aceptar_data();
    void aceptar();
    void aceptarEnElUltimoSegundo();

private:
    frmEntrada* crear(qint16 segundos);
    // The slot is looked up by its name at run time, so renaming it in the window would not break
    // the build, only these tests.
    void tick() { QMetaObject::invokeMethod(ventana, "tmrControl_timeout"); }
    QString etiqueta() const
    {
        return ventana->findChild<QLabel*>(QStringLiteral("lblRegresivo"))->text();
    }
    QTimer* temporizador() const
    {
        return ventana->findChild<QTimer*>(QStringLiteral("tmrControl"));
    }

    // Set by crear in each test and closed through pruebas::cerrarVentanas; the test does not
    // delete it.
    frmEntrada* ventana = nullptr;
    // Gets a name when a station window is loaded, not each time it is shown. crear hands out its
    // address and it is filled later, during the ticks or the click.
    QStringList mostradas;
};

frmEntrada* TestFrmEntrada::crear(qint16 segundos)
{
    ConfigEntrada c;
    c.segundos = segundos;
    auto& v = shell::Ventanas::instancia();
    // The configuration is captured by value because the registered function can outlive this
    // call.
    v.registrar(QStringLiteral("frmEntrada"), [c] { return new frmEntrada(c); });
    pruebas::registrarVacias({QStringLiteral("frmControl"), QStringLiteral("frmInternet")},
                             &mostradas);
    // The cast relies on the function registered above under the same name. The station windows
    // are registered by now too, so a tick or a click can open them.
    ventana = static_cast<frmEntrada*>(v.mostrar(QStringLiteral("frmEntrada")));
    return ventana;
}

// QtTest uses one object for all the tests and rows, so the names of the previous one must go.
void TestFrmEntrada::init() { mostradas.clear(); }
void TestFrmEntrada::cleanup() { pruebas::cerrarVentanas(); }

void TestFrmEntrada::arranque_data()
{
    QTest::addColumn<int>("segundos");
    QTest::addColumn<QString>("texto");
    QTest::newRow("basestation") << 10 << "00:00:10";
    QTest::newRow("fieldstation") << 15 << "00:00:15";
}

void TestFrmEntrada::arranque()
{
    QFETCH(int, segundos);
    QFETCH(QString, texto);
    crear(qint16(segundos));
    QCOMPARE(ventana->windowTitle(), QStringLiteral("Entrada al Sistema"));
    QVERIFY(ventana->findChild<QRadioButton*>(QStringLiteral("optSerial"))->isChecked());
    QVERIFY(!ventana->findChild<QRadioButton*>(QStringLiteral("optInternet"))->isChecked());
    QCOMPARE(etiqueta(), texto);
    QVERIFY(temporizador()->isActive());
    QCOMPARE(temporizador()->interval(), 1000);
}

void TestFrmEntrada::cuentaAtras_data()
{
    QTest::addColumn<int>("segundos");
    QTest::addColumn<bool>("internet");
    QTest::newRow("base serie") << 10 << false;
    QTest::newRow("base internet") << 10 << true;
    QTest::newRow("campo serie") << 15 << false;
}

void TestFrmEntrada::cuentaAtras()
{
    QFETCH(int, segundos);
    QFETCH(bool, internet);
    crear(qint16(segundos));
    if (internet)
        ventana->findChild<QRadioButton*>(QStringLiteral("optInternet"))->setChecked(true);
    // The two buttons exclude each other: checking optInternet has to uncheck optSerial.
    QCOMPARE(ventana->findChild<QRadioButton*>(QStringLiteral("optSerial"))->isChecked(),
             !internet);

    tick();
    QCOMPARE(etiqueta(), QStringLiteral("00:00:%1").arg(segundos - 1, 2, 10, QLatin1Char('0')));
    // Leaves one second on the clock. From 10 the first tick gave 9 and these eight, i from 2 to
    // 9, bring it down to 1; from 15 there are thirteen.
    for (int i = 2; i < segundos; ++i)
        tick();
    QCOMPARE(etiqueta(), QStringLiteral("00:00:01"));
    QVERIFY(mostradas.isEmpty());
    QVERIFY(ventana->isVisible());

    // The tick that reaches zero does it all: it opens the chosen window, hides this one and stops
    // the timer.
    tick();
    QCOMPARE(etiqueta(), QStringLiteral("00:00:00"));
    QCOMPARE(mostradas,
             QStringList{internet ? QStringLiteral("frmInternet") : QStringLiteral("frmControl")});
    QVERIFY(!ventana->isVisible());
    QVERIFY(!temporizador()->isActive());
}

void TestFrmEntrada::aceptar_data()
{
    QTest::addColumn<bool>("internet");
    QTest::addColumn<bool>("conEnter");
    QTest::newRow("serie, clic") << false << false;
    // The key goes to the window itself, not to the button, so it tests that Enter accepts from
    // there.
    QTest::newRow("serie, Enter") << false << true;
    QTest::newRow("internet, clic") << true << false;
}

void TestFrmEntrada::aceptar()
{
    QFETCH(bool, internet);
    QFETCH(bool, conEnter);
    crear(10);
    QVERIFY(QTest::qWaitForWindowExposed(ventana));
    if (internet)
        ventana->findChild<QRadioButton*>(QStringLiteral("optInternet"))->setChecked(true);
    tick();
    tick();
    if (conEnter)
        QTest::keyClick(ventana, Qt::Key_Return);
    else
        ventana->findChild<QPushButton*>(QStringLiteral("cmdAceptar"))->click();
    QCOMPARE(mostradas,
             QStringList{internet ? QStringLiteral("frmInternet") : QStringLiteral("frmControl")});
    QVERIFY(!ventana->isVisible());
    // The click leaves the timer alone; the next tick counts once more and stops it.
    QVERIFY(temporizador()->isActive());
    // Two ticks took the label from 10 to 8, and this one takes it to 7. It finds the window
    // already accepted and stops well before zero.
    tick();
    QCOMPARE(etiqueta(), QStringLiteral("00:00:07"));
    QVERIFY(!temporizador()->isActive());
    // Stopping must not load a station window a second time.
    QCOMPARE(mostradas.size(), 1);
}

void TestFrmEntrada::aceptarEnElUltimoSegundo()
{
    crear(10);
    // Nine ticks from 10 leave 1, so the tick after the click is also the one that reaches zero,
    // and both ways of opening the station window meet.
    for (int i = 0; i < 9; ++i)
        tick();
    QCOMPARE(etiqueta(), QStringLiteral("00:00:01"));
    ventana->findChild<QPushButton*>(QStringLiteral("cmdAceptar"))->click();
    QCOMPARE(mostradas, QStringList{QStringLiteral("frmControl")});
    // Kept to check below that the last tick left this very window loaded and did not replace it.
    QWidget* control = shell::cargada(QStringLiteral("frmControl"));
    QVERIFY(control && control->isVisible());

    // The last tick shows the same station window again (no second load) and stops.
    tick();
    QCOMPARE(etiqueta(), QStringLiteral("00:00:00"));
    QCOMPARE(mostradas, QStringList{QStringLiteral("frmControl")});
    QCOMPARE(shell::cargada(QStringLiteral("frmControl")), control);
    QVERIFY(!temporizador()->isActive());
}

QTEST_MAIN(TestFrmEntrada)
#include "test_frmentrada.moc"
