/*
 * Shows each fieldstation window through the registry and fails on a dark palette, weak text
 * contrast or a caption larger than its room. initTestCase has to set the serial path and the dark
 * palette and register the factories before the first row runs, which Qt Test ensures by calling
 * it first. The loaded windows are deleted once, after the last row.
 */
#include "fieldstation/internet/frminternet.h"
#include "fieldstation/serial/frmcontrol.h"
#include "shell/aplicacion.h"
#include "shell/frmentrada.h"
#include "shell/tema.h"
#include "shell/ventanas.h"
#include "tests/common/avisosgrabados.h"
#include "tests/common/legibilidad.h"
#include "tests/common/ventanasprueba.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

// The windows of fieldstation under a dark desktop theme: each text reads, and
// each caption has room enough.
// The help windows are the same in both programs (test_ventanas_base).
class TestVentanasCampo : public QObject {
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

void TestVentanasCampo::initTestCase()
{
    QVERIFY(carpeta_.isValid());
    // Nothing was created under this name, so the serial window finds no device.
    qputenv("FIELDSTATION_COM1", carpeta_.filePath(QStringLiteral("sin-com1")).toLocal8Bit());
    QApplication::setPalette(pruebas::temaOscuro());
    shell::prepararAplicacion(*qApp, "fieldstation");
    auto& v = shell::Ventanas::instancia();
    // The names have to match the rows in ventanas_data, because mostrar is given the window by
    // name.
    v.registrar(QStringLiteral("frmEntrada"),
                [] { return new shell::frmEntrada(shell::ConfigEntrada{}); });
    v.registrar(QStringLiteral("frmControl"), [] { return new fieldstation::frmControl; });
    v.registrar(QStringLiteral("frmInternet"), [] { return new fieldstation::frmInternet; });
}

void TestVentanasCampo::cleanupTestCase() { pruebas::cerrarVentanas(); }

void TestVentanasCampo::ventanas_data()
{
    QTest::addColumn<QString>("nombre");
    for (const char* nombre : {"frmEntrada", "frmControl", "frmInternet"})
        QTest::newRow(nombre) << QString::fromLatin1(nombre);
}

void TestVentanasCampo::ventanas()
{
    QFETCH(QString, nombre);
    QWidget* w = shell::mostrar(nombre);
    QVERIFY(w);
    QVERIFY(!shell::paletaOscura(w->palette()));
    const QStringList ilegibles = pruebas::textosIlegibles(w);
    QVERIFY2(ilegibles.isEmpty(), qPrintable(ilegibles.join(QLatin1Char('\n'))));
    // Run at scale 1 and 2 (test_ventanas_*_escala2).
    const QStringList cortados = pruebas::textosCortados(w);
    QVERIFY2(cortados.isEmpty(), qPrintable(cortados.join(QLatin1Char('\n'))));
}

// QTEST_MAIN builds the QApplication that the palette and the widgets need; the .moc include below
// is required because the Q_OBJECT class lives in a .cpp.
QTEST_MAIN(TestVentanasCampo)
#include "test_ventanas_campo.moc"
