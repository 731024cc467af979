/*
 * Drives the field station's serial window over a pseudo-terminal, with the test holding the far
 * end of the line. init() points FIELDSTATION_COM1 at the near end, fixes the clock and loads the
 * window, so each test starts with the port open and the texts of a fresh load. Tests press
 * buttons or call slots by name, then compare the bytes at the far end with the labels and boxes.
 * In the other direction they write commands and wait for the window's read signal before looking.
 * The environment must be set before the window loads, so tests about a missing or replugged port
 * close it, change the variable and load again.
 */
#include "fieldstation/serial/frmcontrol.h"
#include "shell/reloj.h"
#include "shell/serie/barralinea.h"
#include "shell/serie/frmpuertoserie.h"
#include "shell/serie/lineaserie.h"
#include "shell/ventanas.h"
#include "tests/common/avisosgrabados.h"
#include "tests/common/bitacoragrabada.h"
#include "tests/common/cableenlazado.h"
#include "tests/common/controles.h"
#include "tests/common/dialogopdf.h"
#include "tests/common/itempuertoserie.h"
#include "tests/common/parpty.h"
#include "tests/common/ventanasprueba.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using fieldstation::frmControl;

namespace {

// A fixed moment makes the date and time labels predictable. The early afternoon also lets
// temporizadores() cross midnight by adding 11 hours.
const QDateTime kAhora(QDate(2024, 5, 17), QTime(13, 45, 10));
const QStringList kOtrasVentanas{QStringLiteral("frmInternet"), QStringLiteral("frmAcercade"),
                                 QStringLiteral("frmAyudasis"), QStringLiteral("frmInformacion"),
                                 QStringLiteral("frmIntegrantes")};

} // namespace

// Holds what one test needs: the line, the recorded message boxes, the window and what the window
// set off. Everything but the temporary folder is renewed or cleared by init() and cleanup()
// around each test.
class TestFrmControlCampo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void carga();
    void ordenDelFoco();
    void menus_data();
    void menus();
    void automatica_data();
    void automatica();
    void manual_data();
    void manual();
    void ordenes_data();
    void ordenes();
    void temporizadores();
    void ocultaSigueEnLinea();
    void cerrarLiberaElPuerto();
    void salir();
    void atajoAcercaDe();
    void altVAbreElMenu();
    void puertoAusente();
    void puertoPerdido();
    void menuPuertoSerie();
    void lineaDeEstado();
    void desenchufes();
    void imprimir();
    void imprimirCancelado();

private:
    frmControl* cargar();
    template <typename T> T* hijo(const char* nombre) const
    {
        return pruebas::hijo<T>(ventana, nombre);
    }
    // Reads the edit text, which may be something that is not in the drop-down list.
    QString texto(const char* combo) const { return hijo<QComboBox>(combo)->currentText(); }
    // Works on a hidden window too. The QVERIFY inside leaves only this helper when it fails, so
    // the calling test continues.
    void invocar(const char* manejador) { QVERIFY(pruebas::invocar(ventana, manejador)); }
    // The bytes that reached the other end of the line, and nothing after them.
    void comprobarSalida(const QByteArray& esperado);
    // Writes one chunk from the other end and waits until the window has handled its read.
    bool enviarTrozo(const QByteArray& trozo);

    // The line's two ends. The window opens esclavo(), and the test reads and writes through this
    // object.
    std::unique_ptr<pruebas::ParPty> par;
    // Collects the message boxes that the window asks for, so tests can require that there were
    // none.
    std::unique_ptr<pruebas::AvisosGrabados> avisos;
    // Turns null by itself when the window is destroyed, which the tests that close and reload it
    // wait for.
    QPointer<frmControl> ventana;
    // Names of the other windows, in the order they were loaded from the menu.
    QStringList mostradas;
    int terminado = 0;
    // Lives as long as the test object, not one test: the settings path of initTestCase() and the
    // link of desenchufes() both lie in it. It is removed with its content at the end.
    QTemporaryDir carpeta;
};

void TestFrmControlCampo::initTestCase()
{
    QVERIFY(carpeta.isValid());
    // The remembered port of this test, never the user's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       carpeta.filePath(QStringLiteral("config")));
}

frmControl* TestFrmControlCampo::cargar()
{
    // The unchecked cast relies on init() having registered frmControl under this name.
    ventana = static_cast<frmControl*>(shell::mostrar(QStringLiteral("frmControl")));
    return ventana;
}

void TestFrmControlCampo::init()
{
    par = std::make_unique<pruebas::ParPty>();
    QVERIFY(par->valida());
    // Has to be set before cargar(), since the window opens the port named here while it loads.
    qputenv("FIELDSTATION_COM1", par->esclavo().toLocal8Bit());
    avisos = std::make_unique<pruebas::AvisosGrabados>();
    mostradas.clear();
    terminado = 0;
    // Installed before the load as well, because the date and time labels are filled then and the
    // date is not renewed later.
    shell::instalarReloj([] { return kAhora; });
    shell::instalarTerminar([this] { ++terminado; });
    auto& v = shell::Ventanas::instancia();
    v.registrar(QStringLiteral("frmControl"), [] { return new frmControl; });
    pruebas::registrarVacias(kOtrasVentanas, &mostradas);
    // Loading is part of the set-up here, so tests begin with a window and call cargar()
    // themselves only after closing it.
    QVERIFY(cargar());
}

void TestFrmControlCampo::cleanup()
{
    // The window goes first, while the far end of its line, the clock and the recorder still
    // exist. Ending the line earlier would look to the window like a lost port.
    pruebas::cerrarVentanas();
    shell::instalarTerminar({});
    shell::instalarReloj({});
    qunsetenv("FIELDSTATION_COM1");
    // Only desenchufes() sets it. Left in place, it would shorten the retry interval that
    // puertoAusente() checks.
    qunsetenv("FIELDSTATION_COM1_RETRY_MS");
    avisos.reset();
    par.reset();
}

void TestFrmControlCampo::comprobarSalida(const QByteArray& esperado)
{
    // Waits up to 2 s for the expected bytes, then listens 60 ms more for anything extra. For
    // Mo1aM27 that means seven bytes and then silence. For an empty array the first read asks for
    // nothing, so the check is the silence alone.
    QByteArray llegado = par->leer(int(esperado.size()), 2000);
    llegado += par->leerDurante(60);
    QCOMPARE(llegado, esperado);
}

bool TestFrmControlCampo::enviarTrozo(const QByteArray& trozo)
{
    // The spy is connected before the bytes are written, so the signal cannot slip past it.
    QSignalSpy lectura(hijo<shell::LineaSerie>("Comm1"), &shell::LineaSerie::notificacion);
    // Returning only after the read is handled keeps two chunks apart: "Mot2" and "inac" reach the
    // window as two reads, not one. A failed write ends it without waiting.
    return par->escribir(trozo) && lectura.wait(2000);
}

void TestFrmControlCampo::carga()
{
    QCOMPARE(ventana->windowTitle(), QStringLiteral("Calimbra"));
    QCOMPARE(ventana->centralWidget()->size(), QSize(595, 371));
    QVERIFY(hijo<shell::LineaSerie>("Comm1")->abierta());
    // Read from the line itself and not from the window, so these are the settings the port really
    // got.
    const pruebas::AjustesLinea linea = par->ajustes();
    QCOMPARE(linea.baudios, 9600);
    QCOMPARE(linea.paridad, 'n');
    QCOMPARE(linea.bitsDatos, 8);
    QCOMPARE(linea.bitsParada, 1);
    QVERIFY(!linea.controlHardware && !linea.controlSoftware);

    // Unlike the Internet window, this one starts with a complete pair chosen, so a manual press
    // works right after the load.
    QCOMPARE(texto("cboLista"), QStringLiteral("Motor1"));
    QCOMPARE(texto("cboAlarma"), QStringLiteral("Activada"));
    pruebas::comprobarListas(ventana);

    QCOMPARE(hijo<QLabel>("lblServidor")->text(), QStringLiteral("Cliente Serial"));
    QCOMPARE(hijo<QLabel>("lblServidor")->font().pointSizeF(), 18.0);
    QCOMPARE(hijo<QLabel>("lblFecha1")->text(), shell::textoFecha(kAhora.date()));
    QCOMPARE(hijo<QLabel>("lblHora")->text(), shell::textoHora(kAhora.time()));
    QCOMPARE(hijo<QLabel>("lblHora")->font().family(), QStringLiteral("Arial"));
    QCOMPARE(hijo<QLabel>("lblHora")->font().pointSizeF(), 12.0);
    // Red, darkened just enough for 4.5:1 on the window grey (239).
    QCOMPARE(hijo<QLabel>("lblHora")->palette().color(QPalette::WindowText), QColor(220, 0, 0));
    QCOMPARE(hijo<QLineEdit>("txtTemperatura")->text(), QString());
    QVERIFY(hijo<QLineEdit>("txtTemperatura")->font().bold());
    QCOMPARE(hijo<QPushButton>("cmdAutomatico")->text(), QStringLiteral("A&ctivar Automatico"));
    QCOMPARE(hijo<QPushButton>("cmdTransmite")->text(), QStringLiteral("Acti&var Manual"));
    QCOMPARE(hijo<QPushButton>("cmdSalir")->text(), QStringLiteral("&Salir"));

    // The status line is shown but empty until the first tick.
    QVERIFY(!hijo<QLabel>("lblEnviar")->isHidden());
    QCOMPARE(hijo<QLabel>("lblEnviar")->text(), QString());
    // The port label is reserved for trouble; with the port open it stays hidden.
    QVERIFY(hijo<QLabel>("lblPuerto")->isHidden());
    QCOMPARE(hijo<QTimer>("tmrEnviar")->interval(), 1500);
    QCOMPARE(hijo<QTimer>("tmrHora")->interval(), 500);
    QVERIFY(hijo<QTimer>("tmrEnviar")->isActive());
    QVERIFY(hijo<QTimer>("tmrHora")->isActive());
    // Opening the port and loading must pass without a message box.
    QVERIFY(avisos->avisos.isEmpty());
}

void TestFrmControlCampo::menus_data()
{
    QTest::addColumn<QString>("accion");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QKeySequence>("atajo");
    QTest::addColumn<QString>("muestra"); // empty: does nothing
    // The two rows with an empty last column assert that the item exists and is enabled but opens
    // nothing.
    QTest::newRow("Cerrar") << "MnuArchivo_Cerrar" << QStringLiteral("&Cerrar")
                            << QKeySequence(QStringLiteral("Ctrl+Z")) << QStringLiteral("");
    QTest::newRow("Serial") << "mnuSerial"
                            << "Via Serial" << QKeySequence() << "";
    QTest::newRow("Internet") << "mnuInternet"
                              << "Via Internet" << QKeySequence() << "frmInternet";
    QTest::newRow("Acerca") << "mnuAcercade" << QStringLiteral("Acerca de...")
                            << QKeySequence(QStringLiteral("Ctrl+A"))
                            << QStringLiteral("frmAcercade");
    QTest::newRow("Ayuda") << "mnuAyus"
                           << "Ayuda del Sistema" << QKeySequence() << "frmAyudasis";
    QTest::newRow("Info") << "mnuAyuda_Informacion"
                          << "Información" << QKeySequence() << "frmInformacion";
    QTest::newRow("Programadores") << "mnuProgramadores"
                                   << "Programadores" << QKeySequence() << "frmIntegrantes";
}

void TestFrmControlCampo::menus()
{
    QFETCH(QString, accion);
    QFETCH(QString, texto);
    QFETCH(QKeySequence, atajo);
    QFETCH(QString, muestra);
    auto* item = ventana->findChild<QAction*>(accion);
    QVERIFY(item);
    QCOMPARE(item->text(), texto);
    QCOMPARE(item->shortcut(), atajo);
    QVERIFY(item->isEnabled() && item->isVisible());
    item->trigger();
    // An exact comparison: the item loads its own window and no second one.
    QCOMPARE(mostradas, muestra.isEmpty() ? QStringList() : QStringList{muestra});
    if (!muestra.isEmpty())
        QVERIFY(shell::cargada(muestra)->isVisible());
    // Only "Via Internet" hides this window.
    QCOMPARE(ventana->isVisible(), accion != QStringLiteral("mnuInternet"));
    QCOMPARE(terminado, 0);
    // Printing is checked for its shortcut only. Triggering it would start a print job, which
    // imprimir() covers with a dialog of its own.
    QCOMPARE(ventana->findChild<QAction*>(QStringLiteral("MnuFormato_Imprimir"))->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+I")));
}

// The bands run from 20 to 25, 26 to 30 and 31 to 35, ends included, but are compared as text. "3"
// sorts between "26" and "30" and gives Motor2, "100" sorts before "20" and gives none, and "25.5"
// falls between "25" and "26".
void TestFrmControlCampo::automatica_data()
{
    QTest::addColumn<QString>("temperatura");
    QTest::addColumn<QString>("motor"); // empty: no band, the combos stay
    QTest::newRow("20") << "20"
                        << "Motor1";
    QTest::newRow("25") << "25"
                        << "Motor1";
    QTest::newRow("26") << "26"
                        << "Motor2";
    QTest::newRow("30") << "30"
                        << "Motor2";
    QTest::newRow("31") << "31"
                        << "Motor3";
    QTest::newRow("35") << "35"
                        << "Motor3";
    QTest::newRow("3 (text order)") << "3"
                                    << "Motor2";
    QTest::newRow("19") << "19"
                        << "";
    QTest::newRow("36") << "36"
                        << "";
    QTest::newRow("25.5") << "25.5"
                          << "";
    QTest::newRow("9") << "9"
                       << "";
    QTest::newRow("100 (text order)") << "100"
                                      << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestFrmControlCampo::automatica()
{
    QFETCH(QString, temperatura);
    QFETCH(QString, motor);
    // A pair no band gives, so that a change shows.
    hijo<QComboBox>("cboLista")->setEditText(QStringLiteral("Motor3"));
    hijo<QComboBox>("cboAlarma")->setEditText(QStringLiteral("Inactivo"));
    hijo<QLineEdit>("txtTemperatura")->setText(temperatura);
    pruebas::pulsar(ventana, "cmdAutomatico");

    // The telegram goes out whether or not a band matches. An empty temperature sends the single
    // letter "A".
    comprobarSalida("A" + temperatura.toLatin1());
    // A band always sets both boxes together, and its alarm is always Activada. Without a band the
    // pair written above must remain.
    QCOMPARE(texto("cboLista"), motor.isEmpty() ? QStringLiteral("Motor3") : motor);
    QCOMPARE(texto("cboAlarma"),
             motor.isEmpty() ? QStringLiteral("Inactivo") : QStringLiteral("Activada"));
    QCOMPARE(hijo<QLabel>("lblEnviar")->text(), QStringLiteral("ENVIANDO DATOS"));
    QVERIFY(hijo<QLabel>("lblEnviar")->isVisible());
}

void TestFrmControlCampo::manual_data()
{
    QTest::addColumn<QString>("alarma");
    QTest::addColumn<QString>("motor");
    QTest::addColumn<QByteArray>("temperatura");
    QTest::addColumn<QByteArray>("salida");
    QTest::newRow("as loaded") << "Activada"
                               << "Motor1" << QByteArray("27") << QByteArray("Mo1aM27");
    QTest::newRow("empty temperature") << "Activada"
                                       << "Motor1" << QByteArray() << QByteArray("Mo1aM");
    QTest::newRow("Motor3 Inactivo") << "Inactivo"
                                     << "Motor3" << QByteArray("28") << QByteArray("Mo3iM28");
    QTest::newRow("Motor2 Activada") << "Activada"
                                     << "Motor2" << QByteArray("-5") << QByteArray("Mo2aM-5");
    // The bytes b0 and 20 must pass as they are: no conversion to UTF-8, and no trimming of the
    // blank at the end.
    QTest::newRow("single bytes pass")
        << "Inactivo"
        << "Motor2" << QByteArray("2\xb0\x20") << QByteArray("Mo2iM2\xb0\x20");
    // Without a code for the alarm nothing is sent, although motor and temperature are filled in.
    QTest::newRow("emptied alarm") << ""
                                   << "Motor1" << QByteArray("27") << QByteArray();
    // The alarm is matched with its capital letter, so "activada" is as unknown as an empty text.
    QTest::newRow("small letters") << "activada"
                                   << "Motor1" << QByteArray("27") << QByteArray();
}

void TestFrmControlCampo::manual()
{
    QFETCH(QString, alarma);
    QFETCH(QString, motor);
    QFETCH(QByteArray, temperatura);
    QFETCH(QByteArray, salida);
    hijo<QComboBox>("cboLista")->setEditText(motor);
    hijo<QComboBox>("cboAlarma")->setEditText(alarma);
    // Latin-1 gives one character for each byte, so the expected output can be written as plain
    // bytes in the table.
    hijo<QLineEdit>("txtTemperatura")->setText(QString::fromLatin1(temperatura));
    pruebas::pulsar(ventana, "cmdTransmite");

    comprobarSalida(salida);
    // An unknown pair writes an empty text; the status line says the same as ever.
    QCOMPARE(hijo<QLabel>("lblEnviar")->text(), QStringLiteral("ENVIANDO DATOS"));
    QVERIFY(hijo<QLabel>("lblPuerto")->isHidden());
    // Sending must not tidy the box: an unknown text stays as the user left it.
    QCOMPARE(texto("cboAlarma"), alarma);
}

void TestFrmControlCampo::ordenes_data()
{
    QTest::addColumn<QList<QByteArray>>("lecturas");
    QTest::addColumn<QString>("motor"); // empty: nothing changes
    QTest::addColumn<QString>("alarma");
    // A command is "Mot", the motor's digit and "act" or "inac". It differs from the outgoing
    // telegrams, which begin with "Mo" and the digit.
    QTest::newRow("Mot2inac") << QList<QByteArray>{"Mot2inac"} << "Motor2"
                              << "Inactivo";
    QTest::newRow("Mot3act") << QList<QByteArray>{"Mot3act"} << "Motor3"
                             << "Activada";
    QTest::newRow("Mot1inac") << QList<QByteArray>{"Mot1inac"} << "Motor1"
                              << "Inactivo";
    // The whole read has to equal a command. A line end after it, or a second command joined to
    // it, makes the text unknown.
    QTest::newRow("line end") << QList<QByteArray>{"Mot2inac\r\n"} << ""
                              << "";
    QTest::newRow("two together") << QList<QByteArray>{"Mot2inacMot3act"} << ""
                                  << "";
    // The halves are not put together across reads, so neither of them changes anything.
    QTest::newRow("split") << QList<QByteArray>{"Mot2", "inac"} << ""
                           << "";
    QTest::newRow("small letters") << QList<QByteArray>{"mot2inac"} << ""
                                   << "";
    QTest::newRow("a telegram") << QList<QByteArray>{"Mo2iM30"} << ""
                                << "";
}

void TestFrmControlCampo::ordenes()
{
    QFETCH(QList<QByteArray>, lecturas);
    QFETCH(QString, motor);
    QFETCH(QString, alarma);
    // Hides the status label first. Afterwards its visibility alone tells whether a command was
    // accepted.
    invocar("tmrEnviar_timeout");
    QVERIFY(hijo<QLabel>("lblEnviar")->isHidden());
    for (const QByteArray& trozo : lecturas)
        QVERIFY(enviarTrozo(trozo));

    const bool aceptada = !motor.isEmpty();
    // A refused text leaves the pair of the load, Motor1 and Activada. The alarm check is what
    // shows the Mot1inac row working, since its motor is the same as before.
    QCOMPARE(texto("cboLista"), aceptada ? motor : QStringLiteral("Motor1"));
    QCOMPARE(texto("cboAlarma"), aceptada ? alarma : QStringLiteral("Activada"));
    QCOMPARE(hijo<QLabel>("lblEnviar")->isHidden(), !aceptada);
    if (aceptada)
        QCOMPARE(hijo<QLabel>("lblEnviar")->text(), QStringLiteral("RECIBIENDO DATOS"));
    // Nothing is ever sent in answer.
    QCOMPARE(par->leerDurante(60), QByteArray());
}

void TestFrmControlCampo::temporizadores()
{
    auto* enviar = hijo<QLabel>("lblEnviar");
    invocar("cmdTransmite_clicked");
    QVERIFY(!enviar->isHidden());
    invocar("tmrEnviar_timeout");
    QVERIFY(enviar->isHidden());
    // A second tick leaves the label hidden: the timer switches it off and does not make it blink.
    invocar("tmrEnviar_timeout");
    QVERIFY(enviar->isHidden());

    // Both run on while the window is hidden.
    invocar("cmdAutomatico_clicked");
    ventana->hide();
    invocar("tmrEnviar_timeout");
    QVERIFY(enviar->isHidden());
    // 13:45:10 plus 11 hours is 00:45:10 on the following day, so both the time and the date
    // differ from those of the load.
    const QDateTime luego = kAhora.addSecs(3600 * 11); // past midnight
    shell::instalarReloj([luego] { return luego; });
    invocar("tmrHora_timeout");
    QCOMPARE(hijo<QLabel>("lblHora")->text(), shell::textoHora(luego.time()));
    // The date stays the one of the load.
    QCOMPARE(hijo<QLabel>("lblFecha1")->text(), shell::textoFecha(kAhora.date()));
}

void TestFrmControlCampo::ocultaSigueEnLinea()
{
    ventana->findChild<QAction*>(QStringLiteral("mnuInternet"))->trigger();
    QVERIFY(!ventana->isVisible());
    QVERIFY(shell::cargada(QStringLiteral("frmInternet"))->isVisible());
    // The hidden window still reads its line and takes the command.
    QVERIFY(enviarTrozo("Mot3inac"));
    QCOMPARE(texto("cboLista"), QStringLiteral("Motor3"));
    QCOMPARE(texto("cboAlarma"), QStringLiteral("Inactivo"));
    hijo<QLineEdit>("txtTemperatura")->setText(QStringLiteral("33"));
    invocar("cmdTransmite_clicked");
    // Motor3 and Inactivo came from the received command, and the next telegram is built from
    // them: Mo3iM33.
    comprobarSalida("Mo3iM33");
}

void TestFrmControlCampo::cerrarLiberaElPuerto()
{
    hijo<QLineEdit>("txtTemperatura")->setText(QStringLiteral("27"));
    ventana->close();
    // The window is destroyed only when the event loop runs after the close.
    QTRY_VERIFY(ventana.isNull());
    QVERIFY(!shell::cargada(QStringLiteral("frmControl")));

    // Loaded afresh: the port opens again and the texts are those of a load.
    QVERIFY(cargar());
    QVERIFY(hijo<shell::LineaSerie>("Comm1")->abierta());
    // An empty box shows that a new window was built; a window merely shown again would still hold
    // the 27.
    QCOMPARE(hijo<QLineEdit>("txtTemperatura")->text(), QString());
    hijo<QLineEdit>("txtTemperatura")->setText(QStringLiteral("26"));
    invocar("cmdAutomatico_clicked");
    // The bytes of the new window arrive at the same far end, so the first one did not keep hold
    // of the line.
    comprobarSalida("A26");
}

void TestFrmControlCampo::salir()
{
    pruebas::pulsar(ventana, "cmdSalir");
    // The button calls the installed end function once, with no question to the user.
    QCOMPARE(terminado, 1);
    QVERIFY(avisos->avisos.isEmpty());
}

void TestFrmControlCampo::atajoAcercaDe()
{
    // Ctrl+A opens the About window even while a text box has the focus.
    ventana->activateWindow();
    // Without an active window the key might not reach the menu's shortcuts.
    QVERIFY(QTest::qWaitForWindowActive(ventana));
    auto* caja = hijo<QLineEdit>("txtTemperatura");
    caja->setFocus();
    caja->setText(QStringLiteral("27"));
    QTest::keyClick(caja, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(mostradas, QStringList{QStringLiteral("frmAcercade")});
    // A text box would answer Ctrl+A by selecting its content, so no selection means the menu took
    // the key.
    QVERIFY(!caja->hasSelectedText());
}

void TestFrmControlCampo::altVAbreElMenu()
{
    // "Acti&var Manual" and "&Ver" share Alt+V: the menu opens, no telegram goes out.
    ventana->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(ventana));
    auto* menuVer = ventana->findChild<QMenu*>(QStringLiteral("mnuVer"));
    QVERIFY(menuVer);
    QTest::keyClick(ventana, Qt::Key_V, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(menuVer->isVisible(), 2000);
    // An open menu grabs the keyboard and mouse, so it is closed before the test goes on.
    menuVer->hide();
    // An empty expectation asks for 60 ms of silence: Alt+V must not have pressed the button as
    // well.
    comprobarSalida(QByteArray());
}

void TestFrmControlCampo::puertoAusente()
{
    // init() has already loaded the window with a working port, so it has to go before a missing
    // one can be tried.
    ventana->close();
    QTRY_VERIFY(ventana.isNull());
    // A device path as long as real ones are, so that the label also has to find room for it.
    const QString ausente = QStringLiteral(
        "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0-no-existe");
    qputenv("FIELDSTATION_COM1", ausente.toLocal8Bit());
    // Created before the load, because the failed opening is logged during it.
    pruebas::BitacoraGrabada bitacora;
    QVERIFY(cargar());
    // One entry in the list means that the failed opening was logged once.
    QCOMPARE(bitacora.categoriasDe(ausente), QStringList{QStringLiteral("fieldstation.serial")});

    auto* aviso = hijo<QLabel>("lblPuerto");
    QVERIFY(aviso->isVisible());
    QVERIFY2(aviso->text().contains(ausente), qPrintable(aviso->text()));
    // The helper returns a description of what is cut off, or an empty text when the path is shown
    // whole.
    const QString cortado = pruebas::avisoPuertoCortado(ventana.data(), ausente);
    QVERIFY2(cortado.isEmpty(), qPrintable(cortado));
    QVERIFY(aviso->text().contains(QStringLiteral("No se pudo abrir el puerto serie")));
    QVERIFY(aviso->text().contains(QStringLiteral("se intenta abrirlo de nuevo cada 2 s.")));
    // The default interval of 2000 ms has to agree with the "cada 2 s." that the label promises.
    QCOMPARE(hijo<shell::LineaSerie>("Comm1")->reintentoMs(), 2000);
    // The trouble is told on the window itself; a message box would stand in the way at each start
    // without the cable.
    QVERIFY(avisos->avisos.isEmpty());
    // The window works on: the combos, the clock and the bands.
    QCOMPARE(texto("cboLista"), QStringLiteral("Motor1"));
    hijo<QLineEdit>("txtTemperatura")->setText(QStringLiteral("31"));
    pruebas::pulsar(ventana, "cmdAutomatico");
    QCOMPARE(texto("cboLista"), QStringLiteral("Motor3"));
    // The boxes follow the band even without a port, but the status line must say that nothing
    // went out.
    QCOMPARE(hijo<QLabel>("lblEnviar")->text(), QStringLiteral("NO SE ENVIARON DATOS"));
    // Hides the label, so the check after the next press cannot be met by the text left from this
    // one.
    invocar("tmrEnviar_timeout");
    pruebas::pulsar(ventana, "cmdTransmite");
    QCOMPARE(hijo<QLabel>("lblEnviar")->text(), QStringLiteral("NO SE ENVIARON DATOS"));
    QVERIFY(!hijo<QLabel>("lblEnviar")->isHidden());
    QVERIFY(aviso->text().contains(ausente));
}

void TestFrmControlCampo::puertoPerdido()
{
    // Ends the line from the far side while the window has it open. The window learns of it
    // through its events, hence the wait.
    par->colgar();
    auto* aviso = hijo<QLabel>("lblPuerto");
    QTRY_VERIFY_WITH_TIMEOUT(aviso->isVisible(), 3000);
    QVERIFY2(aviso->text().contains(QStringLiteral("Se perdió el puerto serie")),
             qPrintable(aviso->text()));
    invocar("cmdTransmite_clicked");
    QCOMPARE(hijo<QLabel>("lblEnviar")->text(), QStringLiteral("NO SE ENVIARON DATOS"));
    // The bar and the label report the same loss, each in its own words, and no message box opens.
    QCOMPARE(hijo<shell::BarraLinea>("barLinea")->textoEstadoLinea(),
             QStringLiteral("perdido, reintentando"));
    QVERIFY(avisos->avisos.isEmpty());
}

void TestFrmControlCampo::menuPuertoSerie()
{
    // After the items of "&Archivo", a window of its own for this window's line.
    pruebas::comprobarItemPuertoSerie(
        ventana, {QStringLiteral("MnuFormato_Imprimir"), QStringLiteral("MnuArchivo_Cerrar")},
        par->esclavo());
    // A failed check inside the helper leaves only the helper, so the test has to ask and stop by
    // itself.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(mostradas.isEmpty());
    // Looking at the port's window must not put a byte on the line.
    comprobarSalida(QByteArray());
}

void TestFrmControlCampo::lineaDeEstado()
{
    // Below the window's controls, which keep their client area: the window grows.
    auto* barra = hijo<shell::BarraLinea>("barLinea");
    QWidget* centro = ventana->centralWidget();
    QCOMPARE(centro->size(), QSize(595, 371));
    QVERIFY(barra->isVisible());
    // bottom() of a QRect is the last row inside it, so a bar placed directly below begins one
    // pixel further down.
    QVERIFY(barra->geometry().top() >= centro->geometry().bottom());
    // The three heights add up with nothing between them, so the bar took no room from the 371
    // pixels of the controls.
    QCOMPARE(ventana->height(), ventana->menuBar()->height() + centro->height() + barra->height());
    // Grown at its bottom, the window still lies whole on the screen.
    QVERIFY(ventana->screen()->availableGeometry().contains(ventana->frameGeometry()));
    QCOMPARE(barra->textoLinea(),
             QStringLiteral("Puerto serie %1  9600,n,8,1").arg(par->esclavo()));
    QCOMPARE(barra->textoEstadoLinea(), QStringLiteral("abierto"));
    QCOMPARE(barra->textoUltimoByte(), QStringLiteral("ningún byte recibido"));
    QVERIFY(enviarTrozo("Mot3act"));
    // The time comes from the installed clock, which stands still, so it equals that of the load.
    QCOMPARE(barra->textoUltimoByte(),
             QStringLiteral("último byte: %1").arg(shell::textoHora(kAhora.time())));
}

void TestFrmControlCampo::desenchufes()
{
    // The device behind a link, unplugged and plugged back 20 times: while it
    // is away the activations say nothing went out; the first command after the
    // return is shown within 3 s of the plug; no descriptor is left behind. The
    // line is tried again every 50 ms here (puertoAusente sees the 2 s default).
    ventana->close();
    QTRY_VERIFY(ventana.isNull());
    // The window is given the link's path, not the device's, so the name stays the same from one
    // plug to the next.
    const QString enlace = carpeta.filePath(QStringLiteral("ttyUSB-campo"));
    pruebas::CableEnlazado cable(enlace);
    qputenv("FIELDSTATION_COM1", enlace.toLocal8Bit());
    qputenv("FIELDSTATION_COM1_RETRY_MS", "50");
    QVERIFY(cargar());
    auto* linea = hijo<shell::LineaSerie>("Comm1");
    // The first opening goes through the link and must work before any unplugging is tried.
    QVERIFY(linea->abierta());
    QCOMPARE(linea->reintentoMs(), 50);
    // Each command changes the motor shown (Motor1 after the load).
    const QList<QByteArray> ordenes{"Mot2act", "Mot3inac", "Mot1inac"};
    const QStringList motores{QStringLiteral("Motor2"), QStringLiteral("Motor3"),
                              QStringLiteral("Motor1")};
    pruebas::CicloDeEnchufe ciclo;
    ciclo.viejo = "Mot2inac";
    // Run while the device is away. The port is closed then, so the press has to end in the
    // message that nothing was sent.
    ciclo.fuera = [&](int) {
        invocar("cmdAutomatico_clicked");
        QCOMPARE(hijo<QLabel>("lblEnviar")->text(), QStringLiteral("NO SE ENVIARON DATOS"));
    };
    ciclo.vuelta = [&](int i) {
        // Asks the cable for its current pair each time instead of keeping a pointer to an earlier
        // one. The index goes round: turn 4 takes 4 % 3 = 1, so Mot3inac and Motor3.
        QVERIFY(cable.par()->escribir(ordenes[i % 3]));
        QTRY_COMPARE_WITH_TIMEOUT(texto("cboLista"), motores[i % 3], 3000);
        QCOMPARE(hijo<QLabel>("lblEnviar")->text(), QStringLiteral("RECIBIENDO DATOS"));
        // And the activations go out again.
        invocar("cmdAutomatico_clicked");
        QCOMPARE(hijo<QLabel>("lblEnviar")->text(), QStringLiteral("ENVIANDO DATOS"));
        // The temperature box is empty, so the telegram is the bare "A". That text matches no band
        // either, so the press does not disturb the motor the next turn starts from.
        QCOMPARE(cable.par()->leer(1, 2000), QByteArray("A"));
    };
    pruebas::desenchufarYVolver(cable, *linea, 20, ciclo);
}

void TestFrmControlCampo::imprimir()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Answers the print dialog for the test and directs the output into a PDF file, whose pages
    // can be counted.
    pruebas::DialogoPdf dialogo(dir.filePath(QStringLiteral("campo.pdf")));
    dialogo.copias = 2;
    ventana->findChild<QAction*>(QStringLiteral("MnuFormato_Imprimir"))->trigger();
    QCOMPARE(dialogo.flagsVistos, QList<int>{0});
    // Two copies of a one-page print make two pages, and yet the job is begun and ended only once.
    QCOMPARE(pruebas::paginasPdf(dialogo.archivo), 2);
    QCOMPARE(pruebas::lineasEscritas(ventana),
             (QStringList{QStringLiteral("Inicio: 1"), QStringLiteral("Fin: 1"),
                          QStringLiteral("Copias: 2")}));
    QVERIFY(avisos->avisos.isEmpty());

    // The window offers no set-up: the plain variant every time.
    dialogo.copias = 1;
    ventana->findChild<QAction*>(QStringLiteral("MnuFormato_Imprimir"))->trigger();
    QCOMPARE(dialogo.flagsVistos, (QList<int>{0, 0}));
    // Three lines for each job, so six after the second. The lines add up, whereas the file holds
    // just the one page of the second job.
    QCOMPARE(pruebas::lineasEscritas(ventana).size(), 6);
    QCOMPARE(pruebas::paginasPdf(dialogo.archivo), 1);
}

void TestFrmControlCampo::imprimirCancelado()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    pruebas::DialogoPdf dialogo(dir.filePath(QStringLiteral("campo.pdf")));
    // Makes the dialog behave as if the user had pressed cancel.
    dialogo.aceptar = false;
    ventana->findChild<QAction*>(QStringLiteral("MnuFormato_Imprimir"))->trigger();
    // One plain message, with neither icon nor title, is the whole answer to a cancelled dialog.
    QCOMPARE(avisos->avisos.size(), 1);
    QCOMPARE(avisos->avisos[0].texto, QStringLiteral("No se definio nada en la impresora"));
    QCOMPARE(avisos->avisos[0].icono, shell::Icono::Ninguno);
    QCOMPARE(avisos->avisos[0].titulo, QString());
    // Neither a file nor a written line: the job must not have begun before the dialog was
    // answered.
    QVERIFY(!QFile::exists(dialogo.archivo));
    QVERIFY(pruebas::lineasEscritas(ventana).isEmpty());
}

void TestFrmControlCampo::ordenDelFoco()
{
    QVERIFY(QTest::qWaitForWindowActive(ventana));
    // The list is exact, so the status bar and the labels must not take a place in the order.
    QCOMPARE(pruebas::ordenDelFoco(ventana),
             (QStringList{QStringLiteral("cboLista"), QStringLiteral("cboAlarma"),
                          QStringLiteral("txtTemperatura"), QStringLiteral("cmdAutomatico"),
                          QStringLiteral("cmdTransmite"), QStringLiteral("cmdSalir")}));
}

// Builds main() with an application object for the widgets. The generated moc code follows it,
// since the class has no header that moc could read instead.
QTEST_MAIN(TestFrmControlCampo)
#include "test_frmcontrol_campo.moc"
