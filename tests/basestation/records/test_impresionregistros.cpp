// Printing from the record browser and the grid window through the printer
// dialog seam, into a PDF file.

#include "apoyo.h"

#include "basestation/records/frmregistros.h"
#include "basestation/tabla/frmtabla.h"
#include "shell/impresion.h"
#include "tests/common/avisosgrabados.h"
#include "tests/common/controles.h"
#include "tests/common/dialogopdf.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Presses the print buttons of both record windows with a scripted printer dialog in place of the
// real one, then checks the lines written on the window, the pages in the PDF, the variants the
// dialog was asked for and the messages. abrir() hides which window is under test, so the same
// cases run on both. DialogoPdf carries the scripted answer in and the variants out, and it is set
// up before the window opens. Further cases check that the written lines stay clear of the
// controls.
constexpr int kConfigurar = 64;

// Expected when the dialog is cancelled from cmdConfigura; cancelling from cmdImprime gives the
// text below, so the two must not be swapped.
const QString kFalloConfigurar = QStringLiteral("No se imprimio o definio nada en la impresora");
const QString kFalloImprimir = QStringLiteral("No se definio nada en la impresora");

// The record browser or the grid window on the file at ruta.
std::unique_ptr<QWidget> abrir(const QString& ventana, const QString& ruta)
{
    if (ventana == QLatin1String("frmRegistros"))
        return std::make_unique<basestation::frmRegistros>(ruta);
    return std::make_unique<basestation::frmTabla>(ruta);
}

} // namespace

class TestImpresionRegistros : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void imprimir_data();
    void imprimir();
    void lineasDondeNadaMas_data();
    void lineasDondeNadaMas();

private:
    QString archivo(const char* nombre) const { return dir_->filePath(QLatin1String(nombre)); }
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestImpresionRegistros::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// soltarPendientes() comes before the directory is removed, while the database file is still
// there.
void TestImpresionRegistros::cleanup()
{
    pruebas::soltarPendientes();
    dir_.reset();
}

// Buttons pressed: C "&Configurar", I "&Imprimir". The dialog accepts or not,
// with the copies given; after all presses: the lines written on the window,
// the pages printed (-1: no file), the dialog's variants and the messages.
void TestImpresionRegistros::imprimir_data()
{
    QTest::addColumn<QString>("ventana");
    QTest::addColumn<QString>("botones");
    QTest::addColumn<bool>("aceptar");
    QTest::addColumn<int>("copias");
    QTest::addColumn<QStringList>("lineas");
    QTest::addColumn<int>("paginas");
    QTest::addColumn<QList<int>>("variantes");
    QTest::addColumn<QStringList>("mensajes");

    const QStringList dosCopias{QStringLiteral("Inicio: 1"), QStringLiteral("Fin: 1"),
                                QStringLiteral("Copias: 2")};
    for (const char* ventana : {"frmRegistros", "frmTabla"}) {
        // Starts a row named like "frmTabla: cancelar imprimir" and fills its first column, so the
        // rows below begin at botones. Six cases for two windows make twelve rows.
        const auto fila = [ventana](const char* caso) -> QTestData& {
            return QTest::newRow(qPrintable(
                       QStringLiteral("%1: %2").arg(QLatin1String(ventana), QLatin1String(caso))))
                   << QString::fromLatin1(ventana);
        };
        // Two copies of a single page give a file of two pages.
        fila("dos copias, variante simple")
            << "I" << true << 2 << dosCopias << 2 << QList<int>{0} << QStringList();
        fila("configurar y luego imprimir")
            << "CI" << true << 2 << dosCopias << 2 << QList<int>{kConfigurar, kConfigurar}
            << QStringList();
        // Zero copies still writes the three lines on the window, but no file comes out, hence -1.
        fila("cero copias escribe y no imprime")
            << QStringLiteral("I") << true << 0
            << QStringList{QStringLiteral("Inicio: 1"), QStringLiteral("Fin: 1"),
                           QStringLiteral("Copias: 0")}
            << -1 << QList<int>{0} << QStringList();
        fila("cancelar configurar") << "C" << false << 1 << QStringList() << -1
                                    << QList<int>{kConfigurar} << QStringList{kFalloConfigurar};
        fila("cancelar imprimir") << "I" << false << 1 << QStringList() << -1 << QList<int>{0}
                                  << QStringList{kFalloImprimir};
        fila("cancelar ambos") << "CI" << false << 1 << QStringList() << -1
                               << QList<int>{kConfigurar, kConfigurar}
                               << QStringList{kFalloConfigurar, kFalloImprimir};
    }
}

void TestImpresionRegistros::imprimir()
{
    QFETCH(QString, ventana);
    QFETCH(QString, botones);
    QFETCH(bool, aceptar);
    QFETCH(int, copias);
    QFETCH(QStringList, lineas);
    QFETCH(int, paginas);
    QFETCH(QList<int>, variantes);
    QFETCH(QStringList, mensajes);

    const QString ruta = archivo("TEMPERATURA.mdb");
    pruebas::crearArchivo(ruta, 3);
    pruebas::AvisosGrabados avisos;
    // Declared before the window, so it outlives it: locals are destroyed in reverse order.
    pruebas::DialogoPdf dialogo(archivo("salida.pdf"));
    dialogo.aceptar = aceptar;
    dialogo.copias = copias;

    std::unique_ptr<QWidget> v = abrir(ventana, ruta);
    v->show();
    QCoreApplication::processEvents();
    // Counted once the window is up, so that a top-level window left behind by the presses shows
    // as a difference.
    const int ventanasAntes = QApplication::topLevelWidgets().size();

    for (QChar b : botones) {
        const char* nombre = b == QLatin1Char('C') ? "cmdConfigura" : "cmdImprime";
        auto* boton = v->findChild<QPushButton*>(QLatin1String(nombre));
        QVERIFY(boton);
        boton->click();
    }

    QCOMPARE(pruebas::lineasEscritas(v.get()), lineas);
    QCOMPARE(pruebas::paginasPdf(archivo("salida.pdf")), paginas);
    QCOMPARE(dialogo.flagsVistos, variantes);
    QStringList vistos;
    for (const pruebas::Aviso& a : avisos.avisos) {
        QCOMPARE(a.icono, shell::Icono::Ninguno);
        QCOMPARE(a.titulo, QString());
        vistos << a.texto;
    }
    QCOMPARE(vistos, mensajes);
    // No other window is opened, and this one stays usable.
    QCOMPARE(QApplication::topLevelWidgets().size(), ventanasAntes);
    QVERIFY(v->isVisible());
    QVERIFY(v->findChild<QPushButton*>(QStringLiteral("cmdImprime"))->isEnabled());
}

void TestImpresionRegistros::lineasDondeNadaMas_data()
{
    QTest::addColumn<QString>("ventana");
    QTest::newRow("frmRegistros") << QStringLiteral("frmRegistros");
    QTest::newRow("frmTabla") << QStringLiteral("frmTabla");
}

// The lines printing writes stand where no control is drawn, also after a
// second printing has added three more; the image printed holds them, and the
// grid's rows as the window shows them.
void TestImpresionRegistros::lineasDondeNadaMas()
{
    QFETCH(QString, ventana);
    const QString ruta = archivo("TEMPERATURA.mdb");
    pruebas::crearArchivo(ruta, 3);
    pruebas::DialogoPdf dialogo(archivo("salida.pdf"));
    std::unique_ptr<QWidget> v = abrir(ventana, ruta);
    v->show();
    QVERIFY(QTest::qWaitForWindowExposed(v.get()));
    // A record file's rows carry no station: the windows are as they always were.
    QVERIFY(!v->findChild<QWidget*>(QStringLiteral("lblEstacion")));
    QVERIFY(!v->findChild<QWidget*>(QStringLiteral("cboEstacionFiltro")));
    auto* imprimir = v->findChild<QPushButton*>(QStringLiteral("cmdImprime"));
    // Each printing adds three lines and keeps the earlier ones: 3 after the first turn, 6 after
    // the second.
    for (int vez = 1; vez <= 2; ++vez) {
        imprimir->click();
        QCOMPARE(pruebas::lineasEscritas(v.get()).size(), 3 * vez);
        // Reset on each turn, so a true value can only come from this turn's call.
        bool tinta = false;
        QCOMPARE(pruebas::bajoLasLineas(v.get(), &tinta), QStringList());
        QVERIFY(tinta);
        // Still one page after the second printing: the file is replaced, not extended, and six
        // lines need no further page.
        QCOMPARE(pruebas::paginasPdf(archivo("salida.pdf")), 1);
    }
    // Skipped for a window without a grid. Index 2 is the last of the three rows; a negative
    // position would put its start above the visible area.
    if (auto* grilla = v->findChild<QTableView*>()) {
        QCOMPARE(grilla->model()->rowCount(), 3);
        // The rows printed are those the window shows.
        QVERIFY(grilla->isVisible());
        QVERIFY(grilla->rowViewportPosition(2) >= 0);
        QCOMPARE(grilla->model()->index(2, 0).data().toString().isEmpty(), false);
    }
    // With IMPRESION_PDF set to "x", the grid's page is kept as "x-frmTabla.pdf", since cleanup()
    // removes the directory with the original. QFile::copy() does not overwrite, so an existing
    // file of that name stays as it is.
    if (const QByteArray guardar = qgetenv("IMPRESION_PDF"); !guardar.isEmpty())
        QFile::copy(archivo("salida.pdf"), QString::fromLocal8Bit(guardar) + QLatin1Char('-')
                                               + ventana + QStringLiteral(".pdf"));
}

QTEST_MAIN(TestImpresionRegistros)
#include "test_impresionregistros.moc"
