#include "basestation/estacion/imagenes.h"

#include <QtTest>

// The numbering ties a picture to a decoded motor and alarm state, so a swap
// shows the operator the wrong motor.
class TestImagenes : public QObject {
    Q_OBJECT
private slots:
    void numeradas_data();
    void numeradas();
    void fueraDeRango();

private:
    static QImage motor(int numero)
    {
        return basestation::ListaImagenes().imagen(numero).toImage().copy(0, 0, 180, 206);
    }
};

void TestImagenes::numeradas_data()
{
    QTest::addColumn<int>("numero");
    QTest::addColumn<int>("mismoMotor"); // the picture of the same motor, other alarm state
    QTest::addColumn<bool>("tachada");
    QTest::newRow("1 motor 1 alarma") << 1 << 6 << false;
    QTest::newRow("2 motor 3 tachada") << 2 << 3 << true;
    QTest::newRow("3 motor 3 alarma") << 3 << 2 << false;
    QTest::newRow("4 motor 2 alarma") << 4 << 5 << false;
    QTest::newRow("5 motor 2 tachada") << 5 << 4 << true;
    QTest::newRow("6 motor 1 tachada") << 6 << 1 << true;
}

void TestImagenes::numeradas()
{
    QFETCH(int, numero);
    QFETCH(int, mismoMotor);
    QFETCH(bool, tachada);
    const QImage imagen = basestation::ListaImagenes().imagen(numero).toImage();
    QCOMPARE(imagen.size(), QSize(313, 206));
    // Red alarm panel on the right.
    const QColor panel = imagen.pixelColor(200, 170);
    QVERIFY(panel.red() > 140 && panel.green() < 60 && panel.blue() < 60);
    // The slash of the crossed-out symbol runs through this point.
    const QColor barra = imagen.pixelColor(266, 102);
    QCOMPARE(barra.red() < 80, tachada);
    // The same motor drawing goes with both alarm states, and only with them.
    for (int otro = 1; otro <= basestation::ListaImagenes::cuantas; ++otro)
        if (otro != numero)
            QCOMPARE(motor(otro) == motor(numero), otro == mismoMotor);
}

void TestImagenes::fueraDeRango()
{
    QVERIFY(basestation::ListaImagenes().imagen(0).isNull());
    QVERIFY(basestation::ListaImagenes().imagen(7).isNull());
}

QTEST_MAIN(TestImagenes)
#include "test_imagenes.moc"
