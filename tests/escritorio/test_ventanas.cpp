#include "shell/aplicacion.h"
#include "shell/tema.h"
#include "tests/common/avisosgrabados.h"
#include "tests/common/legibilidad.h"
#include "tests/common/ventanasprueba.h"
#include "ventanasprogramas.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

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
    QApplication::setPalette(pruebas::temaOscuro());
    pruebas::prepararVentanas(carpeta_);
}

void TestVentanas::cleanupTestCase() { pruebas::cerrarVentanas(); }

void TestVentanas::ventanas_data()
{
    QTest::addColumn<QString>("nombre");
    for (const QString& nombre : pruebas::nombresDeVentanas())
        QTest::newRow(qPrintable(nombre)) << nombre;
}

void TestVentanas::ventanas()
{
    QFETCH(QString, nombre);
    std::unique_ptr<QWidget> propia;
    QWidget* w = pruebas::mostrarVentana(nombre, propia);
    QVERIFY(w);
    QVERIFY(!shell::paletaOscura(w->palette()));
    const QStringList ilegibles = pruebas::textosIlegibles(w);
    QVERIFY2(ilegibles.isEmpty(), qPrintable(ilegibles.join(QLatin1Char('\n'))));
    const QStringList cortados = pruebas::textosCortados(w);
    QVERIFY2(cortados.isEmpty(), qPrintable(cortados.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestVentanas)
#include "test_ventanas.moc"
