// The rows that wait for the record file, without one: in memory up to the
// bound, the others in the spill journal; during a fault every row in the
// journal before it counts as kept; all of them coming back in the order they
// were handed over, and the journal done once its last row is written.

#include "apoyo.h"

#include "basestation/records/core/colapendientes.h"
#include "basestation/records/core/diario.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using basestation::ColaPendientes;
using basestation::DiarioRegistros;
using basestation::FilaEntregada;
using pruebas::filaNumero;

namespace {

FilaEntregada entregada(int n) { return {quint64(n), filaNumero(n), QString(), 0, {}}; }

// Writes the rows of memory in batches of lote, as the writer would, until
// none is left: the numbers written, in order, and the journals done.
QList<int> escribirTodo(ColaPendientes& cola, size_t lote, QStringList* hechos)
{
    QList<int> escritas;
    for (int vueltas = 0; vueltas < 1000 && !cola.vacia(); ++vueltas) {
        const size_t n = std::min(lote, cola.filas().size());
        const std::vector<qint64> ids(n, 1);
        for (const QString& id : cola.notarEscritas(n, ids))
            *hechos << id;
        for (const FilaEntregada& f : cola.quitarPrimeras(n))
            escritas << int(f.entrega);
        cola.cargarMas();
    }
    return escritas;
}

QList<int> del(int desde, int hasta)
{
    QList<int> numeros;
    for (int i = desde; i <= hasta; ++i)
        numeros << i;
    return numeros;
}

} // namespace

class TestColaPendientes : public QObject {
    Q_OBJECT
private slots:
    void init();
    void sinFalloEnMemoria();
    void enFalloAlDiario();
    void trasElDiario();
    void sinLimiteEnMemoria();
    void alTerminar();
    void deOtraVez();

private:
    QString ruta() const { return dir_->filePath(QStringLiteral("TEMPERATURA.mdb")); }
    QString diario() const { return ruta() + QStringLiteral("-pendientes.txt"); }
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestColaPendientes::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestColaPendientes::sinFalloEnMemoria()
{
    ColaPendientes cola(ruta(), 3);
    for (int i = 1; i <= 5; ++i)
        cola.acoger(entregada(i), false);
    // Beyond the bound too: only a fault sends rows to the journal.
    QCOMPARE(cola.filas().size(), size_t(5));
    QCOMPARE(cola.enDiario(), 0);
    QVERIFY(!QFileInfo::exists(diario()));
    QStringList hechos;
    QCOMPARE(escribirTodo(cola, 2, &hechos), del(1, 5));
    QVERIFY(hechos.isEmpty());
}

void TestColaPendientes::enFalloAlDiario()
{
    ColaPendientes cola(ruta(), 3);
    cola.acoger(entregada(1), false);
    cola.acoger(entregada(2), false);
    QVERIFY(cola.conFilasSinMarca());
    // The fault is found: what waits goes to the journal at once.
    QVERIFY(cola.derramarEnFallo(nullptr));
    QVERIFY(!cola.conFilasSinMarca());
    QVERIFY(QFileInfo::exists(diario()));
    QCOMPARE(cola.lugarDiario(), diario());
    // Rows that come together share the journal; memory keeps its bound.
    std::vector<FilaEntregada> juntas{entregada(3), entregada(4)};
    QVERIFY(cola.derramarEnFallo(&juntas));
    QVERIFY(juntas.empty());
    for (int i = 5; i <= 8; ++i)
        cola.acoger(entregada(i), true);
    QCOMPARE(cola.enMemoria(), size_t(3));
    QCOMPARE(cola.enDiario(), 5);
    QVERIFY(cola.detrasDelDiario());
    // Every row is in the journal, each once, in order.
    DiarioRegistros lector(ruta());
    const std::vector<FilaEntregada> leidas = lector.leer();
    QCOMPARE(leidas.size(), size_t(8));
    for (int i = 0; i < 8; ++i)
        QCOMPARE(leidas[size_t(i)].registro, filaNumero(i + 1));
    // The file takes rows again: they come back in order, and the journal is
    // done once its last row is written, not before.
    QStringList hechos;
    QCOMPARE(escribirTodo(cola, 2, &hechos), del(1, 8));
    QCOMPARE(hechos.size(), 1);
}

void TestColaPendientes::trasElDiario()
{
    ColaPendientes cola(ruta(), 2);
    std::vector<FilaEntregada> filas{entregada(1), entregada(2), entregada(3), entregada(4)};
    QVERIFY(cola.derramarEnFallo(&filas));
    QCOMPARE(cola.enDiario(), 2);
    // After the fault, a new row goes behind those only in the journal.
    cola.acoger(entregada(5), false);
    cola.acoger(entregada(6), false);
    QCOMPARE(cola.enMemoria(), size_t(2));
    QStringList hechos;
    QCOMPARE(escribirTodo(cola, 1, &hechos), del(1, 6));
    QCOMPARE(hechos.size(), 1);
}

void TestColaPendientes::sinLimiteEnMemoria()
{
    // Rows a refusal may have left in the store, without a key: never in the
    // journal during a fault, written from there they could be twice.
    ColaPendientes cola(ruta(), SIZE_MAX);
    QVERIFY(!cola.conLimite());
    cola.acoger(entregada(1), true);
    std::vector<FilaEntregada> mas{entregada(2)};
    QVERIFY(!cola.derramarEnFallo(&mas));
    QCOMPARE(mas.size(), size_t(1));
    QVERIFY(!cola.derramarEnFallo(nullptr));
    QVERIFY(!QFileInfo::exists(diario()));
}

void TestColaPendientes::alTerminar()
{
    ColaPendientes cola(ruta(), 2);
    std::vector<FilaEntregada> filas{entregada(1), entregada(2), entregada(3)};
    QVERIFY(cola.derramarEnFallo(&filas));
    cola.acoger(entregada(4), false);
    // The end of the program: rows of memory already in the journal are not
    // written there again.
    const std::vector<FilaEntregada> todas = cola.tomarTodas();
    QCOMPARE(todas.size(), size_t(2));
    QVERIFY(cola.vacia());
    QStringList lugares;
    QCOMPARE(cola.guardarEnDiario(todas, ruta(), &lugares), 2);
    QCOMPARE(lugares, QStringList{diario()});
    DiarioRegistros lector(ruta());
    QCOMPARE(lector.leer().size(), size_t(4));
}

void TestColaPendientes::deOtraVez()
{
    {
        ColaPendientes antes(ruta(), 10);
        std::vector<FilaEntregada> filas{entregada(1), entregada(2), entregada(3)};
        QVERIFY(antes.derramarEnFallo(&filas));
    }
    // The next start: the journal's rows ahead of every other, numbered from
    // what the writer reserves.
    ColaPendientes cola(ruta(), 2);
    std::vector<QString> vacios;
    quint64 pedidas = 0;
    QVERIFY(cola.cargarDiarios(
        [&](quint64 n) {
            pedidas = n;
            return quint64(100);
        },
        &vacios));
    QCOMPARE(pedidas, quint64(3));
    QVERIFY(vacios.empty());
    // The first row handed over after them, behind them.
    cola.acoger(entregada(103), false);
    QStringList hechos;
    QCOMPARE(escribirTodo(cola, 1, &hechos), del(100, 103));
    QCOMPARE(hechos.size(), 1);
    // Nothing there: nothing to replay.
    ColaPendientes otra(dir_->filePath(QStringLiteral("otro.mdb")), 2);
    QVERIFY(!otra.cargarDiarios([](quint64) { return quint64(1); }, &vacios));
}

QTEST_GUILESS_MAIN(TestColaPendientes)
#include "test_colapendientes.moc"
