/*
 * Checks the fieldstation windows for readable colours while the application starts from a dark
 * palette. initTestCase prepares the environment and registers a factory per window; ventanas then
 * runs once per name, shows that window through the registry and collects its unreadable texts.
 * The loaded windows are deleted together in cleanupTestCase.
 */
#include "fieldstation/internet/frminternet.h"
#include "fieldstation/serial/frmcontrol.h"
#include "shell/aplicacion.h"
#include "shell/frmentrada.h"
#include "shell/tema.h"
#include "shell/ventanas.h"
#include "tests/common/avisosgrabados.h"
#include "tests/common/ventanasprueba.h"
#include "tests/common/contraste.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

// The windows of fieldstation under a dark desktop theme: each text reads.
// The help windows are the same in both programs (test_contraste_base).
class TestContrasteCampo : public QObject {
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

void TestContrasteCampo::initTestCase()
{
    QVERIFY(carpeta_.isValid());
    // The path lies in a new, empty folder, so no device exists there; it is set before the serial
    // window is built.
    qputenv("FIELDSTATION_COM1", carpeta_.filePath(QStringLiteral("sin-com1")).toLocal8Bit());
    // The dark palette is in place before prepararAplicacion runs, as it would be on a dark
    // desktop.
    QApplication::setPalette(pruebas::temaOscuro());
    shell::prepararAplicacion(*qApp, "fieldstation");
    auto& v = shell::Ventanas::instancia();
    v.registrar(QStringLiteral("frmEntrada"),
                [] { return new shell::frmEntrada(shell::ConfigEntrada{}); });
    v.registrar(QStringLiteral("frmControl"), [] { return new fieldstation::frmControl; });
    v.registrar(QStringLiteral("frmInternet"), [] { return new fieldstation::frmInternet; });
}

void TestContrasteCampo::cleanupTestCase() { pruebas::cerrarVentanas(); }

void TestContrasteCampo::ventanas_data()
{
    QTest::addColumn<QString>("nombre");
    for (const char* nombre : {"frmEntrada", "frmControl", "frmInternet"})
        QTest::newRow(nombre) << QString::fromLatin1(nombre);
}

void TestContrasteCampo::ventanas()
{
    QFETCH(QString, nombre);
    QWidget* w = shell::mostrar(nombre);
    QVERIFY(w);
    // A dark result here would mean that the window took the desktop's palette.
    QVERIFY(!shell::paletaOscura(w->palette()));
    const QStringList malos = pruebas::textosIlegibles(w);
    QVERIFY2(malos.isEmpty(), qPrintable(malos.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestContrasteCampo)
#include "test_contraste_campo.moc"
