#include "shell/lineaserie.h"
#include "tests/common/parpty.h"

#include <QSignalSpy>
#include <QtTest>

// Collects what each notification reads, as a station window does.
class Lector : public QObject {
public:
    explicit Lector(shell::LineaSerie& linea) : linea_(linea)
    {
        connect(&linea, &shell::LineaSerie::notificacion, this, &Lector::leer);
    }
    QList<QByteArray> lecturas;

private:
    void leer() { lecturas.append(linea_.leerTodo()); }
    shell::LineaSerie& linea_;
};

class TestLineaSerie : public QObject {
    Q_OBJECT
private slots:
    void ajustes();
    void bytesSinCambio();
    void tramas_data();
    void tramas();
    void masQueElBuffer();
    void escribir();
    void noSeAbre();
    void dispositivoCOM1();
    void lineaPerdida();
};

void TestLineaSerie::ajustes()
{
    pruebas::ParPty par;
    QVERIFY(par.valida());
    shell::LineaSerie linea;
    QVERIFY2(linea.abrir(par.esclavo()), qPrintable(linea.error()));
    QVERIFY(linea.abierta());
    QVERIFY(linea.error().isEmpty());
    const pruebas::AjustesLinea a = par.ajustes();
    QCOMPARE(a.baudios, 9600);
    QCOMPARE(a.paridad, 'n');
    QCOMPARE(a.bitsDatos, 8);
    QCOMPARE(a.bitsParada, 1);
    QVERIFY(!a.controlHardware);
    QVERIFY(!a.controlSoftware);
    linea.cerrar();
    QVERIFY(!linea.abierta());
    // The same device opens again after a close.
    QVERIFY2(linea.abrir(par.esclavo()), qPrintable(linea.error()));
}

void TestLineaSerie::bytesSinCambio()
{
    pruebas::ParPty par;
    shell::LineaSerie linea;
    QVERIFY(linea.abrir(par.esclavo()));
    Lector lector(linea);
    QByteArray todos;
    for (int b = 0; b < 256; ++b)
        todos.append(char(b));
    QVERIFY(par.escribir(todos));
    QTRY_COMPARE(lector.lecturas.size(), 1);
    QCOMPARE(lector.lecturas.first(), todos);
    QVERIFY(linea.leerTodo().isEmpty());
}

void TestLineaSerie::tramas_data()
{
    QTest::addColumn<QList<QByteArray>>("rafagas");
    QTest::addColumn<int>("pasoMs");  // between the bytes of a burst
    QTest::addColumn<int>("pausaMs"); // between bursts
    QTest::addColumn<QList<QByteArray>>("lecturas");
    const int largo = shell::LineaSerie::silencioMs * 5;
    QTest::newRow("una rafaga") << QList<QByteArray>{"Mo2iM27"} << 0 << 0
                                << QList<QByteArray>{"Mo2iM27"};
    // A 9600-baud line hands over about one character a millisecond.
    QTest::newRow("un caracter por ms")
        << QList<QByteArray>{"Mo1aM25"} << 1 << 0 << QList<QByteArray>{"Mo1aM25"};
    QTest::newRow("dos rafagas con pausa")
        << QList<QByteArray>{"Mo1", "aM25"} << 1 << largo << QList<QByteArray>{"Mo1", "aM25"};
    QTest::newRow("dos telegramas con pausa")
        << QList<QByteArray>{"A27", "A33"} << 0 << largo << QList<QByteArray>{"A27", "A33"};
}

void TestLineaSerie::tramas()
{
    QFETCH(QList<QByteArray>, rafagas);
    QFETCH(int, pasoMs);
    QFETCH(int, pausaMs);
    QFETCH(QList<QByteArray>, lecturas);
    pruebas::ParPty par;
    shell::LineaSerie linea;
    QVERIFY(linea.abrir(par.esclavo()));
    Lector lector(linea);
    for (int i = 0; i < rafagas.size(); ++i) {
        if (i > 0)
            QTest::qWait(pausaMs);
        QVERIFY(pasoMs > 0 ? par.escribirPausado(rafagas[i], pasoMs) : par.escribir(rafagas[i]));
    }
    QTRY_COMPARE(lector.lecturas.size(), lecturas.size());
    // Nothing more comes after the last quiet gap.
    QTest::qWait(shell::LineaSerie::silencioMs * 3);
    QCOMPARE(lector.lecturas, lecturas);
}

void TestLineaSerie::masQueElBuffer()
{
    // A flood without a pause is handed over in reads of at most the 1024-byte
    // buffer, and nothing is lost.
    pruebas::ParPty par;
    shell::LineaSerie linea;
    QVERIFY(linea.abrir(par.esclavo()));
    Lector lector(linea);
    QByteArray flujo;
    for (int i = 0; i < 3000; ++i)
        flujo.append(char('0' + i % 10));
    QVERIFY(par.escribir(flujo));
    QTRY_COMPARE_WITH_TIMEOUT(lector.lecturas.join().size(), flujo.size(), 10000);
    QCOMPARE(lector.lecturas.join(), flujo);
    for (const QByteArray& l : lector.lecturas)
        QVERIFY(l.size() <= 1024);
}

void TestLineaSerie::escribir()
{
    pruebas::ParPty par;
    shell::LineaSerie linea;
    QVERIFY(!linea.escribir("Mot1act"));
    QVERIFY(linea.error().contains(QStringLiteral("no está abierto")));
    QVERIFY(linea.abrir(par.esclavo()));
    const QByteArray datos("Mot2inac\0\xff", 10);
    QVERIFY(linea.escribir(datos));
    QCOMPARE(par.leer(datos.size(), 3000), datos);
}

void TestLineaSerie::noSeAbre()
{
    shell::LineaSerie linea;
    QSignalSpy notificaciones(&linea, &shell::LineaSerie::notificacion);
    QVERIFY(!linea.abrir(QStringLiteral("/dev/no-existe-ttyS9")));
    QVERIFY(!linea.abierta());
    QVERIFY2(linea.error().startsWith(
                 QStringLiteral("No se pudo abrir el puerto serie /dev/no-existe-ttyS9: ")),
             qPrintable(linea.error()));
    QVERIFY2(linea.error().contains(QStringLiteral("no existe")), qPrintable(linea.error()));
    QVERIFY(linea.leerTodo().isEmpty());
    QCOMPARE(notificaciones.size(), 0);
}

void TestLineaSerie::dispositivoCOM1()
{
    qputenv("PRUEBA_COM1", "/dev/ttyUSB3");
    QCOMPARE(shell::LineaSerie::dispositivoCOM1("PRUEBA_COM1"), QStringLiteral("/dev/ttyUSB3"));
    qunsetenv("PRUEBA_COM1");
    QCOMPARE(shell::LineaSerie::dispositivoCOM1("PRUEBA_COM1"), QStringLiteral("/dev/ttyS0"));
}

void TestLineaSerie::lineaPerdida()
{
    pruebas::ParPty par;
    shell::LineaSerie linea;
    QVERIFY(linea.abrir(par.esclavo()));
    QSignalSpy perdidas(&linea, &shell::LineaSerie::perdida);
    par.colgar();
    QTRY_COMPARE(perdidas.size(), 1);
    QVERIFY(!linea.abierta());
    QVERIFY2(linea.error().startsWith(QStringLiteral("Se perdió el puerto serie ")),
             qPrintable(linea.error()));
    // Said once, not on every turn of the event loop.
    QTest::qWait(100);
    QCOMPARE(perdidas.size(), 1);
}

QTEST_MAIN(TestLineaSerie)
#include "test_lineaserie.moc"
