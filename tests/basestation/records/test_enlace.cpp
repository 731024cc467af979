// The record binding: moves, deletes and positions over its own view of the file.

#include "apoyo.h"

#include "basestation/records/barraenlace.h"
#include "basestation/records/enlace.h"
#include "tests/common/avisosgrabados.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using basestation::EnlaceRegistros;
using pruebas::filaNumero;
using pruebas::VentanaPrueba;

class TestEnlace : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void abre_data();
    void abre();
    void moverYBorrar_data();
    void moverYBorrar();
    void guardarDejaLaFilaNuevaComoActual();
    void guardarRechazadoVuelveALaFilaAnterior();
    void moverDuranteNuevaDescartaLaFila();
    void otroEnlaceBorraLaFilaActual();
    void posicionesConHuecosYCambiosExternos();
    void variosEnlaces_data();
    void variosEnlaces();
    void barraMueveYSeDetieneEnLosExtremos();

private:
    QString ruta() const { return dir_->filePath(QStringLiteral("TEMPERATURA.mdb")); }
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestEnlace::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestEnlace::cleanup()
{
    pruebas::soltarPendientes();
    dir_.reset();
}

void TestEnlace::abre_data()
{
    QTest::addColumn<int>("filas");
    QTest::newRow("vacia") << 0;
    QTest::newRow("una") << 1;
    QTest::newRow("tres") << 3;
}

void TestEnlace::abre()
{
    QFETCH(int, filas);
    pruebas::crearArchivo(ruta(), filas);
    VentanaPrueba v(ruta());
    QSignalSpy repos(&v.enlace(), &EnlaceRegistros::Reposition);

    QCOMPARE(v.enlace().RecordCount(), filas);
    QCOMPARE(v.enlace().hayActual(), filas > 0);
    QCOMPARE(v.enlace().AbsolutePosition(), filas > 0 ? 0 : -1);
    QCOMPARE(v.enCajas(), filas > 0 ? filaNumero(1) : basestation::Registro());
    // The first notification comes once the window has connected to it.
    QCOMPARE(repos.count(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(repos.count(), 1);
}

// Steps: F first, L last, N next, P previous, D delete. After each step the
// binding shows "M<i>@<position>" or "-" for no current row, and Reposition
// was emitted ("s") or not ("n").
void TestEnlace::moverYBorrar_data()
{
    QTest::addColumn<int>("filas");
    QTest::addColumn<QString>("pasos");
    QTest::addColumn<QStringList>("vistos");
    QTest::addColumn<QString>("avisos");
    QTest::addColumn<int>("quedan");

    const auto l = [](const char* s) { return QString::fromLatin1(s).split(QLatin1Char(' ')); };
    QTest::newRow("siguiente pasa el final y vuelve")
        << 3 << "NNNNP" << l("M2@1 M3@2 - - M3@2") << "sssns" << 3;
    QTest::newRow("anterior pasa el principio y vuelve")
        << 3 << "PPN" << l("- - M1@0") << "sns" << 3;
    QTest::newRow("ultima, anterior, primera")
        << 3 << "LPFF" << l("M3@2 M2@1 M1@0 M1@0") << "sssn" << 3;
    QTest::newRow("tabla vacia") << 0 << "FLNPD" << l("- - - - -") << "nnnnn" << 0;
    QTest::newRow("borrar la primera") << 3 << "DPN" << l("- - M2@0") << "sns" << 2;
    QTest::newRow("borrar la ultima y volver") << 3 << "LDP" << l("M3@2 - M2@1") << "sss" << 2;
    QTest::newRow("borrar la ultima y seguir") << 3 << "LDN" << l("M3@2 - -") << "ssn" << 2;
    QTest::newRow("borrar la del medio y seguir") << 3 << "NDN" << l("M2@1 - M3@1") << "sss" << 2;
    QTest::newRow("borrar la del medio y volver") << 3 << "NDP" << l("M2@1 - M1@0") << "sss" << 2;
    QTest::newRow("borrar la unica") << 1 << "DPN" << l("- - -") << "snn" << 0;
    QTest::newRow("borrar sin fila actual") << 3 << "DD" << l("- -") << "sn" << 2;
    QTest::newRow("borrar todas desde el final")
        << 3 << "LDPDPDP" << l("M3@2 - M2@1 - M1@0 - -") << "ssssssn" << 0;
}

void TestEnlace::moverYBorrar()
{
    QFETCH(int, filas);
    QFETCH(QString, pasos);
    QFETCH(QStringList, vistos);
    QFETCH(QString, avisos);
    QFETCH(int, quedan);
    QCOMPARE(vistos.size(), pasos.size());

    pruebas::crearArchivo(ruta(), filas);
    VentanaPrueba v(ruta());
    EnlaceRegistros& e = v.enlace();
    QCoreApplication::processEvents();
    QSignalSpy repos(&e, &EnlaceRegistros::Reposition);

    for (int i = 0; i < pasos.size(); ++i) {
        switch (pasos.at(i).toLatin1()) {
        case 'F':
            e.MoveFirst();
            break;
        case 'L':
            e.MoveLast();
            break;
        case 'N':
            e.MoveNext();
            break;
        case 'P':
            e.MovePrevious();
            break;
        case 'D':
            e.Delete();
            break;
        default:
            QFAIL("paso desconocido");
        }
        const QString visto
            = e.hayActual()
                  ? QStringLiteral("%1@%2").arg(e.actual().Motor).arg(e.AbsolutePosition())
                  : QStringLiteral("-");
        const QString paso = QStringLiteral("paso %1 (%2)").arg(i + 1).arg(pasos.at(i));
        QVERIFY2(visto == vistos.at(i), qPrintable(paso + QStringLiteral(": ") + visto));
        if (!e.hayActual()) {
            QCOMPARE(e.AbsolutePosition(), -1);
            QCOMPARE(v.enCajas(), basestation::Registro());
        } else {
            QCOMPARE(v.enCajas(), e.actual());
        }
        QVERIFY2(repos.count() == (avisos.at(i) == QLatin1Char('s') ? 1 : 0), qPrintable(paso));
        repos.clear();
    }
    QCOMPARE(e.RecordCount(), quedan);
    QCOMPARE(pruebas::filasEnArchivo(ruta()).size(), quedan);
}

void TestEnlace::guardarDejaLaFilaNuevaComoActual()
{
    pruebas::crearArchivo(ruta(), 3);
    VentanaPrueba v(ruta());
    VentanaPrueba otra(ruta());
    EnlaceRegistros& e = v.enlace();
    e.MoveNext();
    QCoreApplication::processEvents();
    QSignalSpy repos(&e, &EnlaceRegistros::Reposition);
    QSignalSpy cambio(&otra.enlace(), &EnlaceRegistros::tablaCambiada);

    v.mostrar(filaNumero(9));
    basestation::GuardarRegistro(v);

    QCOMPARE(pruebas::filasEnArchivo(ruta()).last(), filaNumero(9));
    QCOMPARE(e.RecordCount(), 4);
    QCOMPARE(otra.enlace().RecordCount(), 4);
    QCOMPARE(e.actual(), filaNumero(9));
    QCOMPARE(e.AbsolutePosition(), 3);
    QCOMPARE(v.enCajas(), filaNumero(9));
    QCOMPARE(repos.count(), 2); // the started row, then the written one
    QCOMPARE(cambio.count(), 1);
    QCOMPARE(otra.enlace().actual(), filaNumero(1)); // the other view stays where it was

    // A plain AddNew empties the boxes; the row written is what they hold at Update.
    e.AddNew();
    QCOMPARE(v.enCajas(), basestation::Registro());
    v.txtMot()->setText(QStringLiteral("solo motor"));
    e.Update();
    QCOMPARE(pruebas::filasEnArchivo(ruta()).last(),
             (basestation::Registro{QStringLiteral("solo motor"), {}, {}, {}, {}}));
    QCOMPARE(e.AbsolutePosition(), 4);
}

void TestEnlace::guardarRechazadoVuelveALaFilaAnterior()
{
    pruebas::AvisosGrabados avisos;
    pruebas::crearArchivo(ruta(), 2);
    VentanaPrueba v(ruta());
    v.enlace().MoveLast();
    const QString cerrojo = QStringLiteral("prueba-cerrojo-enlace");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), cerrojo);
        db.setDatabaseName(ruta());
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE")));
        v.mostrar(filaNumero(7));
        basestation::GuardarRegistro(v);
        QCOMPARE(v.enlace().filasPendientes(), 1);
        QCOMPARE(v.enlace().actual(), filaNumero(2));
        QCOMPARE(v.enCajas(), filaNumero(2));
        QCOMPARE(v.enlace().RecordCount(), 2);
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("COMMIT")));
        db.close();
    }
    QSqlDatabase::removeDatabase(cerrojo);
    v.enlace().reintentarPendientes();
    QCOMPARE(v.enlace().RecordCount(), 3);
    v.enlace().MoveLast();
    QCOMPARE(v.enlace().actual(), filaNumero(7));
}

void TestEnlace::moverDuranteNuevaDescartaLaFila()
{
    pruebas::crearArchivo(ruta(), 2);
    VentanaPrueba v(ruta());
    EnlaceRegistros& e = v.enlace();
    e.AddNew();
    QCOMPARE(v.enCajas(), basestation::Registro());
    QCOMPARE(e.AbsolutePosition(), -1);
    v.txtMot()->setText(QStringLiteral("perdida"));
    e.MoveLast();
    e.Update();
    QCOMPARE(v.enCajas(), filaNumero(2));
    QCOMPARE(pruebas::filasEnArchivo(ruta()).size(), 2);
    QCOMPARE(e.RecordCount(), 2);
}

void TestEnlace::otroEnlaceBorraLaFilaActual()
{
    pruebas::crearArchivo(ruta(), 3);
    VentanaPrueba a(ruta());
    VentanaPrueba b(ruta());
    b.enlace().MoveNext();
    QCoreApplication::processEvents();
    QSignalSpy repos(&b.enlace(), &EnlaceRegistros::Reposition);

    a.enlace().MoveNext();
    a.enlace().Delete(); // the row b stands on
    QVERIFY(!b.enlace().hayActual());
    QCOMPARE(b.enCajas(), basestation::Registro());
    QCOMPARE(repos.count(), 1);
    b.enlace().MoveNext();
    QCOMPARE(b.enlace().actual(), filaNumero(3));
    QCOMPARE(b.enlace().AbsolutePosition(), 1);

    a.enlace().MoveFirst();
    a.enlace().Delete(); // a row before b's
    QCOMPARE(b.enlace().actual(), filaNumero(3));
    QCOMPARE(b.enlace().AbsolutePosition(), 0);
    QCOMPARE(b.enlace().RecordCount(), 1);
    QCOMPARE(a.enlace().RecordCount(), 1);
}

// Positions stay right whether the binding works them out from its own moves or
// counts them again after another program changed the file, with gaps in the rowids.
void TestEnlace::posicionesConHuecosYCambiosExternos()
{
    pruebas::crearArchivo(ruta(), 12);
    QVERIFY(pruebas::ejecutarEnArchivo(
        ruta(), QStringLiteral("DELETE FROM Registros WHERE rowid IN (2, 3, 7)")));
    QList<basestation::Registro> filas = pruebas::filasEnArchivo(ruta());
    VentanaPrueba v(ruta());
    EnlaceRegistros& e = v.enlace();
    const auto cambiarPorFuera = [&] {
        QVERIFY(pruebas::ejecutarEnArchivo(
            ruta(), QStringLiteral("INSERT INTO Registros (Motor) VALUES ('fuera')")));
        filas.append({QStringLiteral("fuera"), {}, {}, {}, {}});
    };

    for (int i = 0; i < filas.size(); ++i) {
        QCOMPARE(e.actual(), filas.at(i));
        QCOMPARE(e.AbsolutePosition(), i);
        if (i == 4)
            cambiarPorFuera();
        e.MoveNext();
    }
    QVERIFY(!e.hayActual());
    QCOMPARE(e.RecordCount(), filas.size());
    for (int i = int(filas.size()) - 1; i >= 0; --i) {
        e.MovePrevious();
        if (i == 7 || i == 2)
            cambiarPorFuera(); // the next position must be counted again
        QCOMPARE(e.actual(), filas.at(i));
        QCOMPARE(e.AbsolutePosition(), i);
    }
    QCOMPARE(e.RecordCount(), filas.size());
    e.MoveLast();
    QCOMPARE(e.AbsolutePosition(), filas.size() - 1);
    QCOMPARE(e.actual().Motor, QStringLiteral("fuera"));
}

void TestEnlace::variosEnlaces_data()
{
    QTest::addColumn<int>("enlaces");
    QTest::newRow("dos") << 2;
    QTest::newRow("cuatro") << 4;
}

void TestEnlace::variosEnlaces()
{
    QFETCH(int, enlaces);
    std::vector<std::unique_ptr<VentanaPrueba>> ventanas;
    for (int i = 0; i < enlaces; ++i)
        ventanas.push_back(std::make_unique<VentanaPrueba>(ruta()));

    QList<basestation::Registro> esperadas;
    for (int vuelta = 0; vuelta < 3; ++vuelta) {
        for (int i = 0; i < enlaces; ++i) {
            const basestation::Registro r = filaNumero(10 * i + vuelta);
            ventanas[size_t(i)]->mostrar(r);
            basestation::GuardarRegistro(*ventanas[size_t(i)]);
            esperadas.append(r);
        }
    }
    QCOMPARE(pruebas::filasEnArchivo(ruta()), esperadas);

    // Each binding is a view of its own: all see every row, each stands where it moved.
    for (int i = 0; i < enlaces; ++i) {
        EnlaceRegistros& e = ventanas[size_t(i)]->enlace();
        QCOMPARE(e.RecordCount(), esperadas.size());
        e.MoveFirst();
        for (int paso = 0; paso < i; ++paso)
            e.MoveNext();
    }
    for (int i = 0; i < enlaces; ++i) {
        QCOMPARE(ventanas[size_t(i)]->enlace().actual(), esperadas.at(i));
        QCOMPARE(ventanas[size_t(i)]->enlace().AbsolutePosition(), i);
        QCOMPARE(ventanas[size_t(i)]->enCajas(), esperadas.at(i));
    }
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
    const auto pulsar = [&](const char* nombre) {
        auto* boton = barra.findChild<QToolButton*>(QLatin1String(nombre));
        QVERIFY2(boton, nombre);
        boton->click();
    };
    const auto motor = [&] { return e.hayActual() ? e.actual().Motor : QStringLiteral("-"); };

    pulsar("btnSiguiente");
    pulsar("btnSiguiente");
    QCOMPARE(motor(), QStringLiteral("M3"));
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

QTEST_MAIN(TestEnlace)
#include "test_enlace.moc"
