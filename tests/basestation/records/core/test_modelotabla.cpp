// The grid's model without a grid: every column of the file's table, each row
// on its line across pages, whichever way the ids are walked, and no read left
// open on the file.

#include "apoyo.h"

#include "basestation/records/core/cursor.h"
#include "basestation/records/core/modelotabla.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <numeric>

using basestation::ModeloTabla;
using basestation::Registro;
using basestation::ViaSqlite;

namespace {

QStringList cabecera(const QAbstractItemModel& m)
{
    QStringList nombres;
    for (int c = 0; c < m.columnCount(); ++c)
        nombres << m.headerData(c, Qt::Horizontal).toString();
    return nombres;
}

Registro filaDelModelo(const QAbstractItemModel& m, int fila)
{
    const auto celda = [&](int c) { return m.index(fila, c).data().toString(); };
    return {celda(0), celda(1), celda(2), celda(3), celda(4)};
}

} // namespace

class TestModeloTabla : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void filasConHuecos_data();
    void filasConHuecos();
    void tablaVaciaYArchivoIlegible();
    void coherenteParaLasVistas();

private:
    QString ruta() const { return dir_->filePath(QStringLiteral("TEMPERATURA.mdb")); }
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestModeloTabla::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestModeloTabla::cleanup()
{
    QLoggingCategory::setFilterRules(QString());
    pruebas::soltarPendientes();
    dir_.reset();
}

void TestModeloTabla::filasConHuecos_data() { pruebas::tablaDeVias(); }

// Deleted rows leave gaps in the ids: every row must still land on its line,
// across pages, in any order of reading, with only a few pages held.
void TestModeloTabla::filasConHuecos()
{
    QFETCH(ViaSqlite, via);
    QFETCH(QString, camino);
    const int filas = ModeloTabla::kFilasPorPagina * (ModeloTabla::kPaginasGuardadas + 2);
    pruebas::crearArchivo(ruta(), filas);
    QVERIFY(pruebas::ejecutarEnArchivo(
        ruta(), QStringLiteral("DELETE FROM Registros WHERE rowid % 89 = 5 OR rowid IN "
                               "(1, 128, 129, 257, %1)")
                    .arg(filas)));
    const QList<Registro> esperadas = pruebas::filasEnArchivo(ruta());
    QVERIFY(esperadas.size() < filas - 20);

    // Each page's first id is found when the page is first read, walking from the
    // nearest page known: read forwards, backwards from the end, and in jumps
    // that start in the middle (walks up, down and from the end).
    const int n = esperadas.size();
    int paso = 37;
    while (std::gcd(paso, n) != 1)
        paso += 2;
    QList<int> saltos;
    for (int k = 0; k < n; ++k)
        saltos << (n / 2 + k * paso) % n;
    QList<int> adelante, atras;
    for (int i = 0; i < n; ++i) {
        adelante << i;
        atras << n - 1 - i;
    }
    const QList<QPair<const char*, QList<int>>> ordenes{
        {"adelante", adelante}, {"desde el final", atras}, {"a saltos", saltos}};
    pruebas::esperarVia(QStringLiteral("registros-tabla"), camino);
    std::unique_ptr<ModeloTabla> cargado;
    for (const auto& [nombre, orden] : ordenes) {
        cargado = std::make_unique<ModeloTabla>(ruta(), nullptr, via);
        ModeloTabla& m = *cargado;
        QVERIFY(m.cargar());
        QCOMPARE(m.rowCount(), n);
        for (int i : orden)
            QVERIFY2(filaDelModelo(m, i) == esperadas.at(i),
                     qPrintable(QStringLiteral("%1: fila %2").arg(QLatin1String(nombre)).arg(i)));
        QVERIFY(m.paginasEnMemoria() <= ModeloTabla::kPaginasGuardadas);
        if (qstrcmp(nombre, "a saltos") != 0)
            pruebas::esperarVia(QStringLiteral("registros-tabla"), camino);
    }
    ModeloTabla& m = *cargado;
    QCOMPARE(cabecera(m), (QStringList{QStringLiteral("Motor"), QStringLiteral("Fecha"),
                                       QStringLiteral("Temperatura"), QStringLiteral("Alarma"),
                                       QStringLiteral("Hora")}));
    QVERIFY(!m.index(0, 0).flags().testFlag(Qt::ItemIsEditable));
    QCOMPARE(m.headerData(0, Qt::Vertical), QVariant());

    // Walking the ids and reading pages left no read open: the log empties.
    const pruebas::Punto p = pruebas::vaciarLog(ruta());
    QVERIFY(!p.ocupado);

    // The next load sees what another program deleted and added; the first stays as it was.
    QVERIFY(pruebas::ejecutarEnArchivo(ruta(), QStringLiteral("DELETE FROM Registros WHERE "
                                                              "Motor = 'M2'")));
    QVERIFY(pruebas::ejecutarEnArchivo(
        ruta(), QStringLiteral("INSERT INTO Registros VALUES ('nueva', '', '', '', '')")));
    ModeloTabla otro(ruta(), nullptr, via);
    QVERIFY(otro.cargar());
    QCOMPARE(otro.rowCount(), esperadas.size());
    QCOMPARE(filaDelModelo(otro, 0), esperadas.at(1));
    QCOMPARE(filaDelModelo(otro, otro.rowCount() - 1).Motor, QStringLiteral("nueva"));
    QCOMPARE(m.rowCount(), esperadas.size());
}

void TestModeloTabla::tablaVaciaYArchivoIlegible()
{
    using Tester = QAbstractItemModelTester;
    pruebas::crearArchivo(ruta(), 0);
    ModeloTabla vacia(ruta());
    Tester tester(&vacia, Tester::FailureReportingMode::QtTest);
    QVERIFY(vacia.cargar());
    QCOMPARE(vacia.rowCount(), 0);
    QCOMPARE(vacia.columnCount(), 5);

    const QString basura = dir_->filePath(QStringLiteral("basura.mdb"));
    QFile f(basura);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
    f.close();
    ModeloTabla ilegible(basura);
    Tester otro(&ilegible, Tester::FailureReportingMode::QtTest);
    QVERIFY(!ilegible.cargar());
    QCOMPARE(ilegible.rowCount(), 0);
    QCOMPARE(ilegible.columnCount(), 0);
    QCOMPARE(ilegible.data(ilegible.index(0, 0)), QVariant());
}

// What a view relies on, checked by Qt's own tester at every reset: a load with
// gaps in the ids, a filter's rows, none, and a load after another program's
// changes (an empty table and a file that cannot be read: above).
void TestModeloTabla::coherenteParaLasVistas()
{
    using Tester = QAbstractItemModelTester;
    pruebas::crearArchivo(ruta(), ModeloTabla::kFilasPorPagina * 3);
    QVERIFY(pruebas::ejecutarEnArchivo(
        ruta(), QStringLiteral("DELETE FROM Registros WHERE rowid % 7 = 3")));
    const QList<Registro> esperadas = pruebas::filasEnArchivo(ruta());
    ModeloTabla m(ruta());
    Tester tester(&m, Tester::FailureReportingMode::QtTest);
    QVERIFY(m.cargar());
    QCOMPARE(m.rowCount(), esperadas.size());
    QCOMPARE(filaDelModelo(m, m.rowCount() - 1), esperadas.last());

    m.usarFilas({2, 5, 300, 301});
    QCOMPARE(m.rowCount(), 4);
    QCOMPARE(filaDelModelo(m, 2), pruebas::filaNumero(300));
    m.usarFilas({});
    QCOMPARE(m.rowCount(), 0);
    QCOMPARE(m.columnCount(), 5);

    QVERIFY(pruebas::ejecutarEnArchivo(ruta(), QStringLiteral("DELETE FROM Registros WHERE "
                                                              "rowid > 100")));
    QVERIFY(m.cargar());
    QCOMPARE(filaDelModelo(m, m.rowCount() - 1), pruebas::filaNumero(100));
    QCOMPARE(m.rowCount(), pruebas::filasEnArchivo(ruta()).size());
}

QTEST_GUILESS_MAIN(TestModeloTabla)
#include "test_modelotabla.moc"
