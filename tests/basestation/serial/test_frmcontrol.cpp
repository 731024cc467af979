/*
 * Drives the basestation's main window, frmControl, through real widgets while the test plays the
 * device at the far end of a serial line. A telegram written to a pseudo-terminal travels through
 * the window's line object into its boxes, labels and picture, and ends as a row in a records file
 * that the checks read back. Shared fixture state supplies the file, the port, a settable clock,
 * recorded message boxes and a count of program ends. That state is renewed for each test, and the
 * port variable has to be set before the window is opened, because opening it opens the port.
 */
#include "basestation/estacion/imagenes.h"
#include "basestation/records/barraenlace.h"
#include "basestation/records/enlace.h"
#include "basestation/serial/frmcontrol.h"
#include "shell/aplicacion.h"
#include "shell/reloj.h"
#include "shell/serie/barralinea.h"
#include "shell/serie/frmpuertoserie.h"
#include "shell/serie/lineaserie.h"
#include "shell/twips.h"
#include "shell/ventanas.h"
#include "tests/common/archivoregistros.h"
#include "tests/common/avisosgrabados.h"
#include "tests/common/bitacoragrabada.h"
#include "tests/common/cableenlazado.h"
#include "tests/common/controles.h"
#include "tests/common/itempuertoserie.h"
#include "tests/common/parpty.h"
#include "tests/common/ventanasprueba.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using basestation::frmControl;

namespace {

// Ten seconds before midnight, so that a small step crosses into another day: 23:59:50 plus 40 s
// is 00:00:30 on 22 December. The clock stands still at this value unless a test moves it, which
// lets dates and times be compared exactly.
const QDateTime apertura(QDate(2003, 12, 21), QTime(23, 59, 50));

using basestation::EstadoEnlace;
using basestation::Registro;

} // namespace

// Qt Test runs the private slots in the order declared, with init() before and cleanup() after
// each one, and once per row where a slot has a matching _data slot. A test can therefore change
// the clock, the environment or the window without passing it on, as long as init() or cleanup()
// puts that thing back.
class TestFrmControl : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    // The underscore keeps this name apart from the constant apertura, which a member of the same
    // name would hide inside these methods.
    void apertura_();
    void ordenDelFoco();
    void lugares_data();
    void lugares();
    void menus_data();
    void menus();
    void recepcion_data();
    void recepcion();
    void desconocidoTrasConocido();
    void mismoMotorOtraVez();
    void notificacionVacia();
    void guardarManual();
    void atajoConFocoEnLaCaja();
    void posicion();
    void portapapeles();
    void recibeOculta();
    void tramas();
    void relojYMedianoche();
    void salir();
    void cierreYRecarga();
    void sinCOM1();
    void lineaPerdida();
    void menuPuertoSerie();
    void elegirTrasNoExiste();
    void lineaDeEstado();
    void desenchufes();

private:
    frmControl* abrir();
    // Reads the file again at each call, so it shows what has been saved rather than what the
    // window holds. This also lets QTRY_COMPARE poll it until a row arrives.
    QList<Registro> filas() const { return pruebas::filasEnArchivo(ruta_); }
    // Searches under w_ by object name, so abrir() has to come first.
    template <typename T> T* hijo(const char* nombre) const { return pruebas::hijo<T>(w_, nombre); }

    pruebas::ArchivosDePrueba archivos_;
    // The links of unplugged devices and the remembered port.
    QTemporaryDir carpeta_;
    // A new records file for each test, which is why row counts start from zero. It stays the same
    // when a test closes and reopens the window.
    QString ruta_;
    // The pseudo-terminal pair: the window opens the path given by esclavo(), and the test writes
    // telegrams into the other end.
    std::unique_ptr<pruebas::ParPty> par_;
    std::unique_ptr<pruebas::AvisosGrabados> avisos_;
    // What the program takes for the present moment. Assigning to it moves the time.
    QDateTime reloj_;
    // How often the program asked to end. The request is only counted, so the test process goes on
    // running.
    int terminados_ = 0;
    // Not owned here. Closing the window destroys it, and the pointer is good again only after the
    // next abrir().
    frmControl* w_ = nullptr;
};

// Set up once for the whole run. The settings path is redirected before anything creates a
// QSettings, since setPath does not affect objects that already exist. A failed check here stops
// Qt Test from running the tests at all.
void TestFrmControl::initTestCase()
{
    QVERIFY(archivos_.valido());
    QVERIFY(carpeta_.isValid());
    // The remembered port of this test, never the user's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       carpeta_.filePath(QStringLiteral("config")));
    // The program's fonts, so that the layout is measured as it is shown.
    shell::prepararAplicacion(*qobject_cast<QApplication*>(QCoreApplication::instance()),
                              "basestation");
    // The lambda reads the member at each call instead of copying a time, so a later assignment to
    // reloj_ is seen by a window that is already open.
    shell::instalarReloj([this] { return reloj_; });
    shell::instalarTerminar([this] { ++terminados_; });
}

// Gives each test, and each data row, the same start: no rows, a fresh line, no messages recorded,
// the clock at apertura. If a check fails here, Qt Test skips the test that was about to run.
void TestFrmControl::init()
{
    ruta_ = archivos_.nuevo();
    par_ = std::make_unique<pruebas::ParPty>();
    QVERIFY(par_->valida());
    // Set before the window exists, because the port is opened while the window loads. Tests that
    // need another device overwrite or remove the variable before they call abrir(), and the next
    // init() sets it again.
    qputenv("BASESTATION_COM1", par_->esclavo().toLocal8Bit());
    avisos_ = std::make_unique<pruebas::AvisosGrabados>();
    // relojYMedianoche moves the clock, so it goes back to the start for whichever test follows.
    reloj_ = apertura;
    terminados_ = 0;
    auto& v = shell::Ventanas::instancia();
    // The window is made by name on its first show. Showing the same name while it is loaded gives
    // back the same window, as recibeOculta checks.
    v.registrar(QStringLiteral("frmControl"), [] { return new frmControl; });
    // Placeholders under the names of the other windows, so that the menu items can open them
    // without their real content.
    pruebas::registrarVacias({QStringLiteral("frmInternet"), QStringLiteral("frmTabla"),
                              QStringLiteral("frmRegistros"), QStringLiteral("frmAcercade"),
                              QStringLiteral("frmAyudasis"), QStringLiteral("frmInformacion"),
                              QStringLiteral("frmIntegrantes"), QStringLiteral("frmGrafico")});
    w_ = nullptr;
}

void TestFrmControl::cleanup()
{
    // The window (and its port) goes before the line it reads.
    pruebas::cerrarVentanas();
    par_.reset();
    avisos_.reset();
    // Only desenchufes sets this variable. Left in place it would shorten the retry that sinCOM1
    // expects to be 2000 ms.
    qunsetenv("BASESTATION_COM1_RETRY_MS");
    QApplication::clipboard()->clear();
}

// Shows the window by its registered name and remembers it for hijo(). The cast gives null for a
// window of another type, so QVERIFY(abrir()) checks both that something was shown and that it is
// a frmControl.
frmControl* TestFrmControl::abrir()
{
    w_ = qobject_cast<frmControl*>(shell::mostrar(QStringLiteral("frmControl")));
    return w_;
}

// The state of a freshly loaded window before any telegram: empty boxes, saving by button
// disabled, both timers running, the port open and nothing recorded.
void TestFrmControl::apertura_()
{
    QVERIFY(abrir());
    QCOMPARE(w_->windowTitle(), QStringLiteral("Calimbra"));
    auto* cboLista = hijo<QComboBox>("cboLista");
    auto* cboAlarma = hijo<QComboBox>("cboAlarma");
    QCOMPARE(cboLista->currentText(), QString());
    QCOMPARE(cboAlarma->currentText(), QString());
    pruebas::comprobarListas(w_);
    // A failed check inside a helper returns from the helper only, so the test has to ask and stop
    // by itself.
    if (QTest::currentTestFailed())
        return;
    // The type-ahead is the motor box's; the alarm box keeps what is typed.
    QTest::keyClicks(cboLista->lineEdit(), QStringLiteral("M"));
    QCOMPARE(cboLista->currentText(), QStringLiteral("Motor1"));
    QTest::keyClicks(cboAlarma->lineEdit(), QStringLiteral("A"));
    QCOMPARE(cboAlarma->currentText(), QStringLiteral("A"));
    QTest::keyClick(cboAlarma->lineEdit(), Qt::Key_Return);
    // Return in an editable combo box adds the typed text to the list by default. The count
    // staying at 2 shows that this box takes free text without growing.
    QCOMPARE(cboAlarma->count(), 2);
    QVERIFY(!hijo<QPushButton>("cmdGuardar")->isEnabled());
    QCOMPARE(hijo<QPushButton>("cmdGuardar")->text(), QStringLiteral("Guardar Registro"));
    QCOMPARE(hijo<QPushButton>("cmdSalir")->text(), QStringLiteral("&Salir"));
    QCOMPARE(hijo<QLabel>("lblEnviar")->text(), QString());
    QCOMPARE(hijo<QLabel>("lblTemperatura")->text(), QString());
    QVERIFY(hijo<QLabel>("picGraficos")->pixmap().isNull());
    QCOMPARE(hijo<QLabel>("lblFecha1")->text(), shell::textoFecha(apertura.date()));
    QCOMPARE(hijo<QLabel>("lblHora")->text(), shell::textoHora(apertura.time()));
    QCOMPARE(hijo<QLabel>("lblHora")->font().family(), QStringLiteral("Arial"));
    QCOMPARE(hijo<QLabel>("lblHora")->font().pointSizeF(), 12.0);
    // Red, darkened just enough for 4.5:1 on the window grey (239).
    QCOMPARE(hijo<QLabel>("lblHora")->palette().color(QPalette::WindowText), QColor(220, 0, 0));
    QCOMPARE(hijo<QLabel>("lblServidor")->text(), QStringLiteral("Servidor Serial"));
    QCOMPARE(hijo<QLabel>("lblServidor")->font().pointSizeF(), 18.0);
    QCOMPARE(hijo<QLabel>("lblServidor")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(hijo<QLabel>("lblTemperatura")->font().pointSizeF(), 13.5);
    QCOMPARE(hijo<QLabel>("lblTemperatura")->alignment(), Qt::AlignCenter);
    QVERIFY(hijo<QLabel>("lblEnviar")->font().bold() && hijo<QLabel>("lblEnviar")->font().italic());
    // The text the hidden box holds until the first notification replaces it with the raw
    // telegram.
    QCOMPARE(hijo<QLineEdit>("txtRecibe")->text(), QStringLiteral("Text1"));
    QVERIFY(hijo<QLineEdit>("txtRecibe")->isHidden());
    for (const char* oculto : {"txtMot", "txtFecha2", "txtTemperatura", "txtTemp", "txtHora2"})
        QVERIFY2(hijo<QLineEdit>(oculto)->isHidden(), oculto);
    QCOMPARE(hijo<QTimer>("tmrEnviar")->interval(), 1500);
    QVERIFY(hijo<QTimer>("tmrEnviar")->isActive());
    QCOMPARE(hijo<QTimer>("tmrHora")->interval(), 500);
    QVERIFY(hijo<QTimer>("tmrHora")->isActive());
    // The port notice stays out of sight while the line opened at the first attempt. sinCOM1 and
    // lineaPerdida cover the cases that bring it up.
    QVERIFY(hijo<QLabel>("lblPuerto")->isHidden());
    QVERIFY(hijo<shell::LineaSerie>("Comm1")->abierta());
    // The caption is waited for because it may change only after events have been processed. With
    // no rows it reads position 0 of 0.
    QTRY_COMPARE(hijo<basestation::BarraEnlace>("datControl")->Caption(), QStringLiteral(" 0/ 0"));
    QVERIFY(filas().isEmpty());
}

// Places are given in twips, the unit the layout is specified in, and are converted only when
// compared. The client area is 8805 by 7095 twips: cmdSalir ends at 7200 + 1455 = 8655 across and
// 6600 + 375 = 6975 down, so it fits, while datControl starts at 9000 down and lies below the
// edge.
void TestFrmControl::lugares_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("lugar"); // twips
    QTest::newRow("cboLista") << "cboLista" << QRect(360, 1200, 1935, 315);
    QTest::newRow("cboAlarma") << "cboAlarma" << QRect(360, 2280, 1935, 315);
    QTest::newRow("lblMotor") << "lblMotor" << QRect(840, 840, 990, 195);
    QTest::newRow("lblAlarma") << "lblAlarma" << QRect(360, 1920, 480, 195);
    QTest::newRow("lblTemact") << "lblTemact" << QRect(4920, 1920, 1380, 195);
    QTest::newRow("lblFecha") << "lblFecha" << QRect(4560, 840, 975, 255);
    QTest::newRow("lblFecha1") << "lblFecha1" << QRect(5640, 720, 2295, 375);
    QTest::newRow("lblHora") << "lblHora" << QRect(5640, 1200, 2295, 375);
    QTest::newRow("lblTemperatura") << "lblTemperatura" << QRect(4920, 2280, 1935, 375);
    QTest::newRow("cmdGuardar") << "cmdGuardar" << QRect(4920, 3000, 1815, 375);
    QTest::newRow("cmdSalir") << "cmdSalir" << QRect(7200, 6600, 1455, 375);
    QTest::newRow("picGraficos") << "picGraficos" << QRect(240, 3480, 4335, 2535);
    QTest::newRow("datControl") << "datControl" << QRect(360, 9000, 2295, 345);
}

// Position has to match exactly for each control. Size may differ only for labels without a frame,
// which can be wider or higher than specified when the font needs more room for the caption.
void TestFrmControl::lugares()
{
    QFETCH(QString, control);
    QFETCH(QRect, lugar);
    QVERIFY(abrir());
    auto* c = w_->findChild<QWidget*>(control);
    QVERIFY(c);
    using shell::twips;
    QCOMPARE(c->pos(), QPoint(twips(lugar.x()), twips(lugar.y())));
    QVERIFY(c->width() >= twips(lugar.width()) && c->height() >= twips(lugar.height()));
    // Captions are never cut; other controls keep their size.
    if (auto* rotulo = qobject_cast<QLabel*>(c); rotulo && rotulo->frameShape() == QFrame::NoFrame)
        QVERIFY(c->width() >= c->sizeHint().width());
    else
        QCOMPARE(c->size(), QSize(twips(lugar.width()), twips(lugar.height())));
    // The binding's bar lies out of sight; every visible control lies inside.
    const QRect cliente = w_->centralWidget()->rect();
    // One comparison for both cases: the result of contains() must be true for the visible
    // controls and false for datControl.
    QCOMPARE(cliente.contains(c->geometry()), control != QStringLiteral("datControl"));
}

// The first column holds object names, which findChild matches letter for letter, so they must be
// spelled exactly as in the window. An empty shortcut means that the item must have none.
void TestFrmControl::menus_data()
{
    QTest::addColumn<QString>("accion");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("atajo");
    QTest::addColumn<QString>("muestra"); // window the item shows; empty: none
    QTest::newRow("Guardar") << "MnuArchivo_Guadar"
                             << "&Guardar"
                             << "Ctrl+G"
                             << "";
    QTest::newRow("Imprimir") << "MnuFormato_Imprimir"
                              << "&Imprimir"
                              << "Ctrl+I"
                              << "";
    QTest::newRow("Cerrar") << "MnuArchivo_Cerrar"
                            << "&Cerrar"
                            << "Ctrl+Z"
                            << "";
    QTest::newRow("Serial") << "mnuSerial"
                            << "Via Serial"
                            << ""
                            << "";
    QTest::newRow("Internet") << "mnuInternet"
                              << "Via Internet"
                              << ""
                              << "frmInternet";
    QTest::newRow("Tabla") << "mnuRegtab"
                           << "Registros en Tabla"
                           << ""
                           << "frmTabla";
    QTest::newRow("Uno a uno") << "mnuVerRegistros"
                               << "Registros Uno a Uno"
                               << ""
                               << "frmRegistros";
    QTest::newRow("Grafico") << "mnuGrafico"
                             << "&Gráfico de Temperaturas"
                             << ""
                             << "frmGrafico";
    QTest::newRow("Acerca") << "mnuAcercade"
                            << "Acerca de..."
                            << "Ctrl+A"
                            << "frmAcercade";
    QTest::newRow("Ayuda") << "mnuAyus"
                           << "Ayuda del Sistema"
                           << ""
                           << "frmAyudasis";
    QTest::newRow("Informacion") << "mnuAyuda_Informacion"
                                 << "Información"
                                 << ""
                                 << "frmInformacion";
    QTest::newRow("Programadores") << "mnuProgramadores"
                                   << "Programadores"
                                   << ""
                                   << "frmIntegrantes";
}

// Triggers one item per row in a fresh window and checks what it opens, whether this window stays
// visible and whether the program was asked to end.
void TestFrmControl::menus()
{
    QFETCH(QString, accion);
    QFETCH(QString, texto);
    QFETCH(QString, atajo);
    QFETCH(QString, muestra);
    QVERIFY(abrir());
    auto* a = w_->findChild<QAction*>(accion);
    QVERIFY(a);
    QCOMPARE(a->text(), texto);
    // An empty text makes an empty key sequence, which equals the shortcut of an action that has
    // none, so a shortcut added to such an item would fail here.
    QCOMPARE(a->shortcut(), QKeySequence(atajo));
    QVERIFY(a->isEnabled() && a->isVisible());
    a->trigger();
    if (!muestra.isEmpty()) {
        QVERIFY(shell::cargada(muestra));
        QVERIFY(shell::cargada(muestra)->isVisible());
    }
    // Only "Via Internet" hides this window; Cerrar ends the program.
    QCOMPARE(w_->isVisible(), accion != QStringLiteral("mnuInternet"));
    QCOMPARE(terminados_, accion == QStringLiteral("MnuArchivo_Cerrar") ? 1 : 0);
    const QStringList titulos = [this] {
        QStringList t;
        for (QAction* m : w_->findChild<QMenu*>(QStringLiteral("mnuAyuda"))->actions())
            t << m->objectName();
        return t;
    }();
    // The whole list is compared, in order, so adding, removing or moving an item in this menu
    // needs a change here as well.
    QCOMPARE(titulos, QStringList({QStringLiteral("mnuAcercade"), QStringLiteral("mnuAyus"),
                                   QStringLiteral("mnuAyuda_Informacion"),
                                   QStringLiteral("mnuProgramadores")}));
    // The chart's item comes after the four of the window's own.
    QStringList ver;
    for (QAction* m : w_->findChild<QMenu*>(QStringLiteral("mnuVer"))->actions())
        ver << m->objectName();
    QCOMPARE(ver, QStringList({QStringLiteral("mnuSerial"), QStringLiteral("mnuInternet"),
                               QStringLiteral("mnuRegtab"), QStringLiteral("mnuVerRegistros"),
                               QStringLiteral("mnuGrafico")}));
}

// Two forms of telegram are known. "Mo2iM27" names motor 2, carries i for Inactivo (a for
// Activada) and has the temperature after the second M. "A33" carries only a temperature, from
// which the motor follows (21 gives Motor1, 27 Motor2, 33 Motor3), and the alarm is Activada. The
// picture depends on motor and alarm together: Motor2 shows 5 when Inactivo and 4 when Activada.
void TestFrmControl::recepcion_data()
{
    QTest::addColumn<QByteArray>("telegrama");
    QTest::addColumn<QString>("motor");
    QTest::addColumn<QString>("alarma");
    QTest::addColumn<QString>("temperatura");
    QTest::addColumn<int>("imagen"); // 0: no picture
    QTest::newRow("manual") << QByteArray("Mo2iM27") << "Motor2"
                            << "Inactivo"
                            << "27" << 5;
    QTest::newRow("automatico") << QByteArray("A33") << "Motor3"
                                << "Activada"
                                << "33" << 3;
    QTest::newRow("automatico 27") << QByteArray("A27") << "Motor2"
                                   << "Activada"
                                   << "27" << 4;
    // With nothing received before, an unknown text leaves the boxes empty, yet a row with only
    // date and time is still saved.
    QTest::newRow("desconocido primero") << QByteArray("hello") << ""
                                         << ""
                                         << "" << 0;
    // The length 7 is given because the text holds a NUL, at which a plain C string would end. The
    // temperature is whatever follows the M, two characters here, and need not be a number.
    QTest::newRow("NUL y bytes altos") << QByteArray("Mo1aM\0\xe9", 7) << "Motor1"
                                       << "Activada" << QString::fromLatin1("\0\xe9", 2) << 1;
    // The temperature looks like the start of a tag and must appear in the label as it was sent.
    QTest::newRow("marcado") << QByteArray("Mo3iM<b") << "Motor3"
                             << "Inactivo"
                             << "<b" << 2;
}

// Follows one telegram from the line to each place it must reach: the saved row, the raw text box,
// both combo boxes, the temperature label, the picture and the receiving notice.
void TestFrmControl::recepcion()
{
    QFETCH(QByteArray, telegrama);
    QFETCH(QString, motor);
    QFETCH(QString, alarma);
    QFETCH(QString, temperatura);
    QFETCH(int, imagen);
    QVERIFY(abrir());
    QVERIFY(par_->escribir(telegrama));
    QTRY_COMPARE(filas().size(), 1);
    // The fields of a record stand in the order motor, date, temperature, alarm, time. Date and
    // time are the formatted texts of the fixed clock.
    const Registro esperada{motor, shell::textoFecha(apertura.date()), temperatura, alarma,
                            shell::textoHora(apertura.time())};
    QCOMPARE(filas().first(), esperada);
    // Latin-1 maps each byte to the character of the same number, so no byte value is lost or
    // merged on the way into the box.
    QCOMPARE(hijo<QLineEdit>("txtRecibe")->text(), QString::fromLatin1(telegrama));
    QCOMPARE(hijo<QComboBox>("cboLista")->currentText(), motor);
    QCOMPARE(hijo<QComboBox>("cboAlarma")->currentText(), alarma);
    QCOMPARE(hijo<QLabel>("lblTemperatura")->text(), temperatura);
    auto* pic = hijo<QLabel>("picGraficos");
    if (imagen == 0) {
        QVERIFY(pic->pixmap().isNull());
    } else {
        // The pictures are compared as images, pixel by pixel. The label must also be at least as
        // large as the picture, or part of it would be cut off.
        const QImage dibujada = basestation::ListaImagenes().imagen(imagen).toImage();
        QCOMPARE(pic->pixmap().toImage(), dibujada);
        QVERIFY(pic->width() >= dibujada.width() && pic->height() >= dibujada.height());
    }
    QVERIFY(hijo<QPushButton>("cmdGuardar")->isEnabled());
    auto* lblEnviar = hijo<QLabel>("lblEnviar");
    QCOMPARE(lblEnviar->text(), QStringLiteral("RECIBIENDO DATOS"));
    QVERIFY(lblEnviar->isVisible());
    QVERIFY(lblEnviar->width() >= lblEnviar->sizeHint().width());
    // The next tick of tmrEnviar hides it.
    QVERIFY(pruebas::invocar(w_, "tmrEnviar_timeout"));
    QVERIFY(!lblEnviar->isVisible());
    // The combo leaves a completed motor name whole and selected.
    if (!motor.isEmpty())
        QCOMPARE(hijo<QComboBox>("cboLista")->lineEdit()->selectedText(), motor);
}

// An unknown telegram changes nothing but the raw text box, and still saves a row. The boxes keep
// the earlier values, so the second row repeats the first: Motor1 with 22, although "zz9" was
// received.
void TestFrmControl::desconocidoTrasConocido()
{
    QVERIFY(abrir());
    QVERIFY(par_->escribir("Mo1aM22"));
    QTRY_COMPARE(filas().size(), 1);
    QVERIFY(par_->escribir("zz9"));
    QTRY_COMPARE(filas().size(), 2);
    const QList<Registro> f = filas();
    QCOMPARE(f[1], f[0]);
    QCOMPARE(f[1].Motor, QStringLiteral("Motor1"));
    QCOMPARE(hijo<QLabel>("lblTemperatura")->text(), QStringLiteral("22"));
    QCOMPARE(hijo<QLabel>("picGraficos")->pixmap().toImage(),
             basestation::ListaImagenes().imagen(1).toImage());
    QCOMPARE(hijo<QLineEdit>("txtRecibe")->text(), QStringLiteral("zz9"));
}

void TestFrmControl::mismoMotorOtraVez()
{
    // The next telegram names the same motor: the box is left as the type-ahead
    // left it, the whole name selected, while the alarm box takes its new text.
    QVERIFY(abrir());
    auto* cboLista = hijo<QComboBox>("cboLista");
    // The three telegrams all give Motor2, the last one through its temperature. The raw text box
    // is what gets waited for, because it differs for each telegram while the motor does not.
    for (const char* telegrama : {"Mo2iM27", "Mo2aM28", "A27"}) {
        QVERIFY(par_->escribir(telegrama));
        QTRY_COMPARE(hijo<QLineEdit>("txtRecibe")->text(), QString::fromLatin1(telegrama));
        QCOMPARE(cboLista->currentText(), QStringLiteral("Motor2"));
        QCOMPARE(cboLista->lineEdit()->selectedText(), QStringLiteral("Motor2"));
        QCOMPARE(cboLista->lineEdit()->selectionStart(), 0);
    }
    QCOMPARE(hijo<QComboBox>("cboAlarma")->currentText(), QStringLiteral("Activada"));
    QCOMPARE(filas().size(), 3);
}

// A notification without any bytes is handled like an unknown telegram: it saves what the boxes
// hold, here a motor typed by hand and an empty alarm, and it enables the button. The signal is
// emitted directly and the row is there when emit returns, so nothing is waited for.
void TestFrmControl::notificacionVacia()
{
    QVERIFY(abrir());
    hijo<QComboBox>("cboLista")->setEditText(QStringLiteral("Motor2"));
    emit hijo<shell::LineaSerie>("Comm1")->notificacion();
    QCOMPARE(filas().size(), 1);
    QCOMPARE(filas().first().Motor, QStringLiteral("Motor2"));
    QCOMPARE(filas().first().Alarma, QString());
    QCOMPARE(hijo<QLineEdit>("txtRecibe")->text(), QString());
    QVERIFY(hijo<QPushButton>("cmdGuardar")->isEnabled());
    QCOMPARE(hijo<QLabel>("lblEnviar")->text(), QStringLiteral("RECIBIENDO DATOS"));
}

// Saving by hand needs a text in both boxes. The menu item can be used from the start and refuses
// with a warning, while the button stays disabled until something has been received.
void TestFrmControl::guardarManual()
{
    QVERIFY(abrir());
    auto* guardar = w_->findChild<QAction*>(QStringLiteral("MnuArchivo_Guadar"));
    // Before any telegram, both boxes empty: refused with the message.
    guardar->trigger();
    QCOMPARE(avisos_->avisos.size(), 1);
    const pruebas::Aviso aviso = avisos_->avisos.first();
    QCOMPARE(aviso.texto,
             QStringLiteral("No ha ingresado datos en Alarma y/o Motor,\r\nRevise por favor"));
    QCOMPARE(aviso.titulo, QStringLiteral("Falta de Datos"));
    QCOMPARE(aviso.icono, shell::Icono::Advertencia);
    QVERIFY(aviso.bloqueante);
    QVERIFY(filas().isEmpty());

    // Only one of the two: still refused.
    auto* cboLista = hijo<QComboBox>("cboLista");
    auto* cboAlarma = hijo<QComboBox>("cboAlarma");
    cboLista->setCurrentIndex(2);
    guardar->trigger();
    QCOMPARE(avisos_->avisos.size(), 2);
    QVERIFY(filas().isEmpty());

    // Motor from index 2 and alarm from index 1 give Motor3 and Inactivo. The saved temperature is
    // empty because no telegram has brought one.
    cboAlarma->setCurrentIndex(1);
    QCOMPARE(cboLista->currentText(), QStringLiteral("Motor3"));
    QCOMPARE(cboAlarma->currentText(), QStringLiteral("Inactivo"));
    guardar->trigger();
    QCOMPARE(avisos_->avisos.size(), 2);
    QCOMPARE(filas(),
             QList<Registro>(
                 {{QStringLiteral("Motor3"), shell::textoFecha(apertura.date()), QStringLiteral(""),
                   QStringLiteral("Inactivo"), shell::textoHora(apertura.time())}}));

    // A text of blanks is not empty.
    cboAlarma->setEditText(QStringLiteral(" "));
    guardar->trigger();
    QCOMPARE(filas().size(), 2);
    QCOMPARE(filas().last().Alarma, QStringLiteral(" "));

    // The button, once enabled, does the same.
    QVERIFY(par_->escribir("A21"));
    QTRY_COMPARE(filas().size(), 3);
    pruebas::pulsar(w_, "cmdGuardar");
    QCOMPARE(filas().size(), 4);
    // Saving by hand right after the telegram repeats its row in full, time included, since the
    // clock has not moved.
    QCOMPARE(filas()[3], filas()[2]);
}

void TestFrmControl::atajoConFocoEnLaCaja()
{
    QVERIFY(abrir());
    QApplication::setActiveWindow(w_);
    QVERIFY(QTest::qWaitForWindowActive(w_));
    auto* edicion = hijo<QComboBox>("cboLista")->lineEdit();
    edicion->setFocus();
    QTRY_VERIFY(edicion->hasFocus());
    // With both boxes empty, the one warning that follows proves that the shortcut reached the
    // save item and was not swallowed by the text box.
    QTest::keyClick(edicion, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(avisos_->avisos.size(), 1);
    // Ctrl+A is the About box here, not the text box's select-all.
    QTest::keyClick(edicion, Qt::Key_A, Qt::ControlModifier);
    QTRY_VERIFY(shell::cargada(QStringLiteral("frmAcercade")));
}

// Twelve notifications make twelve rows, enough for a position of two digits. The caption shows
// the current row and the total, and the position falls to 0 once the cursor has moved past the
// last row.
void TestFrmControl::posicion()
{
    QVERIFY(abrir());
    for (int i = 0; i < 12; ++i)
        emit hijo<shell::LineaSerie>("Comm1")->notificacion();
    QCOMPARE(filas().size(), 12);
    auto* datControl = hijo<basestation::BarraEnlace>("datControl");
    datControl->Recordset().MoveFirst();
    QTRY_COMPARE(datControl->Caption(), QStringLiteral(" 1/ 12"));
    datControl->Recordset().MoveLast();
    QTRY_COMPARE(datControl->Caption(), QStringLiteral(" 12/ 12"));
    datControl->Recordset().MoveNext(); // past the end: no current row
    QTRY_COMPARE(datControl->Caption(), QStringLiteral(" 0/ 12"));
}

// Activating the window empties the clipboard. The event is sent straight to the window, so the
// test does not depend on the window manager changing the focus.
void TestFrmControl::portapapeles()
{
    QVERIFY(abrir());
    QApplication::clipboard()->setText(QStringLiteral("copiado"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("copiado"));
    QEvent activacion(QEvent::WindowActivate);
    QApplication::sendEvent(w_, &activacion);
    QCOMPARE(QApplication::clipboard()->text(), QString());
    // Each activation again.
    QApplication::clipboard()->setText(QStringLiteral("otra vez"));
    QApplication::sendEvent(w_, &activacion);
    QCOMPARE(QApplication::clipboard()->text(), QString());
}

// A hidden window goes on receiving: the row is saved and the controls are up to date when it is
// shown again.
void TestFrmControl::recibeOculta()
{
    QVERIFY(abrir());
    w_->findChild<QAction*>(QStringLiteral("mnuInternet"))->trigger();
    QVERIFY(!w_->isVisible());
    QVERIFY(shell::cargada(QStringLiteral("frmInternet"))->isVisible());
    QVERIFY(par_->escribir("Mo3iM30"));
    QTRY_COMPARE(filas().size(), 1);
    QCOMPARE(filas().first().Motor, QStringLiteral("Motor3"));
    auto* lblEnviar = hijo<QLabel>("lblEnviar");
    // isVisible() is false for any child of a hidden window, whatever its own setting. isHidden()
    // tells whether the label itself was hidden, which is what matters here.
    QVERIFY(!lblEnviar->isHidden());
    // The tick hides the label of the hidden window too.
    QVERIFY(pruebas::invocar(w_, "tmrEnviar_timeout"));
    QVERIFY(lblEnviar->isHidden());
    // Showing it again is no new load.
    QCOMPARE(shell::mostrar(QStringLiteral("frmControl")), w_);
    QCOMPARE(hijo<QLabel>("lblTemperatura")->text(), QStringLiteral("30"));
    QCOMPARE(hijo<QComboBox>("cboAlarma")->currentText(), QStringLiteral("Inactivo"));
}

// Telegrams carry no end mark; a silence on the line closes them. The waits are multiples of the
// line's own gap, so they follow along if the gap changes.
void TestFrmControl::tramas()
{
    QVERIFY(abrir());
    const int silencio = hijo<shell::LineaSerie>("Comm1")->silencioMs();
    // One telegram, one read.
    QVERIFY(par_->escribir("Mo3iM30"));
    QTRY_COMPARE(filas().size(), 1);
    // A fixed wait, because QTRY_COMPARE would pass at once with the one row and miss a second one
    // that came late.
    QTest::qWait(silencio * 3 + 20);
    QCOMPARE(filas().size(), 1);
    QCOMPARE(filas().first().Temperatura, QStringLiteral("30"));
    // A pause longer than the gap splits: two fragments, two rows.
    QVERIFY(par_->escribir("Mo1"));
    QTest::qWait(silencio * 5 + 50);
    QVERIFY(par_->escribir("aM25"));
    QTRY_COMPARE(filas().size(), 3);
    QTest::qWait(silencio * 3 + 20);
    QCOMPARE(filas().size(), 3);
    QCOMPARE(hijo<QLineEdit>("txtRecibe")->text(), QStringLiteral("aM25"));
    // Neither "Mo1" nor "aM25" is a known telegram by itself, so each one saves the earlier values
    // again, and Motor1 and 25 appear nowhere in the rows.
    QCOMPARE(filas()[1], filas()[0]);
    QCOMPARE(filas()[2], filas()[0]);
}

// The time label follows the clock, but the date is the one taken when the window was opened. A
// telegram at 00:00:30 is therefore saved with the new time and the date of the 21st.
void TestFrmControl::relojYMedianoche()
{
    QVERIFY(abrir());
    reloj_ = apertura.addSecs(40); // 00:00:30 of the next day
    QVERIFY(pruebas::invocar(w_, "tmrHora_timeout"));
    QCOMPARE(hijo<QLabel>("lblHora")->text(), shell::textoHora(QTime(0, 0, 30)));
    QCOMPARE(hijo<QLabel>("lblFecha1")->text(), shell::textoFecha(apertura.date()));
    QVERIFY(par_->escribir("A27"));
    QTRY_COMPARE(filas().size(), 1);
    QCOMPARE(filas().first().Fecha, shell::textoFecha(QDate(2003, 12, 21)));
    QCOMPARE(filas().first().Hora, shell::textoHora(QTime(0, 0, 30)));
}

void TestFrmControl::salir()
{
    QVERIFY(abrir());
    pruebas::pulsar(w_, "cmdSalir");
    QCOMPARE(terminados_, 1);
    QVERIFY(filas().isEmpty());
}

void TestFrmControl::cierreYRecarga()
{
    QVERIFY(abrir());
    QVERIFY(par_->escribir("A33"));
    QTRY_COMPARE(filas().size(), 1);
    QPointer<frmControl> primera(w_);
    w_->close();
    // The pointer turns null when the window is really destroyed, which may happen only once
    // events are processed after close().
    QTRY_VERIFY(primera.isNull());
    QVERIFY(!shell::cargada(QStringLiteral("frmControl")));
    // A later show loads afresh; the port opens again.
    QVERIFY(abrir());
    QCOMPARE(hijo<QComboBox>("cboLista")->currentText(), QString());
    QCOMPARE(hijo<QLabel>("lblTemperatura")->text(), QString());
    QVERIFY(!hijo<QPushButton>("cmdGuardar")->isEnabled());
    QVERIFY(par_->escribir("A21"));
    // Two rows, because the file is still the one used before the window was closed: the reload
    // empties the boxes but not the records.
    QTRY_COMPARE(filas().size(), 2);
    QCOMPARE(filas().last().Motor, QStringLiteral("Motor1"));
}

// A device that is not there must not stop the window from working. It shows a notice with the
// path and the reason, logs it once under its own category and keeps retrying, while saving by
// hand and the menus work as usual.
void TestFrmControl::sinCOM1()
{
    const QString ausente = QStringLiteral(
        "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0-no-existe");
    qputenv("BASESTATION_COM1", ausente.toLocal8Bit());
    // Created before the window is opened, since the failure to be recorded happens during the
    // load.
    pruebas::BitacoraGrabada bitacora;
    QVERIFY(abrir());
    auto* aviso = hijo<QLabel>("lblPuerto");
    QVERIFY(aviso->isVisible());
    QCOMPARE(bitacora.categoriasDe(ausente), QStringList{QStringLiteral("basestation.serial")});
    QVERIFY2(aviso->text().startsWith(
                 QStringLiteral("No se pudo abrir el puerto serie %1: ").arg(ausente)),
             qPrintable(aviso->text()));
    const QString cortado = pruebas::avisoPuertoCortado(w_, ausente);
    QVERIFY2(cortado.isEmpty(), qPrintable(cortado));
    QVERIFY(aviso->text().contains(QStringLiteral("no existe")));
    QVERIFY(aviso->text().contains(QStringLiteral("se intenta abrirlo de nuevo cada 2 s.")));
    QVERIFY(!hijo<shell::LineaSerie>("Comm1")->abierta());
    QCOMPARE(hijo<shell::LineaSerie>("Comm1")->reintentoMs(), 2000);
    QCOMPARE(hijo<shell::BarraLinea>("barLinea")->textoEstadoLinea(), QStringLiteral("no existe"));
    // The rest of the window works.
    hijo<QComboBox>("cboLista")->setCurrentIndex(0);
    hijo<QComboBox>("cboAlarma")->setCurrentIndex(0);
    w_->findChild<QAction*>(QStringLiteral("MnuArchivo_Guadar"))->trigger();
    QCOMPARE(filas().size(), 1);
    QCOMPARE(filas().first().Motor, QStringLiteral("Motor1"));
    w_->findChild<QAction*>(QStringLiteral("mnuInternet"))->trigger();
    QVERIFY(shell::cargada(QStringLiteral("frmInternet"))->isVisible());
}

// The other end hangs up while the window is open. The notice and the status line say that the
// port was lost, which is different from the text for a device that was not there at the start.
void TestFrmControl::lineaPerdida()
{
    QVERIFY(abrir());
    par_->colgar();
    auto* aviso = hijo<QLabel>("lblPuerto");
    QTRY_VERIFY(aviso->isVisible());
    QVERIFY2(aviso->text().startsWith(QStringLiteral("Se perdió el puerto serie ")),
             qPrintable(aviso->text()));
    QCOMPARE(hijo<shell::BarraLinea>("barLinea")->textoEstadoLinea(),
             QStringLiteral("perdido, reintentando"));
    // A hang-up is no telegram.
    QTest::qWait(100);
    QVERIFY(filas().isEmpty());
}

// A disabled button is not part of the tab order, so cmdGuardar appears in its place between the
// boxes and cmdSalir only after a telegram has enabled it.
void TestFrmControl::ordenDelFoco()
{
    QVERIFY(abrir());
    QVERIFY(QTest::qWaitForWindowActive(w_));
    // "Guardar Registro" joins once the first telegram enables it.
    const QStringList antes{QStringLiteral("cboLista"), QStringLiteral("cboAlarma"),
                            QStringLiteral("cmdSalir")};
    QCOMPARE(pruebas::ordenDelFoco(w_), antes);
    QVERIFY(par_->escribir("A27"));
    QTRY_VERIFY_WITH_TIMEOUT(hijo<QPushButton>("cmdGuardar")->isEnabled(), 5000);
    QCOMPARE(pruebas::ordenDelFoco(w_),
             (QStringList{QStringLiteral("cboLista"), QStringLiteral("cboAlarma"),
                          QStringLiteral("cmdGuardar"), QStringLiteral("cmdSalir")}));
}

void TestFrmControl::menuPuertoSerie()
{
    // After the items of "&Archivo", a window of its own for this window's line.
    QVERIFY(abrir());
    pruebas::comprobarItemPuertoSerie(
        w_,
        {QStringLiteral("MnuArchivo_Guadar"), QStringLiteral("MnuFormato_Imprimir"),
         QStringLiteral("MnuArchivo_Cerrar"), QStringLiteral("mnuImportarAccess")},
        par_->esclavo());
    if (QTest::currentTestFailed())
        return;
    // Looking at the port item must neither ask the program to end nor save a row.
    QCOMPARE(terminados_, 0);
    QVERIFY(filas().isEmpty());
}

void TestFrmControl::elegirTrasNoExiste()
{
    // No variable, and the device remembered from before is not there: the
    // operator picks another one and it is used at once, without a restart.
    qunsetenv("BASESTATION_COM1");
    const QString ausente = carpeta_.filePath(QStringLiteral("ttyUSB-ausente"));
    {
        // The inner block destroys the settings object, which writes the value out before the
        // window loads and reads it.
        QSettings s(QStringLiteral("Calimbra"), QCoreApplication::applicationName());
        s.setValue(QStringLiteral("puertoSerie/dispositivo"), ausente);
    }
    QVERIFY(abrir());
    auto* aviso = hijo<QLabel>("lblPuerto");
    auto* barra = hijo<shell::BarraLinea>("barLinea");
    QCOMPARE(barra->textoEstadoLinea(), QStringLiteral("no existe"));
    QVERIFY(aviso->isVisible());
    w_->findChild<QAction*>(QStringLiteral("mnuPuertoSerie"))->trigger();
    auto* f = w_->findChild<shell::frmPuertoSerie*>();
    QVERIFY(f);
    auto* txt = f->findChild<QLineEdit*>(QStringLiteral("txtDispositivo"));
    QCOMPARE(txt->text(), ausente);
    txt->setText(par_->esclavo());
    QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("cmdAceptar")), Qt::LeftButton);
    // Checked without waiting: accepting the dialog opens the chosen device right away and not at
    // the next retry.
    QVERIFY(hijo<shell::LineaSerie>("Comm1")->abierta());
    QCOMPARE(barra->textoEstadoLinea(), QStringLiteral("abierto"));
    QCOMPARE(aviso->text(), QStringLiteral("El puerto serie %1 está abierto desde las %2.")
                                .arg(par_->esclavo(), shell::textoHora(apertura.time())));
    QVERIFY(par_->escribir("Mo2iM27"));
    QTRY_COMPARE(filas().size(), 1);
    QCOMPARE(filas().first().Motor, QStringLiteral("Motor2"));
    // Removes the remembered port so that the tests after this one start without it.
    QSettings(QStringLiteral("Calimbra"), QCoreApplication::applicationName()).clear();
}

void TestFrmControl::lineaDeEstado()
{
    // Below the window's controls, which keep their client area: the window grows.
    QVERIFY(abrir());
    auto* barra = hijo<shell::BarraLinea>("barLinea");
    QWidget* centro = w_->centralWidget();
    QCOMPARE(centro->size(), QSize(shell::twips(8805), shell::twips(7095)));
    QVERIFY(barra->isVisible());
    QCOMPARE(barra->height(), shell::twips(shell::BarraLinea::altoTwips));
    QVERIFY(barra->geometry().top() >= centro->geometry().bottom());
    // Menu bar, client area and status line add up to the whole height with nothing in between, so
    // the line is added below and takes no space from the controls.
    QCOMPARE(w_->height(), w_->menuBar()->height() + centro->height() + barra->height());
    // Grown at its bottom, the window still lies whole on the screen.
    QVERIFY(w_->screen()->availableGeometry().contains(w_->frameGeometry()));
    QCOMPARE(barra->textoLinea(),
             QStringLiteral("Puerto serie %1  9600,n,8,1").arg(par_->esclavo()));
    QCOMPARE(barra->textoEstadoLinea(), QStringLiteral("abierto"));
    QCOMPARE(barra->textoUltimoByte(), QStringLiteral("ningún byte recibido"));
    QVERIFY(par_->escribir("A27"));
    QTRY_COMPARE(filas().size(), 1);
    // The time of the last byte comes from the same fixed clock, so it equals the opening time
    // exactly.
    QCOMPARE(barra->textoUltimoByte(),
             QStringLiteral("último byte: %1").arg(shell::textoHora(apertura.time())));
}

void TestFrmControl::desenchufes()
{
    // The device behind a link, as /dev/serial/by-id names it, unplugged and
    // plugged back 20 times: every telegram after the return is recorded within
    // 3 s of the plug, and no descriptor is left behind. The line is tried again
    // every 50 ms here (sinCOM1 sees the 2 s of a start without the variable).
    const QString enlace = carpeta_.filePath(QStringLiteral("ttyUSB-base"));
    // Sets up the link and the pair behind it before the window opens. The window knows only the
    // link's path, which stays the same when the device behind it is replaced.
    pruebas::CableEnlazado cable(enlace);
    qputenv("BASESTATION_COM1", enlace.toLocal8Bit());
    qputenv("BASESTATION_COM1_RETRY_MS", "50");
    QVERIFY(abrir());
    auto* linea = hijo<shell::LineaSerie>("Comm1");
    auto* aviso = hijo<QLabel>("lblPuerto");
    QVERIFY(linea->abierta());
    QCOMPARE(linea->reintentoMs(), 50);
    QVERIFY(cable.par()->escribir("A21"));
    QTRY_COMPARE(filas().size(), 1);
    pruebas::CicloDeEnchufe ciclo;
    // Must leave no row behind: the counts in vuelta have no room for one, and a temperature of 99
    // would show up in the last row.
    ciclo.viejo = "Mo3iM99";
    // Checks run while the device is away. QVERIFY returns from the lambda alone, so these lambdas
    // must return nothing, and a failure does not by itself leave the test function.
    ciclo.fuera = [&](int) {
        QVERIFY(aviso->isVisible());
        QVERIFY(
            aviso->text().startsWith(QStringLiteral("Se perdió el puerto serie %1").arg(enlace)));
        QVERIFY(aviso->text().contains(QStringLiteral("se intenta abrirlo de nuevo cada 50 ms.")));
        // Those who follow the station see the loss and why.
        QCOMPARE(int(w_->estadoEnlace()), int(EstadoEnlace::Fallo));
        QCOMPARE(w_->detalleEnlace(), linea->error());
    };
    ciclo.vuelta = [&](int i) {
        // The temperature marks the round: the first sends "Mo1aM10" and expects 2 rows, counting
        // the one saved before the cycles, and the last, with i = 19, sends "Mo1aM29" and expects
        // 21. A lost or doubled telegram throws off the count, and a stale one the temperature.
        const QByteArray t = "Mo1aM" + QByteArray::number(10 + i);
        QVERIFY(cable.par()->escribir(t));
        QTRY_COMPARE_WITH_TIMEOUT(filas().size(), i + 2, 3000);
        QCOMPARE(filas().last().Temperatura, QString::number(10 + i));
        QVERIFY(aviso->text().startsWith(
            QStringLiteral("El puerto serie %1 está abierto de nuevo desde las ").arg(enlace)));
        QCOMPARE(int(w_->estadoEnlace()), int(EstadoEnlace::Abierto));
        QCOMPARE(w_->detalleEnlace(), enlace);
    };
    pruebas::desenchufarYVolver(cable, *linea, 20, ciclo);
}

// Creates the QApplication before the first slot runs, which the cast in initTestCase() relies on.
// The moc file is included below because the class is declared in this source file and not in a
// header.
QTEST_MAIN(TestFrmControl)
#include "test_frmcontrol.moc"
