// The field station's Internet window against a plain TCP server on loopback.

#include "fieldstation/internet/direccion.h"
#include "fieldstation/internet/frminternet.h"
#include "shell/aplicacion.h"
#include "shell/ventanas.h"
#include "tests/common/bitacoragrabada.h"
#include "tests/common/controles.h"
#include "tests/common/red.h"
#include "tests/common/ventanasprueba.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <thread>

using fieldstation::frmInternet;

// Each test gets a new listening server from init() and loads its own window with cargar(), or
// talks to leerPuerto() and direccionUtilizable() directly. The test plays both parts: it works
// the window's controls by object name and reads what arrives at the accepted socket. Window and
// server end share one thread, so nothing moves between them unless a wait runs the event loop.
// The window's list is the main witness, since its lines record connections, sends and failures in
// order.
class TestFrmInternetCampo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void carga_data();
    void carga();
    void ordenDelFoco();
    void textosCompletos();
    void menus();
    void ventanasDeAyuda_data();
    void ventanasDeAyuda();
    void atajosDesdeLasCajas();
    void salir();

    void conectar();
    void puertoConFraccion();
    void envios_data();
    void envios();
    void manualVacioNoEnviaNada();
    void parDesconocidoReenviaElUltimo();
    void tituloYEtiquetaHastaElTick();
    void sinConectar_data();
    void sinConectar();
    void intentoRechazado();
    void reintentoAlcanzaAlServidor();
    void reconectarConectado();
    void cierreDelServidor_data();
    void cierreDelServidor();
    void envioFallidoSeListaComoNoEnviado();
    void ocultaSigueListando();
    void cerrarVentanaCierraElSocket();

    void datosNoValidos_data();
    void datosNoValidos();
    void leerPuerto_data();
    void leerPuerto();
    void direccionUtilizable_data();
    void direccionUtilizable();

private:
    frmInternet* cargar();
    // Connects the window to the test server and returns the server's end.
    QTcpSocket* conectado();
    // The returned socket is a child of the server and is destroyed with it in cleanup(); callers
    // must not delete it. Null means that nobody connected within 5 s.
    QTcpSocket* aceptar();
    // Gives back fewer bytes than asked when the 5 s run out, so callers compare the content
    // rather than trust the length.
    QByteArray recibir(QTcpSocket* par, int cuantos);
    // Clicks connect towards the test server's port once nothing listens there.
    quint16 conectarANadie();
    // Waits for the window's attempt to be refused; true when it will try again.
    bool rechazado();

    // Looks in the window that w points to at the moment, so cargar() has to come first.
    template <typename T> T* hijo(const char* nombre) const { return pruebas::hijo<T>(w, nombre); }
    QStringList lista() const { return pruebas::lineas(w); }
    // click(), not the mouse: some presses come while the window is hidden.
    void pulsar(const char* boton) { hijo<QPushButton>(boton)->click(); }
    void escribir(const char* alarma, const char* motor, const char* temperatura);
    // Runs a slot of the window by its name, which lets a test take a timer's step at a chosen
    // moment instead of waiting out the interval. A failed QVERIFY here marks the test as failed
    // but returns only from this helper; the calling test runs on.
    void invocar(const char* handler) { QVERIFY(pruebas::invocar(w, handler)); }

    // Not owned: the window can be destroyed by closing it, after which this pointer must not be
    // used until cargar() sets it again. cerrarVentanaCierraElSocket() keeps a QPointer for that
    // reason.
    frmInternet* w = nullptr;
    // New for each test, so a connection left waiting by one test cannot be accepted by the next.
    QTcpServer* servidor = nullptr;
    // Names of the other windows in the order they were loaded. Showing a window that is already
    // loaded adds no second entry.
    QStringList mostradas;
    // Counts the calls to the function that init() installs in place of ending the program.
    int terminado = 0;
};

void TestFrmInternetCampo::initTestCase()
{
    // The fonts the windows are laid out for.
    shell::prepararAplicacion(*qApp, "fieldstation");
}

void TestFrmInternetCampo::init()
{
    mostradas.clear();
    terminado = 0;
    // The window takes its default address from this variable when it loads. carga() sets it and
    // does not clear it, so clearing it here keeps one row's address out of the next test.
    qunsetenv("FIELDSTATION_SERVER");
    servidor = new QTcpServer(this);
    // Port 0 lets the system choose a free port, so parallel runs do not collide; tests ask
    // serverPort() for the number.
    QVERIFY(servidor->listen(QHostAddress::LocalHost, 0));
    auto& v = shell::Ventanas::instancia();
    // Only the recipe is registered. The window is built on the first show, and built again on a
    // show that follows its closing.
    v.registrar(QStringLiteral("frmInternet"), [] { return new frmInternet; });
    // The menu can open these windows. Empty ones under the same names keep the test on this
    // window alone and note each load in mostradas.
    pruebas::registrarVacias({QStringLiteral("frmControl"), QStringLiteral("frmAcercade"),
                              QStringLiteral("frmAyudasis"), QStringLiteral("frmIntegrantes"),
                              QStringLiteral("frmInformacion")},
                             &mostradas);
    // The function captures this test object, so cleanup() has to take it out again.
    shell::instalarTerminar([this] { ++terminado; });
}

void TestFrmInternetCampo::cleanup()
{
    // Windows go first, while the server and the installed end function still exist. Deleting the
    // server afterwards also destroys the sockets it accepted.
    pruebas::cerrarVentanas();
    shell::instalarTerminar({});
    w = nullptr;
    delete servidor;
    servidor = nullptr;
}

frmInternet* TestFrmInternetCampo::cargar()
{
    // The cast is unchecked and relies on init() having registered a frmInternet under this name.
    // If the window is already loaded, the same one comes back.
    w = static_cast<frmInternet*>(shell::mostrar(QStringLiteral("frmInternet")));
    return w;
}

QTcpSocket* TestFrmInternetCampo::aceptar()
{
    // The connection may already have been queued while an earlier wait ran the event loop. Only
    // when the queue is empty does this block, for at most 5 s.
    if (!servidor->hasPendingConnections())
        servidor->waitForNewConnection(5000);
    return servidor->nextPendingConnection();
}

// Leaves exactly two lines in a fresh window's list, "[Conectando..]" and "[Conectado!!]". That is
// why later tests look at lista().mid(2) for what they caused themselves.
QTcpSocket* TestFrmInternetCampo::conectado()
{
    hijo<QLineEdit>("txtIPservidor")->setText(QStringLiteral("127.0.0.1"));
    hijo<QLineEdit>("txtPuerto")->setText(QString::number(servidor->serverPort()));
    pulsar("cmdConectar");
    QTcpSocket* par = aceptar();
    if (!par)
        return nullptr;
    // The server can accept before the window has handled its own connected event. Without this
    // wait a click on a send button could still find the window unconnected and list "[Sin
    // Conexión]".
    if (!QTest::qWaitFor([this] { return w->State() == frmInternet::sckConnected; }, 5000))
        return nullptr;
    return par;
}

QByteArray TestFrmInternetCampo::recibir(QTcpSocket* par, int cuantos)
{
    QElapsedTimer reloj;
    reloj.start();
    // qWait() runs the event loop, which the window needs to write and this end needs to read; a
    // plain sleep would stall both. With cuantos at 0 the loop is skipped and an empty array
    // returns at once.
    while (par->bytesAvailable() < cuantos && reloj.elapsed() < 5000)
        QTest::qWait(5);
    return par->read(cuantos);
}

void TestFrmInternetCampo::escribir(const char* alarma, const char* motor, const char* temperatura)
{
    // setEditText() accepts texts that are not in the drop-down list, such as "x" or an empty one.
    // Latin-1 turns each byte into one character, so the byte e9 can be followed unchanged from
    // here to the socket.
    hijo<QComboBox>("cboAlarma")->setEditText(QString::fromLatin1(alarma));
    hijo<QComboBox>("cboLista")->setEditText(QString::fromLatin1(motor));
    hijo<QLineEdit>("txtTemperatura")->setText(QString::fromLatin1(temperatura));
}

void TestFrmInternetCampo::carga_data()
{
    QTest::addColumn<QByteArray>("entorno");
    QTest::addColumn<QString>("direccion");
    // An empty array stands for "variable not set"; carga() then skips qputenv() and the built-in
    // address must show.
    QTest::newRow("predeterminada") << QByteArray() << "192.168.1.10";
    QTest::newRow("FIELDSTATION_SERVER") << QByteArray("10.20.30.40") << "10.20.30.40";
}

void TestFrmInternetCampo::carga()
{
    QFETCH(QByteArray, entorno);
    QFETCH(QString, direccion);
    if (!entorno.isEmpty())
        qputenv("FIELDSTATION_SERVER", entorno);
    cargar();
    QCOMPARE(w->windowTitle(), QStringLiteral("Calimbra"));
    // Measured on the central widget, so the height of the menu bar does not enter into it.
    QCOMPARE(w->centralWidget()->size(), QSize(595, 496));
    QCOMPARE(hijo<QLineEdit>("txtIPservidor")->text(), direccion);
    QCOMPARE(hijo<QLineEdit>("txtPuerto")->text(), QStringLiteral("1007"));
    QVERIFY(lista().isEmpty());
    // QCOMPARE wants the same type on both sides, and State() gives a qint16 while the constant is
    // an enumerator.
    QCOMPARE(w->State(), qint16(frmInternet::sckClosed));
    QCOMPARE(hijo<QTcpSocket>("Winsock2")->state(), QAbstractSocket::UnconnectedState);

    QCOMPARE(hijo<QComboBox>("cboLista")->currentText(), QString());
    QCOMPARE(hijo<QComboBox>("cboAlarma")->currentText(), QString());
    pruebas::comprobarListas(w);

    // isHidden() tells whether the label itself was hidden. isVisible() would also be false when
    // only the window around it is hidden.
    QVERIFY(hijo<QLabel>("lblEnviar")->isHidden());
    QVERIFY(!hijo<QLabel>("lblHora")->text().isEmpty());
    QVERIFY(!hijo<QLabel>("lblFecha1")->text().isEmpty());
    QCOMPARE(hijo<QLabel>("lblHora")->font().family(), QStringLiteral("Arial"));
    QCOMPARE(hijo<QLabel>("lblServidor")->text(), QStringLiteral("Cliente Internet"));
    QCOMPARE(hijo<QPushButton>("cmdAuto")->text(), QStringLiteral("Ac&tivacion Automatica"));
    QCOMPARE(hijo<QPushButton>("cmdEnviar")->text(), QStringLiteral("A&ctivacion Manual"));
    QCOMPARE(hijo<QPushButton>("cmdConectar")->text(), QStringLiteral("C&onectar/Desconectar"));
    QCOMPARE(hijo<QPushButton>("cmdSalir")->geometry(), QRect(480, 440, 97, 25));
    auto* titulo = hijo<QTimer>("tmrTitulo");
    auto* hora = hijo<QTimer>("tmrHora");
    // Both timers run from the load on, before any connection exists.
    QVERIFY(titulo->isActive() && hora->isActive());
    QCOMPARE(titulo->interval(), 2000);
    QCOMPARE(hora->interval(), 500);
    QVERIFY(!servidor->hasPendingConnections());
}

void TestFrmInternetCampo::textosCompletos()
{
    cargar();
    // Connecting and sending first brings the "ENVIANDO DATOS" label and its text into play, so
    // the loop below measures that one too.
    QVERIFY(conectado());
    hijo<QLineEdit>("txtTemperatura")->setText(QStringLiteral("27"));
    pulsar("cmdAuto");
    for (QLabel* l : w->findChildren<QLabel*>()) {
        if (l->text().isEmpty())
            continue;
        // sizeHint() is the room the text needs in the current font. A label smaller than that
        // would cut its text.
        QVERIFY2(l->width() >= l->sizeHint().width() && l->height() >= l->sizeHint().height(),
                 qPrintable(l->objectName()));
        QVERIFY2(w->centralWidget()->rect().contains(l->geometry()), qPrintable(l->objectName()));
    }
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
        // The ampersand marks the shortcut letter and is not drawn. Left in, it would make the
        // text seem wider than it is.
        const QString texto = b->text().remove(QLatin1Char('&'));
        // Eight pixels are kept for the button's edges. cmdSalir is 97 wide, so its text may take
        // up to 89.
        QVERIFY2(b->fontMetrics().horizontalAdvance(texto) + 8 <= b->width(),
                 qPrintable(b->objectName()));
    }
}

void TestFrmInternetCampo::menus()
{
    cargar();
    // An empty key sequence in a row asserts that the item has no shortcut at all, since it is
    // compared like the others.
    const struct {
        const char* nombre;
        const char* texto;
        QKeySequence atajo;
    } items[] = {
        {"MnuArchivo_Guadar", "&Guardar", QKeySequence(QStringLiteral("Ctrl+G"))},
        {"mnuFormato_configurar", "Configurar", {}},
        {"MnuFormato_Imprimir", "&Imprimir", QKeySequence(QStringLiteral("Ctrl+I"))},
        {"MnuArchivo_Cerrar", "&Cerrar", QKeySequence(QStringLiteral("Ctrl+Z"))},
        {"mnuSerial", "Via Serial", {}},
        {"mnuInternet", "Via Internet", {}},
        {"mnuAcercade", "Acerca de...", QKeySequence(QStringLiteral("Ctrl+A"))},
        {"mnuAyudasis", "Ayuda del Sistema", {}},
        {"mnuProgramadores", "Programadores", {}},
        {"mnuAyuda_Informacion", "Información", {}},
    };
    for (const auto& i : items) {
        auto* a = hijo<QAction>(i.nombre);
        // The table holds UTF-8 bytes, which matters for "Información"; reading them as Latin-1
        // would give two characters for the accented one.
        QCOMPARE(a->text(), QString::fromUtf8(i.texto));
        QCOMPARE(a->shortcut(), i.atajo);
        QVERIFY(a->isEnabled() && a->isVisible());
    }
    QCOMPARE(hijo<QMenu>("MnuArchivo")->title(), QStringLiteral("&Archivo"));
    QCOMPARE(hijo<QMenu>("mnuVer")->title(), QStringLiteral("&Ver"));
    QCOMPARE(hijo<QMenu>("mnuAyuda")->title(), QStringLiteral("&Ayuda"));

    // The items without an action leave the window as it is.
    for (const char* nada : {"MnuArchivo_Guadar", "mnuFormato_configurar", "MnuFormato_Imprimir",
                             "MnuArchivo_Cerrar", "mnuInternet"})
        hijo<QAction>(nada)->trigger();
    // One check after five triggers is enough: a hidden window, a new line, another window or a
    // call to end would remain visible here.
    QVERIFY(w->isVisible());
    QVERIFY(lista().isEmpty());
    QVERIFY(mostradas.isEmpty());
    QCOMPARE(terminado, 0);

    // Comes last because it hides the window. It is the one item here that swaps windows instead
    // of adding one on top.
    hijo<QAction>("mnuSerial")->trigger();
    QVERIFY(w->isHidden());
    QCOMPARE(mostradas, QStringList{QStringLiteral("frmControl")});
    QVERIFY(shell::cargada(QStringLiteral("frmControl"))->isVisible());
}

void TestFrmInternetCampo::ventanasDeAyuda_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("ventana");
    QTest::newRow("acerca") << "mnuAcercade"
                            << "frmAcercade";
    QTest::newRow("ayuda") << "mnuAyudasis"
                           << "frmAyudasis";
    QTest::newRow("programadores") << "mnuProgramadores"
                                   << "frmIntegrantes";
    QTest::newRow("informacion") << "mnuAyuda_Informacion"
                                 << "frmInformacion";
}

// Unlike "Via Serial", these items leave the window on the screen while the other one opens.
void TestFrmInternetCampo::ventanasDeAyuda()
{
    QFETCH(QString, item);
    QFETCH(QString, ventana);
    cargar();
    // The temporary byte array lives until the end of the whole statement, so the pointer stays
    // good during the lookup.
    hijo<QAction>(item.toLatin1().constData())->trigger();
    QCOMPARE(mostradas, QStringList{ventana});
    QVERIFY(w->isVisible());
}

void TestFrmInternetCampo::atajosDesdeLasCajas()
{
    cargar();
    // Shortcuts are delivered through the active window, so keys sent before activation might miss
    // the menu.
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto* temperatura = hijo<QLineEdit>("txtTemperatura");
    temperatura->setFocus();
    QTest::keyClicks(temperatura, QStringLiteral("27"));
    // Ctrl+Z is the menu's "&Cerrar", which does nothing: no undo either.
    QTest::keyClick(temperatura, Qt::Key_Z, Qt::ControlModifier);
    // Had the box taken Ctrl+Z as undo, the typed 27 would be gone.
    QCOMPARE(temperatura->text(), QStringLiteral("27"));
    QTest::keyClick(temperatura, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(mostradas, QStringList{QStringLiteral("frmAcercade")});
    // A line edit uses Ctrl+A to select everything. No selection shows that the menu's shortcut
    // took the key first.
    QVERIFY(!temperatura->hasSelectedText());
    QTest::keyClick(hijo<QComboBox>("cboAlarma")->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(mostradas.size(), 1); // already loaded: shown again, not loaded again
}

void TestFrmInternetCampo::salir()
{
    cargar();
    pulsar("cmdSalir");
    // The button reaches the installed function exactly once, and the test program itself goes on.
    QCOMPARE(terminado, 1);
}

void TestFrmInternetCampo::conectar()
{
    // Has to exist before the window loads and connects, since it is asked afterwards for the log
    // entries made meanwhile.
    pruebas::BitacoraGrabada bitacora;
    cargar();
    QTcpSocket* par = conectado();
    QVERIFY(par);
    QCOMPARE(lista(),
             (QStringList{QStringLiteral("[Conectando..]"), QStringLiteral("[Conectado!!]")}));
    // A list of one also proves that the line was logged once, not only that its category is
    // right.
    QCOMPARE(bitacora.categoriasDe(QStringLiteral("[Conectado!!]")),
             QStringList{QStringLiteral("fieldstation.net")});
    QCOMPARE(par->peerAddress(), QHostAddress(QHostAddress::LocalHost));
    // Telegrams are a few bytes long. With this option TCP sends each at once instead of holding
    // it back to join it with the next.
    QCOMPARE(hijo<QTcpSocket>("Winsock2")->socketOption(QAbstractSocket::LowDelayOption).toInt(),
             1);
}

void TestFrmInternetCampo::puertoConFraccion()
{
    cargar();
    hijo<QLineEdit>("txtIPservidor")->setText(QStringLiteral("127.0.0.1"));
    // The fraction must be cut off, not rounded. If the server has port 40000, the text stands for
    // 40000.75; rounding would aim at 40001, where this server does not listen. The number is
    // written in the system's locale, so the decimal mark may be a comma.
    hijo<QLineEdit>("txtPuerto")
        ->setText(QLocale::system().toString(servidor->serverPort() + 0.75, 'f', 2));
    pulsar("cmdConectar");
    QVERIFY(aceptar());
    // value(1) gives an empty string while the second line is still missing, so the polling can
    // start early; at(1) would be out of range.
    QTRY_COMPARE_WITH_TIMEOUT(lista().value(1), QStringLiteral("[Conectado!!]"), 5000);
}

void TestFrmInternetCampo::envios_data()
{
    QTest::addColumn<QByteArray>("alarma");
    QTest::addColumn<QByteArray>("motor");
    QTest::addColumn<QByteArray>("temperatura");
    QTest::addColumn<QString>("boton");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("motorDespues");
    QTest::addColumn<QString>("alarmaDespues");

    // A manual telegram is "Mo", the motor's digit, "a" or "i" for the alarm, "M" and the
    // temperature as typed. Activada, Motor2 and 27 thus give Mo2aM27, and the boxes stay as they
    // were.
    QTest::newRow("manual Mo2aM27")
        << QByteArray("Activada") << QByteArray("Motor2") << QByteArray("27") << "cmdEnviar"
        << QByteArray("Mo2aM27") << "Motor2"
        << "Activada";
    // An empty temperature does not stop the telegram; it simply ends after the "M".
    QTest::newRow("manual sin temperatura")
        << QByteArray("Inactivo") << QByteArray("Motor1") << QByteArray() << "cmdEnviar"
        << QByteArray("Mo1iM") << "Motor1"
        << "Inactivo";
    // The accented character must leave as the single byte e9. UTF-8 would send two bytes there.
    QTest::newRow("manual latin-1")
        << QByteArray("Inactivo") << QByteArray("Motor3") << QByteArray("2\xe9") << "cmdEnviar"
        << QByteArray("Mo3iM2\xe9") << "Motor3"
        << "Inactivo";
    // An automatic telegram is "A" plus the temperature. The window also moves its own boxes to
    // the pair of the temperature's band, here from Motor1 and Inactivo to Motor2 and Activada.
    QTest::newRow("automatico A27")
        << QByteArray("Inactivo") << QByteArray("Motor1") << QByteArray("27") << "cmdAuto"
        << QByteArray("A27") << "Motor2"
        << "Activada";
    QTest::newRow("automatico 20 banda 1")
        << QByteArray("Inactivo") << QByteArray("Motor3") << QByteArray("20") << "cmdAuto"
        << QByteArray("A20") << "Motor1"
        << "Activada";
    // The bands compare text, not numbers: "3" sorts after "26" and before "30", so it falls into
    // Motor2's band.
    QTest::newRow("automatico 3 banda 2") << QByteArray("") << QByteArray("") << QByteArray("3")
                                          << "cmdAuto" << QByteArray("A3") << "Motor2"
                                          << "Activada";
    // "25.5" sorts after "25" and before "26", so it lies between two bands. The telegram goes out
    // all the same and the boxes keep their pair.
    QTest::newRow("automatico fuera de banda")
        << QByteArray("Inactivo") << QByteArray("Motor3") << QByteArray("25.5") << "cmdAuto"
        << QByteArray("A25.5") << "Motor3"
        << "Inactivo";
    // Even with no temperature the "A" is sent, and no band matches, so the unknown texts stay.
    QTest::newRow("automatico vacio")
        << QByteArray("x") << QByteArray("y") << QByteArray() << "cmdAuto" << QByteArray("A") << "y"
        << "x";
}

void TestFrmInternetCampo::envios()
{
    QFETCH(QByteArray, alarma);
    QFETCH(QByteArray, motor);
    QFETCH(QByteArray, temperatura);
    QFETCH(QString, boton);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, motorDespues);
    QFETCH(QString, alarmaDespues);
    cargar();
    QTcpSocket* par = conectado();
    QVERIFY(par);
    // The type-ahead would complete a partial motor name: set the texts first.
    escribir(alarma, motor, temperatura);
    pulsar(boton.toLatin1().constData());
    QCOMPARE(recibir(par, int(bytes.size())), bytes);
    QCOMPARE(lista().last(), QStringLiteral("Enviando:") + QString::fromLatin1(bytes));
    QCOMPARE(hijo<QComboBox>("cboAlarma")->currentText(), alarmaDespues);
    QCOMPARE(hijo<QComboBox>("cboLista")->currentText(), motorDespues);
    // A pair outside the code table sends the last manual telegram again; an
    // automatic one is never that one.
    const QByteArray otraVez = boton == QStringLiteral("cmdEnviar") ? bytes : QByteArray();
    // Neither "x" nor "y" has a code, so what the next press sends can come only from what the
    // window remembers. After Mo2aM27 that is Mo2aM27 again; after A27 alone it is nothing.
    escribir("x", "y", "");
    pulsar("cmdEnviar");
    QCOMPARE(lista().last(), QStringLiteral("Enviando:") + QString::fromLatin1(otraVez));
    QCOMPARE(recibir(par, int(otraVez.size())), otraVez);
    // When no bytes are expected, recibir() returns at once without waiting. This pause gives an
    // unwanted telegram the time to arrive before the count is checked.
    QTest::qWait(20);
    QCOMPARE(par->bytesAvailable(), 0);
}

void TestFrmInternetCampo::manualVacioNoEnviaNada()
{
    cargar();
    QTcpSocket* par = conectado();
    QVERIFY(par);
    pulsar("cmdEnviar");
    // Both boxes are empty after the load and no manual telegram came before, so there is nothing
    // to repeat. The press is still listed and still changes the title, although no byte leaves.
    QCOMPARE(lista().last(), QStringLiteral("Enviando:"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Enviando Datos"));
    // A later telegram is the first byte the server gets.
    hijo<QLineEdit>("txtTemperatura")->setText(QStringLiteral("31"));
    pulsar("cmdAuto");
    QCOMPARE(recibir(par, 3), QByteArray("A31"));
    // Skips the two lines that connecting left behind.
    QCOMPARE(lista().mid(2),
             (QStringList{QStringLiteral("Enviando:"), QStringLiteral("Enviando:A31")}));
}

void TestFrmInternetCampo::parDesconocidoReenviaElUltimo()
{
    cargar();
    QTcpSocket* par = conectado();
    QVERIFY(par);
    escribir("Activada", "Motor2", "27");
    pulsar("cmdEnviar");
    QCOMPARE(recibir(par, 7), QByteArray("Mo2aM27"));
    // The 99 typed here never leaves in a manual telegram: with an unknown alarm the whole earlier
    // telegram is repeated, its old temperature included.
    escribir("x", "Motor2", "99");
    pulsar("cmdEnviar");
    QCOMPARE(recibir(par, 7), QByteArray("Mo2aM27"));
    // An automatic telegram does not replace it.
    pulsar("cmdAuto");
    QCOMPARE(recibir(par, 3), QByteArray("A99"));
    escribir("x", "Motor2", "22");
    pulsar("cmdEnviar");
    QCOMPARE(recibir(par, 7), QByteArray("Mo2aM27"));
    // The list names what was really sent, so the repeated telegram shows its own 27 and not the
    // 99 or 22 in the box.
    QCOMPARE(lista().mid(2),
             (QStringList{QStringLiteral("Enviando:Mo2aM27"), QStringLiteral("Enviando:Mo2aM27"),
                          QStringLiteral("Enviando:A99"), QStringLiteral("Enviando:Mo2aM27")}));
}

void TestFrmInternetCampo::tituloYEtiquetaHastaElTick()
{
    cargar();
    QVERIFY(conectado());
    hijo<QLineEdit>("txtTemperatura")->setText(QStringLiteral("27"));
    pulsar("cmdAuto");
    auto* lblEnviar = hijo<QLabel>("lblEnviar");
    QCOMPARE(w->windowTitle(), QStringLiteral("Enviando Datos"));
    // The label shows at once on the press, together with the title; the next tick takes both back
    // in one step.
    QVERIFY(!lblEnviar->isHidden());
    QCOMPARE(lblEnviar->text(), QStringLiteral("ENVIANDO DATOS"));
    QVERIFY(lblEnviar->width() >= lblEnviar->sizeHint().width());
    invocar("tmrTitulo_timeout");
    QCOMPARE(w->windowTitle(), QStringLiteral("Calimbra"));
    QVERIFY(lblEnviar->isHidden());
}

void TestFrmInternetCampo::sinConectar_data()
{
    QTest::addColumn<QString>("boton");
    QTest::addColumn<QString>("temperatura");
    QTest::addColumn<QString>("motor");
    QTest::addColumn<QString>("alarma");
    QTest::newRow("manual") << "cmdEnviar"
                            << "27"
                            << "Motor2"
                            << "Inactivo";
    // The starting pair is Motor2 and Inactivo, so the change to Motor3 and Activada is due to the
    // band alone. The boxes follow the temperature even when nothing can be sent.
    QTest::newRow("automatico en banda") << "cmdAuto"
                                         << "31"
                                         << "Motor3"
                                         << "Activada";
    // 40 lies above the last band, so the pair written by the test must survive the press.
    QTest::newRow("automatico fuera de banda") << "cmdAuto"
                                               << "40"
                                               << "Motor2"
                                               << "Inactivo";
}

void TestFrmInternetCampo::sinConectar()
{
    QFETCH(QString, boton);
    QFETCH(QString, temperatura);
    QFETCH(QString, motor);
    QFETCH(QString, alarma);
    cargar();
    escribir("Inactivo", "Motor2", temperatura.toLatin1().constData());
    pulsar(boton.toLatin1().constData());
    QCOMPARE(lista(), QStringList{QStringLiteral("[Sin Conexión]")});
    QCOMPARE(hijo<QComboBox>("cboLista")->currentText(), motor);
    QCOMPARE(hijo<QComboBox>("cboAlarma")->currentText(), alarma);
    // Title and label announce a send, so an attempt without a connection must touch neither.
    QCOMPARE(w->windowTitle(), QStringLiteral("Calimbra"));
    QVERIFY(hijo<QLabel>("lblEnviar")->isHidden());
    // Nothing was kept as the last telegram: once connected, a pair outside the
    // code table sends nothing.
    QTcpSocket* par = conectado();
    QVERIFY(par);
    // A window that remembered the unsent Mo2iM27 would send it now, because an unknown pair
    // repeats the last manual telegram.
    escribir("x", "y", "");
    pulsar("cmdEnviar");
    QCOMPARE(lista().last(), QStringLiteral("Enviando:"));
    QTest::qWait(20);
    QCOMPARE(par->bytesAvailable(), 0);
}

quint16 TestFrmInternetCampo::conectarANadie()
{
    // Read before close(), since a closed server reports port 0. Having just been in use by this
    // server, the number is known to have no other listener, and the system refuses the connection
    // quickly.
    const quint16 libre = servidor->serverPort();
    servidor->close();
    hijo<QLineEdit>("txtIPservidor")->setText(QStringLiteral("127.0.0.1"));
    hijo<QLineEdit>("txtPuerto")->setText(QString::number(libre));
    pulsar("cmdConectar");
    return libre;
}

bool TestFrmInternetCampo::rechazado()
{
    auto* reintento = hijo<QTimer>("tmrReintento");
    // The count is taken before the wait, so only a line that appears from now on ends it.
    const int antes = lista().size();
    // A refused attempt ends in one of two ways: the retry timer starts, or the window gives up
    // and adds a line. Whichever comes first stops the wait, and the timer's state then tells them
    // apart.
    if (!QTest::qWaitFor([&] { return reintento->isActive() || lista().size() > antes; }, 5000))
        return false;
    return reintento->isActive();
}

void TestFrmInternetCampo::intentoRechazado()
{
    cargar();
    const quint16 libre = conectarANadie();
    // Refused: tried again a few times, then said.
    QVERIFY(rechazado());
    QVERIFY(w->State() != frmInternet::sckClosed && w->State() != frmInternet::sckConnected);
    // A press between attempts is answered with "[Sin Conexión]". Its line must be the only
    // addition while the retries go on.
    pulsar("cmdEnviar");
    for (int i = 0; i < frmInternet::kReintentos; ++i) {
        QCOMPARE(lista(),
                 (QStringList{QStringLiteral("[Conectando..]"), QStringLiteral("[Sin Conexión]")}));
        invocar("tmrReintento_timeout");
        // True for every retry but the last. With three retries the results would be true, true,
        // false, and only the false one comes with the final message.
        QCOMPARE(rechazado(), i + 1 < frmInternet::kReintentos);
    }
    // The message carries the address and port that were tried, and the failed retries before it
    // left no lines of their own.
    QCOMPARE(lista(),
             (QStringList{QStringLiteral("[Conectando..]"), QStringLiteral("[Sin Conexión]"),
                          QStringLiteral("[No se pudo conectar a 127.0.0.1:%1: "
                                         "conexión rechazada, el servidor no escucha]")
                              .arg(libre)}));
    // After giving up, the window is neither closed nor connected, so the next click has something
    // to clear before it can start over.
    QVERIFY(w->State() != frmInternet::sckClosed && w->State() != frmInternet::sckConnected);

    // The next click closes the failed socket and tries again.
    QVERIFY(servidor->listen(QHostAddress::LocalHost, libre));
    pulsar("cmdConectar");
    QVERIFY(aceptar());
    QTRY_COMPARE_WITH_TIMEOUT(lista().last(), QStringLiteral("[Conectado!!]"), 5000);
    // Three lines from the failed round plus "[Conectando..]" and "[Conectado!!]": a new attempt
    // adds to the list and does not empty it.
    QCOMPARE(lista().size(), 5);
}

void TestFrmInternetCampo::reintentoAlcanzaAlServidor()
{
    cargar();
    const quint16 libre = conectarANadie();
    QVERIFY(rechazado());
    // The base listens again, as it does a moment after its client left.
    QVERIFY(servidor->listen(QHostAddress::LocalHost, libre));
    // Takes the retry at once. The server listens again by now, so this attempt succeeds without a
    // further click.
    invocar("tmrReintento_timeout");
    QVERIFY(aceptar());
    QTRY_COMPARE_WITH_TIMEOUT(w->State(), qint16(frmInternet::sckConnected), 5000);
    // The refusal in between is not listed; to the user it looks like one slow connection.
    QCOMPARE(lista(),
             (QStringList{QStringLiteral("[Conectando..]"), QStringLiteral("[Conectado!!]")}));
}

void TestFrmInternetCampo::reconectarConectado()
{
    cargar();
    QTcpSocket* primero = conectado();
    QVERIFY(primero);
    pulsar("cmdConectar");
    // Checked right after the click without any wait, so the line has to be added inside the click
    // itself.
    QCOMPARE(lista().value(2), QStringLiteral("[Conectando..]"));
    QTcpSocket* segundo = aceptar();
    QVERIFY(segundo);
    QTRY_COMPARE_WITH_TIMEOUT(lista().size(), 4, 5000);
    // Dropping the first connection on purpose must not be listed as a loss; there is no "[Sin
    // Conexión]" between the two rounds.
    QCOMPARE(lista(),
             (QStringList{QStringLiteral("[Conectando..]"), QStringLiteral("[Conectado!!]"),
                          QStringLiteral("[Conectando..]"), QStringLiteral("[Conectado!!]")}));
    QTRY_COMPARE_WITH_TIMEOUT(primero->state(), QAbstractSocket::UnconnectedState, 5000);
    escribir("Activada", "Motor1", "22");
    pulsar("cmdEnviar");
    // Read from the second socket, which shows that telegrams follow the new connection.
    QCOMPARE(recibir(segundo, 7), QByteArray("Mo1aM22"));
}

// The rows come from a shared helper and fill the one column, reinicio, that the test fetches.
void TestFrmInternetCampo::cierreDelServidor_data() { pruebas::filasDeCierre(); }

void TestFrmInternetCampo::cierreDelServidor()
{
    QFETCH(bool, reinicio);
    cargar();
    QTcpSocket* par = conectado();
    QVERIFY(par);
    QVERIFY(pruebas::cerrar(par, reinicio));
    QTRY_COMPARE_WITH_TIMEOUT(lista().size(), 3, 5000);
    // Polling stops as soon as the third line is there. The extra 50 ms would let a second report
    // of the same loss show up, which the count below forbids.
    QTest::qWait(50);
    QCOMPARE(lista().last(), QStringLiteral("[Sin Conexión]"));
    QCOMPARE(lista().count(QStringLiteral("[Sin Conexión]")), 1);
    // A connection lost from the far side leaves a state of its own, different from the sckClosed
    // of a fresh window.
    QVERIFY(w->State() != frmInternet::sckClosed && w->State() != frmInternet::sckConnected);
    pulsar("cmdEnviar");
    pulsar("cmdAuto");
    // One line for the loss and one for each of the two presses.
    QCOMPARE(lista().mid(2),
             (QStringList{QStringLiteral("[Sin Conexión]"), QStringLiteral("[Sin Conexión]"),
                          QStringLiteral("[Sin Conexión]")}));
}

// Covers the moment when the connection is already gone but the window has not learned of it, so
// the press still goes down the sending path.
void TestFrmInternetCampo::envioFallidoSeListaComoNoEnviado()
{
    cargar();
    QTcpSocket* par = conectado();
    QVERIFY(par);
    QVERIFY(pruebas::cerrarConReinicio(par));
    // Let the reset arrive without giving the window a chance to see it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    escribir("Activada", "Motor3", "33");
    pulsar("cmdEnviar");
    // The failure may surface only once the event loop runs, hence the polling.
    QTRY_VERIFY_WITH_TIMEOUT(lista().contains(QStringLiteral("[Sin Conexión]")), 5000);
    QCOMPARE(lista().count(QStringLiteral("[Sin Conexión]")), 1);
    // The failed telegram is named in the list with its text, and must not also appear as sent.
    // The title goes back too, so nothing on the window claims a send.
    QVERIFY(lista().contains(QStringLiteral("No enviado: Mo3aM33")));
    QVERIFY(!lista().contains(QStringLiteral("Enviando:Mo3aM33")));
    QCOMPARE(w->windowTitle(), QStringLiteral("Calimbra"));
}

void TestFrmInternetCampo::ocultaSigueListando()
{
    cargar();
    QTcpSocket* par = conectado();
    QVERIFY(par);
    hijo<QLineEdit>("txtTemperatura")->setText(QStringLiteral("27"));
    pulsar("cmdAuto");
    hijo<QAction>("mnuSerial")->trigger();
    QVERIFY(w->isHidden());
    // Hidden, the timers and the socket events go on.
    invocar("tmrTitulo_timeout");
    QVERIFY(hijo<QLabel>("lblEnviar")->isHidden());
    QCOMPARE(w->windowTitle(), QStringLiteral("Calimbra"));
    par->close();
    QTRY_COMPARE_WITH_TIMEOUT(lista().last(), QStringLiteral("[Sin Conexión]"), 5000);
    // The same object comes back, not a new window, so the lines added while it was hidden are
    // still in its list.
    QCOMPARE(shell::mostrar(QStringLiteral("frmInternet")), w);
    QCOMPARE(lista(),
             (QStringList{QStringLiteral("[Conectando..]"), QStringLiteral("[Conectado!!]"),
                          QStringLiteral("Enviando:A27"), QStringLiteral("[Sin Conexión]")}));
}

void TestFrmInternetCampo::cerrarVentanaCierraElSocket()
{
    cargar();
    QTcpSocket* par = conectado();
    QVERIFY(par);
    // Turns null when the window is destroyed, which w does not.
    QPointer<frmInternet> ventana = w;
    w->close();
    // Closing does not destroy the window on the spot, so the event loop has to run before it is
    // gone.
    QTRY_VERIFY_WITH_TIMEOUT(ventana.isNull(), 5000);
    // Destroying the window must end the connection too; the server's end notices it only through
    // its own events.
    QTRY_COMPARE_WITH_TIMEOUT(par->state(), QAbstractSocket::UnconnectedState, 5000);
    // The next show loads the window afresh.
    cargar();
    QVERIFY(lista().isEmpty());
    QCOMPARE(w->State(), qint16(frmInternet::sckClosed));
}

void TestFrmInternetCampo::datosNoValidos_data()
{
    QTest::addColumn<QString>("direccion");
    QTest::addColumn<QString>("puerto");
    QTest::addColumn<QString>("linea");
    // The message repeats the text exactly as typed, so the expected line is built from the same
    // value as the input.
    const QString puerto = QStringLiteral("[Puerto no válido (1 a 65535): %1]");
    const QString dir = QStringLiteral("[Dirección no válida: %1]");
    QTest::newRow("puerto texto") << "127.0.0.1" << QStringLiteral("abc")
                                  << puerto.arg(QStringLiteral("abc"));
    QTest::newRow("puerto vacio") << "127.0.0.1" << QStringLiteral("")
                                  << puerto.arg(QStringLiteral(""));
    // Zero is a number but not a port one can connect to, so the message gives the range as
    // starting at 1.
    QTest::newRow("puerto 0") << "127.0.0.1" << QStringLiteral("0")
                              << puerto.arg(QStringLiteral("0"));
    QTest::newRow("puerto 65536") << "127.0.0.1" << QStringLiteral("65536")
                                  << puerto.arg(QStringLiteral("65536"));
    QTest::newRow("puerto negativo")
        << "127.0.0.1" << QStringLiteral("-5") << puerto.arg(QStringLiteral("-5"));
    // From here on the port is valid, so the line can only be about the address.
    QTest::newRow("direccion vacia") << "" << QStringLiteral("1007") << dir.arg(QStringLiteral(""));
    QTest::newRow("direccion fuera de rango")
        << "999.1.1.1" << QStringLiteral("1007") << dir.arg(QStringLiteral("999.1.1.1"));
    QTest::newRow("difusion") << "255.255.255.255" << QStringLiteral("1007")
                              << dir.arg(QStringLiteral("255.255.255.255"));
    // A blank inside the address is not removed to make it fit; the whole text is refused.
    QTest::newRow("con espacios dentro")
        << "192.168 .1.10" << QStringLiteral("1007") << dir.arg(QStringLiteral("192.168 .1.10"));
}

void TestFrmInternetCampo::datosNoValidos()
{
    QFETCH(QString, direccion);
    QFETCH(QString, puerto);
    QFETCH(QString, linea);
    cargar();
    hijo<QLineEdit>("txtIPservidor")->setText(direccion);
    hijo<QLineEdit>("txtPuerto")->setText(puerto);
    pulsar("cmdConectar");
    // The complaint is the only line: the data are checked before "[Conectando..]" is listed, and
    // the socket is left untouched.
    QCOMPARE(lista(), QStringList{linea});
    QCOMPARE(w->State(), qint16(frmInternet::sckClosed));
    QCOMPARE(hijo<QTcpSocket>("Winsock2")->state(), QAbstractSocket::UnconnectedState);
    pulsar("cmdEnviar");
    QCOMPARE(lista().last(), QStringLiteral("[Sin Conexión]"));
}

void TestFrmInternetCampo::leerPuerto_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("puerto"); // 0: none
    QTest::newRow("1007") << "1007" << 1007;
    QTest::newRow("fraccion") << "1007.9" << 1007;
    QTest::newRow("blancos") << " 1007 " << 1007;
    QTest::newRow("1") << "1" << 1;
    QTest::newRow("65535") << "65535" << 65535;
    // Cutting the fraction comes before the range matters: 65535.99 becomes 65535 and passes,
    // while 0.5 becomes 0 and does not.
    QTest::newRow("65535.99") << "65535.99" << 65535;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("0.5") << "0.5" << 0;
    QTest::newRow("65536") << "65536" << 0;
    QTest::newRow("-1") << "-1" << 0;
    QTest::newRow("vacio") << "" << 0;
    QTest::newRow("letras") << "puerto" << 0;
    // The whole text must be a number; the leading digits alone are not enough.
    QTest::newRow("numero y letras") << "1007x" << 0;
    // Qt's own conversion to double accepts "inf" and "nan", so these rows make sure that neither
    // is taken for a port.
    QTest::newRow("inf") << "inf" << 0;
    QTest::newRow("nan") << "nan" << 0;
}

void TestFrmInternetCampo::leerPuerto()
{
    QFETCH(QString, texto);
    QFETCH(int, puerto);
    const std::optional<quint16> p = fieldstation::leerPuerto(texto);
    // Zero can mark "no port" in the table because it is never a valid result itself.
    QCOMPARE(p.has_value(), puerto != 0);
    if (p)
        QCOMPARE(int(*p), puerto);
}

void TestFrmInternetCampo::direccionUtilizable_data()
{
    QTest::addColumn<QString>("direccion");
    QTest::addColumn<bool>("utilizable");
    QTest::newRow("ipv4") << "192.168.1.10" << true;
    QTest::newRow("loopback") << "127.0.0.1" << true;
    QTest::newRow("ipv6") << "::1" << true;
    // Names are accepted as well as numeric addresses. Whether they can be resolved is not asked
    // here.
    QTest::newRow("nombre") << "localhost" << true;
    QTest::newRow("nombre con dominio") << "base-1.example.org" << true;
    QTest::newRow("vacia") << "" << false;
    // The wildcard, broadcast and multicast addresses are well formed, but none of them names a
    // single server to connect to.
    QTest::newRow("any") << "0.0.0.0" << false;
    QTest::newRow("difusion") << "255.255.255.255" << false;
    QTest::newRow("multidifusion") << "224.0.0.1" << false;
    QTest::newRow("octeto grande") << "192.168.1.300" << false;
    QTest::newRow("espacio") << "192.168.1. 10" << false;
    // Short numeric forms are refused instead of being taken for a host name or filled up with
    // zeros.
    QTest::newRow("incompleta") << "192.168.1" << false;
    QTest::newRow("un numero") << "10" << false;
    QTest::newRow("ipv6 con espacio") << ":: 1" << false;
    // A host name may contain a hyphen, as "base-1" above does, but may not begin with one.
    QTest::newRow("guion al principio") << "-base" << false;
    QTest::newRow("signos") << "base$" << false;
}

void TestFrmInternetCampo::direccionUtilizable()
{
    QFETCH(QString, direccion);
    QFETCH(bool, utilizable);
    QCOMPARE(fieldstation::direccionUtilizable(direccion), utilizable);
}

void TestFrmInternetCampo::ordenDelFoco()
{
    cargar();
    // Focus moves only inside an active window, so the order cannot be walked before that.
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(pruebas::ordenDelFoco(w),
             (QStringList{QStringLiteral("txtIPservidor"), QStringLiteral("txtPuerto"),
                          QStringLiteral("cboLista"), QStringLiteral("cboAlarma"),
                          QStringLiteral("txtTemperatura"), QStringLiteral("lstDatos"),
                          QStringLiteral("cmdAuto"), QStringLiteral("cmdEnviar"),
                          QStringLiteral("cmdConectar"), QStringLiteral("cmdSalir")}));
}

// Supplies main() with the application object that widgets need. The moc file is included below it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFrmInternetCampo)
#include "test_frminternet_campo.moc"
