/*
 * Prints a small window through shell::ImprimirVentana and checks the result in three places: the
 * lines written on the window, the messages recorded, and the PDF produced. pruebas::DialogoPdf
 * plays the user in the print dialog: the tests set its range, copies and answer, and it directs
 * the output to salida.pdf in a temporary folder. The shell::dlgBase object is kept through a
 * whole test, so what one call leaves in it, such as Flags, is seen by the next.
 */
#include "shell/impresion.h"
#include "tests/common/avisosgrabados.h"
#include "tests/common/controles.h"
#include "tests/common/dialogopdf.h"

#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Handed to ImprimirVentana and compared unchanged with the recorded message, so the printing code
// must show it as it is.
const QString kMensaje = QStringLiteral("No se definio nada en la impresora");

// A main window whose client area holds a red block at a known place and
// leaves its top left corner free for the written lines.
QMainWindow* crearVentana()
{
    auto* ventana = new QMainWindow;
    ventana->menuBar()->addMenu(QStringLiteral("&Archivo"));
    auto* area = new QWidget;
    area->setAutoFillBackground(true);
    QPalette p = area->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    area->setPalette(p);
    // The size is fixed because paginaMuestraElArea() computes where the block must appear on
    // paper from these coordinates.
    area->setFixedSize(400, 300);
    auto* bloque = new QFrame(area);
    QPalette rojo = bloque->palette();
    rojo.setColor(QPalette::Window, Qt::red);
    bloque->setPalette(rojo);
    bloque->setAutoFillBackground(true);
    // Well away from the corner that filasEscritas() scans. Pure red has a qGray of 255 * 11 / 32
    // = 87, below the limit of 100 used there, so a block inside that corner would count as
    // writing.
    bloque->setGeometry(200, 100, 120, 60);
    ventana->setCentralWidget(area);
    ventana->show();
    return ventana;
}

// Rows of the client area that hold dark (written) pixels in the top left corner.
QList<int> filasEscritas(QWidget* area)
{
    const QImage imagen = area->grab().toImage();
    QList<int> filas;
    // Each row is added once, at its first dark pixel, and from top to bottom, so last() is the
    // lowest written row. Only 120 rows are scanned, which has to be enough for the six lines of
    // two printings.
    for (int y = 0; y < 120 && y < imagen.height(); ++y)
        for (int x = 0; x < 100; ++x)
            if (qGray(imagen.pixel(x, y)) < 100) {
                filas << y;
                break;
            }
    return filas;
}

} // namespace

class TestImpresion : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void copias_data();
    void copias();
    void segundaImpresionDebajo();
    void paginaMuestraElArea();
    void cancelar();
    void impresoraQueFalla();
    void configurar();

private:
    // The same path serves for every printing in a test, so a later printing replaces the earlier
    // file.
    QString pdf() const { return dir->filePath(QStringLiteral("salida.pdf")); }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<pruebas::DialogoPdf> dialogo;
    std::unique_ptr<pruebas::AvisosGrabados> avisos;
    QMainWindow* ventana = nullptr;
    std::unique_ptr<shell::dlgBase> dlg;
};

void TestImpresion::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    dialogo = std::make_unique<pruebas::DialogoPdf>(pdf());
    avisos = std::make_unique<pruebas::AvisosGrabados>();
    ventana = crearVentana();
    dlg = std::make_unique<shell::dlgBase>();
}

void TestImpresion::cleanup()
{
    // Undone in the reverse order of init(): the dialog object with its printer goes before the
    // window, and the folder goes last, once nothing can still write into it.
    dlg.reset();
    delete ventana;
    ventana = nullptr;
    avisos.reset();
    dialogo.reset();
    dir.reset();
}

// Each row gives the dialog's answers, the three lines expected on the window and the number of
// pages. A positive number has a space where a negative one has its sign, hence "Fin: 3" but
// "Fin:-25536". In the last row 40000 becomes 40000 - 65536 = -25536 and 65535 becomes -1; with a
// negative count nothing is printed.
void TestImpresion::copias_data()
{
    QTest::addColumn<int>("desde");
    QTest::addColumn<int>("hasta");
    QTest::addColumn<int>("copias");
    QTest::addColumn<QStringList>("lineas");
    QTest::addColumn<int>("paginas"); // -1: no file at all
    QTest::newRow("2 copias") << 1 << 1 << 2
                              << QStringList{QStringLiteral("Inicio: 1"), QStringLiteral("Fin: 1"),
                                             QStringLiteral("Copias: 2")}
                              << 2;
    // The range 1 to 3 still gives a single page: the range is only written on the window, and the
    // copies alone decide how many pages come out.
    QTest::newRow("1 copia") << 1 << 3 << 1
                             << QStringList{QStringLiteral("Inicio: 1"), QStringLiteral("Fin: 3"),
                                            QStringLiteral("Copias: 1")}
                             << 1;
    // With zero copies the lines are still written and no message appears, but no file may be
    // created.
    QTest::newRow("0 copias") << 2 << 2 << 0
                              << QStringList{QStringLiteral("Inicio: 2"), QStringLiteral("Fin: 2"),
                                             QStringLiteral("Copias: 0")}
                              << -1;
    // The choices are read as signed 16-bit numbers.
    QTest::newRow("16 bits") << 1 << 40000 << 65535
                             << QStringList{QStringLiteral("Inicio: 1"),
                                            QStringLiteral("Fin:-25536"),
                                            QStringLiteral("Copias:-1")}
                             << -1;
}

void TestImpresion::copias()
{
    QFETCH(int, desde);
    QFETCH(int, hasta);
    QFETCH(int, copias);
    QFETCH(QStringList, lineas);
    QFETCH(int, paginas);
    dialogo->desde = desde;
    dialogo->hasta = hasta;
    dialogo->copias = copias;

    // The corner has to be blank beforehand, or the matching check after the call would prove
    // nothing.
    QVERIFY(filasEscritas(ventana->centralWidget()).isEmpty());
    shell::ImprimirVentana(ventana, *dlg, kMensaje);

    // The dialog was shown exactly once, with Flags at its initial zero. configurar() shows how
    // this changes.
    QCOMPARE(dialogo->flagsVistos, QList<int>{0});
    QCOMPARE(pruebas::lineasEscritas(ventana), lineas);
    QVERIFY(!filasEscritas(ventana->centralWidget()).isEmpty());
    QCOMPARE(avisos->avisos.size(), 0);
    // A negative count means that the file must not exist at all, which is stricter than a PDF
    // without pages.
    if (paginas < 0)
        QVERIFY(!QFile::exists(pdf()));
    else
        QCOMPARE(pruebas::paginasPdf(pdf()), paginas);
}

void TestImpresion::segundaImpresionDebajo()
{
    dialogo->copias = 2;
    shell::ImprimirVentana(ventana, *dlg, kMensaje);
    const QList<int> primeras = filasEscritas(ventana->centralWidget());
    QVERIFY(!primeras.isEmpty());

    dialogo->copias = 1;
    shell::ImprimirVentana(ventana, *dlg, kMensaje);
    QCOMPARE(pruebas::lineasEscritas(ventana),
             (QStringList{QStringLiteral("Inicio: 1"), QStringLiteral("Fin: 1"),
                          QStringLiteral("Copias: 2"), QStringLiteral("Inicio: 1"),
                          QStringLiteral("Fin: 1"), QStringLiteral("Copias: 1")}));
    const QList<int> todas = filasEscritas(ventana->centralWidget());
    // Three more lines should move the lowest written row down by about three line heights. Asking
    // for more than two leaves room for glyph shapes and still fails if the new text overwrites
    // the old.
    QVERIFY(todas.last() > primeras.last() + 2 * QFontMetrics(ventana->font()).lineSpacing());
    // The first printing left two pages in this same file, so one page shows that it was replaced
    // and not extended.
    QCOMPARE(pruebas::paginasPdf(pdf()), 1);

    // The lines stay while the window is hidden and shown again.
    ventana->hide();
    ventana->show();
    QCOMPARE(pruebas::lineasEscritas(ventana).size(), 6);
}

void TestImpresion::paginaMuestraElArea()
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        QSKIP("pdftoppm (poppler-utils) is not installed");
    // Two copies, so that the second page can be examined: it must hold the full picture too, not
    // only the first.
    dialogo->copias = 2;
    shell::ImprimirVentana(ventana, *dlg, kMensaje);
    QCOMPARE(pruebas::paginasPdf(pdf()), 2);

    const QString prefijo = dir->filePath(QStringLiteral("pagina"));
    QProcess proceso;
    // Renders only page 2, at 48 dpi. With -singlefile the output is named exactly prefijo plus
    // .png, without a page number, which is the name loaded below.
    proceso.start(pdftoppm, QStringList{QStringLiteral("-r"), QStringLiteral("48"),
                                        QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                        QStringLiteral("-f"), QStringLiteral("2"),
                                        QStringLiteral("-l"), QStringLiteral("2"), pdf(), prefijo});
    QVERIFY(proceso.waitForFinished(30000));
    QCOMPARE(proceso.exitCode(), 0);
    const QImage pagina(prefijo + QStringLiteral(".png"));
    QVERIFY(!pagina.isNull());

    // Starts out null and grows by each red pixel to the rectangle that encloses them all. The
    // colour limits are loose so that slightly altered reds still count.
    QRect rojo;
    for (int y = 0; y < pagina.height(); ++y)
        for (int x = 0; x < pagina.width(); ++x) {
            const QColor c = pagina.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                rojo = rojo.united(QRect(x, y, 1, 1));
        }
    // The client area at its screen size (96 dpi drawn at 48 dpi: half), from the
    // top left of the printable area; the menu bar is not part of it.
    const QRectF margen = dlg->impresora().pageLayout().paintRect(QPageLayout::Inch);
    // The block sits at 200,100 on the screen, so halved it is 100,50 from the printable corner.
    // With a left margin of 0.25 inch, for example, x would be 12 + 100 = 112.
    const QPoint esperado(qRound(margen.left() * 48) + 100, qRound(margen.top() * 48) + 50);
    QVERIFY2((rojo.topLeft() - esperado).manhattanLength() <= 3,
             qPrintable(QStringLiteral("red block at %1,%2, expected %3,%4")
                            .arg(rojo.left())
                            .arg(rojo.top())
                            .arg(esperado.x())
                            .arg(esperado.y())));
    // The block's 120 by 60 pixels become 60 by 30. The tolerance of two covers rounding at its
    // edges.
    QVERIFY(qAbs(rojo.width() - 60) <= 2);
    QVERIFY(qAbs(rojo.height() - 30) <= 2);
}

void TestImpresion::cancelar()
{
    dialogo->aceptar = false;
    shell::ImprimirVentana(ventana, *dlg, kMensaje);
    // A refused dialog gives one blocking message without title or icon, and the function stops
    // before it writes any line or creates a file.
    QCOMPARE(avisos->avisos.size(), 1);
    QCOMPARE(avisos->avisos[0].texto, kMensaje);
    QCOMPARE(avisos->avisos[0].icono, shell::Icono::Ninguno);
    QCOMPARE(avisos->avisos[0].titulo, QString());
    QVERIFY(avisos->avisos[0].bloqueante);
    QVERIFY(pruebas::lineasEscritas(ventana).isEmpty());
    QVERIFY(!QFile::exists(pdf()));
}

void TestImpresion::impresoraQueFalla()
{
    // A file that cannot be created: the painter cannot begin on the printer.
    dialogo->archivo = dir->filePath(QStringLiteral("no/existe/salida.pdf"));
    dialogo->copias = 2;
    shell::ImprimirVentana(ventana, *dlg, kMensaje);
    // One message although two copies were asked for: the failure ends the printing and is not
    // reported again for each copy.
    QCOMPARE(avisos->avisos.size(), 1);
    QCOMPARE(avisos->avisos[0].texto, kMensaje);
    // The lines are there even though printing failed, so they are written before the painter
    // begins. A cancelled dialog, by contrast, leaves none.
    QCOMPARE(pruebas::lineasEscritas(ventana),
             (QStringList{QStringLiteral("Inicio: 1"), QStringLiteral("Fin: 1"),
                          QStringLiteral("Copias: 2")}));
    QVERIFY(!QFile::exists(dialogo->archivo));
}

void TestImpresion::configurar()
{
    const QString aviso = QStringLiteral("No se imprimio o definio nada en la impresora");
    shell::ConfigurarImpresora(ventana, *dlg, aviso);
    // ConfigurarImpresora sets this value in the shared object, and nothing resets it afterwards.
    // Setting up only shows the dialog: it writes no lines and creates no file.
    QCOMPARE(dlg->Flags, 64);
    QCOMPARE(avisos->avisos.size(), 0);
    QVERIFY(pruebas::lineasEscritas(ventana).isEmpty());
    QVERIFY(!QFile::exists(pdf()));

    // Cancelled set-up: its own message, the variant stays.
    dialogo->aceptar = false;
    shell::ConfigurarImpresora(ventana, *dlg, aviso);
    QCOMPARE(avisos->avisos.size(), 1);
    QCOMPARE(avisos->avisos[0].texto, aviso);
    QCOMPARE(avisos->avisos[0].titulo, QString());

    dialogo->aceptar = true;
    dialogo->copias = 1;
    shell::ImprimirVentana(ventana, *dlg, kMensaje);
    // One entry for each time the dialog was shown: the accepted set-up, the cancelled one and the
    // printing. The last would be 0, as in copias(), had the set-up not left its value behind.
    QCOMPARE(dialogo->flagsVistos, (QList<int>{64, 64, 64}));
    QCOMPARE(pruebas::paginasPdf(pdf()), 1);
    // Still the single message from the cancelled set-up, so the printing added none.
    QCOMPARE(avisos->avisos.size(), 1);
}

QTEST_MAIN(TestImpresion)
#include "test_impresion.moc"
