// The grid window: header and rows as the table stood at load, paged reads
// that leave no read open on the file, and loading afresh after a close.

#include "tests/basestation/records/apoyo.h"

#include "basestation/analisis/panelfiltro.h"
#include "basestation/records/barraenlace.h"
#include "basestation/records/core/modelotabla.h"
#include "basestation/records/grillaregistros.h"
#include "basestation/tabla/frmtabla.h"
#include "shell/twips.h"
#include "shell/ventanas.h"
#include "tests/common/avisosgrabados.h"
#include "tests/common/controles.h"
#include "tests/common/ventanasprueba.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

using basestation::frmTabla;
using basestation::ModeloTabla;
using basestation::Registro;
using pruebas::filaNumero;

namespace {

QTableView* grilla(QWidget* ventana)
{
    return ventana->findChild<QTableView*>(QStringLiteral("fgrTabla"));
}

basestation::GrillaRegistros* rejilla(QWidget* ventana)
{
    return ventana->findChild<basestation::GrillaRegistros*>(QStringLiteral("grilla"));
}

// The whole table, as the grid's scroll bar walks it.
ModeloTabla* modelo(QWidget* ventana)
{
    return ventana->findChild<ModeloTabla*>(QStringLiteral("modeloTabla"));
}

QStringList cabecera(const QAbstractItemModel* m)
{
    QStringList nombres;
    for (int c = 0; c < m->columnCount(); ++c)
        nombres << m->headerData(c, Qt::Horizontal).toString();
    return nombres;
}

Registro filaDeGrilla(const QAbstractItemModel* m, int fila)
{
    const auto celda = [&](int c) { return m->index(fila, c).data().toString(); };
    return {celda(0), celda(1), celda(2), celda(3), celda(4)};
}

} // namespace

class TestFrmTabla : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void contenido_data();
    void contenido();
    void columnasYValoresDeOtroPrograma();
    void filasConHuecosEnVariasPaginas();
    void otroProgramaCambiaLaTablaConLaEstacionAbierta();
    void noDejaLecturaAbierta();
    void cerrarYVolverAAbrir();
    void muchasFilasPocasEnLaVista();

private:
    QString ruta() const { return dir_->filePath(QStringLiteral("TEMPERATURA.mdb")); }
    void agregar(int desde, int hasta);

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<pruebas::AvisosGrabados> avisos_;
};

void TestFrmTabla::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    avisos_ = std::make_unique<pruebas::AvisosGrabados>();
}

void TestFrmTabla::cleanup()
{
    pruebas::cerrarVentanas();
    avisos_.reset();
    pruebas::soltarPendientes();
    dir_.reset();
}

// Appends rows desde..hasta as a station window does.
void TestFrmTabla::agregar(int desde, int hasta)
{
    pruebas::VentanaPrueba estacion(ruta());
    for (int i = desde; i <= hasta; ++i) {
        estacion.mostrar(filaNumero(i));
        pruebas::guardar(estacion);
    }
    pruebas::esperarEscritor(estacion.enlace());
}

void TestFrmTabla::contenido_data()
{
    QTest::addColumn<int>("filas");
    QTest::newRow("vacia") << 0;
    QTest::newRow("tres filas") << 3;
}

void TestFrmTabla::contenido()
{
    QFETCH(int, filas);
    pruebas::crearArchivo(ruta(), filas);
    frmTabla v(ruta());
    v.show();
    QCoreApplication::processEvents();

    QCOMPARE(v.windowTitle(), QStringLiteral("Tabla"));
    // The filter above the grid: the window is that much taller, the rest lower.
    const int filtro = shell::twips(basestation::PanelFiltro::kAltoTwips);
    QCOMPARE(v.size(), QSize(485, 550 + filtro));
    const QRect pantalla = v.screen()->availableGeometry();
    const QPoint desvio = v.frameGeometry().center() - pantalla.center();
    QVERIFY2(desvio.manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1,%2").arg(desvio.x()).arg(desvio.y())));
    auto* datControl = v.findChild<basestation::BarraEnlace*>(QStringLiteral("datControl"));
    QVERIFY(datControl && datControl->isVisible());
    QCOMPARE(datControl->Caption(), QStringLiteral("Data1"));
    // The bar widened for the substitute font stops short of "Configurar".
    QCOMPARE(pruebas::controlesMalPuestos(&v), QString());

    QTableView* g = grilla(&v);
    QVERIFY(g);
    QCOMPARE(rejilla(&v)->geometry(), QRect(16, 8 + filtro, 457, 465));
    QCOMPARE(g->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(g->height(), 465);
    const QAbstractItemModel* m = modelo(&v);
    QCOMPARE(g->model()->rowCount(), filas);
    QCOMPARE(cabecera(m), (QStringList{QStringLiteral("Motor"), QStringLiteral("Fecha"),
                                       QStringLiteral("Temperatura"), QStringLiteral("Alarma"),
                                       QStringLiteral("Hora")}));
    // A record file's rows carry no station: no column, no field for it.
    QVERIFY(!v.findChild<QWidget*>(QStringLiteral("cboEstacionFiltro")));
    QVERIFY(g->horizontalHeader()->isVisible());
    QVERIFY(g->verticalHeader()->isVisible());
    QCOMPARE(m->rowCount(), filas);
    for (int i = 0; i < filas; ++i) {
        QCOMPARE(filaDeGrilla(m, i), filaNumero(i + 1));
        QCOMPARE(m->headerData(i, Qt::Vertical).toString(), QString());
        QVERIFY(!(m->flags(m->index(i, 0)) & Qt::ItemIsEditable));
        QVERIFY(m->flags(m->index(i, 0)) & Qt::ItemIsSelectable);
    }
    QCOMPARE(g->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!g->isSortingEnabled());
    // Unlike the browser, an empty table brings no message.
    QVERIFY(avisos_->avisos.isEmpty());
}

void TestFrmTabla::columnasYValoresDeOtroPrograma()
{
    QVERIFY(pruebas::ejecutarEnArchivo(
        ruta(), QStringLiteral("CREATE TABLE Registros (Clave INTEGER PRIMARY KEY, Motor TEXT, "
                               "Fecha TEXT, Temperatura, Alarma TEXT, Hora TEXT, Nota TEXT)")));
    QVERIFY(pruebas::ejecutarEnArchivo(
        ruta(), QStringLiteral("INSERT INTO Registros (Clave, Motor, Temperatura, Nota) "
                               "VALUES (7, NULL, 27, 'x''y')")));
    frmTabla v(ruta());
    const QAbstractItemModel* m = grilla(&v)->model();
    QCOMPARE(cabecera(m),
             (QStringList{QStringLiteral("Clave"), QStringLiteral("Motor"), QStringLiteral("Fecha"),
                          QStringLiteral("Temperatura"), QStringLiteral("Alarma"),
                          QStringLiteral("Hora"), QStringLiteral("Nota")}));
    QCOMPARE(m->rowCount(), 1);
    QStringList fila;
    for (int c = 0; c < m->columnCount(); ++c)
        fila << m->index(0, c).data().toString();
    QCOMPARE(fila, (QStringList{QStringLiteral("7"), QStringLiteral(""), QStringLiteral(""),
                                QStringLiteral("27"), QStringLiteral(""), QStringLiteral(""),
                                QStringLiteral("x'y")}));
}

// Deleted rows leave gaps in the ids; every row must still land on its line,
// across pages, with only a few pages held.
void TestFrmTabla::filasConHuecosEnVariasPaginas()
{
    const int filas = ModeloTabla::kFilasPorPagina * (ModeloTabla::kPaginasGuardadas + 4);
    pruebas::crearArchivo(ruta(), filas);
    QVERIFY(pruebas::ejecutarEnArchivo(
        ruta(), QStringLiteral("DELETE FROM Registros WHERE rowid % 97 = 3 OR rowid IN "
                               "(1, 2, 129, 130, 131, %1)")
                    .arg(filas)));
    const QList<Registro> esperadas = pruebas::filasEnArchivo(ruta());
    QVERIFY(esperadas.size() < filas - 20);

    frmTabla v(ruta());
    v.show();
    QTableView* g = grilla(&v);
    ModeloTabla* m = modelo(&v);
    QVERIFY(m);
    QCOMPARE(m->rowCount(), esperadas.size());
    // From the end backwards, as a scroll would, then the first rows again.
    for (int i = esperadas.size() - 1; i >= 0; --i)
        QCOMPARE(filaDeGrilla(m, i), esperadas.at(i));
    QCOMPARE(filaDeGrilla(m, 0), esperadas.first());
    QVERIFY(m->paginasEnMemoria() <= ModeloTabla::kPaginasGuardadas);

    rejilla(&v)->irA(esperadas.size() - 1);
    QCoreApplication::processEvents();
    // The last row shown whole at the end of the view.
    const QModelIndex abajo = g->model()->index(g->model()->rowCount() - 1, 0);
    QVERIFY(g->viewport()->rect().contains(g->visualRect(abajo)));
    QCOMPARE(rejilla(&v)->primeraFila() + abajo.row(), esperadas.size() - 1);
    QCOMPARE(filaDeGrilla(g->model(), abajo.row()), esperadas.last());

    // Rows appended after the load wait for the next load.
    agregar(filas + 1, filas + 2);
    QCOMPARE(m->rowCount(), esperadas.size());
    QCOMPARE(filaDeGrilla(m, m->rowCount() - 1), esperadas.last());
}

// The grid takes the count that the station windows' store already knows, but
// not once another program has changed the file.
void TestFrmTabla::otroProgramaCambiaLaTablaConLaEstacionAbierta()
{
    pruebas::crearArchivo(ruta(), 10);
    pruebas::VentanaPrueba estacion(ruta());
    QCOMPARE(estacion.enlace().RecordCount(), 10);
    QVERIFY(pruebas::ejecutarEnArchivo(ruta(),
                                       QStringLiteral("DELETE FROM Registros WHERE rowid = 3")));
    QVERIFY(pruebas::ejecutarEnArchivo(
        ruta(),
        QStringLiteral("INSERT INTO Registros VALUES ('M11', 'F11', 'T11', 'A11', 'H11')")));
    QVERIFY(pruebas::ejecutarEnArchivo(ruta(),
                                       QStringLiteral("DELETE FROM Registros WHERE rowid = 7")));

    const QList<Registro> esperadas = pruebas::filasEnArchivo(ruta());
    QCOMPARE(esperadas.size(), 9);
    frmTabla v(ruta());
    const QAbstractItemModel* m = modelo(&v);
    QCOMPARE(m->rowCount(), esperadas.size());
    for (int i = 0; i < esperadas.size(); ++i)
        QCOMPARE(filaDeGrilla(m, i), esperadas.at(i));
}

// An open read would keep the log from being reset while the stations append.
void TestFrmTabla::noDejaLecturaAbierta()
{
    agregar(1, 30);
    QVERIFY(QFileInfo(ruta() + QStringLiteral("-wal")).size() > 0);

    // The check sees a read that another connection keeps open.
    {
        QSqlDatabase lector
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("prueba-lector"));
        lector.setDatabaseName(ruta());
        QVERIFY(lector.open());
        QVERIFY(lector.transaction());
        QSqlQuery q(lector);
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM Registros")) && q.next());
        agregar(31, 31);
        const pruebas::Punto conLectura = pruebas::vaciarLog(ruta());
        QVERIFY(conLectura.ocupado);
        QVERIFY(conLectura.tamanoLog > 0);
        q = QSqlQuery();
        lector.rollback();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("prueba-lector"));

    agregar(32, 40);
    frmTabla v(ruta());
    v.show();
    QCoreApplication::processEvents();
    QCOMPARE(modelo(&v)->rowCount(), 40);
    rejilla(&v)->irA(39);
    QCoreApplication::processEvents();
    QCOMPARE(filaDeGrilla(modelo(&v), 39), filaNumero(40));

    const pruebas::Punto p = pruebas::vaciarLog(ruta());
    QVERIFY(!p.ocupado);
    QCOMPARE(p.tamanoLog, 0);
    // The window keeps working afterwards.
    agregar(41, 41);
    rejilla(&v)->irA(0);
    QCoreApplication::processEvents();
    QCOMPARE(filaDeGrilla(grilla(&v)->model(), 0), filaNumero(1));
}

void TestFrmTabla::cerrarYVolverAAbrir()
{
    pruebas::crearArchivo(ruta(), 3);
    shell::Ventanas::instancia().registrar(QStringLiteral("frmTabla"),
                                           [this] { return new frmTabla(ruta()); });
    QPointer<QWidget> primera = shell::mostrar(QStringLiteral("frmTabla"));
    QVERIFY(primera);
    QCOMPARE(modelo(primera)->rowCount(), 3);

    agregar(4, 5);
    // Shown again while loaded: the same window, unchanged.
    QCOMPARE(shell::mostrar(QStringLiteral("frmTabla")), primera.data());
    QCOMPARE(modelo(primera)->rowCount(), 3);

    primera->close();
    pruebas::soltarPendientes();
    QVERIFY(primera.isNull());
    QWidget* segunda = shell::mostrar(QStringLiteral("frmTabla"));
    const QAbstractItemModel* m = modelo(segunda);
    QCOMPARE(m->rowCount(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(filaDeGrilla(m, i), filaNumero(i + 1));
}

// The view holds only the rows that fit (its header keeps eight bytes per row it
// holds: 80 MB for ten million), and its own scroll bar, keys and wheel walk the
// whole table.
void TestFrmTabla::muchasFilasPocasEnLaVista()
{
    const int filas = 20000;
    pruebas::crearArchivo(ruta(), filas);
    frmTabla v(ruta());
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    QTableView* g = grilla(&v);
    auto* barra = v.findChild<QScrollBar*>(QStringLiteral("vsbFilas"));
    QVERIFY(barra && barra->isVisible());
    const int alto = g->verticalHeader()->defaultSectionSize();
    const int enteras = g->viewport()->height() / alto;
    QVERIFY(enteras > 10);
    QCOMPARE(g->model()->rowCount(), enteras + 1);
    QCOMPARE(g->verticalHeader()->count(), enteras + 1);
    QCOMPARE(barra->maximum(), filas - enteras);
    QCOMPARE(barra->pageStep(), enteras);

    // The bar at its end: the last row on the last whole line.
    barra->setValue(barra->maximum());
    QCOMPARE(rejilla(&v)->primeraFila(), qint64(filas - enteras));
    QCOMPARE(filaDeGrilla(g->model(), enteras - 1), filaNumero(filas));
    QCOMPARE(g->model()->rowCount(), enteras);
    // No line below the last row is left over from before.
    QCOMPARE(g->verticalHeader()->count(), enteras);

    // Keys move the current row through the whole table, the view following it.
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(rejilla(&v)->filaActual(), qint64(0));
    QCOMPARE(barra->value(), 0);
    QCOMPARE(g->currentIndex().row(), 0);
    for (int i = 0; i < enteras; ++i)
        QTest::keyClick(g, Qt::Key_Down);
    QCOMPARE(rejilla(&v)->filaActual(), qint64(enteras));
    QCOMPARE(barra->value(), 1);
    QCOMPARE(g->currentIndex().row(), enteras - 1);
    QCOMPARE(filaDeGrilla(g->model(), g->currentIndex().row()), filaNumero(enteras + 1));
    QTest::keyClick(g, Qt::Key_PageDown);
    QCOMPARE(rejilla(&v)->filaActual(), qint64(2 * enteras));
    QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(rejilla(&v)->filaActual(), qint64(filas - 1));
    QCOMPARE(barra->value(), barra->maximum());
    QCOMPARE(filaDeGrilla(g->model(), g->currentIndex().row()), filaNumero(filas));

    // The wheel over the rows turns the bar.
    barra->setValue(100);
    QWheelEvent rueda(QPointF(5, 5), g->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(g->viewport(), &rueda);
    QVERIFY(barra->value() > 100);
    QCOMPARE(filaDeGrilla(g->model(), 0), filaNumero(barra->value() + 1));
}

QTEST_MAIN(TestFrmTabla)
#include "test_frmtabla.moc"
