#include "basestation/internet/frminternet.h"
#include "basestation/records/frmregistros.h"
#include "basestation/serial/frmcontrol.h"
#include "basestation/tabla/frmtabla.h"
#include "fieldstation/internet/frminternet.h"
#include "fieldstation/serial/frmcontrol.h"
#include "shell/aplicacion.h"
#include "shell/ayuda/ayuda.h"
#include "shell/frmentrada.h"
#include "shell/tema.h"
#include "shell/ventanas.h"
#include "tests/common/avisosgrabados.h"
#include "tests/common/legibilidad.h"
#include "tests/common/ventanasprueba.h"

#include <QApplication>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Fabrica = std::function<QWidget*()>;

shell::frmEntrada* entrada(const QColor& color)
{
    shell::ConfigEntrada config;
    config.colorRegresivo = color;
    return new shell::frmEntrada(config);
}

// Every window of both programs, built as the programs build them (the help
// windows are the same in both).
const QHash<QString, Fabrica>& fabricas()
{
    static const QHash<QString, Fabrica> todas{
        {QStringLiteral("base/frmEntrada"), [] { return entrada(QColor(255, 0, 0)); }},
        {QStringLiteral("base/frmControl"), [] { return new basestation::frmControl; }},
        {QStringLiteral("base/frmInternet"), [] { return new basestation::frmInternet; }},
        {QStringLiteral("base/frmRegistros"), [] { return new basestation::frmRegistros; }},
        {QStringLiteral("base/frmTabla"), [] { return new basestation::frmTabla; }},
        {QStringLiteral("campo/frmEntrada"), [] { return entrada(QColor()); }},
        {QStringLiteral("campo/frmControl"), [] { return new fieldstation::frmControl; }},
        {QStringLiteral("campo/frmInternet"), [] { return new fieldstation::frmInternet; }},
    };
    return todas;
}

} // namespace

// Both programs on a desktop with a dark theme, at scale 1 and (as
// test_ventanas_escala2) at twice the density: every window keeps a light
// palette, every text reads on its background, every caption has room for its text.
class TestVentanas : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void ventanas_data();
    void ventanas();

private:
    QTemporaryDir carpeta_;
    pruebas::AvisosGrabados avisos_;
};

void TestVentanas::initTestCase()
{
    QVERIFY(carpeta_.isValid());
    qputenv("BASESTATION_DB", carpeta_.filePath(QStringLiteral("T.mdb")).toLocal8Bit());
    // No device, at a path as long as a USB adapter's stable name: the serial
    // windows show their dark red notice too, and it must fit.
    const QByteArray sinCom1
        = carpeta_
              .filePath(QStringLiteral("serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"))
              .toLocal8Bit();
    qputenv("BASESTATION_COM1", sinCom1);
    qputenv("FIELDSTATION_COM1", sinCom1);
    QTcpServer libre;
    QVERIFY(libre.listen(QHostAddress::LocalHost));
    qputenv("BASESTATION_PORT", QByteArray::number(libre.serverPort()));
    libre.close();

    QApplication::setPalette(pruebas::temaOscuro());
    shell::prepararAplicacion(*qApp, "basestation");
    shell::ConfigAyuda ayuda;
    ayuda.imagenTierra = true;
    ayuda.iconoInformacion = true;
    shell::registrarAyuda(ayuda);
}

void TestVentanas::cleanupTestCase() { pruebas::cerrarVentanas(); }

void TestVentanas::ventanas_data()
{
    QTest::addColumn<QString>("nombre");
    QStringList nombres = fabricas().keys();
    nombres.sort();
    for (const char* ayuda :
         {"frmAyudasis", "frmAviaInt", "frmInformacion", "frmIntegrantes", "frmAcercade"})
        nombres << QString::fromLatin1(ayuda);
    for (const QString& nombre : nombres)
        QTest::newRow(qPrintable(nombre)) << nombre;
}

void TestVentanas::ventanas()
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
    QVERIFY(!shell::paletaOscura(w->palette()));
    const QStringList ilegibles = pruebas::textosIlegibles(w);
    QVERIFY2(ilegibles.isEmpty(), qPrintable(ilegibles.join(QLatin1Char('\n'))));
    const QStringList cortados = pruebas::textosCortados(w);
    QVERIFY2(cortados.isEmpty(), qPrintable(cortados.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestVentanas)
#include "test_ventanas.moc"
