// Random byte blobs into the two base-station windows, in the process, where each
// read can be seen: over TCP the status list shows every read whole and each read
// is one row; over the pty every byte that arrived is in some read, in order, and
// each read is one row.

#include "basestation/internet/frminternet.h"
#include "basestation/serial/frmcontrol.h"
#include "shell/aplicacion.h"
#include "shell/lineaserie.h"
#include "shell/ventanas.h"
#include "tests/common/archivoregistros.h"
#include "tests/common/avisosgrabados.h"
#include "tests/common/parpty.h"
#include "tests/common/red.h"
#include "tests/common/ventanasprueba.h"

#include <QLineEdit>
#include <QListWidget>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QtTest>

#include <cmath>

namespace {

// 1 to maximo bytes, uniform in the logarithm; any byte 0-255.
QByteArray bloqueAlAzar(QRandomGenerator& azar, int maximo)
{
    const double exponente = azar.generateDouble() * std::log(double(maximo) + 1);
    const int n = std::clamp(int(std::exp(exponente)), 1, maximo);
    QByteArray b(n, Qt::Uninitialized);
    for (char& c : b)
        c = char(azar.bounded(256));
    return b;
}

// The blobs of a run: random ones with the special ones spread among them.
QList<QByteArray> bloques(QRandomGenerator& azar, int n, int maximo,
                          const QList<QByteArray>& especiales)
{
    QList<QByteArray> todos;
    for (int i = 0; i < n; ++i)
        todos << bloqueAlAzar(azar, maximo);
    for (int i = 0; i < especiales.size(); ++i)
        todos[int(azar.bounded(n))] = especiales[i];
    return todos;
}

} // namespace

class TestLecturasFiabilidad : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void bloquesPorTcp();
    void bloquesPorLaLinea();

private:
    qint64 filas() const { return pruebas::contarEnArchivo(ruta); }

    pruebas::ArchivosDePrueba archivos;
    QString ruta;
    QList<QByteArray> lecturas;
};

void TestLecturasFiabilidad::initTestCase()
{
    QVERIFY(archivos.valido());
    shell::prepararAplicacion(*qApp, "basestation");
}

void TestLecturasFiabilidad::init()
{
    ruta = archivos.nuevo();
    lecturas.clear();
    auto& v = shell::Ventanas::instancia();
    v.registrar(QStringLiteral("frmInternet"), [] { return new basestation::frmInternet; });
    v.registrar(QStringLiteral("frmControl"), [] { return new basestation::frmControl; });
}

void TestLecturasFiabilidad::cleanup()
{
    pruebas::cerrarVentanas();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestLecturasFiabilidad::bloquesPorTcp()
{
    pruebas::AvisosGrabados avisos;
    const quint16 puerto = pruebas::puertoLibre();
    QVERIFY(puerto != 0);
    qputenv("BASESTATION_PORT", QByteArray::number(puerto));
    QWidget* w = shell::mostrar(QStringLiteral("frmInternet"));
    auto* lista = w->findChild<QListWidget*>(QStringLiteral("lstDatos"));
    QVERIFY(lista);

    QTcpSocket cliente;
    cliente.connectToHost(QHostAddress::LocalHost, puerto);
    QVERIFY(cliente.waitForConnected(5000));
    QTRY_COMPARE(lista->count(), 2); // [Esperando Conexión], [Aceptado cliente ...]

    QRandomGenerator azar(20031221);
    QByteArray mega(1 << 20, Qt::Uninitialized);
    for (char& c : mega)
        c = char(azar.bounded(256));
    const QList<QByteArray> todos
        = bloques(azar, 2000, 65536, {QByteArray(1, '\0'), QByteArray(65536, '\xff'), mega});
    const QString prefijo = QStringLiteral("Recibiendo:");
    int lineas = lista->count();
    for (int i = 0; i < todos.size(); ++i) {
        const QByteArray& bloque = todos[i];
        QCOMPARE(cliente.write(bloque), bloque.size());
        // Wait until the reads listed since the blob was sent hold all of it.
        QByteArray visto;
        QElapsedTimer reloj;
        reloj.start();
        while (visto.size() < bloque.size() && reloj.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            while (lineas < lista->count()) {
                const QString linea = lista->item(lineas++)->text();
                QVERIFY2(linea.startsWith(prefijo), qPrintable(linea.left(60)));
                const QByteArray leido = linea.mid(prefijo.size()).toLatin1();
                QVERIFY(!leido.isEmpty());
                visto += leido;
            }
        }
        // Every byte whole and in order, and one row per read.
        QVERIFY2(visto == bloque, qPrintable(QStringLiteral("bloque %1: %2 bytes, listados %3")
                                                 .arg(i)
                                                 .arg(bloque.size())
                                                 .arg(visto.size())));
        QCOMPARE(filas(), qint64(lineas - 2));
    }
    QVERIFY(avisos.avisos.isEmpty());
}

void TestLecturasFiabilidad::bloquesPorLaLinea()
{
    pruebas::AvisosGrabados avisos;
    pruebas::ParPty par;
    QVERIFY(par.valida());
    qputenv("BASESTATION_COM1", par.esclavo().toLocal8Bit());
    QWidget* w = shell::mostrar(QStringLiteral("frmControl"));
    auto* linea = w->findChild<shell::LineaSerie*>(QStringLiteral("Comm1"));
    auto* recibe = w->findChild<QLineEdit*>(QStringLiteral("txtRecibe"));
    QVERIFY(linea && linea->abierta() && recibe);
    // After the window's own handler: what the read put into txtRecibe.
    connect(linea, &shell::LineaSerie::notificacion, this,
            [&] { lecturas << recibe->text().toLatin1(); });

    // Each read waits for the line's quiet gap: 150 blobs of 1 byte to 4 KiB,
    // with the sizes around the 1024-byte buffer and one of 64 KiB.
    QRandomGenerator azar(20031222);
    const QList<QByteArray> todos
        = bloques(azar, 150, 4096,
                  {QByteArray(1, '\0'), QByteArray(1023, '\xff'), QByteArray(1024, '\x80'),
                   QByteArray(1025, '\0'), bloqueAlAzar(azar, 65536).leftJustified(65536, 'x')});
    QByteArray enviado;
    for (const QByteArray& bloque : todos) {
        QVERIFY(par.escribir(bloque));
        enviado += bloque;
        QTRY_VERIFY_WITH_TIMEOUT(lecturas.join().size() >= enviado.size(), 10000);
    }
    QTest::qWait(3 * linea->silencioMs() + 20);
    const QByteArray recibido = lecturas.join();
    QCOMPARE(recibido.size(), enviado.size());
    QVERIFY(recibido == enviado);
    for (const QByteArray& l : std::as_const(lecturas))
        QVERIFY(!l.isEmpty() && l.size() <= 1024);
    QCOMPARE(filas(), qint64(lecturas.size()));
    QVERIFY(avisos.avisos.isEmpty());
}

QTEST_MAIN(TestLecturasFiabilidad)
#include "test_lecturas_fiabilidad.moc"
