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
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kConfigurar = 64;

const QString kFalloConfigurar = QStringLiteral("No se imprimio o definio nada en la impresora");
const QString kFalloImprimir = QStringLiteral("No se definio nada en la impresora");

} // namespace

class TestImpresionRegistros : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void imprimir_data();
    void imprimir();

private:
    QString archivo(const char* nombre) const { return dir_->filePath(QLatin1String(nombre)); }
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestImpresionRegistros::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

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
        const auto fila = [ventana](const char* caso) -> QTestData& {
            return QTest::newRow(qPrintable(
                       QStringLiteral("%1: %2").arg(QLatin1String(ventana), QLatin1String(caso))))
                   << QString::fromLatin1(ventana);
        };
        fila("dos copias, variante simple")
            << "I" << true << 2 << dosCopias << 2 << QList<int>{0} << QStringList();
        fila("configurar y luego imprimir")
            << "CI" << true << 2 << dosCopias << 2 << QList<int>{kConfigurar, kConfigurar}
            << QStringList();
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
    pruebas::DialogoPdf dialogo(archivo("salida.pdf"));
    dialogo.aceptar = aceptar;
    dialogo.copias = copias;

    std::unique_ptr<QWidget> v;
    if (ventana == QLatin1String("frmRegistros"))
        v = std::make_unique<basestation::frmRegistros>(ruta);
    else
        v = std::make_unique<basestation::frmTabla>(ruta);
    v->show();
    QCoreApplication::processEvents();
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

QTEST_MAIN(TestImpresionRegistros)
#include "test_impresionregistros.moc"
