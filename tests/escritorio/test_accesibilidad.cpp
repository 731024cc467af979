/*
 * Shows each window of both programs and hands it to an external AT-SPI checker, whose output
 * becomes the failure message. The checker runs as a child process while an event loop here keeps
 * the window responsive. Two further tests bring up states that a plain show does not reach: the
 * port chooser and the motor picture after a telegram. The access key test needs no checker of its
 * own: it parses captions and counts how often a key occurs in the window or menu. The settings
 * made in initTestCase must be in place before a window is built.
 */
#include "basestation/serial/frmcontrol.h"
#include "tests/common/avisosgrabados.h"
#include "tests/common/parpty.h"
#include "tests/common/ventanasprueba.h"
#include "ventanasprogramas.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The AT-SPI checker of accesibilidad.py, in a process of its own while this
// one goes on answering the bridge's calls: its findings, empty when none.
QString revisar(QWidget* ventana)
{
    // Standard error is merged into the output, so a script's error trace also reaches the test's
    // failure message.
    QProcess revisor;
    revisor.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop bucle;
    QObject::connect(&revisor, &QProcess::finished, &bucle, &QEventLoop::quit);
    QObject::connect(&revisor, &QProcess::errorOccurred, &bucle, &QEventLoop::quit);
    // The loop is the timer's context object, so a timeout still pending when this function
    // returns is dropped with it.
    QTimer::singleShot(120000, &bucle, &QEventLoop::quit);
    revisor.start(qEnvironmentVariable("ESTACIONES_PYTHON_ATSPI"),
                  {qEnvironmentVariable("ESTACIONES_REVISAR_ATSPI"), QStringLiteral("--revisar"),
                   QString::number(QCoreApplication::applicationPid()), ventana->windowTitle()});
    // A blocking wait for the process would stall the checker, since its queries about the window
    // are answered from this thread's event loop.
    bucle.exec();
    const QString salida = QString::fromUtf8(revisor.readAll());
    // Still running here means the time limit ended the loop. The process is killed and reaped
    // before revisor is destroyed, and whatever it had printed so far is kept after the notice.
    if (revisor.state() != QProcess::NotRunning) {
        revisor.kill();
        revisor.waitForFinished();
        return QStringLiteral("el revisor AT-SPI no terminó en 2 min\n") + salida;
    }
    // The exit code decides, not the text: output that comes with code 0 is dropped, and a failure
    // without output gets a fixed message, so that the result is not taken for a pass.
    if (revisor.exitStatus() != QProcess::NormalExit || revisor.exitCode() != 0)
        return salida.isEmpty() ? QStringLiteral("el revisor AT-SPI falló") : salida;
    return QString();
}

// The access key of a caption ("C&onectar" -> 'o'), or none.
QChar teclaDe(const QString& texto)
{
    // Stopping one short of the end keeps at(i + 1) in range, so a lone '&' in last place gives no
    // key.
    for (qsizetype i = 0; i + 1 < texto.size(); ++i) {
        if (texto.at(i) == QLatin1Char('&')) {
            if (texto.at(i + 1) != QLatin1Char('&'))
                return texto.at(i + 1).toLower();
            // A doubled ampersand is a literal one, and both characters are skipped: "A && &B"
            // passes over the pair and gives 'b', while "R&&D" gives none.
            ++i;
        }
    }
    return {};
}

// The access keys a window answers to without a menu open: its buttons, its
// captions tied to a box, the titles of its menus.
QList<QChar> teclasDeLaVentana(QWidget* ventana)
{
    QList<QChar> teclas;
    for (auto* boton : ventana->findChildren<QAbstractButton*>())
        teclas << teclaDe(boton->text());
    for (auto* rotulo : ventana->findChildren<QLabel*>())
        if (rotulo->buddy())
            teclas << teclaDe(rotulo->text());
    for (auto* barra : ventana->findChildren<QMenuBar*>())
        for (QAction* menu : barra->actions())
            teclas << teclaDe(menu->text());
    // Captions without a key left a null QChar in the list. Repeated keys stay, because the caller
    // counts them to find clashes.
    teclas.removeAll(QChar());
    return teclas;
}

} // namespace

// Every window of both programs as a screen reader gets it through AT-SPI (run
// by accesibilidad.py, which gives it the bus and the checker).
class TestAccesibilidad : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void ventanas_data();
    void ventanas();
    void puertoSerie();
    void imagenDelMotor();
    void teclasDeAcceso_data();
    void teclasDeAcceso();

private:
    // The record file path and the serial path in the environment point inside this folder, so it
    // has to last for the whole run.
    QTemporaryDir carpeta_;
    pruebas::AvisosGrabados avisos_;
};

void TestAccesibilidad::initTestCase()
{
    // A skip here skips the test functions as well, so a plain run without the checker does not
    // fail.
    if (qEnvironmentVariableIsEmpty("ESTACIONES_REVISAR_ATSPI"))
        QSKIP("se corre con tests/escritorio/accesibilidad.py, que da el bus AT-SPI");
    QVERIFY(carpeta_.isValid());
    pruebas::prepararVentanas(carpeta_);
    // Loading frmControl through the registry now gives an empty window. The tests that need a
    // real one construct it directly.
    pruebas::registrarVacias({QStringLiteral("frmControl")});
}

void TestAccesibilidad::cleanupTestCase() { pruebas::cerrarVentanas(); }

void TestAccesibilidad::ventanas_data()
{
    QTest::addColumn<QString>("nombre");
    for (const QString& nombre : pruebas::nombresDeVentanas())
        QTest::newRow(qPrintable(nombre)) << nombre;
}

void TestAccesibilidad::ventanas()
{
    QFETCH(QString, nombre);
    std::unique_ptr<QWidget> propia;
    QWidget* w = pruebas::mostrarVentana(nombre, propia);
    QVERIFY(w);
    const QString hallado = revisar(w);
    // An empty propia means the registry owns the window and keeps it loaded, so it is only
    // hidden; otherwise the unique_ptr deletes it on return. This comes before the check, which
    // leaves the function when it fails.
    if (!propia)
        w->hide();
    QVERIFY2(hallado.isEmpty(), qPrintable(hallado));
}

void TestAccesibilidad::puertoSerie()
{
    // The port chooser, as the serial window's menu opens it.
    basestation::frmControl control;
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    auto* accion = control.findChild<QAction*>(QStringLiteral("mnuPuertoSerie"));
    QVERIFY(accion);
    // The chooser is looked up after trigger() returns, so this relies on the menu action opening
    // it without waiting for it to close.
    accion->trigger();
    QWidget* elegir = control.findChild<QWidget*>(QStringLiteral("frmPuertoSerie"));
    QVERIFY(elegir && QTest::qWaitForWindowExposed(elegir));
    const QString hallado = revisar(elegir);
    QVERIFY2(hallado.isEmpty(), qPrintable(hallado));
}

void TestAccesibilidad::imagenDelMotor()
{
    // A telegram on the serial line puts a picture up: named, and described by
    // what it shows, for the reader as for the eye.
    pruebas::ParPty par;
    QVERIFY(par.valida());
    // The variable names the pair only while the window is constructed, then goes back to the path
    // without a device for windows built later. par is declared before control, so the line
    // outlives the window using it.
    const QByteArray antes = qgetenv("BASESTATION_COM1");
    qputenv("BASESTATION_COM1", par.esclavo().toLocal8Bit());
    basestation::frmControl control;
    qputenv("BASESTATION_COM1", antes);
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    auto* imagen = control.findChild<QLabel*>(QStringLiteral("picGraficos"));
    QVERIFY(imagen);
    QVERIFY(par.escribir("A27"));
    // The telegram arrives through the event loop, so the picture is polled for; the description
    // is compared only once a pixmap is there.
    QTRY_VERIFY(!imagen->pixmap().isNull());
    QCOMPARE(imagen->accessibleDescription(), QStringLiteral("Motor 2 en marcha, con la alarma"));
    const QString hallado = revisar(&control);
    QVERIFY2(hallado.isEmpty(), qPrintable(hallado));
}

void TestAccesibilidad::teclasDeAcceso_data()
{
    // The controls and menu items that came after the windows' own: each access
    // key taken once in its window, or once in its menu.
    QTest::addColumn<QString>("ventana");
    QTest::addColumn<QString>("control");
    QTest::newRow("Conectar/Desconectar") << "campo/frmInternet"
                                          << "cmdConectar";
    for (const char* filtro : {"lblDesde", "lblHasta", "lblMotorFiltro", "lblAlarmaFiltro",
                               "lblTemperaturaFiltro", "cmdExportar"})
        QTest::newRow(filtro) << "base/frmTabla" << filtro;
    QTest::newRow("Gráfico de Temperaturas") << "base/frmControl"
                                             << "mnuGrafico";
    QTest::newRow("Puerto serie... (base)") << "base/frmControl"
                                            << "mnuPuertoSerie";
    QTest::newRow("Puerto serie... (campo)") << "campo/frmControl"
                                             << "mnuPuertoSerie";
    QTest::newRow("Exportar... del gráfico") << "base/frmGrafico"
                                             << "mnuExportar";
}

void TestAccesibilidad::teclasDeAcceso()
{
    QFETCH(QString, ventana);
    QFETCH(QString, control);
    std::unique_ptr<QWidget> w;
    QVERIFY(pruebas::mostrarVentana(ventana, w));
    // A menu item is a QAction and not a widget, so this lookup tells the two kinds of row apart.
    // w is filled because the rows name windows that mostrarVentana builds itself, not the
    // registry's.
    if (auto* accion = w->findChild<QAction*>(control)) {
        const QChar tecla = teclaDe(accion->text());
        QVERIFY2(!tecla.isNull(), qPrintable(accion->text()));
        QList<QChar> enElMenu;
        // The first associated object is taken as the item's menu. An action with none leaves the
        // list empty, and the count of 0 fails the comparison.
        for (QWidget* menu : accion->associatedObjects().isEmpty()
                                 ? QList<QWidget*>()
                                 : QList<QWidget*>{qobject_cast<QWidget*>(
                                     accion->associatedObjects().constFirst())})
            if (menu)
                for (QAction* hermana : menu->actions())
                    enElMenu << teclaDe(hermana->text());
        // The item's own key is in the list, so 1 means unique and 2 means that a sibling shares
        // it.
        QCOMPARE(enElMenu.count(tecla), 1);
        return;
    }
    QWidget* hijo = w->findChild<QWidget*>(control);
    QVERIFY(hijo);
    const QString texto = qobject_cast<QAbstractButton*>(hijo)
                              ? qobject_cast<QAbstractButton*>(hijo)->text()
                              : qobject_cast<QLabel*>(hijo)->text();
    const QChar tecla = teclaDe(texto);
    QVERIFY2(!tecla.isNull(), qPrintable(texto));
    // A label counts only when it has a buddy, so a filter caption tied to no box gives 0 and
    // fails, just as a shared key gives 2.
    QCOMPARE(teclasDeLaVentana(w.get()).count(tecla), 1);
}

QTEST_MAIN(TestAccesibilidad)
#include "test_accesibilidad.moc"
