// The reading thread of the base station's TCP client, on loopback: reads taken
// while nobody looks, in order, bounded, and the close after the last read.

#include "basestation/internet/lectorconexion.h"
#include "tests/common/red.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <memory>

using basestation::LectorConexion;

class TestLectorConexion : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void leeMientrasNadieAtiende();
    void acotadoHastaQueSeTome_data();
    void acotadoHastaQueSeTome();
    void cierreTrasLaUltimaLectura_data() { pruebas::filasDeCierre(); }
    void cierreTrasLaUltimaLectura();
    void destruirConLecturasPendientes();

private:
    // The lector of a freshly accepted connection, recording what it hands over.
    void conectar(int esperanMaximo = LectorConexion::kEsperanMaximo,
                  qint64 bytesMaximo = LectorConexion::kBytesMaximo);
    // Written and on its way; unless the lector has no room for it, read by the
    // reading thread as a read of its own before this returns.
    void escribir(const QByteArray& bytes, bool conLugar = true);

    QTcpServer servidor;
    std::unique_ptr<QTcpSocket> par;
    std::unique_ptr<LectorConexion> lector;
    QList<QByteArray> lecturas;
    int cierres = 0;
};

void TestLectorConexion::init()
{
    QVERIFY(servidor.listen(QHostAddress::LocalHost));
    lecturas.clear();
    cierres = 0;
}

void TestLectorConexion::cleanup()
{
    lector.reset();
    par.reset();
    servidor.close();
}

void TestLectorConexion::conectar(int esperanMaximo, qint64 bytesMaximo)
{
    par = std::make_unique<QTcpSocket>();
    par->connectToHost(QHostAddress::LocalHost, servidor.serverPort());
    QVERIFY(par->waitForConnected(5000));
    QVERIFY(servidor.waitForNewConnection(5000));
    QTcpSocket* aceptado = servidor.nextPendingConnection();
    QVERIFY(aceptado);
    aceptado->setParent(nullptr);
    lector = std::make_unique<LectorConexion>(aceptado, esperanMaximo, bytesMaximo);
    QCOMPARE(lector->direccion(), QHostAddress(QHostAddress::LocalHost));
    connect(lector.get(), &LectorConexion::leido, this,
            [this](const QByteArray& d) { lecturas.append(d); });
    connect(lector.get(), &LectorConexion::cerrado, this, [this] { ++cierres; });
}

void TestLectorConexion::escribir(const QByteArray& bytes, bool conLugar)
{
    const int antes = lector->esperan();
    par->write(bytes);
    QVERIFY(par->waitForBytesWritten(5000));
    // This thread stays away from its events, as a busy window does, while the
    // reading thread takes the bytes.
    QElapsedTimer espera;
    espera.start();
    while (conLugar && lector->esperan() == antes && espera.elapsed() < 5000)
        QThread::msleep(1);
    QVERIFY2(!conLugar || lector->esperan() == antes + 1, bytes.constData());
}

void TestLectorConexion::leeMientrasNadieAtiende()
{
    conectar();
    escribir("Mo1aM25");
    escribir("A27");
    escribir("Mo2iM30");
    QTRY_COMPARE_WITH_TIMEOUT(lecturas.size(), 3, 5000);
    QCOMPARE(lecturas, (QList<QByteArray>{"Mo1aM25", "A27", "Mo2iM30"}));
}

void TestLectorConexion::acotadoHastaQueSeTome_data()
{
    QTest::addColumn<int>("maximo");
    QTest::addColumn<qint64>("bytes");
    QTest::newRow("por lecturas") << 2 << qint64(1 << 20);
    QTest::newRow("por bytes") << 1000 << qint64(6);
}

void TestLectorConexion::acotadoHastaQueSeTome()
{
    QFETCH(int, maximo);
    QFETCH(qint64, bytes);
    conectar(maximo, bytes);
    escribir("A21");
    escribir("A22");
    // No room: these wait in the system.
    escribir("A23", false);
    escribir("A24", false);
    QTRY_COMPARE_WITH_TIMEOUT(lecturas.size(), 2, 5000);
    QTest::qWait(50);
    QCOMPARE(lecturas, (QList<QByteArray>{"A21", "A22"}));
    // One taken: the bytes that waited meanwhile are the next read, together.
    lector->tomada(3);
    QTRY_COMPARE_WITH_TIMEOUT(lecturas.size(), 3, 5000);
    QCOMPARE(lecturas.last(), QByteArray("A23A24"));
    lector->tomada(3);
    lector->tomada(6);
    escribir("A25");
    QTRY_COMPARE_WITH_TIMEOUT(lecturas.size(), 4, 5000);
    QCOMPARE(lecturas.last(), QByteArray("A25"));
}

void TestLectorConexion::cierreTrasLaUltimaLectura()
{
    QFETCH(bool, reinicio);
    conectar();
    // Written and closed at once: the bytes still come before the close.
    par->write("A33");
    QVERIFY(par->waitForBytesWritten(5000));
    if (reinicio)
        QThread::msleep(50);
    QVERIFY(pruebas::cerrar(par.get(), reinicio));
    QTRY_COMPARE_WITH_TIMEOUT(cierres, 1, 5000);
    QCOMPARE(lecturas, QList<QByteArray>{"A33"});
    QTest::qWait(50);
    QCOMPARE(cierres, 1);
}

void TestLectorConexion::destruirConLecturasPendientes()
{
    conectar();
    escribir("A21");
    escribir("A22");
    // Handed over but not delivered yet: they go with the lector, nothing is delivered after.
    lector.reset();
    QTest::qWait(50);
    QVERIFY(lecturas.isEmpty());
    QCOMPARE(cierres, 0);
    QTRY_COMPARE_WITH_TIMEOUT(par->state(), QAbstractSocket::UnconnectedState, 5000);
}

QTEST_GUILESS_MAIN(TestLectorConexion)
#include "test_lectorconexion.moc"
