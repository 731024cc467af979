// The record binding's boxes: they show the cursor's current row after every
// move, address the new row after AddNew, and give Update its texts; the bar's
// arrows move the binding.

#include "apoyo.h"

#include "basestation/records/barraenlace.h"
#include "basestation/records/enlace.h"
#include "tests/common/avisosgrabados.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using basestation::EnlaceRegistros;
using basestation::Registro;
using pruebas::filaNumero;
using pruebas::VentanaPrueba;

// Drives record bindings over files in a temporary folder and compares what the boxes hold, what
// the binding calls its current row and what the file contains. Most tests make a file of numbered
// rows, open windows or a bar on it, move or add, and look again. A saved row reaches the file
// through a writer, so the tests call esperarEscritor before they count on finding it there.
// Nothing passes from one test to the next but the folder member, which is renewed each time.
class TestEnlace : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cajasSiguenAlCursor_data();
    void cajasSiguenAlCursor();
    void addNewVaciaYUpdateTomaLasCajas();
    void guardarRechazadoVuelveALaFilaAnterior();
    void moverDuranteNuevaDescartaLaFila();
    void otroEnlaceBorraLaFilaActual();
    void variosEnlaces_data();
    void variosEnlaces();
    void enlazarMuestraLaFilaYNoCorta();
    void barraMueveYSeDetieneEnLosExtremos();
    void barraSinDisponerAlCambiarElRotulo();

private:
    // Only a path: the folder exists from init to cleanup, but no file is in it until a test or a
    // binding makes one.
    QString ruta() const { return dir_->filePath(QStringLiteral("TEMPERATURA.mdb")); }
    std::unique_ptr<QTemporaryDir> dir_;
};

// QtTest runs this before each test function and again for each of its data rows, so row counts
// start from a known state.
void TestEnlace::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// The test's windows are locals and already gone here; what is still pending is dropped before the
// folder is removed.
void TestEnlace::cleanup()
{
    pruebas::soltarPendientes();
    dir_.reset();
}

void TestEnlace::cajasSiguenAlCursor_data() { pruebas::tablaDePasos(); }

// The steps of the cursor's own test, with the boxes: after each, what they
// show is the current row, or nothing.
void TestEnlace::cajasSiguenAlCursor()
{
    QFETCH(int, filas);
    QFETCH(QString, pasos);
    QFETCH(QStringList, vistos);

    pruebas::crearArchivo(ruta(), filas);
    VentanaPrueba v(ruta());
    EnlaceRegistros& e = v.enlace();
    QCOMPARE(v.enCajas(), filas > 0 ? filaNumero(1) : Registro());
    // Each character of pasos is one move, and vistos needs an entry for each, "-" meaning that no
    // row is current after it.
    for (int i = 0; i < pasos.size(); ++i) {
        pruebas::darPaso(e, pasos.at(i));
        const QString paso = QStringLiteral("paso %1 (%2)").arg(i + 1).arg(pasos.at(i));
        QVERIFY2(e.hayActual() == (vistos.at(i) != QLatin1String("-")), qPrintable(paso));
        QVERIFY2(v.enCajas() == e.actual(), qPrintable(paso));
    }
}

void TestEnlace::addNewVaciaYUpdateTomaLasCajas()
{
    pruebas::crearArchivo(ruta(), 3);
    VentanaPrueba v(ruta());
    EnlaceRegistros& e = v.enlace();
    // Lets whatever opening the window left queued be delivered before the spy starts, so that the
    // count further down holds only what AddNew and Update cause.
    QCoreApplication::processEvents();
    QSignalSpy repos(&e, &EnlaceRegistros::Reposition);
    // The window hears of the new row with the boxes emptied already.
    const auto enAviso = connect(&e, &EnlaceRegistros::Reposition, this,
                                 [&] { QVERIFY(e.hayActual() || v.enCajas() == Registro()); });

    e.AddNew();
    QCOMPARE(v.enCajas(), Registro());
    // Only two of the five boxes are filled; the other three stay as AddNew left them and are
    // written empty.
    v.txtMot()->setText(QStringLiteral("solo motor"));
    v.txtHora2()->setText(QStringLiteral("10:00:00"));
    e.Update();
    const Registro escrita{QStringLiteral("solo motor"), {}, {}, {}, QStringLiteral("10:00:00")};
    // Until the commit the binding is back on the row it stood on; the boxes
    // keep the new row, which they show afterwards.
    QCOMPARE(e.actual(), filaNumero(1));
    QCOMPARE(v.enCajas(), escrita);
    pruebas::esperarEscritor(e);
    QCOMPARE(pruebas::filasEnArchivo(ruta()).last(), escrita);
    QCOMPARE(e.actual(), escrita);
    QCOMPARE(v.enCajas(), escrita);
    // Positions count from 0: the three original rows are 0 to 2, so the appended one is 3.
    QCOMPARE(e.AbsolutePosition(), 3);
    QCOMPARE(repos.count(), 3); // the new row, back, the written row
    disconnect(enAviso);

    // A box bound to no field adds nothing; an unbound field is written empty.
    e.enlazar(basestation::Campo::Hora, nullptr);
    e.AddNew();
    v.txtMot()->setText(QStringLiteral("otro"));
    v.txtHora2()->setText(QStringLiteral("no enlazada"));
    e.Update();
    pruebas::esperarEscritor(e);
    QCOMPARE(pruebas::filasEnArchivo(ruta()).last(),
             (Registro{QStringLiteral("otro"), {}, {}, {}, {}}));
}

void TestEnlace::guardarRechazadoVuelveALaFilaAnterior()
{
    pruebas::AvisosGrabados avisos;
    pruebas::crearArchivo(ruta(), 2);
    VentanaPrueba v(ruta());
    // Off the row the window opens on, so that falling back to the previous row can be told from
    // starting again at row 1.
    v.enlace().MoveLast();
    {
        // The lock lives for this block only; its end is what lets the retry below write the row.
        pruebas::CerrojoConexion cerrojo(ruta());
        QVERIFY(cerrojo.cerrar());
        v.mostrar(filaNumero(7));
        pruebas::guardar(v);
        pruebas::esperarEscritor(v.enlace());
        QCOMPARE(v.enlace().filasPendientes(), 1);
        QCOMPARE(v.enlace().actual(), filaNumero(2));
        QCOMPARE(v.enCajas(), filaNumero(2));
    }
    // No wait follows, so the kept row must be written, and binding and boxes be on it, when this
    // call returns.
    v.enlace().reintentarPendientes();
    QCOMPARE(v.enCajas(), filaNumero(7));
    QCOMPARE(v.enlace().actual(), filaNumero(7));
}

void TestEnlace::moverDuranteNuevaDescartaLaFila()
{
    pruebas::crearArchivo(ruta(), 2);
    VentanaPrueba v(ruta());
    EnlaceRegistros& e = v.enlace();
    e.AddNew();
    QCOMPARE(v.enCajas(), Registro());
    v.txtMot()->setText(QStringLiteral("perdida"));
    // The move ends the new row, typed text included, so the Update after it has nothing to add
    // and the file keeps its two rows.
    e.MoveLast();
    e.Update();
    QCOMPARE(v.enCajas(), filaNumero(2));
    QCOMPARE(pruebas::filasEnArchivo(ruta()).size(), 2);
}

void TestEnlace::otroEnlaceBorraLaFilaActual()
{
    pruebas::crearArchivo(ruta(), 3);
    VentanaPrueba a(ruta());
    VentanaPrueba b(ruta());
    b.enlace().MoveNext();
    QCOMPARE(b.enCajas(), filaNumero(2));
    a.enlace().MoveNext();
    a.enlace().Delete(); // the row b stands on
    QCOMPARE(a.enCajas(), Registro());
    QCOMPARE(b.enCajas(), Registro());
    // The binding keeps its place though the row is gone: from where row 2 was, the next is row 3,
    // neither skipped nor back at row 1.
    b.enlace().MoveNext();
    QCOMPARE(b.enCajas(), filaNumero(3));
}

void TestEnlace::variosEnlaces_data()
{
    QTest::addColumn<int>("enlaces");
    QTest::newRow("dos") << 2;
    QTest::newRow("cuatro") << 4;
}

// GuardarRegistro through several windows: every row once, in order, and each
// window's boxes on its own binding's row.
void TestEnlace::variosEnlaces()
{
    QFETCH(int, enlaces);
    std::vector<std::unique_ptr<VentanaPrueba>> ventanas;
    // No file is made beforehand, so it ends up holding exactly the rows saved below.
    for (int i = 0; i < enlaces; ++i)
        ventanas.push_back(std::make_unique<VentanaPrueba>(ruta()));

    QList<Registro> esperadas;
    for (int vuelta = 0; vuelta < 3; ++vuelta) {
        for (int i = 0; i < enlaces; ++i) {
            // A number of its own for each window and round: window 3 saves 30, 31 and 32, so a
            // row lost, repeated or out of order shows in the comparison.
            const Registro r = filaNumero(10 * i + vuelta);
            ventanas[size_t(i)]->mostrar(r);
            pruebas::guardar(*ventanas[size_t(i)]);
            QCOMPARE(ventanas[size_t(i)]->enCajas(), r);
            esperadas.append(r);
        }
    }
    // One wait, on the first window's binding, has to cover the rows of all windows, as the whole
    // file is read next.
    pruebas::esperarEscritor(ventanas.front()->enlace());
    QCOMPARE(pruebas::filasEnArchivo(ruta()), esperadas);
    for (int i = 0; i < enlaces; ++i)
        QCOMPARE(ventanas[size_t(i)]->enCajas(), filaNumero(10 * i + 2));
    // Window i goes i rows past the first, so with four windows they stand on 0, 10, 20 and 30.
    // The boxes are compared in a second loop, after all have moved, so that a move in one window
    // that disturbed another would show.
    for (int i = 0; i < enlaces; ++i) {
        EnlaceRegistros& e = ventanas[size_t(i)]->enlace();
        e.MoveFirst();
        for (int paso = 0; paso < i; ++paso)
            e.MoveNext();
    }
    for (int i = 0; i < enlaces; ++i)
        QCOMPARE(ventanas[size_t(i)]->enCajas(), esperadas.at(i));
}

void TestEnlace::enlazarMuestraLaFilaYNoCorta()
{
    pruebas::crearArchivo(ruta(), 1);
    EnlaceRegistros e(ruta());
    QLineEdit caja;
    // QLineEdit cuts setText to its maximum length, and even its default of 32767 is under the
    // 40000 characters used below, so enlazar has to raise the limit.
    caja.setMaxLength(5);
    e.enlazar(basestation::Campo::Temperatura, &caja);
    QCOMPARE(caja.text(), filaNumero(1).Temperatura);
    QVERIFY(caja.maxLength() > 40000);
    e.AddNew();
    QCOMPARE(caja.text(), QString());
    caja.setText(QString(40000, QLatin1Char('7')));
    e.Update();
    pruebas::esperarEscritor(e);
    QCOMPARE(pruebas::filasEnArchivo(ruta()).last().Temperatura, QString(40000, QLatin1Char('7')));
}

void TestEnlace::barraMueveYSeDetieneEnLosExtremos()
{
    pruebas::crearArchivo(ruta(), 3);
    basestation::BarraEnlace barra(QStringLiteral("Data1"), ruta());
    QCOMPARE(barra.Caption(), QStringLiteral("Data1"));
    barra.setCaption(QStringLiteral(" 1/ 3"));
    QCOMPARE(barra.Caption(), QStringLiteral(" 1/ 3"));

    EnlaceRegistros& e = barra.Recordset();
    QCOMPARE(e.ruta(), ruta());
    // QVERIFY2 returns from the lambda only: a missing button is recorded as a failure and not
    // clicked, and the test goes on.
    const auto pulsar = [&](const char* nombre) {
        auto* boton = barra.findChild<QToolButton*>(QLatin1String(nombre));
        QVERIFY2(boton, nombre);
        boton->click();
    };
    // The "-" tells a cursor that ran past an end, with no current row, from one that stayed on
    // the last or first row.
    const auto motor = [&] { return e.hayActual() ? e.actual().Motor : QStringLiteral("-"); };

    pulsar("btnSiguiente");
    pulsar("btnSiguiente");
    QCOMPARE(motor(), QStringLiteral("M3"));
    // Already on the last of three rows: a plain MoveNext could leave no current row, but the
    // arrow must stay on M3.
    pulsar("btnSiguiente");
    QCOMPARE(motor(), QStringLiteral("M3"));
    pulsar("btnPrimero");
    QCOMPARE(motor(), QStringLiteral("M1"));
    pulsar("btnAnterior");
    QCOMPARE(motor(), QStringLiteral("M1"));
    pulsar("btnUltimo");
    QCOMPARE(motor(), QStringLiteral("M3"));
    pulsar("btnAnterior");
    QCOMPARE(motor(), QStringLiteral("M2"));
    QCOMPARE(e.AbsolutePosition(), 1);
}

// A bar's caption changes with every saved row: it is drawn, and nothing is laid
// out again; the arrows stay square beside it.
class Disposiciones : public QObject {
public:
    int veces = 0;

protected:
    bool eventFilter(QObject*, QEvent* evento) override
    {
        // Qt sends this event when a widget's layout has to be worked out again, for instance
        // after a size hint changed.
        if (evento->type() == QEvent::LayoutRequest)
            ++veces;
        // False passes the event on, so the widgets behave as they would unwatched.
        return false;
    }
};

void TestEnlace::barraSinDisponerAlCambiarElRotulo()
{
    pruebas::crearArchivo(ruta(), 1);
    QWidget ventana;
    auto* barra = new basestation::BarraEnlace(QStringLiteral("Data1"), ruta(), &ventana);
    barra->setGeometry(8, 8, 160, 22);
    ventana.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ventana));
    auto* rotulo = barra->findChild<QLabel*>(QStringLiteral("lblCaption"));
    QVERIFY(rotulo);
    const QRect lugar = rotulo->geometry();
    // The arrows are squares as high as the bar, two on each side: 2 x 22 = 44 to the left, and
    // 160 - 4 x 22 = 72 remain for the label.
    QCOMPARE(lugar, QRect(44, 0, 72, 22));
    Disposiciones disposiciones;
    // A layout request goes up to the parents, so the window and the bar are watched along with
    // the label.
    for (QObject* o : {static_cast<QObject*>(&ventana), static_cast<QObject*>(barra),
                       static_cast<QObject*>(rotulo)})
        o->installEventFilter(&disposiciones);
    // The text grows from one digit to two on the way, which would alter the label's natural
    // width.
    for (int i = 1; i <= 50; ++i) {
        barra->setCaption(QStringLiteral(" %1/ 1000000").arg(i));
        // Layout requests are posted, not sent at once; without this none would reach the filter
        // and the count would be 0 whatever happened.
        QCoreApplication::processEvents();
    }
    QCOMPARE(disposiciones.veces, 0);
    QCOMPARE(rotulo->text(), QStringLiteral(" 50/ 1000000"));
    QCOMPARE(barra->Caption(), QStringLiteral(" 50/ 1000000"));
    QCOMPARE(rotulo->geometry(), lugar);
    // A new size places everything again.
    barra->resize(300, 30);
    // The same rule at height 30: 2 x 30 = 60 to the left, 300 - 120 = 180 for the label, and the
    // last arrow at 300 - 30 = 270.
    QCOMPARE(rotulo->geometry(), QRect(60, 0, 180, 30));
    QCOMPARE(barra->findChild<QToolButton*>(QStringLiteral("btnUltimo"))->geometry(),
             QRect(270, 0, 30, 30));
}

QTEST_MAIN(TestEnlace)
#include "test_enlace.moc"
