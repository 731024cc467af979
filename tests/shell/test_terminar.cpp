// The ways of ending that come from outside the windows: the signals that end
// a program and the close box of the last window end it as the exit commands
// do, from the event loop.

#include "shell/terminar.h"
#include "shell/ventanas.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <csignal>

class TestTerminar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void senal_data();
    void senal();
    void ultimaVentana();

private:
    int terminados_ = 0;
};

void TestTerminar::initTestCase()
{
    shell::instalarTerminar([this] { ++terminados_; });
    shell::prepararTerminar(*qApp);
}

void TestTerminar::cleanupTestCase() { shell::instalarTerminar({}); }

void TestTerminar::init() { terminados_ = 0; }

void TestTerminar::senal_data()
{
    QTest::addColumn<int>("senal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// The program goes on after the signal (its default would end it at once,
// with what waits lost) and ends through the event loop, not in the handler.
void TestTerminar::senal()
{
    QFETCH(int, senal);
    QCOMPARE(::raise(senal), 0);
    QCOMPARE(terminados_, 0);
    QTRY_COMPARE_WITH_TIMEOUT(terminados_, 1, 5000);
    QTest::qWait(50);
    QCOMPARE(terminados_, 1);
}

// Inside the event loop, as in the program: closing a window while another is
// open ends nothing; closing the last one ends the program.
void TestTerminar::ultimaVentana()
{
    QWidget una;
    QWidget otra;
    una.show();
    otra.show();
    QVERIFY(QTest::qWaitForWindowExposed(&otra));
    int trasLaPrimera = -1;
    shell::instalarTerminar([this] {
        ++terminados_;
        QCoreApplication::exit(0);
    });
    QTimer::singleShot(0, &una, [&] {
        una.close();
        QTimer::singleShot(50, &otra, [&] {
            trasLaPrimera = terminados_;
            otra.close();
        });
    });
    // Bounded: a program that does not end is a failure, not a hang.
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);
    QCOMPARE(trasLaPrimera, 0);
    QCOMPARE(terminados_, 1);
    QVERIFY(!QApplication::quitOnLastWindowClosed());
    shell::instalarTerminar([this] { ++terminados_; });
}

QTEST_MAIN(TestTerminar)
#include "test_terminar.moc"
