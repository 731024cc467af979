// The record browser: its own counter, the stepping buttons, deleting, and
// when an activation counts.

#include "apoyo.h"

#include "basestation/records/frmregistros.h"
#include "tests/common/avisosgrabados.h"
#include "tests/common/controles.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using basestation::frmRegistros;
using basestation::Registro;
using pruebas::filaNumero;

// Drives a record browser on a temporary database file and compares what it shows with the rows
// the file holds. abrir() creates the window and leaves a borrowed pointer in ventana_, which
// boton(), etiqueta() and enCajas() read, so they work only after abrir() and while its result
// lives. Button clicks and activations move the window, while avisos_ records beeps and messages.
// Two positions that can differ are kept apart: the counter in the label and the row in the boxes.
class TestFrmRegistros : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void carga();
    void controlesSinSolaparse();
    void pasos_data();
    void pasos();
    void masDe32767Filas();
    void tablaVaciaEnCadaMuestra();
    void activacionesPosteriores();
    void flechasDelEnlaceNoTocanElContador();

private:
    QString ruta() const { return dir_->filePath(QStringLiteral("TEMPERATURA.mdb")); }
    std::unique_ptr<frmRegistros> abrir();
    QPushButton* boton(const char* nombre) const;
    QString etiqueta() const;
    Registro enCajas() const;

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<pruebas::AvisosGrabados> avisos_;
    frmRegistros* ventana_ = nullptr;
};

void TestFrmRegistros::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    avisos_ = std::make_unique<pruebas::AvisosGrabados>();
}

// The test's local owner has already destroyed the window, so ventana_ dangles until cleared here.
// soltarPendientes() runs before the directory is removed, while its files still exist.
void TestFrmRegistros::cleanup()
{
    ventana_ = nullptr;
    avisos_.reset();
    pruebas::soltarPendientes();
    dir_.reset();
}

std::unique_ptr<frmRegistros> TestFrmRegistros::abrir()
{
    auto v = std::make_unique<frmRegistros>(ruta());
    ventana_ = v.get();
    QCoreApplication::processEvents();
    return v;
}

// Stops the whole program when no button has that name: QVERIFY returns without a value, so it
// cannot be used in a function returning a pointer.
QPushButton* TestFrmRegistros::boton(const char* nombre) const
{
    auto* b = ventana_->findChild<QPushButton*>(QLatin1String(nombre));
    if (!b)
        qFatal("no hay %s", nombre);
    return b;
}

QString TestFrmRegistros::etiqueta() const
{
    return ventana_->findChild<QLabel*>(QStringLiteral("lblRegistros"))->text();
}

// The texts fill Registro by position: Motor first, then Fecha, with Hora last. All are strings,
// so a swapped pair would compile and show up only in failed comparisons.
Registro TestFrmRegistros::enCajas() const
{
    const auto t = [this](const char* n) {
        return ventana_->findChild<QLineEdit*>(QLatin1String(n))->text();
    };
    return {t("txtMot"), t("txtFecha2"), t("txtTemperatura"), t("txtTemp"), t("txtHora2")};
}

// Checks the state before any activation or click. The window is not shown, so isHidden() is used:
// isVisible() would be false for its children whatever their own setting.
void TestFrmRegistros::carga()
{
    pruebas::crearArchivo(ruta(), 3);
    auto v = abrir();
    QCOMPARE(v->windowTitle(), QStringLiteral("Registros"));
    QCOMPARE(v->size(), QSize(572, 507));
    QCOMPARE(v->pos(), QPoint(179, 187));
    // Of the stepping buttons only ">I" is enabled at load; the steps in pasos_data press it
    // before using the others.
    const QMap<QString, bool> habilitados{
        {QStringLiteral("cmdPrimero"), false},   {QStringLiteral("cmdAnterior"), false},
        {QStringLiteral("cmdSiguiente"), false}, {QStringLiteral("cmdUltimo"), true},
        {QStringLiteral("cmdEliminar"), false},  {QStringLiteral("cmdConfigura"), true},
        {QStringLiteral("cmdImprime"), true}};
    for (auto it = habilitados.cbegin(); it != habilitados.cend(); ++it)
        QVERIFY2(boton(qPrintable(it.key()))->isEnabled() == it.value(), qPrintable(it.key()));
    QVERIFY(v->findChild<QLabel*>(QStringLiteral("lblRegistros"))->isHidden());
    // The binding stands on the first row; the boxes show it and cannot be edited.
    QCOMPARE(enCajas(), filaNumero(1));
    for (auto* caja : v->findChildren<QLineEdit*>())
        QVERIFY2(!caja->isEnabled(), qPrintable(caja->objectName()));
    // The binding's own arrows stay visible, with no caption of its own.
    auto* datControl = v->findChild<QWidget*>(QStringLiteral("datControl"));
    QVERIFY(datControl && !datControl->isHidden());
    QCOMPARE(datControl->findChildren<QToolButton*>().size(), 4);
    QCOMPARE(datControl->geometry(), QRect(16, 448, 172, 31));
}

// No rows are created, as only the layout matters. The label is checked apart because it stays
// hidden until ">I" is pressed.
void TestFrmRegistros::controlesSinSolaparse()
{
    auto v = abrir();
    v->show();
    QCoreApplication::processEvents();
    QCOMPARE(pruebas::controlesMalPuestos(v.get()), QString());
    // The position label, once shown, keeps clear of "Eliminar".
    boton("cmdUltimo")->click();
    auto* lbl = v->findChild<QLabel*>(QStringLiteral("lblRegistros"));
    QVERIFY(!lbl->geometry().intersects(boton("cmdEliminar")->geometry()));
}

// Steps: A activation, U ">I", F "I<", P "<", N ">", D "Eliminar". After each
// step the label and the motor shown ("-": empty boxes), whether it beeped
// ("b") and whether "Eliminar" is enabled ("e") or not ("d").
void TestFrmRegistros::pasos_data()
{
    // Row n of a created file is filaNumero(n), with motor "Mn". The label counts positions, so
    // after a deletion the two part: " 1 De  11|M2" is the first of eleven rows once row 1 is
    // gone. borradas holds the original row numbers, not positions.
    QTest::addColumn<int>("filas");
    QTest::addColumn<QString>("pasos");
    QTest::addColumn<QStringList>("vistos");
    QTest::addColumn<QString>("beeps");
    QTest::addColumn<QString>("eliminar");
    QTest::addColumn<QList<int>>("borradas");

    QTest::newRow("doce filas: ultima, anterior, siguiente hasta el final")
        << 12 << "AUPNN"
        << QStringList{QStringLiteral(" 1 De  12|M1"), QStringLiteral(" 12 De  12|M12"),
                       QStringLiteral(" 11 De  12|M11"), QStringLiteral(" 12 De  12|M12"),
                       QStringLiteral(" 12 De  12|M12")}
        << "....b"
        << "deeee" << QList<int>();
    QTest::newRow("en la primera, anterior suena y no mueve")
        << 12 << "AUFP"
        << QStringList{QStringLiteral(" 1 De  12|M1"), QStringLiteral(" 12 De  12|M12"),
                       QStringLiteral(" 1 De  12|M1"), QStringLiteral(" 1 De  12|M1")}
        << QStringLiteral("...b") << "deee" << QList<int>();
    // Deleting row 2 leaves one row and disables "Eliminar", so the second D clicks a disabled
    // button: no beep, nothing deleted. U enables it again, and the last D removes row 1.
    QTest::newRow("dos filas: borrar la ultima deja una y deshabilita Eliminar")
        << 2 << QStringLiteral("AUDDUD")
        << QStringList{QStringLiteral(" 1 De  2|M1"), QStringLiteral(" 2 De  2|M2"),
                       QStringLiteral(" 1 De  1|M1"), QStringLiteral(" 1 De  1|M1"),
                       QStringLiteral(" 1 De  1|M1"), QStringLiteral(" 0 De  0|-")}
        << "......"
        << "deddee" << QList<int>{2, 1};
    // No row takes the place of the deleted first one: the counter drops from 1 to 0 and the boxes
    // empty. N then counts to 1 and shows M2.
    QTest::newRow("borrar la primera deja la posicion 0; siguiente va a la nueva primera")
        << 12 << "AUFDN"
        << QStringList{QStringLiteral(" 1 De  12|M1"), QStringLiteral(" 12 De  12|M12"),
                       QStringLiteral(" 1 De  12|M1"), QStringLiteral(" 0 De  11|-"),
                       QStringLiteral(" 1 De  11|M2")}
        << "....."
        << "deeee" << QList<int>{1};
    // At position 0 "Eliminar" is still enabled, yet it only beeps, as P does: the count stays at
    // 2 and N leads back to a row.
    QTest::newRow("sin fila actual, anterior y Eliminar suenan y no borran nada")
        << 3 << QStringLiteral("AUFDPDN")
        << QStringList{QStringLiteral(" 1 De  3|M1"), QStringLiteral(" 3 De  3|M3"),
                       QStringLiteral(" 1 De  3|M1"), QStringLiteral(" 0 De  2|-"),
                       QStringLiteral(" 0 De  2|-"),  QStringLiteral(" 0 De  2|-"),
                       QStringLiteral(" 1 De  2|M2")}
        << "....bb."
        << "deeeeee" << QList<int>{1};
    // Past the first position the row before becomes current: 5 of 12 turns into 4 of 11, showing
    // M4.
    QTest::newRow("borrar la quinta de doce muestra la cuarta de once")
        << 12 << QStringLiteral("AUFNNNND")
        << QStringList{QStringLiteral(" 1 De  12|M1"), QStringLiteral(" 12 De  12|M12"),
                       QStringLiteral(" 1 De  12|M1"), QStringLiteral(" 2 De  12|M2"),
                       QStringLiteral(" 3 De  12|M3"), QStringLiteral(" 4 De  12|M4"),
                       QStringLiteral(" 5 De  12|M5"), QStringLiteral(" 4 De  11|M4")}
        << "........"
        << "deeeeeee" << QList<int>{5};
    // With no rows left N and P beep, while F stays silent and leaves the position at 0.
    QTest::newRow("borrar la unica que queda")
        << 1 << QStringLiteral("AUDNPF")
        << QStringList{QStringLiteral(" 1 De  1|M1"), QStringLiteral(" 1 De  1|M1"),
                       QStringLiteral(" 0 De  0|-"),  QStringLiteral(" 0 De  0|-"),
                       QStringLiteral(" 0 De  0|-"),  QStringLiteral(" 0 De  0|-")}
        << "...bb."
        << "deeeee" << QList<int>{1};
}

void TestFrmRegistros::pasos()
{
    QFETCH(int, filas);
    QFETCH(QString, pasos);
    QFETCH(QStringList, vistos);
    QFETCH(QString, beeps);
    QFETCH(QString, eliminar);
    QFETCH(QList<int>, borradas);
    // beeps and eliminar need this same length too, since at(i) must stay in range.
    QCOMPARE(vistos.size(), pasos.size());

    pruebas::crearArchivo(ruta(), filas);
    auto v = abrir();
    for (int i = 0; i < pasos.size(); ++i) {
        const int antes = avisos_->beeps;
        switch (pasos.at(i).toLatin1()) {
        case 'A':
            // This test never shows the window, so the activation is called by name;
            // invokeMethod() returns false if no such invokable method exists.
            QVERIFY(QMetaObject::invokeMethod(v.get(), "Form_Activate"));
            break;
        case 'U':
            boton("cmdUltimo")->click();
            break;
        case 'F':
            boton("cmdPrimero")->click();
            break;
        case 'P':
            boton("cmdAnterior")->click();
            break;
        case 'N':
            boton("cmdSiguiente")->click();
            break;
        case 'D':
            boton("cmdEliminar")->click();
            break;
        default:
            QFAIL("paso desconocido");
        }
        const Registro cajas = enCajas();
        const QString visto = etiqueta() + QLatin1Char('|')
                              + (cajas == Registro() ? QStringLiteral("-") : cajas.Motor);
        const QString paso = QStringLiteral("paso %1 (%2): ").arg(i + 1).arg(pasos.at(i));
        QVERIFY2(visto == vistos.at(i),
                 qPrintable(paso + QLatin1Char('"') + visto + QLatin1Char('"')));
        // Takes the row number from the motor, "M12" giving 12, and compares the other fields with
        // that row, so boxes mixing two rows are caught.
        if (!(cajas == Registro()))
            QCOMPARE(cajas, filaNumero(cajas.Motor.mid(1).toInt()));
        QVERIFY2((avisos_->beeps - antes == 1) == (beeps.at(i) == QLatin1Char('b')),
                 qPrintable(paso + QStringLiteral("beep")));
        QVERIFY2(boton("cmdEliminar")->isEnabled() == (eliminar.at(i) == QLatin1Char('e')),
                 qPrintable(paso + QStringLiteral("Eliminar")));
        // The label shows once ">I" has been pressed, and stays.
        const bool visible
            = !ventana_->findChild<QLabel*>(QStringLiteral("lblRegistros"))->isHidden();
        // For "AUP" the prefix is "A" at the first step, so the label must be hidden, and "AU" at
        // the second, when it must show.
        QVERIFY2(visible == pasos.left(i + 1).contains(QLatin1Char('U')),
                 qPrintable(paso + QStringLiteral("lblRegistros")));
    }
    QVERIFY(avisos_->avisos.isEmpty());
    // The file must hold the undeleted rows in their original order: with row 5 deleted out of 12,
    // rows 1 to 4 and 6 to 12.
    QList<Registro> quedan;
    for (int i = 1; i <= filas; ++i) {
        if (!borradas.contains(i))
            quedan << filaNumero(i);
    }
    QCOMPARE(pruebas::filasEnArchivo(ruta()), quedan);
}

void TestFrmRegistros::masDe32767Filas()
{
    // 40000 exceeds 32767, the largest signed 16-bit value; a counter that narrow would wrap to
    // -25536. Stepping from 39999, the first N reaches 40000 and the second beeps.
    pruebas::crearArchivo(ruta(), 40000);
    auto v = abrir();
    QVERIFY(QMetaObject::invokeMethod(v.get(), "Form_Activate"));
    boton("cmdUltimo")->click();
    QCOMPARE(etiqueta(), QStringLiteral(" 40000 De  40000"));
    QCOMPARE(enCajas(), filaNumero(40000));
    boton("cmdAnterior")->click();
    QCOMPARE(etiqueta(), QStringLiteral(" 39999 De  40000"));
    QCOMPARE(enCajas(), filaNumero(39999));
    boton("cmdSiguiente")->click();
    boton("cmdSiguiente")->click();
    QCOMPARE(etiqueta(), QStringLiteral(" 40000 De  40000"));
    QCOMPARE(avisos_->beeps, 1);
}

void TestFrmRegistros::tablaVaciaEnCadaMuestra()
{
    QWidget estacion;
    estacion.show();
    auto v = abrir();
    for (int vez = 1; vez <= 3; ++vez) {
        // As on a desktop: the station window is active before each showing.
        estacion.activateWindow();
        QCoreApplication::processEvents();
        v->show();
        v->activateWindow();
        // The activation arrives through the event loop, hence the wait. Comparing with vez
        // requires the message anew on every showing.
        QTRY_COMPARE_WITH_TIMEOUT(avisos_->avisos.size(), vez, 2000);
        const pruebas::Aviso& a = avisos_->avisos.last();
        QCOMPARE(a.texto, QStringLiteral("Nada que ver"));
        QCOMPARE(a.icono, shell::Icono::Ninguno);
        QCOMPARE(a.titulo, QString());
        QVERIFY(a.bloqueante);
        QVERIFY(v->isHidden());
    }
    QCOMPARE(avisos_->beeps, 0);
    // Hidden, it stays loaded with its binding open.
    QVERIFY(pruebas::filasEnArchivo(ruta()).isEmpty());
}

// After stepping, coming back from another window keeps the place and brings the
// count up to date; coming back from a dialog of the window itself is no activation.
void TestFrmRegistros::activacionesPosteriores()
{
    pruebas::crearArchivo(ruta(), 12);
    QWidget estacion;
    estacion.show();
    auto v = abrir();
    v->show();
    v->activateWindow();
    QTRY_COMPARE_WITH_TIMEOUT(etiqueta(), QStringLiteral(" 1 De  12"), 2000);
    boton("cmdUltimo")->click();
    boton("cmdAnterior")->click();
    QCOMPARE(etiqueta(), QStringLiteral(" 11 De  12"));

    // Another window on the same file adds row 13. Waiting for its writer means that a label still
    // reading 12 below is an old count, not a late write.
    pruebas::VentanaPrueba otra(ruta());
    otra.mostrar(filaNumero(13));
    pruebas::guardar(otra);
    pruebas::esperarEscritor(otra.enlace());

    QDialog propio(v.get());
    propio.show();
    propio.activateWindow();
    QCoreApplication::processEvents();
    propio.hide();
    v->activateWindow();
    // The label already reads as expected, so waiting for that text would prove nothing; two
    // rounds of events give an unwanted activation the chance to change it.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(etiqueta(), QStringLiteral(" 11 De  12"));

    // Returning from a window the browser does not own counts as an activation: the total becomes
    // 13 and position 11 is kept.
    estacion.activateWindow();
    QCoreApplication::processEvents();
    v->activateWindow();
    QTRY_COMPARE_WITH_TIMEOUT(etiqueta(), QStringLiteral(" 11 De  13"), 2000);
    QCOMPARE(enCajas(), filaNumero(11));
    boton("cmdSiguiente")->click();
    boton("cmdSiguiente")->click();
    QCOMPARE(etiqueta(), QStringLiteral(" 13 De  13"));
    QCOMPARE(enCajas(), filaNumero(13));
    QVERIFY(avisos_->avisos.isEmpty());
}

void TestFrmRegistros::flechasDelEnlaceNoTocanElContador()
{
    pruebas::crearArchivo(ruta(), 5);
    auto v = abrir();
    QVERIFY(QMetaObject::invokeMethod(v.get(), "Form_Activate"));
    boton("cmdUltimo")->click();
    // btnPrimero is one of the binding's own arrows, not a counted button: it moves the boxes to
    // row 1 while the counter stays at 5.
    auto* primero = v->findChild<QToolButton*>(QStringLiteral("btnPrimero"));
    QVERIFY(primero && !primero->isHidden());
    primero->click();
    QCoreApplication::processEvents();
    QCOMPARE(enCajas(), filaNumero(1));
    QCOMPARE(etiqueta(), QStringLiteral(" 5 De  5"));
    // The counter, not the binding, decides where stepping stops.
    boton("cmdSiguiente")->click();
    // The counter stands at 5 of 5, so N beeps although the binding is on row 1 with four rows
    // after it.
    QCOMPARE(avisos_->beeps, 1);
    QCOMPARE(enCajas(), filaNumero(1));
}

QTEST_MAIN(TestFrmRegistros)
#include "test_frmregistros.moc"
