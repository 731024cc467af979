// Random byte blobs into the two base-station windows, in the process, where each
// read can be seen: every byte that arrived is in some read (txtRecibe), whole and
// in order, no read is longer than the window takes at once, and each read is one
// row; over TCP the status list shows each read as kept.

#include "basestation/internet/frminternet.h"
#include "basestation/internet/lectorconexion.h"
#include "basestation/serial/frmcontrol.h"
#include "protocol/telegrama.h"
#include "shell/aplicacion.h"
#include "shell/listaestado.h"
#include "shell/modeloestado.h"
#include "shell/serie/lineaserie.h"
#include "shell/ventanas.h"
#include "tests/common/archivoregistros.h"
#include "tests/common/avisosgrabados.h"
#include "tests/common/parpty.h"
#include "tests/common/red.h"
#include "tests/common/ventanasprueba.h"

#include <QDeadlineTimer>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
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

// Runs the events until cumplido() holds or ms have passed. A read handed over
// by the reading thread wakes it at once: a wait of fixed steps would make the
// run last for the steps.
template <typename Condicion> bool esperarQue(Condicion cumplido, int ms)
{
    QTimer pulso; // wakes the wait now and then, so that the time limit is seen
    pulso.start(50);
    const QDeadlineTimer limite(ms);
    while (!cumplido() && !limite.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return cumplido();
}

} // namespace

namespace {

// The telegrams of the reads, each read cut as the window cuts it.
QList<QByteArray> telegramas(const QList<QByteArray>& lecturas)
{
    QList<QByteArray> todas;
    for (const QByteArray& l : lecturas) {
        const std::string texto(l.constData(), size_t(l.size()));
        for (std::string_view t : protocolo::SepararTelegramas(texto))
            todas << QByteArray(t.data(), qsizetype(t.size()));
    }
    return todas;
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
    auto* lista = w->findChild<shell::ListaEstado*>(QStringLiteral("lstDatos"));
    auto* recibe = w->findChild<QLineEdit*>(QStringLiteral("txtRecibe"));
    QVERIFY(lista && recibe);

    QTcpSocket cliente;
    cliente.connectToHost(QHostAddress::LocalHost, puerto);
    QVERIFY(cliente.waitForConnected(5000));
    QTRY_COMPARE(lista->count(), 2); // [Esperando Conexión], [Aceptado cliente ...]
    // Each read as the reading thread took it, once its rows are handed over.
    auto* conexion = w->findChild<basestation::LectorConexion*>();
    QVERIFY(conexion);
    qint64 leidos = 0;
    connect(conexion, &basestation::LectorConexion::leido, this, [&](const QByteArray& d) {
        lecturas << d;
        leidos += d.size();
    });

    QRandomGenerator azar(20031221);
    QByteArray mega(1 << 20, Qt::Uninitialized);
    for (char& c : mega)
        c = char(azar.bounded(256));
    const QList<QByteArray> todos = bloques(
        azar, 2000, 65536,
        {QByteArray(1, '\0'), QByteArray(65536, '\xff'), mega, mega + mega + mega.left(5)});
    QByteArray enviado;
    for (int i = 0; i < todos.size(); ++i) {
        const QByteArray& bloque = todos[i];
        QCOMPARE(cliente.write(bloque), bloque.size());
        enviado += bloque;
        // Wait until the reads since the blob was sent hold all of it.
        QVERIFY(esperarQue([&] { return leidos >= enviado.size(); }, 20000));
        // And their rows committed: one per telegram of each read.
        const qint64 esperadas = telegramas(lecturas).size();
        QVERIFY(esperarQue([&] { return filas() >= esperadas; }, 20000));
        QCOMPARE(filas(), esperadas);
    }
    // Every byte whole and in order; no read longer than the window takes at once.
    QVERIFY(lecturas.join() == enviado);
    for (const QByteArray& l : std::as_const(lecturas))
        QVERIFY(!l.isEmpty() && l.size() <= basestation::VentanaEstacion::kLecturaMaxima);
    // Each telegram listed as kept, in order, the newest in txtRecibe.
    const QList<QByteArray> todas = telegramas(lecturas);
    QTRY_COMPARE(recibe->text(), QString::fromLatin1(todas.last()));
    QVERIFY(lista->count() <= shell::ModeloEstado::kLineas);
    const int vistas = qMin(int(todas.size()), lista->count() - 2);
    for (int i = 0; i < vistas; ++i) {
        const QByteArray& t = todas[todas.size() - vistas + i];
        QCOMPARE(lista->linea(lista->count() - vistas + i),
                 shell::ModeloEstado::textoGuardado(QStringLiteral("Recibiendo:")
                                                    + QString::fromLatin1(t)));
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
    // Each read the window took.
    connect(linea, &shell::LineaSerie::leido, this, [&](const QByteArray& d) { lecturas << d; });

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
    QTRY_COMPARE(filas(), qint64(telegramas(lecturas).size()));
    QTRY_COMPARE(recibe->text(), QString::fromLatin1(telegramas(lecturas).last()));
    QVERIFY(avisos.avisos.isEmpty());
}

QTEST_MAIN(TestLecturasFiabilidad)
#include "test_lecturas_fiabilidad.moc"
