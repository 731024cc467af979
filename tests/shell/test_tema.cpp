#include "shell/aplicacion.h"
#include "shell/controles.h"
#include "shell/tema.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {

// A desktop's dark theme (KDE's Breeze Dark colours).
QPalette oscura()
{
    QPalette p(QColor(49, 54, 59));
    p.setColor(QPalette::Window, QColor(49, 54, 59));
    p.setColor(QPalette::WindowText, QColor(239, 240, 241));
    p.setColor(QPalette::Base, QColor(35, 38, 41));
    p.setColor(QPalette::Text, QColor(239, 240, 241));
    return p;
}

QPalette unicoFondo(const QColor& fondo)
{
    QPalette p;
    for (auto grupo : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (auto rol : {QPalette::Window, QPalette::Base})
            p.setColor(grupo, rol, fondo);
    return p;
}

} // namespace

class TestTema : public QObject {
    Q_OBJECT
private slots:
    void contraste_data();
    void contraste();
    void legible_data();
    void legible();
    void paletaSegunEscritorio_data();
    void paletaSegunEscritorio();
    void colorDeControl();
};

void TestTema::contraste_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("razon");
    QTest::newRow("negro sobre blanco") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("igual") << QColor(120, 30, 200) << QColor(120, 30, 200) << 1.0;
    QTest::newRow("rojo sobre blanco") << QColor(255, 0, 0) << QColor(Qt::white) << 3.998;
    QTest::newRow("azul sobre negro") << QColor(0, 0, 255) << QColor(Qt::black) << 2.444;
    QTest::newRow("orden indiferente") << QColor(Qt::white) << QColor(0, 0, 255) << 8.592;
}

void TestTema::contraste()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, razon);
    QVERIFY2(qAbs(shell::contraste(a, b) - razon) < 0.001,
             qPrintable(QString::number(shell::contraste(a, b))));
}

void TestTema::legible_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QColor>("fondo");
    QTest::addColumn<QColor>("esperado");
    const QColor gris(239, 239, 239); // the light window of Qt's palette
    QTest::newRow("azul, ya legible") << QColor(0, 0, 255) << gris << QColor(0, 0, 255);
    QTest::newRow("rojo oscuro, ya legible") << QColor(176, 0, 0) << gris << QColor(176, 0, 0);
    QTest::newRow("rojo, oscurecido") << QColor(255, 0, 0) << gris << QColor(220, 0, 0);
    QTest::newRow("rojo sobre blanco")
        << QColor(255, 0, 0) << QColor(Qt::white) << QColor(238, 0, 0);
    QTest::newRow("azul sobre oscuro, aclarado")
        << QColor(0, 0, 255) << QColor(49, 54, 59) << QColor(146, 146, 255);
}

void TestTema::legible()
{
    QFETCH(QColor, color);
    QFETCH(QColor, fondo);
    QFETCH(QColor, esperado);
    const QColor r = shell::colorLegible(color, unicoFondo(fondo));
    QCOMPARE(r, esperado);
    QVERIFY(shell::contraste(r, fondo) >= shell::kContrasteMinimo);
    if (r != color)
        QCOMPARE(r.hue(), color.hue());
}

void TestTema::paletaSegunEscritorio_data()
{
    QTest::addColumn<QPalette>("escritorio");
    QTest::addColumn<bool>("propia"); // the programs take their own light palette
    QPalette clara(QColor(250, 250, 250));
    clara.setColor(QPalette::Window, QColor(250, 250, 250));
    QTest::newRow("oscuro") << oscura() << true;
    QTest::newRow("claro, se queda") << clara << false;
}

void TestTema::paletaSegunEscritorio()
{
    QFETCH(QPalette, escritorio);
    QFETCH(bool, propia);
    QVERIFY(shell::paletaOscura(escritorio) == propia);
    QApplication::setPalette(escritorio);
    shell::prepararAplicacion(*qApp, "basestation");
    const QPalette ahora = QApplication::palette();
    QCOMPARE(ahora.color(QPalette::Window),
             (propia ? shell::paletaClara() : escritorio).color(QPalette::Window));
    QVERIFY(!shell::paletaOscura(ahora));
    QVERIFY(shell::contraste(ahora.color(QPalette::WindowText), ahora.color(QPalette::Window))
            >= 7);
}

void TestTema::colorDeControl()
{
    // The seam every fixed text colour goes through: the label and the text box
    // get the red that reads on their backgrounds, in every state.
    QApplication::setPalette(oscura());
    shell::prepararAplicacion(*qApp, "basestation");
    QWidget ventana;
    auto* etiqueta = new QLabel(QStringLiteral("12:00:00"), &ventana);
    auto* caja = new QLineEdit(&ventana);
    caja->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(etiqueta), static_cast<QWidget*>(caja)}) {
        shell::colorTexto(w, QColor(255, 0, 0));
        for (auto grupo : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const QColor texto = w->palette().color(grupo, w->foregroundRole());
            QCOMPARE(texto.green(), 0);
            QCOMPARE(texto.blue(), 0);
            QVERIFY(shell::contraste(texto, w->palette().color(grupo, w->backgroundRole()))
                    >= shell::kContrasteMinimo);
        }
    }
}

QTEST_MAIN(TestTema)
#include "test_tema.moc"
