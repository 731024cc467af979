/*
 * Checks the basestation windows, help included, in three steps: the palette is light, the text
 * colours contrast, the captions fit. initTestCase points the database, the serial line and the
 * port at throw-away values, sets the dark palette and fills the window registry. Each data row is
 * a registered name that ventanas shows and examines, and cleanupTestCase deletes the loaded
 * windows at the end.
 */
#include "basestation/internet/frminternet.h"
#include "basestation/records/frmregistros.h"
#include "basestation/records/frmtabla.h"
#include "basestation/serial/frmcontrol.h"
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

// Every window of basestation under a dark desktop theme: each text reads, and
// each caption has room enough.
class TestVentanasBase : public QObject {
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

void TestVentanasBase::initTestCase()
{
    QVERIFY(carpeta_.isValid());
    qputenv("BASESTATION_DB", carpeta_.filePath(QStringLiteral("T.mdb")).toLocal8Bit());
    // No device: the serial window shows its dark red notice too.
    qputenv("BASESTATION_COM1", carpeta_.filePath(QStringLiteral("sin-com1")).toLocal8Bit());
    // The system picks a free port, which has to be read while libre listens, since serverPort
    // gives 0 once it is closed; closing it leaves the port for the program's own server.
    QTcpServer libre;
    QVERIFY(libre.listen(QHostAddress::LocalHost));
    qputenv("BASESTATION_PORT", QByteArray::number(libre.serverPort()));
    libre.close();

    QApplication::setPalette(pruebas::temaOscuro());
    shell::prepararAplicacion(*qApp, "basestation");
    auto& v = shell::Ventanas::instancia();
    // These factories run only when a window is loaded, after the environment above is set.
    v.registrar(QStringLiteral("frmEntrada"), [] {
        shell::ConfigEntrada config;
        config.colorRegresivo = QColor(255, 0, 0);
        return new shell::frmEntrada(config);
    });
    v.registrar(QStringLiteral("frmControl"), [] { return new basestation::frmControl; });
    v.registrar(QStringLiteral("frmInternet"), [] { return new basestation::frmInternet; });
    v.registrar(QStringLiteral("frmRegistros"), [] { return new basestation::frmRegistros; });
    v.registrar(QStringLiteral("frmTabla"), [] { return new basestation::frmTabla; });
    shell::ConfigAyuda ayuda;
    ayuda.imagenTierra = true;
    ayuda.iconoInformacion = true;
    // The five help windows named in ventanas_data have no factory above; they come from this
    // call.
    shell::registrarAyuda(ayuda);
}

void TestVentanasBase::cleanupTestCase() { pruebas::cerrarVentanas(); }

void TestVentanasBase::ventanas_data()
{
    QTest::addColumn<QString>("nombre");
    for (const char* nombre :
         {"frmEntrada", "frmControl", "frmInternet", "frmRegistros", "frmTabla", "frmAyudasis",
          "frmAviaInt", "frmInformacion", "frmIntegrantes", "frmAcercade"})
        QTest::newRow(nombre) << QString::fromLatin1(nombre);
}

void TestVentanasBase::ventanas()
{
    QFETCH(QString, nombre);
    QWidget* w = shell::mostrar(nombre);
    // Stops the row before a null window is used below.
    QVERIFY(w);
    QVERIFY(!shell::paletaOscura(w->palette()));
    const QStringList ilegibles = pruebas::textosIlegibles(w);
    // The message joins the findings, so one run shows every unreadable text of the window.
    QVERIFY2(ilegibles.isEmpty(), qPrintable(ilegibles.join(QLatin1Char('\n'))));
    // Run at scale 1 and 2 (test_ventanas_*_escala2).
    const QStringList cortados = pruebas::textosCortados(w);
    QVERIFY2(cortados.isEmpty(), qPrintable(cortados.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestVentanasBase)
#include "test_ventanas_base.moc"
