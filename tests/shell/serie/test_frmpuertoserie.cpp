/*
 * Drives the serial port window with keys and clicks, on a line opened over a pseudo-terminal
 * pair, and checks where a choice ends up: in the line, in the terminal itself and in the
 * remembered settings. init() builds a fresh pair, notice recorder, station window and line for
 * each test; cleanup() takes them down and clears the settings file. A test opens the window
 * through abrir() and then reaches its controls by object name with hijo(). Closing destroys the
 * window, which the tests see by ventana_ turning null.
 */
#include "shell/serie/barralinea.h"
#include "shell/serie/eleccionpuerto.h"
#include "shell/serie/frmpuertoserie.h"
#include "shell/serie/lineaserie.h"
#include "tests/common/avisosgrabados.h"
#include "tests/common/controles.h"
#include "tests/common/parpty.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using shell::frmPuertoSerie;

class TestFrmPuertoSerie : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void carga();
    void lista();
    void aplicarOtroDispositivo();
    void velocidadYSilencio();
    void laVariableManda();
    void sinDispositivo();
    void cancelar();
    void unaVentanaPorLinea();
    void barraDeLaVentana();

private:
    frmPuertoSerie* abrir();
    // Looks in the window that abrir() stored last, so abrir() comes first. The object names are a
    // contract with the window: renaming a control there breaks the tests here.
    template <typename T> T* hijo(const char* nombre) const
    {
        return pruebas::hijo<T>(ventana_, nombre);
    }
    shell::AjustesPuerto recordados() const;

    QTemporaryDir carpeta_;
    // The line opens the esclavo() end; the test keeps the pair to read the speed really set, to
    // write as the device would and to hang up.
    std::unique_ptr<pruebas::ParPty> par_;
    std::unique_ptr<pruebas::AvisosGrabados> avisos_;
    std::unique_ptr<QMainWindow> estacion_;
    // Owned by estacion_, its parent: it dangles once cleanup() resets the station, until init()
    // sets it again.
    shell::LineaSerie* linea_ = nullptr;
    // Turns null by itself when the window is destroyed, so isNull() is the sign that it was
    // unloaded and not just hidden.
    QPointer<frmPuertoSerie> ventana_;
};

void TestFrmPuertoSerie::initTestCase()
{
    QVERIFY(carpeta_.isValid());
    // Aceptar and Aplicar really store settings: without this they would overwrite the user's own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, carpeta_.path());
    QCoreApplication::setApplicationName(QStringLiteral("basestation"));
}

void TestFrmPuertoSerie::init()
{
    // With the variable set the device field is disabled, and the tests that type a path would
    // fail.
    qunsetenv("PRUEBA_COM1");
    par_ = std::make_unique<pruebas::ParPty>();
    QVERIFY(par_->valida());
    avisos_ = std::make_unique<pruebas::AvisosGrabados>();
    // A station window with its line, as the programs have it.
    estacion_ = std::make_unique<QMainWindow>();
    linea_ = new shell::LineaSerie(estacion_.get());
    QVERIFY(linea_->abrir(par_->esclavo()));
}

void TestFrmPuertoSerie::cleanup()
{
    // The station goes first and takes the line with it while the pair still exists. The other way
    // round the line would see its device hang up and start retrying.
    estacion_.reset();
    par_.reset();
    avisos_.reset();
    QSettings s(QStringLiteral("Calimbra"), QStringLiteral("basestation"));
    s.clear();
    qunsetenv("PRUEBA_COM1");
}

frmPuertoSerie* TestFrmPuertoSerie::abrir()
{
    ventana_ = frmPuertoSerie::mostrarPara(linea_, QStringLiteral("PRUEBA_COM1"), estacion_.get());
    return ventana_;
}

shell::AjustesPuerto TestFrmPuertoSerie::recordados() const
{
    // A new EleccionPuerto reads what was stored, so the answer does not depend on what the window
    // or the line hold.
    return shell::EleccionPuerto(QStringLiteral("PRUEBA_COM1")).recordados();
}

void TestFrmPuertoSerie::carga()
{
    QVERIFY(abrir());
    QCOMPARE(ventana_->windowTitle(), QStringLiteral("Puerto serie"));
    QVERIFY(ventana_->isVisible());
    QCOMPARE(hijo<QLineEdit>("txtDispositivo")->text(), par_->esclavo());
    QVERIFY(hijo<QLineEdit>("txtDispositivo")->isEnabled());
    QCOMPARE(hijo<QComboBox>("cboVelocidad")->currentData().toInt(), 9600);
    QCOMPARE(hijo<QComboBox>("cboVelocidad")->count(), shell::LineaSerie::velocidades().size());
    QCOMPARE(hijo<QLabel>("lblAjustes")->text(), QStringLiteral("Ajustes: 9600,n,8,1"));
    QCOMPARE(hijo<QLabel>("lblFijos")->text(),
             QStringLiteral("Paridad: ninguna. Bits de datos: 8. Bits de parada: 1. Control de "
                            "flujo: ninguno."));
    QCOMPARE(hijo<QSpinBox>("spnSilencio")->value(), 0);
    // Zero is shown as a word: it stands for a gap worked out from the speed, not for no gap.
    QCOMPARE(hijo<QSpinBox>("spnSilencio")->text(), QStringLiteral("automático"));
    // A character with 8 data bits, no parity and 1 stop bit takes 10 bits with its start bit: 3.5
    // x 10 / 9600 s is about 3.65 ms, shown as 4. Only the beginning of the text is compared.
    QVERIFY2(hijo<QLabel>("lblSilencioCalculado")
                 ->text()
                 .startsWith(QStringLiteral(
                     "Automático para esta línea: 4 ms (3,5 caracteres a 9600 baudios, "
                     "4 ms, más 0 ms que añade el dispositivo). En uso ahora: 4 ms.")),
             qPrintable(hijo<QLabel>("lblSilencioCalculado")->text()));
    // The field above shows the device the line has open, this label what the saved choice gives.
    // init() opened the line directly and saved nothing, so the two differ here.
    QVERIFY2(hijo<QLabel>("lblOrigen")
                 ->text()
                 .startsWith(QStringLiteral("Sin elección guardada: se usa /dev/ttyS0.")),
             qPrintable(hijo<QLabel>("lblOrigen")->text()));
    // Being the default button is what lets Enter accept the window.
    QVERIFY(hijo<QPushButton>("cmdAceptar")->isDefault());
}

void TestFrmPuertoSerie::lista()
{
    // The ports the system offers, with their description, maker and serial number.
    QVERIFY(abrir());
    auto* lista = hijo<QTreeWidget>("lstPuertos");
    QCOMPARE(lista->headerItem()->text(0), QStringLiteral("Dispositivo"));
    QCOMPARE(lista->headerItem()->text(1), QStringLiteral("Descripción"));
    QCOMPARE(lista->headerItem()->text(2), QStringLiteral("Fabricante"));
    QCOMPARE(lista->headerItem()->text(3), QStringLiteral("Número de serie"));
    // Asked again here, after the window filled its list: both calls must see the same ports in
    // the same order, so a device plugged in between them fails the test.
    const QList<QSerialPortInfo> puertos = QSerialPortInfo::availablePorts();
    QCOMPARE(lista->topLevelItemCount(), puertos.size());
    // The label takes the place of an empty list: hidden exactly when there are ports.
    QCOMPARE(hijo<QLabel>("lblSinPuertos")->isHidden(), !puertos.isEmpty());
    for (int i = 0; i < puertos.size(); ++i) {
        QCOMPARE(lista->topLevelItem(i)->text(0), puertos[i].systemLocation());
        QCOMPARE(lista->topLevelItem(i)->text(3), puertos[i].serialNumber());
    }
    if (puertos.isEmpty())
        return;
    // Picking one fills the path (not applied: this machine's ports are not ours).
    lista->setCurrentItem(lista->topLevelItem(puertos.size() - 1));
    QCOMPARE(hijo<QLineEdit>("txtDispositivo")->text(), puertos.last().systemLocation());
    QTest::mouseClick(hijo<QPushButton>("cmdCancelar"), Qt::LeftButton);
    QCOMPARE(linea_->ajustes().dispositivo, par_->esclavo());
}

void TestFrmPuertoSerie::aplicarOtroDispositivo()
{
    pruebas::ParPty otro;
    QVERIFY(abrir());
    auto* txt = hijo<QLineEdit>("txtDispositivo");
    // Typing replaces the selection; without it the keys would be added to the path already there.
    txt->selectAll();
    QTest::keyClicks(txt, otro.esclavo());
    QTest::keyClick(txt, Qt::Key_Return);
    // Enter is Aceptar: applied, remembered, and the window closes.
    QTRY_VERIFY(ventana_.isNull());
    QCOMPARE(linea_->ajustes().dispositivo, otro.esclavo());
    QVERIFY(linea_->abierta());
    QCOMPARE(recordados().dispositivo, otro.esclavo());
    QCOMPARE(shell::EleccionPuerto(QStringLiteral("PRUEBA_COM1")).origen(),
             shell::EleccionPuerto::Origen::Recordado);
    QVERIFY(avisos_->avisos.isEmpty());
    // The spy has to exist before the bytes are written, or the signal could be missed. Data sent
    // from the new pair proves that the line really listens there and did not only note the path.
    QSignalSpy lectura(linea_, &shell::LineaSerie::notificacion);
    QVERIFY(otro.escribir("A27"));
    QVERIFY(lectura.wait(2000));
    QCOMPARE(linea_->leerTodo(), QByteArray("A27"));
}

void TestFrmPuertoSerie::velocidadYSilencio()
{
    QVERIFY(abrir());
    auto* velocidad = hijo<QComboBox>("cboVelocidad");
    // The speed is looked up by the number stored in the item, not by its text. A missing speed
    // would give -1 and leave nothing selected.
    velocidad->setCurrentIndex(velocidad->findData(19200));
    // The label already follows the selection before anything is applied.
    QCOMPARE(hijo<QLabel>("lblAjustes")->text(), QStringLiteral("Ajustes: 19200,n,8,1"));
    hijo<QSpinBox>("spnSilencio")->setValue(50);
    QTest::mouseClick(hijo<QPushButton>("cmdAplicar"), Qt::LeftButton);
    // Aplicar keeps the window open.
    QVERIFY(ventana_ && ventana_->isVisible());
    // Read from the terminal itself: the speed reached the device and is not just noted in the
    // line.
    QCOMPARE(par_->ajustes().baudios, 19200);
    QCOMPARE(linea_->textoAjustes(), QStringLiteral("19200,n,8,1"));
    QCOMPARE(linea_->silencioMs(), 50);
    QCOMPARE(recordados().baudios, 19200);
    QCOMPARE(recordados().silencioMs, 50);
    // The sentence before it changes with the speed, so only the end is compared: the fixed 50 ms
    // replaces the automatic gap.
    QVERIFY(hijo<QLabel>("lblSilencioCalculado")
                ->text()
                .endsWith(QStringLiteral("En uso ahora: 50 ms.")));
}

void TestFrmPuertoSerie::laVariableManda()
{
    // The variable fixes the device: the window says so, the device cannot be
    // chosen, the speed still can, and the device chosen before stays remembered.
    shell::AjustesPuerto antes;
    antes.dispositivo = QStringLiteral("/dev/ttyUSB0");
    shell::EleccionPuerto(QStringLiteral("PRUEBA_COM1")).recordar(antes);
    // Set after the earlier choice is stored and before the window opens, which has to find both.
    qputenv("PRUEBA_COM1", par_->esclavo().toLocal8Bit());
    QVERIFY(abrir());
    const QString origen = hijo<QLabel>("lblOrigen")->text();
    QVERIFY2(origen.startsWith(QStringLiteral("El dispositivo lo fija la variable de entorno "
                                              "PRUEBA_COM1 (o la opción de la línea de órdenes "
                                              "que la da): %1.")
                                   .arg(par_->esclavo())),
             qPrintable(origen));
    QVERIFY(!hijo<QLineEdit>("txtDispositivo")->isEnabled());
    QVERIFY(!hijo<QTreeWidget>("lstPuertos")->isEnabled());
    auto* velocidad = hijo<QComboBox>("cboVelocidad");
    velocidad->setCurrentIndex(velocidad->findData(4800));
    QTest::mouseClick(hijo<QPushButton>("cmdAceptar"), Qt::LeftButton);
    QTRY_VERIFY(ventana_.isNull());
    QCOMPARE(linea_->ajustes().dispositivo, par_->esclavo());
    QCOMPARE(par_->ajustes().baudios, 4800);
    // The line works on the pair's path, but that one must not replace the stored device: a start
    // without the variable goes back to /dev/ttyUSB0. The new speed is stored all the same.
    QCOMPARE(recordados().dispositivo, QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(recordados().baudios, 4800);
}

void TestFrmPuertoSerie::sinDispositivo()
{
    QVERIFY(abrir());
    // Blanks alone count as no device.
    hijo<QLineEdit>("txtDispositivo")->setText(QStringLiteral("   "));
    QTest::mouseClick(hijo<QPushButton>("cmdAceptar"), Qt::LeftButton);
    QCOMPARE(avisos_->avisos.size(), 1);
    QCOMPARE(avisos_->avisos.first().texto,
             QStringLiteral("Escriba la ruta del dispositivo o elíjalo en la lista."));
    QCOMPARE(avisos_->avisos.first().titulo, QStringLiteral("Puerto serie"));
    QCOMPARE(avisos_->avisos.first().icono, shell::Icono::Advertencia);
    // Nothing applied, nothing remembered, the window stays.
    QVERIFY(ventana_ && ventana_->isVisible());
    QVERIFY(linea_->abierta());
    QCOMPARE(linea_->ajustes().dispositivo, par_->esclavo());
    // Nothing was stored before either: init() opens the line without remembering it, and
    // cleanup() empties the file after each test.
    QVERIFY(recordados().dispositivo.isEmpty());
}

void TestFrmPuertoSerie::cancelar()
{
    QVERIFY(abrir());
    hijo<QLineEdit>("txtDispositivo")->setText(QStringLiteral("/dev/ttyUSB7"));
    auto* velocidad = hijo<QComboBox>("cboVelocidad");
    velocidad->setCurrentIndex(velocidad->findData(115200));
    // Escape does the same as Cancelar: path and speed were both changed in the window, and
    // neither may reach the line, the terminal or the settings.
    QTest::keyClick(ventana_, Qt::Key_Escape);
    QTRY_VERIFY(ventana_.isNull());
    QCOMPARE(linea_->ajustes().dispositivo, par_->esclavo());
    QCOMPARE(par_->ajustes().baudios, 9600);
    QVERIFY(recordados().dispositivo.isEmpty());
}

void TestFrmPuertoSerie::unaVentanaPorLinea()
{
    frmPuertoSerie* primera = abrir();
    QVERIFY(primera);
    // A second request for the same line gives back the window already open.
    QCOMPARE(abrir(), primera);
    // Its own close box unloads it; the next show loads it afresh.
    primera->close();
    // The old window must be gone before the next request. The new one is not compared with
    // primera, whose address may be used again.
    QTRY_VERIFY(ventana_.isNull());
    QVERIFY(abrir());
    QVERIFY(ventana_->isVisible());
}

void TestFrmPuertoSerie::barraDeLaVentana()
{
    // The window shows the line's state, and it follows a change at once.
    QVERIFY(abrir());
    // Found by its type, so its object name does not matter.
    auto* barra = ventana_->findChild<shell::BarraLinea*>();
    QVERIFY(barra);
    QCOMPARE(barra->textoEstadoLinea(), QStringLiteral("abierto"));
    QCOMPARE(barra->textoLinea(),
             QStringLiteral("Puerto serie %1  9600,n,8,1").arg(par_->esclavo()));
    par_->colgar();
    // The loss reaches the bar through the event loop, so the check is repeated until the text
    // changes or the time runs out.
    QTRY_COMPARE(barra->textoEstadoLinea(), QStringLiteral("perdido, reintentando"));
}

// Widgets need a full QApplication, which the guiless main does not create.
QTEST_MAIN(TestFrmPuertoSerie)
#include "test_frmpuertoserie.moc"
