// The reading thread of the base station's TCP client, on loopback: reads taken
// while nobody looks, in order, handed over on that thread, bounded by what the
// window has not taken yet, and the close after the last read.

#include "basestation/estacion/recepcion.h"
#include "basestation/internet/lectorconexion.h"
#include "tests/common/red.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>

using basestation::LectorConexion;
using basestation::Recepcion;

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
    void conectar(int esperanMaximo = Recepcion::kEsperanMaximo,
                  qint64 bytesMaximo = Recepcion::kBytesMaximo);
    // The reads handed over so far, on the reading thread.
    QList<QByteArray> lecturas();
    // Written and on its way; unless the lector has no room for it, read by the
    // reading thread as a read of its own before this returns.
    void escribir(const QByteArray& bytes, bool conLugar = true);

    QTcpServer servidor;
    std::unique_ptr<QTcpSocket> par;
    std::shared_ptr<Recepcion> recepcion;
    std::unique_ptr<LectorConexion> lector;
    std::mutex candado;
    QList<QByteArray> leidas;
    std::atomic<int> filas{0};
    int cierres = 0;
};

void TestLectorConexion::init()
{
    QVERIFY(servidor.listen(QHostAddress::LocalHost));
    leidas.clear();
    filas = 0;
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
    recepcion = std::make_shared<Recepcion>(
        [this](const std::vector<basestation::Registro>& nuevas) {
            std::lock_guard<std::mutex> cerrado(candado);
            filas += int(nuevas.size());
        },
        true, esperanMaximo, bytesMaximo);
    lector = std::make_unique<LectorConexion>(aceptado, recepcion);
    QCOMPARE(lector->direccion(), QHostAddress(QHostAddress::LocalHost));
    connect(
        lector.get(), &LectorConexion::leido, this,
        [this](const QByteArray& d) {
            std::lock_guard<std::mutex> cerrado(candado);
            leidas.append(d);
        },
        Qt::DirectConnection);
    connect(lector.get(), &LectorConexion::cerrado, this, [this] { ++cierres; });
}

QList<QByteArray> TestLectorConexion::lecturas()
{
    std::lock_guard<std::mutex> cerrado(candado);
    return leidas;
}

void TestLectorConexion::escribir(const QByteArray& bytes, bool conLugar)
{
    const qsizetype antes = lecturas().size();
    par->write(bytes);
    QVERIFY(par->waitForBytesWritten(5000));
    // This thread stays away from its events, as a busy window does, while the
    // reading thread takes the bytes.
    QElapsedTimer espera;
    espera.start();
    while (conLugar && lecturas().size() == antes && espera.elapsed() < 5000)
        QThread::msleep(1);
    QVERIFY2(!conLugar || lecturas().size() == antes + 1, bytes.constData());
}

void TestLectorConexion::leeMientrasNadieAtiende()
{
    conectar();
    escribir("Mo1aM25");
    escribir("A27");
    escribir("Mo2iM30");
    QTRY_COMPARE_WITH_TIMEOUT(lecturas().size(), 3, 5000);
    QCOMPARE(lecturas(), (QList<QByteArray>{"Mo1aM25", "A27", "Mo2iM30"}));
    // Each a row, handed over before the window looked.
    QCOMPARE(filas.load(), 3);
    QCOMPARE(recepcion->tomar().lineas,
             (QStringList{QStringLiteral("Recibiendo:Mo1aM25"), QStringLiteral("Recibiendo:A27"),
                          QStringLiteral("Recibiendo:Mo2iM30")}));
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
    QTRY_COMPARE_WITH_TIMEOUT(lecturas().size(), 2, 5000);
    QTest::qWait(50);
    QCOMPARE(lecturas(), (QList<QByteArray>{"A21", "A22"}));
    // Taken by the window: the bytes that waited meanwhile are the next read,
    // together, and still each telegram its own row.
    QCOMPARE(recepcion->tomar().lecturas, 2);
    QTRY_COMPARE_WITH_TIMEOUT(lecturas().size(), 3, 5000);
    QCOMPARE(lecturas().last(), QByteArray("A23A24"));
    QCOMPARE(filas.load(), 4);
    recepcion->tomar();
    escribir("A25");
    QTRY_COMPARE_WITH_TIMEOUT(lecturas().size(), 4, 5000);
    QCOMPARE(lecturas().last(), QByteArray("A25"));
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
    QCOMPARE(lecturas(), QList<QByteArray>{"A33"});
    QTest::qWait(50);
    QCOMPARE(cierres, 1);
}

void TestLectorConexion::destruirConLecturasPendientes()
{
    conectar();
    escribir("A21");
    escribir("A22");
    QTRY_COMPARE_WITH_TIMEOUT(lecturas().size(), 2, 5000);
    // Gone: nothing is read or handed over after it, and no close is told.
    lector.reset();
    par->write("A23");
    QTest::qWait(50);
    QCOMPARE(lecturas().size(), 2);
    QCOMPARE(filas.load(), 2);
    QCOMPARE(cierres, 0);
    QTRY_COMPARE_WITH_TIMEOUT(par->state(), QAbstractSocket::UnconnectedState, 5000);
}

QTEST_GUILESS_MAIN(TestLectorConexion)
#include "test_lectorconexion.moc"
