// The binding's cursor: moves, deletes and positions over its own view of the
// file, without a window.

#include "apoyo.h"

#include "basestation/records/core/almacen.h"
#include "basestation/records/core/cursor.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using basestation::CursorRegistros;
using basestation::Registro;
using pruebas::filaNumero;

namespace {

// AddNew and Update as GuardarRegistro does them, with a plain row.
void guardar(CursorRegistros& c, const Registro& r)
{
    c.AddNew();
    c.Update(r);
}

QString visto(const CursorRegistros& c)
{
    return c.hayActual() ? QStringLiteral("%1@%2").arg(c.actual().Motor).arg(c.AbsolutePosition())
                         : QStringLiteral("-");
}

} // namespace

class TestCursor : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void abre_data();
    void abre();
    void moverYBorrar_data();
    void moverYBorrar();
    void actualCambiadaAntesDeReposition();
    void guardarDejaLaFilaNuevaComoActual();
    void guardarRechazadoVuelveALaFilaAnterior();
    void variosRechazadosTerminanEnElUltimo();
    void moverDuranteNuevaDescartaLaFila();
    void otroEnlaceBorraLaFilaActual();
    void posicionesConHuecosYCambiosExternos();
    void variosEnlaces_data();
    void variosEnlaces();

private:
    QString ruta() const { return dir_->filePath(QStringLiteral("TEMPERATURA.mdb")); }
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestCursor::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestCursor::cleanup()
{
    pruebas::soltarPendientes();
    dir_.reset();
}

void TestCursor::abre_data()
{
    QTest::addColumn<int>("filas");
    QTest::newRow("vacia") << 0;
    QTest::newRow("una") << 1;
    QTest::newRow("tres") << 3;
}

void TestCursor::abre()
{
    QFETCH(int, filas);
    pruebas::crearArchivo(ruta(), filas);
    CursorRegistros c(ruta());
    QSignalSpy repos(&c, &CursorRegistros::Reposition);

    QCOMPARE(c.RecordCount(), filas);
    QCOMPARE(c.hayActual(), filas > 0);
    QCOMPARE(c.AbsolutePosition(), filas > 0 ? 0 : -1);
    QCOMPARE(c.actual(), filas > 0 ? filaNumero(1) : Registro());
    QCOMPARE(c.idActual(), filas > 0 ? 1 : -1);
    QCOMPARE(c.ruta(), ruta());
    // The first notification comes once the window has connected to it.
    QCOMPARE(repos.count(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(repos.count(), 1);
}

void TestCursor::moverYBorrar_data() { pruebas::tablaDePasos(); }

void TestCursor::moverYBorrar()
{
    QFETCH(int, filas);
    QFETCH(QString, pasos);
    QFETCH(QStringList, vistos);
    QFETCH(QString, avisos);
    QFETCH(int, quedan);
    QCOMPARE(vistos.size(), pasos.size());

    pruebas::crearArchivo(ruta(), filas);
    CursorRegistros c(ruta());
    QCoreApplication::processEvents();
    QSignalSpy repos(&c, &CursorRegistros::Reposition);

    for (int i = 0; i < pasos.size(); ++i) {
        pruebas::darPaso(c, pasos.at(i));
        const QString paso = QStringLiteral("paso %1 (%2)").arg(i + 1).arg(pasos.at(i));
        QVERIFY2(visto(c) == vistos.at(i), qPrintable(paso + QStringLiteral(": ") + visto(c)));
        if (!c.hayActual()) {
            QCOMPARE(c.AbsolutePosition(), -1);
            QCOMPARE(c.idActual(), -1);
            QCOMPARE(c.actual(), Registro());
        }
        QVERIFY2(repos.count() == (avisos.at(i) == QLatin1Char('s') ? 1 : 0), qPrintable(paso));
        repos.clear();
    }
    QCOMPARE(c.RecordCount(), quedan);
    QCOMPARE(pruebas::filasEnArchivo(ruta()).size(), quedan);
}

// Bound controls show the row again before the window hears of the move; while
// a new row is started, and until it is written, they are left to it.
void TestCursor::actualCambiadaAntesDeReposition()
{
    pruebas::crearArchivo(ruta(), 2);
    CursorRegistros c(ruta());
    QCoreApplication::processEvents();
    QStringList orden;
    connect(&c, &CursorRegistros::actualCambiada, this,
            [&] { orden << QStringLiteral("actual:") + visto(c); });
    connect(&c, &CursorRegistros::Reposition, this, [&] { orden << QStringLiteral("repos"); });

    c.MoveNext();
    QCOMPARE(orden, (QStringList{QStringLiteral("actual:M2@1"), QStringLiteral("repos")}));
    orden.clear();
    c.AddNew();
    QCOMPARE(orden, QStringList{QStringLiteral("repos")});
    orden.clear();
    c.Update(filaNumero(3));
    // Back on M2 until the commit, with the controls left to the new row.
    QCOMPARE(orden, QStringList{QStringLiteral("repos")});
    QCOMPARE(visto(c), QStringLiteral("M2@1"));
    orden.clear();
    c.almacen()->esperar();
    QCOMPARE(orden, (QStringList{QStringLiteral("actual:M3@2"), QStringLiteral("repos")}));
    orden.clear();
    c.Delete();
    QCOMPARE(orden, (QStringList{QStringLiteral("actual:-"), QStringLiteral("repos")}));
}

// The binding stands on the row it saved once the row's commit has returned;
// until then on the row it stood on, with the count as it was.
void TestCursor::guardarDejaLaFilaNuevaComoActual()
{
    pruebas::crearArchivo(ruta(), 3);
    CursorRegistros c(ruta());
    CursorRegistros otro(ruta());
    // The writer's first look at the file is over, and the count known, as a
    // window's caption knows it before a save.
    c.almacen()->esperar();
    QCOMPARE(c.RecordCount(), 3);
    c.MoveNext();
    QCoreApplication::processEvents();
    QSignalSpy repos(&c, &CursorRegistros::Reposition);
    QSignalSpy cambio(&otro, &CursorRegistros::tablaCambiada);

    c.AddNew();
    QVERIFY(!c.hayActual());
    QCOMPARE(c.AbsolutePosition(), -1);
    c.Update(filaNumero(9));
    QCOMPARE(c.actual(), filaNumero(2));
    QCOMPARE(c.AbsolutePosition(), 1);
    QCOMPARE(c.RecordCount(), 3);
    QCOMPARE(repos.count(), 2); // the started row, then back
    QCOMPARE(cambio.count(), 0);

    c.almacen()->esperar();
    QCOMPARE(pruebas::filasEnArchivo(ruta()).last(), filaNumero(9));
    QCOMPARE(c.RecordCount(), 4);
    QCOMPARE(otro.RecordCount(), 4);
    QCOMPARE(c.actual(), filaNumero(9));
    QCOMPARE(c.AbsolutePosition(), 3);
    QCOMPARE(c.idActual(), 4);
    QCOMPARE(repos.count(), 3); // then the written one
    QCOMPARE(cambio.count(), 1);
    QCOMPARE(otro.actual(), filaNumero(1)); // the other view stays where it was

    // Update without AddNew writes nothing.
    c.Update(filaNumero(10));
    c.almacen()->esperar();
    QCOMPARE(pruebas::filasEnArchivo(ruta()).size(), 4);
    // Several saves before the writer answers: the binding ends on the last.
    guardar(c, {QStringLiteral("solo motor"), {}, {}, {}, {}});
    guardar(otro, filaNumero(11));
    guardar(c, filaNumero(12));
    guardar(otro, filaNumero(13));
    c.almacen()->esperar();
    QCOMPARE(pruebas::filasEnArchivo(ruta()).mid(4),
             (QList<Registro>{{QStringLiteral("solo motor"), {}, {}, {}, {}},
                              filaNumero(11),
                              filaNumero(12),
                              filaNumero(13)}));
    QCOMPARE(c.actual(), filaNumero(12));
    QCOMPARE(c.AbsolutePosition(), 6);
    QCOMPARE(otro.actual(), filaNumero(13));
    QCOMPARE(otro.AbsolutePosition(), 7);

    // Moved before the commit: it stays where it was moved.
    guardar(c, filaNumero(14));
    c.MoveFirst();
    c.almacen()->esperar();
    QCOMPARE(c.actual(), filaNumero(1));
    QCOMPARE(c.RecordCount(), 9);
}

void TestCursor::guardarRechazadoVuelveALaFilaAnterior()
{
    pruebas::crearArchivo(ruta(), 2);
    CursorRegistros c(ruta());
    c.MoveLast();
    QCoreApplication::processEvents();
    QSignalSpy repos(&c, &CursorRegistros::Reposition);
    {
        pruebas::CerrojoConexion cerrojo(ruta());
        QVERIFY(cerrojo.cerrar());
        guardar(c, filaNumero(7));
        c.almacen()->esperar();
        QCOMPARE(c.filasPendientes(), 1);
        QCOMPARE(c.actual(), filaNumero(2));
        QCOMPARE(c.AbsolutePosition(), 1);
        QCOMPARE(c.RecordCount(), 2);
        QCOMPARE(repos.count(), 2); // the started row, then back
    }
    c.reintentarPendientes();
    QCOMPARE(c.filasPendientes(), 0);
    QCOMPARE(c.RecordCount(), 3);
    // Written at last, the row is where the binding stands.
    QCOMPARE(c.actual(), filaNumero(7));
    QCOMPARE(c.AbsolutePosition(), 2);
    QCOMPARE(repos.count(), 3);
}

// Several rows wait through a fault: once written, the binding stands on the
// newest, whatever batches the writer made of them.
void TestCursor::variosRechazadosTerminanEnElUltimo()
{
    pruebas::crearArchivo(ruta(), 2);
    CursorRegistros c(ruta());
    c.MoveLast();
    QCoreApplication::processEvents();
    {
        pruebas::CerrojoConexion cerrojo(ruta());
        QVERIFY(cerrojo.cerrar());
        for (int i = 7; i <= 9; ++i) {
            guardar(c, filaNumero(i));
            c.almacen()->esperar();
        }
        QCOMPARE(c.filasPendientes(), 3);
        QCOMPARE(c.actual(), filaNumero(2));
    }
    c.reintentarPendientes();
    QCOMPARE(c.filasPendientes(), 0);
    QCOMPARE(c.RecordCount(), 5);
    QCOMPARE(c.actual(), filaNumero(9));
    QCOMPARE(c.AbsolutePosition(), 4);
}

void TestCursor::moverDuranteNuevaDescartaLaFila()
{
    pruebas::crearArchivo(ruta(), 2);
    CursorRegistros c(ruta());
    c.AddNew();
    c.MoveLast();
    c.Update(filaNumero(5));
    QCOMPARE(c.actual(), filaNumero(2));
    QCOMPARE(pruebas::filasEnArchivo(ruta()).size(), 2);
    QCOMPARE(c.RecordCount(), 2);
    // Past the end too: a step that cannot move still drops the started row.
    c.MoveNext();
    c.AddNew();
    c.MoveNext();
    QVERIFY(!c.hayActual());
    c.Update(filaNumero(6));
    QCOMPARE(pruebas::filasEnArchivo(ruta()).size(), 2);
}

void TestCursor::otroEnlaceBorraLaFilaActual()
{
    pruebas::crearArchivo(ruta(), 3);
    CursorRegistros a(ruta());
    CursorRegistros b(ruta());
    b.MoveNext();
    QCoreApplication::processEvents();
    QSignalSpy repos(&b, &CursorRegistros::Reposition);
    QSignalSpy cambio(&b, &CursorRegistros::tablaCambiada);

    a.MoveNext();
    QVERIFY(a.Delete()); // the row b stands on
    QVERIFY(!b.hayActual());
    QCOMPARE(b.actual(), Registro());
    QCOMPARE(repos.count(), 1);
    QCOMPARE(cambio.count(), 1);
    b.MoveNext();
    QCOMPARE(b.actual(), filaNumero(3));
    QCOMPARE(b.AbsolutePosition(), 1);

    a.MoveFirst();
    QVERIFY(a.Delete()); // a row before b's
    QCOMPARE(b.actual(), filaNumero(3));
    QCOMPARE(b.AbsolutePosition(), 0);
    QCOMPARE(b.RecordCount(), 1);
    QCOMPARE(a.RecordCount(), 1);
}

// Positions stay right whether the binding works them out from its own moves or
// counts them again after another program changed the file, with gaps in the rowids.
void TestCursor::posicionesConHuecosYCambiosExternos()
{
    pruebas::crearArchivo(ruta(), 12);
    QVERIFY(pruebas::ejecutarEnArchivo(
        ruta(), QStringLiteral("DELETE FROM Registros WHERE rowid IN (2, 3, 7)")));
    QList<Registro> filas = pruebas::filasEnArchivo(ruta());
    CursorRegistros c(ruta());
    const auto cambiarPorFuera = [&] {
        QVERIFY(pruebas::ejecutarEnArchivo(
            ruta(), QStringLiteral("INSERT INTO Registros (Motor) VALUES ('fuera')")));
        filas.append({QStringLiteral("fuera"), {}, {}, {}, {}});
        // The file is asked for other programs' writes once per look.
        QTest::qWait(basestation::AlmacenRegistros::kMiradaMs + 2);
    };

    for (int i = 0; i < filas.size(); ++i) {
        QCOMPARE(c.actual(), filas.at(i));
        QCOMPARE(c.AbsolutePosition(), i);
        if (i == 4)
            cambiarPorFuera();
        c.MoveNext();
    }
    QVERIFY(!c.hayActual());
    QCOMPARE(c.RecordCount(), filas.size());
    for (int i = int(filas.size()) - 1; i >= 0; --i) {
        c.MovePrevious();
        if (i == 7 || i == 2)
            cambiarPorFuera(); // the next position must be counted again
        QCOMPARE(c.actual(), filas.at(i));
        QCOMPARE(c.AbsolutePosition(), i);
    }
    QCOMPARE(c.RecordCount(), filas.size());
    c.MoveLast();
    QCOMPARE(c.AbsolutePosition(), filas.size() - 1);
    QCOMPARE(c.actual().Motor, QStringLiteral("fuera"));
}

void TestCursor::variosEnlaces_data()
{
    QTest::addColumn<int>("enlaces");
    QTest::newRow("dos") << 2;
    QTest::newRow("cuatro") << 4;
}

void TestCursor::variosEnlaces()
{
    QFETCH(int, enlaces);
    std::vector<std::unique_ptr<CursorRegistros>> cursores;
    for (int i = 0; i < enlaces; ++i)
        cursores.push_back(std::make_unique<CursorRegistros>(ruta()));
    // One writer for the file, whichever binding appends.
    for (const auto& c : cursores)
        QCOMPARE(c->almacen(), cursores.front()->almacen());

    QList<Registro> esperadas;
    for (int vuelta = 0; vuelta < 3; ++vuelta) {
        for (int i = 0; i < enlaces; ++i) {
            const Registro r = filaNumero(10 * i + vuelta);
            guardar(*cursores[size_t(i)], r);
            esperadas.append(r);
        }
    }
    cursores.front()->almacen()->esperar();
    QCOMPARE(pruebas::filasEnArchivo(ruta()), esperadas);

    // Each binding is a view of its own: all see every row, each stands where it moved.
    for (int i = 0; i < enlaces; ++i) {
        CursorRegistros& c = *cursores[size_t(i)];
        QCOMPARE(c.RecordCount(), esperadas.size());
        c.MoveFirst();
        for (int paso = 0; paso < i; ++paso)
            c.MoveNext();
    }
    for (int i = 0; i < enlaces; ++i) {
        QCOMPARE(cursores[size_t(i)]->actual(), esperadas.at(i));
        QCOMPARE(cursores[size_t(i)]->AbsolutePosition(), i);
    }
}

QTEST_GUILESS_MAIN(TestCursor)
#include "test_cursor.moc"
