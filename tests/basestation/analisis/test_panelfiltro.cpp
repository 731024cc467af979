// The filter above the grid of frmTabla: an empty filter is the grid as it was,
// a filter shows its rows (paged, spread over the table or not) and says how
// many, "&Quitar filtro" gives every row back, a text that cannot be read is
// said and changes nothing, "Exportar..." writes the rows shown.

#include "tests/basestation/analisis/core/archivoprueba.h"

#include "basestation/analisis/elegirarchivo.h"
#include "basestation/analisis/panelfiltro.h"
#include "basestation/records/core/modelotabla.h"
#include "basestation/tabla/frmtabla.h"
#include "shell/ventanas.h"
#include "tests/common/avisosgrabados.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using basestation::frmTabla;
using pruebas::FilaConocida;

namespace {

QStringList filaDeGrilla(const QAbstractItemModel* m, int fila)
{
    QStringList campos;
    for (int c = 0; c < m->columnCount(); ++c)
        campos << m->index(fila, c).data().toString();
    return campos;
}

QStringList textos(const FilaConocida& f)
{
    return {f.Motor, f.Fecha, f.Temperatura, f.Alarma, f.Hora};
}

} // namespace

class TestPanelFiltro : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sinFiltroEsLaGrilla();
    void filtrarYQuitar();
    void filasEsparcidasPorLaTabla();
    void textoIlegible();
    void exportarLoQueSeVe();

private:
    QString ruta() const { return dir_->filePath(QStringLiteral("TEMPERATURA.mdb")); }
    template <typename T> T* hijo(const char* nombre)
    {
        return ventana_->findChild<T*>(QLatin1String(nombre));
    }
    // The rows under the filter, as the grid's scroll bar walks them.
    const QAbstractItemModel* modelo() { return hijo<QAbstractItemModel>("modeloTabla"); }
    QString cuenta() { return hijo<QLabel>("lblCoinciden")->text(); }
    // The grid shows exactly these rows of the known file, in this order.
    void compararGrilla(const std::vector<FilaConocida>& esperadas);

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<pruebas::AvisosGrabados> avisos_;
    std::unique_ptr<frmTabla> ventana_;
};

void TestPanelFiltro::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    avisos_ = std::make_unique<pruebas::AvisosGrabados>();
    QVERIFY(pruebas::escribirArchivo(ruta(), pruebas::filasConocidas()));
    ventana_ = std::make_unique<frmTabla>(ruta());
    ventana_->show();
    QCoreApplication::processEvents();
}

void TestPanelFiltro::cleanup()
{
    ventana_.reset();
    basestation::instalarElegirArchivo({});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    avisos_.reset();
    dir_.reset();
}

void TestPanelFiltro::compararGrilla(const std::vector<FilaConocida>& esperadas)
{
    const QAbstractItemModel* m = modelo();
    QCOMPARE(m->rowCount(), int(esperadas.size()));
    for (int i = 0; i < m->rowCount(); ++i)
        QCOMPARE(filaDeGrilla(m, i), textos(esperadas[size_t(i)]));
}

void TestPanelFiltro::sinFiltroEsLaGrilla()
{
    compararGrilla(pruebas::filasConocidas());
    QCOMPARE(cuenta(), QStringLiteral("300 registros"));
    // The filter lies above the grid, inside the window, every box empty.
    auto* panel = hijo<basestation::PanelFiltro>("panelFiltro");
    QVERIFY(panel && panel->isVisible());
    QVERIFY(panel->geometry().bottom() < hijo<QWidget>("grilla")->geometry().top());
    QVERIFY(ventana_->rect().contains(panel->geometry()));
    for (QLineEdit* caja : panel->findChildren<QLineEdit*>())
        if (caja->parent() == panel)
            QVERIFY(caja->text().isEmpty());
    for (QWidget* control : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QVERIFY2(panel->rect().contains(control->geometry()), qPrintable(control->objectName()));
        // The substitute font still fits every caption.
        if (auto* rotulo = qobject_cast<QLabel*>(control))
            QVERIFY2(rotulo->width() >= rotulo->sizeHint().width(),
                     qPrintable(rotulo->objectName()));
        if (auto* boton = qobject_cast<QPushButton*>(control))
            QVERIFY2(boton->width() >= boton->sizeHint().width() - 10,
                     qPrintable(boton->objectName()));
    }
    // Filtering with every box empty is the same grid.
    hijo<QPushButton>("cmdFiltrar")->click();
    compararGrilla(pruebas::filasConocidas());
}

void TestPanelFiltro::filtrarYQuitar()
{
    hijo<QLineEdit>("txtDesde")->setText(QStringLiteral("22/12/2003"));
    hijo<QLineEdit>("txtHasta")->setText(QStringLiteral("22/12/2003 09:00"));
    hijo<QComboBox>("cboMotorFiltro")->setEditText(QStringLiteral("Motor2"));
    hijo<QLineEdit>("txtGradosHasta")->setText(QStringLiteral("25"));
    hijo<QPushButton>("cmdFiltrar")->click();
    const qint64 desde = QDate(2003, 12, 22).toJulianDay() * 86400;
    std::vector<FilaConocida> esperadas;
    for (const FilaConocida& f : pruebas::filasConocidas())
        if (f.instante && *f.instante >= desde && *f.instante <= desde + 9 * 3600
            && f.Motor == QLatin1String("Motor2") && f.grados && *f.grados <= 25)
            esperadas.push_back(f);
    QVERIFY(esperadas.size() > 5);
    compararGrilla(esperadas);
    QCOMPARE(cuenta(), QStringLiteral("%1 registros coinciden").arg(esperadas.size()));

    hijo<QPushButton>("cmdQuitarFiltro")->click();
    compararGrilla(pruebas::filasConocidas());
    QCOMPARE(cuenta(), QStringLiteral("300 registros"));
    QVERIFY(hijo<QLineEdit>("txtDesde")->text().isEmpty());
    QVERIFY(hijo<QComboBox>("cboMotorFiltro")->currentText().isEmpty());
    QVERIFY(avisos_->avisos.isEmpty());

    // One row only.
    hijo<QComboBox>("cboMotorFiltro")->setEditText(QStringLiteral("Motor 1"));
    hijo<QPushButton>("cmdFiltrar")->click();
    QCOMPARE(cuenta(), QStringLiteral("1 registro coincide"));
    QCOMPARE(filaDeGrilla(modelo(), 0), textos(pruebas::filasConocidas()[33]));
}

// Every fifth row over a table of many pages: each page of the grid gathers rows
// from all over the table, and each lands on its line.
void TestPanelFiltro::filasEsparcidasPorLaTabla()
{
    ventana_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int filas = basestation::ModeloTabla::kFilasPorPagina * 30;
    QVERIFY(pruebas::ejecutar(ruta(), QStringLiteral("DELETE FROM Registros")));
    QVERIFY(pruebas::archivoGrande(ruta(), filas));
    QVERIFY(
        pruebas::ejecutar(ruta(), QStringLiteral("UPDATE Registros SET Alarma = "
                                                 "iif(rowid % 7 = 0, 'Inactivo', 'Activada')")));
    ventana_ = std::make_unique<frmTabla>(ruta());
    ventana_->show();
    hijo<QComboBox>("cboAlarmaFiltro")->setEditText(QStringLiteral("Inactivo"));
    hijo<QLineEdit>("txtGradosDesde")->setText(QStringLiteral("30"));
    hijo<QPushButton>("cmdFiltrar")->click();
    std::vector<int> ids;
    for (int id = 1; id <= filas; ++id)
        if (id % 7 == 0 && (id - 1) % 40 >= 30)
            ids.push_back(id);
    const QAbstractItemModel* m = modelo();
    QCOMPARE(m->rowCount(), int(ids.size()));
    // From the end back, so that pages are read out of order.
    for (int i = m->rowCount() - 1; i >= 0; i -= 3)
        QCOMPARE(m->index(i, 2).data().toString(), QString::number((ids[size_t(i)] - 1) % 40));
}

void TestPanelFiltro::textoIlegible()
{
    hijo<QComboBox>("cboMotorFiltro")->setEditText(QStringLiteral("Motor1"));
    hijo<QPushButton>("cmdFiltrar")->click();
    const int antes = modelo()->rowCount();
    hijo<QLineEdit>("txtDesde")->setText(QStringLiteral("ayer"));
    hijo<QPushButton>("cmdFiltrar")->click();
    QCOMPARE(avisos_->avisos.size(), 1);
    QCOMPARE(avisos_->avisos.front().texto,
             QStringLiteral("No se puede leer «ayer» como fecha y hora.\n"
                            "Escríbala como 21/12/2003 10:11:00, o solo la fecha."));
    QCOMPARE(avisos_->avisos.front().titulo, QStringLiteral("Filtro"));
    QCOMPARE(modelo()->rowCount(), antes);
    QCOMPARE(cuenta(), QStringLiteral("%1 registros coinciden").arg(antes));
}

void TestPanelFiltro::exportarLoQueSeVe()
{
    const QString csv = dir_->filePath(QStringLiteral("inactivos.csv"));
    QStringList propuestos;
    basestation::instalarElegirArchivo(
        [&](QWidget*, const QString&, const QString& propuesto, const QString&) {
            propuestos << QFileInfo(propuesto).absolutePath();
            return csv;
        });
    QSettings(QStringLiteral("Calimbra"), QCoreApplication::applicationName()).clear();
    hijo<QComboBox>("cboAlarmaFiltro")->setEditText(QStringLiteral("Inactivo"));
    hijo<QPushButton>("cmdFiltrar")->click();
    // A row recorded after the filter ran is not in the grid, nor in the file.
    QVERIFY(
        pruebas::ejecutar(ruta(), QStringLiteral("INSERT INTO Registros VALUES ('Motor1', "
                                                 "'22/12/2003', '20', 'Inactivo', '12:00:00')")));
    hijo<QPushButton>("cmdExportar")->click();
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lineas = f.readAll().split('\n');
    // Header, 60 rows, and nothing after the last CR LF.
    QCOMPARE(lineas.size(), 1 + 60 + 1);
    QVERIFY(lineas.last().isEmpty());
    for (int i = 1; i <= 60; ++i)
        QVERIFY2(lineas[i].contains(";\"Inactivo\";"), lineas[i].constData());
    QCOMPARE(avisos_->avisos.size(), 1);
    QVERIFY(avisos_->avisos.front().texto.startsWith(QStringLiteral("Se exportaron 60 registros")));
    // The first export is proposed in the documents folder, the next where the last went.
    hijo<QPushButton>("cmdExportar")->click();
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QCOMPARE(propuestos, QStringList({QFileInfo(documentos + QStringLiteral("/x")).absolutePath(),
                                      QFileInfo(csv).absolutePath()}));
}

QTEST_MAIN(TestPanelFiltro)
#include "test_panelfiltro.moc"
