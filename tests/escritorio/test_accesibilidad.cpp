#include "basestation/analisis/grafico/frmgrafico.h"
#include "basestation/internet/frminternet.h"
#include "basestation/records/frmregistros.h"
#include "basestation/records/frmtabla.h"
#include "basestation/serial/frmcontrol.h"
#include "fieldstation/internet/frminternet.h"
#include "fieldstation/serial/frmcontrol.h"
#include "shell/aplicacion.h"
#include "shell/ayuda/ayuda.h"
#include "shell/frmentrada.h"
#include "shell/ventanas.h"
#include "tests/common/avisosgrabados.h"
#include "tests/common/ventanasprueba.h"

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

using Fabrica = std::function<QWidget*()>;

shell::frmEntrada* entrada(int segundos)
{
    shell::ConfigEntrada config;
    config.segundos = segundos;
    return new shell::frmEntrada(config);
}

// The windows of both programs that a station builds; the help windows, the
// same in both, come from the registry.
const QHash<QString, Fabrica>& fabricas()
{
    static const QHash<QString, Fabrica> todas{
        {QStringLiteral("base/frmEntrada"), [] { return entrada(10); }},
        {QStringLiteral("base/frmControl"), [] { return new basestation::frmControl; }},
        {QStringLiteral("base/frmInternet"), [] { return new basestation::frmInternet; }},
        {QStringLiteral("base/frmRegistros"), [] { return new basestation::frmRegistros; }},
        {QStringLiteral("base/frmTabla"), [] { return new basestation::frmTabla; }},
        {QStringLiteral("base/frmGrafico"), [] { return new basestation::frmGrafico; }},
        {QStringLiteral("campo/frmEntrada"), [] { return entrada(15); }},
        {QStringLiteral("campo/frmControl"), [] { return new fieldstation::frmControl; }},
        {QStringLiteral("campo/frmInternet"), [] { return new fieldstation::frmInternet; }},
    };
    return todas;
}

// The AT-SPI checker of accesibilidad.py, in a process of its own while this
// one goes on answering the bridge's calls: its findings, empty when none.
QString revisar(QWidget* ventana)
{
    QProcess revisor;
    revisor.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop bucle;
    QObject::connect(&revisor, &QProcess::finished, &bucle, &QEventLoop::quit);
    QObject::connect(&revisor, &QProcess::errorOccurred, &bucle, &QEventLoop::quit);
    QTimer::singleShot(120000, &bucle, &QEventLoop::quit);
    revisor.start(qEnvironmentVariable("ESTACIONES_PYTHON_ATSPI"),
                  {qEnvironmentVariable("ESTACIONES_REVISAR_ATSPI"), QStringLiteral("--revisar"),
                   QString::number(QCoreApplication::applicationPid()), ventana->windowTitle()});
    bucle.exec();
    const QString salida = QString::fromUtf8(revisor.readAll());
    if (revisor.state() != QProcess::NotRunning) {
        revisor.kill();
        revisor.waitForFinished();
        return QStringLiteral("el revisor AT-SPI no terminó en 2 min\n") + salida;
    }
    if (revisor.exitStatus() != QProcess::NormalExit || revisor.exitCode() != 0)
        return salida.isEmpty() ? QStringLiteral("el revisor AT-SPI falló") : salida;
    return QString();
}

// The access key of a caption ("C&onectar" -> 'o'), or none.
QChar teclaDe(const QString& texto)
{
    for (qsizetype i = 0; i + 1 < texto.size(); ++i) {
        if (texto.at(i) == QLatin1Char('&')) {
            if (texto.at(i + 1) != QLatin1Char('&'))
                return texto.at(i + 1).toLower();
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
    void teclasDeAcceso_data();
    void teclasDeAcceso();

private:
    QTemporaryDir carpeta_;
    pruebas::AvisosGrabados avisos_;
};

void TestAccesibilidad::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("ESTACIONES_REVISAR_ATSPI"))
        QSKIP("se corre con tests/escritorio/accesibilidad.py, que da el bus AT-SPI");
    QVERIFY(carpeta_.isValid());
    qputenv("BASESTATION_DB", carpeta_.filePath(QStringLiteral("T.mdb")).toLocal8Bit());
    const QByteArray sinCom1 = carpeta_.filePath(QStringLiteral("sin-com1")).toLocal8Bit();
    qputenv("BASESTATION_COM1", sinCom1);
    qputenv("FIELDSTATION_COM1", sinCom1);
    QTcpServer libre;
    QVERIFY(libre.listen(QHostAddress::LocalHost));
    qputenv("BASESTATION_PORT", QByteArray::number(libre.serverPort()));
    libre.close();
    shell::prepararAplicacion(*qApp, "basestation");
    shell::ConfigAyuda ayuda;
    ayuda.imagenTierra = true;
    ayuda.iconoInformacion = true;
    shell::registrarAyuda(ayuda);
    pruebas::registrarVacias({QStringLiteral("frmControl")});
}

void TestAccesibilidad::cleanupTestCase() { pruebas::cerrarVentanas(); }

void TestAccesibilidad::ventanas_data()
{
    QTest::addColumn<QString>("nombre");
    QStringList nombres = fabricas().keys();
    nombres.sort();
    for (const char* ayuda :
         {"frmAyudasis", "frmAviaInt", "frmAvisserial", "frmGreg", "frmVreg", "frmSS",
          "frmEliminar", "frmInformacion", "frmIntegrantes", "frmAcercade"})
        nombres << QString::fromLatin1(ayuda);
    for (const QString& nombre : nombres)
        QTest::newRow(qPrintable(nombre)) << nombre;
}

void TestAccesibilidad::ventanas()
{
    QFETCH(QString, nombre);
    std::unique_ptr<QWidget> propia;
    QWidget* w = nullptr;
    if (fabricas().contains(nombre)) {
        propia.reset(fabricas().value(nombre)());
        propia->show();
        w = propia.get();
    } else {
        w = shell::mostrar(nombre);
    }
    QVERIFY(w && QTest::qWaitForWindowExposed(w));
    const QString hallado = revisar(w);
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
    accion->trigger();
    QWidget* elegir = control.findChild<QWidget*>(QStringLiteral("frmPuertoSerie"));
    QVERIFY(elegir && QTest::qWaitForWindowExposed(elegir));
    const QString hallado = revisar(elegir);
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
    std::unique_ptr<QWidget> w(fabricas().value(ventana)());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    if (auto* accion = w->findChild<QAction*>(control)) {
        const QChar tecla = teclaDe(accion->text());
        QVERIFY2(!tecla.isNull(), qPrintable(accion->text()));
        QList<QChar> enElMenu;
        for (QWidget* menu : accion->associatedObjects().isEmpty()
                                 ? QList<QWidget*>()
                                 : QList<QWidget*>{qobject_cast<QWidget*>(
                                     accion->associatedObjects().constFirst())})
            if (menu)
                for (QAction* hermana : menu->actions())
                    enElMenu << teclaDe(hermana->text());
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
    QCOMPARE(teclasDeLaVentana(w.get()).count(tecla), 1);
}

QTEST_MAIN(TestAccesibilidad)
#include "test_accesibilidad.moc"
