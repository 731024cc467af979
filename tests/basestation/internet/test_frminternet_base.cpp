// The base station's Internet window against plain TCP clients on loopback.

#include "basestation/internet/frminternet.h"
#include "basestation/internet/lectorconexion.h"
#include "shell/aplicacion.h"
#include "shell/ventanas.h"
#include "tests/common/archivoregistros.h"
#include "tests/common/avisosgrabados.h"
#include "tests/common/bitacoragrabada.h"
#include "tests/common/controles.h"
#include "tests/common/red.h"
#include "tests/common/ventanasprueba.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkInterface>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

// Packets of one loopback port dropped by nftables while it lives: the peer on
// that port vanishes without FIN or RST, as one that lost power.
class Apagon {
public:
    // The table name carries the process id, so test processes running side by side each have
    // their own. If nft cannot load the rules, the object still exists but drops nothing, which
    // activo() tells.
    explicit Apagon(quint16 puerto)
        : tabla_(QStringLiteral("estaciones_prueba_%1").arg(QCoreApplication::applicationPid()))
    {
        // sport drops what the peer on that port sends and dport what is sent to it, so neither
        // side's segments or resets get through. Both %2 marks are filled by the second arg.
        const QString reglas = QStringLiteral("table inet %1 {\n"
                                              "  chain entrada {\n"
                                              "    type filter hook input priority -300;\n"
                                              "    iif lo tcp sport %2 drop\n"
                                              "    iif lo tcp dport %2 drop\n"
                                              "  }\n"
                                              "}\n")
                                   .arg(tabla_)
                                   .arg(puerto);
        activo_ = nft({QStringLiteral("-f"), QStringLiteral("-")}, reglas.toLatin1());
    }
    ~Apagon()
    {
        // Deleting the table takes its chain and rules with it, so traffic flows again. Nothing is
        // deleted if the table was never loaded.
        if (activo_)
            nft({QStringLiteral("delete"), QStringLiteral("table"), QStringLiteral("inet"), tabla_},
                {});
    }
    bool activo() const { return activo_; }

private:
    // Runs nft to its end, blocking up to 5 s for the start and 5 s for the finish. A missing
    // program, a timeout, a crash and a non-zero exit, such as one for lack of privileges, all
    // come back as false.
    static bool nft(const QStringList& argumentos, const QByteArray& entrada)
    {
        QProcess p;
        p.start(QStringLiteral("nft"), argumentos);
        if (!p.waitForStarted(5000))
            return false;
        p.write(entrada);
        // With "-f -" nft reads its rules up to end of input; without this close it would keep
        // waiting and waitForFinished would time out.
        p.closeWriteChannel();
        // The exit status comes before the code because the code means nothing after a crash.
        return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit
               && p.exitCode() == 0;
    }

    QString tabla_;
    bool activo_ = false;
};

} // namespace

using basestation::frmInternet;

using basestation::Registro;

// QtTest runs init() before and cleanup() after each test and each data row, so every one starts
// with a new file, a free port and no window. A test calls cargar() first; the helpers below then
// work on the window it leaves in w.
class TestFrmInternetBase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void carga();
    void ordenDelFoco();
    void textosCompletos();
    void aceptaUnCliente();
    void segundoClienteRechazado();
    void dosClientesALaVez();
    void clienteSeVa_data();
    void clienteSeVa();
    void clienteIPv6();
    void clienteDesaparece();
    void telegramas_data();
    void telegramas();
    void desconocidoGuardaLoMostrado();
    void dosTelegramasEnUnaLectura();
    void leidosMientrasLaVentanaTrabaja();
    void telegramaPartido();
    void datosAntesDelCierre();
    void lecturaAcotada();
    void tickDelTitulo();
    void ocultaSigueGrabando();
    void guardarManual();
    void escuchaOcupadaAlCargar();
    void escuchaOcupadaAlVolverAEscuchar();
    void cerrarVentanaCierraTodo();
    void atajoDesdeLasCajas();
    void salir();
    void puertoEscucha_data();
    void puertoEscucha();

private:
    frmInternet* cargar();
    // A client connected to the window and accepted by it.
    QTcpSocket* cliente(const QHostAddress& donde = QHostAddress(QHostAddress::LocalHost));
    void enviar(QTcpSocket* c, const QByteArray& bytes);
    // Rows are read back by path and not asked of the window, so a test sees what was really
    // saved.
    QList<Registro> filas() const { return pruebas::filasEnArchivo(ruta); }

    template <typename T> T* hijo(const char* nombre) const { return pruebas::hijo<T>(w, nombre); }
    // Without a window the list is empty. caja() and texto() have no such guard: they need a
    // loaded window and a widget of that name and type.
    QStringList lista() const { return w ? pruebas::lineas(w) : QStringList(); }
    QString caja(const char* nombre) const { return hijo<QComboBox>(nombre)->currentText(); }
    QString texto(const char* nombre) const { return hijo<QLabel>(nombre)->text(); }
    // A failed QVERIFY returns only from this helper: the test is marked as failed, but its
    // remaining lines still run. The same goes for enviar().
    void invocar(const char* handler) { QVERIFY(pruebas::invocar(w, handler)); }

    pruebas::ArchivosDePrueba archivos;
    QString ruta;
    quint16 puerto = 0;
    // Set by cargar() and emptied by cleanup(). A test that closes the window itself must also
    // empty it, or the helpers would follow a dangling pointer.
    frmInternet* w = nullptr;
    // Names of the placeholder windows shown since init(), in order.
    QStringList mostradas;
    // Counts the calls to the handler that init() installs in place of ending the program.
    int terminado = 0;
};

// Runs once, since the application object it prepares serves every test. A failure here keeps all
// the tests from running.
void TestFrmInternetBase::initTestCase()
{
    QVERIFY(archivos.valido());
    shell::prepararAplicacion(*qApp, "basestation");
}

void TestFrmInternetBase::init()
{
    // A new file per test lets each one count its rows from zero.
    ruta = archivos.nuevo();
    // A free port for the window's fixed one.
    puerto = pruebas::puertoLibre();
    QVERIFY(puerto != 0);
    // Set before the window is created, because loading it is what reads the port. puertoEscucha()
    // changes or removes the variable, and the next init() puts it back.
    qputenv("BASESTATION_PORT", QByteArray::number(puerto));

    mostradas.clear();
    terminado = 0;
    auto& v = shell::Ventanas::instancia();
    // Only the factory is registered here; the window is made when cargar() shows it, which leaves
    // a test time to occupy the port or change the environment first.
    v.registrar(QStringLiteral("frmInternet"), [] { return new frmInternet; });
    pruebas::registrarVacias({QStringLiteral("frmControl"), QStringLiteral("frmTabla"),
                              QStringLiteral("frmRegistros"), QStringLiteral("frmAcercade"),
                              QStringLiteral("frmAyudasis"), QStringLiteral("frmIntegrantes"),
                              QStringLiteral("frmInformacion")},
                             &mostradas);
    // The lambda holds this, so cleanup() replaces it with an empty handler.
    shell::instalarTerminar([this] { ++terminado; });
}

void TestFrmInternetBase::cleanup()
{
    // Windows close first, while the handler is still in place, and w is emptied only afterwards.
    pruebas::cerrarVentanas();
    shell::instalarTerminar({});
    w = nullptr;
    // Sockets and bindings deleted later go now, before the next file.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The cast relies on init() having registered this name with a factory that makes a frmInternet.
// On a second call after the window was closed, w gets a newly loaded one.
frmInternet* TestFrmInternetBase::cargar()
{
    w = static_cast<frmInternet*>(shell::mostrar(QStringLiteral("frmInternet")));
    return w;
}

// Connects and then waits for the window's list to grow, as waitForConnected only proves the
// system's handshake; the window accepts later, when qWaitFor runs its events. Any new line counts
// as acceptance, so no other line may be pending. Returns null when either wait runs out; the
// socket belongs to the test object.
QTcpSocket* TestFrmInternetBase::cliente(const QHostAddress& donde)
{
    auto* c = new QTcpSocket(this);
    // Counted before connecting, so the acceptance line cannot slip in before the count.
    const int antes = lista().size();
    c->connectToHost(donde, puerto);
    if (!c->waitForConnected(5000))
        return nullptr;
    if (!QTest::qWaitFor([&] { return lista().size() > antes; }, 5000))
        return nullptr;
    return c;
}

// Returns once the window has listed something new. Because of that wait, two calls in a row reach
// the window as two separate reads; tests that want telegrams joined or unread write to the socket
// themselves.
void TestFrmInternetBase::enviar(QTcpSocket* c, const QByteArray& bytes)
{
    const int antes = lista().size();
    c->write(bytes);
    c->flush();
    QVERIFY(QTest::qWaitFor([&] { return lista().size() > antes; }, 5000));
}

// Checks the state right after loading, with no client yet: listening, blank readings, nothing to
// save and no rows.
void TestFrmInternetBase::carga()
{
    cargar();
    QCOMPARE(w->windowTitle(), QStringLiteral("Calimbra"));
    QCOMPARE(lista(), QStringList{QStringLiteral("[Esperando Conexión]")});
    QCOMPARE(hijo<QLineEdit>("txtPuerto")->text(), QString::number(puerto));
    QCOMPARE(w->centralWidget()->size(), QSize(595, 573));

    // The machine's own IPv4 address; loopback only when there is no other.
    const QString ip = hijo<QLineEdit>("txtIPservidor")->text();
    // Fails on an empty or malformed text, so the box must hold a real address.
    QHostAddress direccion;
    QVERIFY(direccion.setAddress(ip));
    QCOMPARE(direccion.protocol(), QAbstractSocket::IPv4Protocol);
    bool hayOtra = false;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
        if ((i.flags() & QNetworkInterface::IsUp) && (i.flags() & QNetworkInterface::IsRunning)
            && !(i.flags() & QNetworkInterface::IsLoopBack))
            for (const QNetworkAddressEntry& e : i.addressEntries())
                hayOtra = hayOtra
                          || (e.ip().protocol() == QAbstractSocket::IPv4Protocol
                              && !e.ip().isLoopback());
    QCOMPARE(direccion.isLoopback(), !hayOtra);

    QCOMPARE(caja("cboLista"), QString());
    QCOMPARE(caja("cboAlarma"), QString());
    pruebas::comprobarListas(w);
    // Saving is disabled until a first telegram arrives; telegramas() checks the other half.
    QVERIFY(!hijo<QPushButton>("cmdGuardar")->isEnabled());
    auto* lblEnviar = hijo<QLabel>("lblEnviar");
    // isHidden() tells the label's own state whatever its window does, so the same check also
    // works in ocultaSigueGrabando(), where the whole window is hidden.
    QVERIFY(lblEnviar->isHidden());
    QCOMPARE(lblEnviar->text(), QStringLiteral("DATOS RECIBIDOS"));
    QCOMPARE(texto("lblServidor"), QStringLiteral("Servidor Internet"));
    QCOMPARE(texto("lblTemperatura"), QString());
    QVERIFY(!texto("lblHora").isEmpty());
    QVERIFY(!texto("lblFecha1").isEmpty());
    QCOMPARE(hijo<QTimer>("tmrTitulo")->interval(), 2000);
    QVERIFY(hijo<QTimer>("tmrTitulo")->isActive());
    QVERIFY(hijo<QTimer>("tmrHora")->isActive());
    // The retry timer runs only after a failed listen, and this one succeeded.
    QVERIFY(!hijo<QTimer>("tmrEscucha")->isActive());
    QVERIFY(filas().isEmpty());

    const char* ayuda[]
        = {"mnuAcercade", "mnuAyudasis", "mnuProgramadores", "mnuAyuda_Informacion"};
    // The order matters as well as the count: each action is compared with the name at its place.
    const QList<QAction*> items = hijo<QMenu>("mnuAyuda")->actions();
    QCOMPARE(items.size(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(items[i]->objectName(), QString::fromLatin1(ayuda[i]));
    // Items without an action in this window.
    hijo<QAction>("mnuInternet")->trigger();
    hijo<QAction>("MnuArchivo_Cerrar")->trigger();
    hijo<QAction>("MnuFormato_Imprimir")->trigger();
    QVERIFY(w->isVisible());
    QVERIFY(mostradas.isEmpty());
    QCOMPARE(terminado, 0);
}

// A telegram is sent first so that labels that start empty or hidden, such as lblTemperatura and
// lblEnviar, have text to measure. A label smaller than its size hint would cut its text.
void TestFrmInternetBase::textosCompletos()
{
    cargar();
    QTcpSocket* c = cliente();
    QVERIFY(c);
    enviar(c, "A27");
    for (QLabel* l : w->centralWidget()->findChildren<QLabel*>()) {
        if (l->text().isEmpty() || l->isHidden())
            continue;
        QVERIFY2(l->width() >= l->sizeHint().width() && l->height() >= l->sizeHint().height(),
                 qPrintable(l->objectName()));
        // geometry() is in the coordinates of the label's parent, so this holds for labels placed
        // directly on the central widget.
        QVERIFY2(w->centralWidget()->rect().contains(l->geometry()), qPrintable(l->objectName()));
    }
}

void TestFrmInternetBase::aceptaUnCliente()
{
    cargar();
    QVERIFY(cliente());
    QCOMPARE(lista(), (QStringList{QStringLiteral("[Esperando Conexión]"),
                                   QStringLiteral("[Aceptado cliente 127.0.0.1 ]")}));
}

// The window stops listening while it serves a client, so the system itself refuses the second
// one; the error must be a refusal and not a timeout.
void TestFrmInternetBase::segundoClienteRechazado()
{
    cargar();
    QTcpSocket* primero = cliente();
    QVERIFY(primero);
    const QStringList antes = lista();
    QTcpSocket segundo;
    segundo.connectToHost(QHostAddress::LocalHost, puerto);
    QVERIFY(!segundo.waitForConnected(5000));
    QCOMPARE(segundo.error(), QAbstractSocket::ConnectionRefusedError);
    // Lets the window handle pending events, so that an unwanted line would appear before the list
    // is compared.
    QTest::qWait(20);
    QCOMPARE(lista(), antes);
    // The first one is still served.
    enviar(primero, "Mo1aM22");
    QCOMPARE(lista().last(), QStringLiteral("Recibiendo:Mo1aM22"));
}

void TestFrmInternetBase::dosClientesALaVez()
{
    cargar();
    // Both are through the system's handshake before the window hears of either.
    QTcpSocket a, b;
    // Neither connect nor waitForConnected runs the window's events, so both connections are
    // waiting when it first looks. It must keep one and close the other.
    a.connectToHost(QHostAddress::LocalHost, puerto);
    b.connectToHost(QHostAddress::LocalHost, puerto);
    QVERIFY(a.waitForConnected(5000) && b.waitForConnected(5000));
    // Which of the two is kept is not fixed, so the test waits for either to be closed and then
    // works out which one is served.
    QTRY_VERIFY_WITH_TIMEOUT(a.state() == QAbstractSocket::UnconnectedState
                                 || b.state() == QAbstractSocket::UnconnectedState,
                             5000);
    QTest::qWait(20);
    QCOMPARE(lista(), (QStringList{QStringLiteral("[Esperando Conexión]"),
                                   QStringLiteral("[Aceptado cliente 127.0.0.1 ]")}));
    QTcpSocket& servido = a.state() == QAbstractSocket::ConnectedState ? a : b;
    QVERIFY(&servido == &a ? b.state() == QAbstractSocket::UnconnectedState
                           : a.state() == QAbstractSocket::UnconnectedState);
    enviar(&servido, "A25");
    QCOMPARE(caja("cboLista"), QStringLiteral("Motor1"));
}

void TestFrmInternetBase::clienteSeVa_data() { pruebas::filasDeCierre(); }

// Both values of reinicio must end in the same two lines and a listener that takes the next
// client.
void TestFrmInternetBase::clienteSeVa()
{
    QFETCH(bool, reinicio);
    cargar();
    QTcpSocket* c = cliente();
    QVERIFY(c);
    // Editing the boxes changes nothing: the port stays the listening one.
    hijo<QLineEdit>("txtPuerto")->setText(QStringLiteral("2"));
    hijo<QLineEdit>("txtIPservidor")->setText(QStringLiteral("10.0.0.1"));
    QVERIFY(pruebas::cerrar(c, reinicio));
    // Four lines: waiting and accepted from before, then disconnected and waiting again. The short
    // wait that follows would reveal a duplicate.
    QTRY_COMPARE_WITH_TIMEOUT(lista().size(), 4, 5000);
    QTest::qWait(20);
    QCOMPARE(lista().mid(2), (QStringList{QStringLiteral("[Cliente Desconectado]"),
                                          QStringLiteral("[Esperando Conexión]")}));
    // This connects to the original port, so it works only if the edited boxes were ignored.
    QTcpSocket* otro = cliente();
    QVERIFY(otro);
    QCOMPARE(lista().last(), QStringLiteral("[Aceptado cliente 127.0.0.1 ]"));
    enviar(otro, "A31");
    QCOMPARE(caja("cboLista"), QStringLiteral("Motor3"));
}

// A client that vanishes without a word: with keepalive (timings lowered for the
// test) the connection is dropped and the listener takes a new client. Before,
// it stayed connected and the listener closed for ever.
void TestFrmInternetBase::clienteDesaparece()
{
    // The window has to take these timings while loading, since they are removed before the client
    // connects. Removing them at once keeps them out of later tests.
    qputenv("BASESTATION_KEEPALIVE", "1,1,2");
    cargar();
    qunsetenv("BASESTATION_KEEPALIVE");
    QTcpSocket* c = cliente();
    QVERIFY(c);
    // Proves that the connection worked before the outage and leaves the first of the two rows
    // counted at the end.
    enviar(c, "A27");
    const int antes = lista().size();
    {
        // The client's local port is the one its segments leave from and return to, so only this
        // connection is cut. The block's end restores the traffic before the next client comes.
        Apagon apagon(c->localPort());
        if (!apagon.activo())
            QSKIP("nftables no está disponible aquí (hace falta nft y permiso de root)");
        // Idle 1 s, then two probes 1 s apart: dropped after about 3 s.
        QTRY_VERIFY_WITH_TIMEOUT(hijo<QTcpServer>("Winsock1")->isListening(), 15000);
        QCOMPARE(lista().mid(antes), (QStringList{QStringLiteral("[Cliente Desconectado]"),
                                                  QStringLiteral("[Esperando Conexión]")}));
    }
    // The client's own side may still believe it is connected; abort() drops it without waiting
    // for an orderly close.
    c->abort();
    QTcpSocket* otro = cliente();
    QVERIFY(otro);
    QCOMPARE(lista().last(), QStringLiteral("[Aceptado cliente 127.0.0.1 ]"));
    enviar(otro, "A31");
    QCOMPARE(caja("cboLista"), QStringLiteral("Motor3"));
    QCOMPARE(filas().size(), 2);
}

void TestFrmInternetBase::clienteIPv6()
{
    {
        // A listener on any free port (0) shows whether the machine has IPv6 loopback at all. The
        // inner block closes it before the window loads.
        QTcpServer prueba6;
        if (!prueba6.listen(QHostAddress::LocalHostIPv6, 0))
            QSKIP("no IPv6 loopback here");
    }
    cargar();
    QVERIFY(cliente(QHostAddress(QHostAddress::LocalHostIPv6)));
    QCOMPARE(lista().last(), QStringLiteral("[Aceptado cliente ::1 ]"));
}

void TestFrmInternetBase::telegramas_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("motor");
    QTest::addColumn<QString>("alarma");
    QTest::addColumn<QString>("temperatura");
    QTest::newRow("manual") << QByteArray("Mo1aM25") << "Motor1"
                            << "Activada"
                            << "25";
    // In the manual form the digit picks the motor, a or i gives Activada or Inactivo, and the
    // temperature follows M: Mo3iM30 is Motor3, Inactivo, 30.
    QTest::newRow("manual inactivo") << QByteArray("Mo3iM30") << "Motor3"
                                     << "Inactivo"
                                     << "30";
    // Nothing after M is still a recognised telegram, with an empty temperature.
    QTest::newRow("manual sin temperatura") << QByteArray("Mo2iM") << "Motor2"
                                            << "Inactivo"
                                            << "";
    // The automatic form names no motor: it follows from the temperature. Across these tests 22
    // and 25 give Motor1, 27 gives Motor2, and 31 and 33 give Motor3.
    QTest::newRow("automatico") << QByteArray("A27") << "Motor2"
                                << "Activada"
                                << "27";
    // Only 210 is kept of 2100, and the motor is Motor1.
    QTest::newRow("automatico largo") << QByteArray("A2100") << "Motor1"
                                      << "Activada"
                                      << "210";
    // Byte 0xE9 must become the single character U+00E9, so bytes are read as Latin-1 and not as
    // UTF-8, where it would be invalid on its own.
    QTest::newRow("latin-1") << QByteArray("Mo1aM2\xe9") << "Motor1"
                             << "Activada"
                             << "2\u00e9";
}

// Follows one telegram through the list, the widgets and the file; the row is saved without anyone
// pressing cmdGuardar.
void TestFrmInternetBase::telegramas()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, motor);
    QFETCH(QString, alarma);
    QFETCH(QString, temperatura);
    cargar();
    QTcpSocket* c = cliente();
    QVERIFY(c);
    enviar(c, bytes);
    QCOMPARE(lista().last(), QStringLiteral("Recibiendo:") + QString::fromLatin1(bytes));
    QCOMPARE(caja("cboLista"), motor);
    QCOMPARE(caja("cboAlarma"), alarma);
    QCOMPARE(texto("lblTemperatura"), temperatura);
    QVERIFY(!hijo<QLabel>("picGraficos")->pixmap().isNull());
    QVERIFY(hijo<QPushButton>("cmdGuardar")->isEnabled());
    QCOMPARE(w->windowTitle(), QStringLiteral("Recibiendo Datos"));
    QVERIFY(!hijo<QLabel>("lblEnviar")->isHidden());
    QCOMPARE(texto("lblEnviar"), QStringLiteral("RECIBIENDO DATOS"));
    QCOMPARE(hijo<QLineEdit>("txtRecibe")->text(), QString::fromLatin1(bytes));
    const QList<Registro> f = filas();
    QCOMPARE(f.size(), 1);
    QCOMPARE(f[0].Motor, motor);
    QCOMPARE(f[0].Alarma, alarma);
    QCOMPARE(f[0].Temperatura, temperatura);
    QCOMPARE(f[0].Fecha, texto("lblFecha1"));
    // The clock moves on between saving and checking, so the time is only required to be there.
    QVERIFY(!f[0].Hora.isEmpty());
}

// An unrecognised telegram leaves the display alone but still saves a row of what is shown.
// Mot1act gives an empty row, Mo2aM28 gives Motor2, Activada, 28, and A20, unrecognised, repeats
// that row.
void TestFrmInternetBase::desconocidoGuardaLoMostrado()
{
    cargar();
    QTcpSocket* c = cliente();
    QVERIFY(c);
    // Before any recognised telegram: a row of empty texts.
    enviar(c, "Mot1act");
    QCOMPARE(lista().last(), QStringLiteral("Recibiendo:Mot1act"));
    QCOMPARE(caja("cboLista"), QString());
    QCOMPARE(w->windowTitle(), QStringLiteral("Recibiendo Datos"));
    QVERIFY(hijo<QPushButton>("cmdGuardar")->isEnabled());
    enviar(c, "Mo2aM28");
    enviar(c, "A20");
    QCOMPARE(caja("cboLista"), QStringLiteral("Motor2"));
    QCOMPARE(texto("lblTemperatura"), QStringLiteral("28"));
    const QList<Registro> f = filas();
    QCOMPARE(f.size(), 3);
    // Joined, the three texts are empty only if each one is.
    QCOMPARE(f[0].Motor + f[0].Alarma + f[0].Temperatura, QString());
    QCOMPARE(f[1].Motor + f[1].Alarma + f[1].Temperatura, QStringLiteral("Motor2Activada28"));
    QCOMPARE(f[2].Motor + f[2].Alarma + f[2].Temperatura, QStringLiteral("Motor2Activada28"));
}

void TestFrmInternetBase::dosTelegramasEnUnaLectura()
{
    cargar();
    QTcpSocket* c = cliente();
    QVERIFY(c);
    // Two whole telegrams in one read: each its own row and line, in order.
    c->write("Mo1aM25Mo2iM30");
    c->flush();
    QTRY_VERIFY_WITH_TIMEOUT(lista().size() >= 4, 5000);
    QCOMPARE(lista().mid(2), (QStringList{QStringLiteral("Recibiendo:Mo1aM25"),
                                          QStringLiteral("Recibiendo:Mo2iM30")}));
    // The rows are awaited apart from the list lines, so the test does not depend on which comes
    // first.
    QTRY_COMPARE_WITH_TIMEOUT(filas().size(), 2, 5000);
    const QList<Registro> f = filas();
    QCOMPARE(f[0].Motor + f[0].Alarma + f[0].Temperatura, QStringLiteral("Motor1Activada25"));
    QCOMPARE(f[1].Motor + f[1].Alarma + f[1].Temperatura, QStringLiteral("Motor2Inactivo30"));
    // The window shows the newest.
    QCOMPARE(caja("cboLista"), QStringLiteral("Motor2"));
    QCOMPARE(texto("lblTemperatura"), QStringLiteral("30"));
}

void TestFrmInternetBase::leidosMientrasLaVentanaTrabaja()
{
    cargar();
    QTcpSocket* c = cliente();
    QVERIFY(c);
    // The window's thread is busy (it does not come back to its events) while
    // two telegrams arrive apart: each is still its own read and row.
    for (const char* t : {"Mo1aM25", "Mo2iM30"}) {
        c->write(t);
        // Waits for the write without running the window's events. This is also the window's
        // thread, so reading must go on without its event loop for the two telegrams to stay
        // apart.
        QVERIFY(c->waitForBytesWritten(5000));
        // The pause gives the first telegram time to be read before the second arrives; sent
        // together they would be one read.
        QThread::msleep(50);
    }
    QTRY_COMPARE_WITH_TIMEOUT(filas().size(), 2, 5000);
    // The window hears of them with its next frame.
    QTRY_COMPARE_WITH_TIMEOUT(
        lista().mid(2),
        (QStringList{QStringLiteral("Recibiendo:Mo1aM25"), QStringLiteral("Recibiendo:Mo2iM30")}),
        5000);
    const QList<Registro> f = filas();
    QCOMPARE(f[0].Motor + f[0].Alarma + f[0].Temperatura, QStringLiteral("Motor1Activada25"));
    QCOMPARE(f[1].Motor + f[1].Alarma + f[1].Temperatura, QStringLiteral("Motor2Inactivo30"));
}

// Telegrams are not pieced together across reads: Mo1 and aM25 are each treated as unrecognised,
// so there are two lines, two rows and a blank motor. enviar() waits between them, which keeps the
// halves from merging.
void TestFrmInternetBase::telegramaPartido()
{
    cargar();
    QTcpSocket* c = cliente();
    QVERIFY(c);
    enviar(c, "Mo1");
    enviar(c, "aM25");
    QCOMPARE(lista().mid(2),
             (QStringList{QStringLiteral("Recibiendo:Mo1"), QStringLiteral("Recibiendo:aM25")}));
    QCOMPARE(caja("cboLista"), QString());
    QCOMPARE(filas().size(), 2);
}

void TestFrmInternetBase::datosAntesDelCierre()
{
    cargar();
    QTcpSocket* c = cliente();
    QVERIFY(c);
    c->write("A33");
    // disconnectFromHost() sends what is still pending before closing, so the telegram and the
    // close arrive close together. The data must be listed and saved before the disconnection is
    // announced.
    c->disconnectFromHost();
    QTRY_VERIFY_WITH_TIMEOUT(
        lista().contains(QStringLiteral("[Esperando Conexión]"), Qt::CaseSensitive)
            && lista().size() >= 5,
        5000);
    QCOMPARE(lista().mid(2), (QStringList{QStringLiteral("Recibiendo:A33"),
                                          QStringLiteral("[Cliente Desconectado]"),
                                          QStringLiteral("[Esperando Conexión]")}));
    QCOMPARE(filas().size(), 1);
}

void TestFrmInternetBase::lecturaAcotada()
{
    // 4 MiB sent at once: the window takes them in reads of at most
    // kLecturaMaxima, every byte once and in order, one row per read.
    cargar();
    // A receive buffer big enough for all of it (forcing it past the system's
    // limit needs root, as in CI); the accepted connection inherits the listener's.
    auto* escucha = w->findChild<QTcpServer*>();
    QVERIFY(escucha);
    // 16 MiB, four times the block to be sent.
    const int grande = 16 << 20;
    // Has to come before the client connects, as the accepted socket takes its buffer size from
    // the listener at that moment.
    if (::setsockopt(int(escucha->socketDescriptor()), SOL_SOCKET, SO_RCVBUFFORCE, &grande,
                     sizeof grande)
        != 0)
        QSKIP("SO_RCVBUFFORCE needs CAP_NET_ADMIN");
    // A plain blocking socket can be used from the sending thread, whereas a QTcpSocket is tied to
    // the thread it lives in.
    const int nativo = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(nativo >= 0);
    sockaddr_in destino{};
    destino.sin_family = AF_INET;
    destino.sin_port = htons(puerto);
    destino.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::connect(nativo, reinterpret_cast<sockaddr*>(&destino), sizeof destino), 0);
    // The connect above returns once the system's handshake is done; the second list line shows
    // that the window has accepted it.
    QTRY_COMPARE(lista().size(), 2);
    auto* lector = w->findChild<basestation::LectorConexion*>();
    QVERIFY(lector);
    QList<QByteArray> lecturas;
    qint64 leidos = 0;
    // With this as context the lambda runs in the test's thread whichever thread emits, so the
    // list and the counter need no lock.
    connect(lector, &basestation::LectorConexion::leido, this, [&](const QByteArray& datos) {
        lecturas << datos;
        leidos += datos.size();
    });
    QByteArray bloque(4 << 20, Qt::Uninitialized);
    // The pattern repeats every 251 bytes, a prime, so a lost, doubled or swapped piece of a
    // power-of-two size shifts it and shows. It runs 0, 7, 14 and so on; at i = 36, 252 wraps to
    // 1.
    for (qsizetype i = 0; i < bloque.size(); ++i)
        bloque[i] = char(i * 7 % 251);
    std::thread envio([&] {
        // send() may take only part of what it is given, so the loop goes on from the bytes
        // already handed over.
        for (qsizetype hecho = 0; hecho < bloque.size();) {
            // MSG_NOSIGNAL turns a connection closed by the window into an error return; otherwise
            // SIGPIPE would end the whole test process.
            const ssize_t n = ::send(nativo, bloque.constData() + hecho,
                                     size_t(bloque.size() - hecho), MSG_NOSIGNAL);
            // After an error the byte count below never reaches the block's size, so the test
            // fails there by timeout.
            if (n <= 0)
                break;
            hecho += n;
        }
    });
    // Holds up the window's events until the last byte is handed over. The large buffer has room
    // for the whole block, so send() need not wait for a reader.
    envio.join();
    QTRY_VERIFY_WITH_TIMEOUT(leidos >= bloque.size(), 10000);
    ::close(nativo);
    QVERIFY(lecturas.join() == bloque);
    QVERIFY(lecturas.size() >= 4);
    for (const QByteArray& l : std::as_const(lecturas))
        QVERIFY(l.size() <= basestation::VentanaEstacion::kLecturaMaxima);
    // Every read leaves a row, even though these bytes are no telegrams.
    QCOMPARE(filas().size(), lecturas.size());
}

// Calls the timer's handler directly instead of waiting 2 s. A tick with nothing received keeps
// the title; one after a telegram restores it and hides lblEnviar.
void TestFrmInternetBase::tickDelTitulo()
{
    cargar();
    invocar("tmrTitulo_timeout");
    QCOMPARE(w->windowTitle(), QStringLiteral("Calimbra"));
    QTcpSocket* c = cliente();
    QVERIFY(c);
    enviar(c, "A27");
    invocar("tmrTitulo_timeout");
    QCOMPARE(w->windowTitle(), QStringLiteral("Calimbra"));
    QVERIFY(hijo<QLabel>("lblEnviar")->isHidden());
    // The display stays until the next telegram.
    QCOMPARE(caja("cboLista"), QStringLiteral("Motor2"));
}

// Leaving for another window only hides this one: it goes on receiving, saving, and taking new
// clients.
void TestFrmInternetBase::ocultaSigueGrabando()
{
    cargar();
    QTcpSocket* c = cliente();
    QVERIFY(c);
    hijo<QAction>("mnuSerial")->trigger();
    QVERIFY(w->isHidden());
    QCOMPARE(mostradas, QStringList{QStringLiteral("frmControl")});
    enviar(c, "Mo3aM33");
    QCOMPARE(filas().size(), 1);
    QCOMPARE(caja("cboLista"), QStringLiteral("Motor3"));
    invocar("tmrTitulo_timeout");
    QVERIFY(hijo<QLabel>("lblEnviar")->isHidden());
    c->disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(lista().last(), QStringLiteral("[Esperando Conexión]"), 5000);
    QTcpSocket* otro = cliente();
    QVERIFY(otro);
    enviar(otro, "A22");
    QCOMPARE(filas().size(), 2);
    // Shown again, it is the same window with what it received meanwhile.
    QCOMPARE(shell::mostrar(QStringLiteral("frmInternet")), w);
    QCOMPARE(caja("cboLista"), QStringLiteral("Motor1"));
    QCOMPARE(lista().last(), QStringLiteral("Recibiendo:A22"));
}

void TestFrmInternetBase::guardarManual()
{
    // Created before any key is pressed, so that it records the warning box.
    pruebas::AvisosGrabados avisos;
    cargar();
    // Shortcuts reach a window only when it is active.
    QVERIFY(QTest::qWaitForWindowActive(w));
    // The shortcut acts even though cmdGuardar is disabled at this point, and with no motor or
    // alarm it gives the warning and saves nothing.
    QTest::keyClick(w, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(avisos.avisos.size(), 1);
    QCOMPARE(avisos.avisos[0].texto,
             QStringLiteral("No ha ingresado datos en Alarma y/o Motor,\r\nRevise por favor"));
    QCOMPARE(avisos.avisos[0].titulo, QStringLiteral("Falta de Datos"));
    QCOMPARE(avisos.avisos[0].icono, shell::Icono::Advertencia);
    QVERIFY(filas().isEmpty());

    QTcpSocket* c = cliente();
    QVERIFY(c);
    enviar(c, "A27");
    QTest::keyClick(w, Qt::Key_G, Qt::ControlModifier);
    hijo<QPushButton>("cmdGuardar")->click();
    QCOMPARE(avisos.avisos.size(), 1);
    const QList<Registro> f = filas();
    // One row saved by the telegram itself, one by the shortcut and one by the button. The count
    // of boxes stayed at 1, so neither manual save warned.
    QCOMPARE(f.size(), 3);
    QCOMPARE(f[2].Motor, QStringLiteral("Motor2"));
    QCOMPARE(f[2].Temperatura, QStringLiteral("27"));
}

void TestFrmInternetBase::escuchaOcupadaAlCargar()
{
    // Takes the port before the window loads, so the first attempt to listen fails.
    auto* ocupante = new QTcpServer(this);
    QVERIFY(ocupante->listen(QHostAddress::Any, puerto));
    // Must exist before cargar(), since the failure is logged during loading.
    pruebas::BitacoraGrabada bitacora;
    cargar();
    const QString fallo
        = QStringLiteral("[No se puede escuchar en el puerto %1: el puerto ya está en uso "
                         "por otro programa. Se reintenta cada 5 s]")
              .arg(puerto);
    QCOMPARE(lista(), QStringList{fallo});
    // The window's list logs in the base station's net category.
    QCOMPARE(bitacora.categoriasDe(fallo), QStringList{QStringLiteral("basestation.net")});
    QCOMPARE(hijo<QLineEdit>("txtPuerto")->text(), QString::number(puerto));
    auto* reintento = hijo<QTimer>("tmrEscucha");
    QVERIFY(reintento->isActive());
    QCOMPARE(reintento->interval(), frmInternet::kReintentoMs);
    // Still taken: no new line.
    invocar("tmrEscucha_timeout");
    QCOMPARE(lista(), QStringList{fallo});
    // Destroying the server frees the port at once, so the next attempt succeeds, adds the waiting
    // line and stops the retry timer.
    delete ocupante;
    invocar("tmrEscucha_timeout");
    QCOMPARE(lista(), (QStringList{fallo, QStringLiteral("[Esperando Conexión]")}));
    QVERIFY(!reintento->isActive());
    QTcpSocket* c = cliente();
    QVERIFY(c);
    enviar(c, "A30");
    QCOMPARE(filas().size(), 1);
}

void TestFrmInternetBase::escuchaOcupadaAlVolverAEscuchar()
{
    cargar();
    QTcpSocket* c = cliente();
    QVERIFY(c);
    // While the client is connected nothing listens: another program takes the port.
    auto* ocupante = new QTcpServer(this);
    QVERIFY(ocupante->listen(QHostAddress::Any, puerto));
    c->disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(lista().size(), 4, 5000);
    QCOMPARE(lista()[2], QStringLiteral("[Cliente Desconectado]"));
    // Only the start is compared; the reason after the colon is checked in
    // escuchaOcupadaAlCargar().
    QVERIFY(lista()[3].startsWith(
        QStringLiteral("[No se puede escuchar en el puerto %1: ").arg(puerto)));
    QVERIFY(hijo<QTimer>("tmrEscucha")->isActive());
    delete ocupante;
    invocar("tmrEscucha_timeout");
    QCOMPARE(lista().last(), QStringLiteral("[Esperando Conexión]"));
    QVERIFY(cliente());
}

void TestFrmInternetBase::cerrarVentanaCierraTodo()
{
    cargar();
    QTcpSocket* c = cliente();
    QVERIFY(c);
    // QPointer turns null when the window is destroyed, so the test can wait for that without
    // touching a dead object.
    QPointer<frmInternet> ventana = w;
    w->close();
    // Emptied at once because closing leads to the window's deletion.
    w = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(ventana.isNull(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(c->state(), QAbstractSocket::UnconnectedState, 5000);
    QTcpSocket otro;
    otro.connectToHost(QHostAddress::LocalHost, puerto);
    // Nothing may be left listening once the window is gone.
    QVERIFY(!otro.waitForConnected(5000));
    // The next show loads afresh and listens again.
    cargar();
    QCOMPARE(lista(), QStringList{QStringLiteral("[Esperando Conexión]")});
    QVERIFY(cliente());
}

// Ctrl+A in a line edit normally selects its text. Here the window's shortcut must win:
// frmAcercade opens and nothing is selected, although the box holds the port.
void TestFrmInternetBase::atajoDesdeLasCajas()
{
    cargar();
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto* txtPuerto = hijo<QLineEdit>("txtPuerto");
    txtPuerto->setFocus();
    QTest::keyClick(txtPuerto, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(mostradas, QStringList{QStringLiteral("frmAcercade")});
    QVERIFY(!txtPuerto->hasSelectedText());
}

void TestFrmInternetBase::salir()
{
    cargar();
    hijo<QPushButton>("cmdSalir")->click();
    QCOMPARE(terminado, 1);
}

void TestFrmInternetBase::puertoEscucha_data()
{
    // -1: not a port.
    QTest::addColumn<QByteArray>("valor");
    QTest::addColumn<int>("esperado");
    // A null QByteArray stands for a variable that is not set, while the "vacío" row sets it to an
    // empty text. Both must give the default, 1007.
    QTest::newRow("sin valor") << QByteArray() << 1007;
    QTest::newRow("otro puerto") << QByteArray("2345") << 2345;
    QTest::newRow("65535") << QByteArray("65535") << 65535;
    QTest::newRow("1") << QByteArray("1") << 1;
    QTest::newRow("vacío") << QByteArray("") << 1007;
    QTest::newRow("cero") << QByteArray("0") << -1;
    // Out-of-range numbers must be refused and not cut to 16 bits, where 70000 would become 4464
    // and 65536 would become 0.
    QTest::newRow("fuera de rango") << QByteArray("70000") << -1;
    QTest::newRow("65536") << QByteArray("65536") << -1;
    QTest::newRow("letras") << QByteArray("abc") << -1;
    QTest::newRow("negativo") << QByteArray("-1") << -1;
    // The whole text has to be a number; reading only the leading 1007 would be wrong.
    QTest::newRow("decimal") << QByteArray("1007.5") << -1;
}

void TestFrmInternetBase::puertoEscucha()
{
    QFETCH(QByteArray, valor);
    QFETCH(int, esperado);
    // isNull() and not isEmpty(): only the null value means "not set".
    if (valor.isNull())
        qunsetenv("BASESTATION_PORT");
    else
        qputenv("BASESTATION_PORT", valor);
    const std::optional<quint16> leido = basestation::puertoEscucha();
    QCOMPARE(leido ? int(*leido) : -1, esperado);
    // Rows with a valid port end here; what follows concerns refused values only.
    if (esperado > 0)
        return;

    // The window says so, in its list and in a box, and listens nowhere: before,
    // it listened on 1007 with a line in the narrow list only.
    pruebas::AvisosGrabados avisos;
    pruebas::BitacoraGrabada bitacora;
    cargar();
    // The line and the box, both in the net category.
    QCOMPARE(bitacora.categoriasDe(QStringLiteral("BASESTATION_PORT")),
             QStringList(2, QStringLiteral("basestation.net")));
    QVERIFY2(lista().contains(QStringLiteral("[No se escucha: BASESTATION_PORT=«%1» no es un "
                                             "puerto válido]")
                                  .arg(QString::fromLatin1(valor))),
             qPrintable(lista().join(QLatin1Char('|'))));
    QCOMPARE(avisos.avisos.size(), 1);
    QVERIFY(
        avisos.avisos[0].texto.contains(QStringLiteral("«%1»").arg(QString::fromLatin1(valor))));
    QVERIFY(avisos.avisos[0].texto.contains(QStringLiteral("del 1 al 65535")));
    QVERIFY(!hijo<QTcpServer>("Winsock1")->isListening());
    QVERIFY(hijo<QLineEdit>("txtPuerto")->text().isEmpty());
    // Runs events for a while, so a listen attempted late would be caught by the second check.
    QTest::qWait(50);
    QVERIFY(!hijo<QTcpServer>("Winsock1")->isListening());
}

// Needs the active window, as focus moves only there. cmdGuardar is missing from the order because
// it is disabled until a telegram arrives, and a disabled widget takes no focus.
void TestFrmInternetBase::ordenDelFoco()
{
    cargar();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(pruebas::ordenDelFoco(w),
             (QStringList{QStringLiteral("cboLista"), QStringLiteral("cboAlarma"),
                          QStringLiteral("cmdSalir"), QStringLiteral("txtIPservidor"),
                          QStringLiteral("txtPuerto"), QStringLiteral("lstDatos")}));
}

QTEST_MAIN(TestFrmInternetBase)
#include "test_frminternet_base.moc"
