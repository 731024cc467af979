// The import's window, reached from the station window's menu Archivo.
#include "basestation/importacion/ventana/frmimportar.h"
#include "basestation/serial/frmcontrol.h"
#include "escritorjet.h"
#include "tests/common/archivoregistros.h"
#include "tests/common/avisosgrabados.h"
#include "tests/common/parpty.h"
#include "tests/common/ventanasprueba.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using basestation::frmImportar;
using basestation::Importacion;

// Runs the import's window on Jet files written for the test, once to the end from the station
// window's menu and once cancelled on the way. Both tests take a fresh store, wait for terminada,
// and then compare what the label and button say with the rows counted in the store. The temporary
// folder and the store files belong to the object, so both tests share them.
class TestFrmImportar : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void desdeElMenu();
    void cancelar();

private:
    frmImportar* ventanaAbierta();
    QTemporaryDir dir_;
    pruebas::ArchivosDePrueba archivos_;
};

void TestFrmImportar::initTestCase()
{
    QVERIFY(dir_.isValid());
    QVERIFY(archivos_.valido());
}

// Looks through the application's top-level widgets, since triggering the menu action hands back
// no pointer. A window closed but not yet deleted is passed over; the result is null when none is
// visible, so the caller has to check it.
frmImportar* TestFrmImportar::ventanaAbierta()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* f = qobject_cast<frmImportar*>(w); f && f->isVisible())
            return f;
    }
    return nullptr;
}

void TestFrmImportar::desdeElMenu()
{
    // This path is not handed to the window, yet the rows are counted there at the end: nuevo()
    // has to come before frmControl is made.
    const QString almacen = archivos_.nuevo();
    pruebas::ParPty par;
    QVERIFY(par.valida());
    qputenv("BASESTATION_COM1", par.esclavo().toLocal8Bit());
    pruebas::AvisosGrabados avisos;
    const QString archivo = dir_.filePath(QStringLiteral("TEMPERATURA.mdb"));
    QVERIFY(pruebas::guardarJet(archivo, pruebas::escribirJet({}, pruebas::filasDePrueba(10))));
    // Answers the choice of a file without a dialog, which would wait for a person. It outlives
    // this call, so it holds archivo by copy and is replaced by an empty function at the end.
    frmImportar::instalarElegir([archivo](QWidget*) { return archivo; });

    auto* control = new basestation::frmControl;
    control->setAttribute(Qt::WA_DeleteOnClose);
    control->show();
    // After the window's own items.
    QStringList items;
    for (QAction* a : control->findChild<QMenu*>(QStringLiteral("MnuArchivo"))->actions()) {
        if (!a->isSeparator())
            items << a->objectName();
    }
    // Separators were left out above; only the first four items are pinned, and later ones may
    // change.
    QCOMPARE(
        items.mid(0, 4),
        QStringList({QStringLiteral("MnuArchivo_Guadar"), QStringLiteral("MnuFormato_Imprimir"),
                     QStringLiteral("MnuArchivo_Cerrar"), QStringLiteral("mnuImportarAccess")}));
    auto* importar = control->findChild<QAction*>(QStringLiteral("mnuImportarAccess"));
    QCOMPARE(importar->text(), QStringLiteral("Importar registros de Access..."));
    importar->trigger();

    frmImportar* v = ventanaAbierta();
    QVERIFY(v);
    QSignalSpy fin(&v->importacion(), &Importacion::terminada);
    QVERIFY(fin.count() == 1 || fin.wait(60000));
    auto* barra = v->findChild<QProgressBar*>(QStringLiteral("prgAvance"));
    QCOMPARE(barra->maximum(), 10);
    QCOMPARE(barra->value(), 10);
    QVERIFY(v->findChild<QLabel*>(QStringLiteral("lblEstado"))
                ->text()
                .contains(QStringLiteral("Importadas 10 filas")));
    auto* boton = v->findChild<QPushButton*>(QStringLiteral("cmdCancelar"));
    QCOMPARE(boton->text(), QStringLiteral("Cerrar"));
    // The click may delete the window in a later turn of the event loop, so v is not used after it
    // and the QPointer is polled until null.
    QPointer<frmImportar> cerrada(v);
    QTest::mouseClick(boton, Qt::LeftButton);
    QTRY_VERIFY(cerrada.isNull());
    QCOMPARE(pruebas::contarEnArchivo(almacen), qint64(10));
    control->close();
    frmImportar::instalarElegir({});
    pruebas::cerrarVentanas();
}

void TestFrmImportar::cancelar()
{
    const QString almacen = archivos_.nuevo();
    const QString archivo = dir_.filePath(QStringLiteral("grande.mdb"));
    QVERIFY(pruebas::guardarJet(archivo, pruebas::escribirJet({}, pruebas::filasDePrueba(20000))));
    auto* v = new frmImportar(archivo, almacen);
    v->show();
    auto* boton = v->findChild<QPushButton*>(QStringLiteral("cmdCancelar"));
    QCOMPARE(boton->text(), QStringLiteral("Cancelar"));
    QSignalSpy fin(&v->importacion(), &Importacion::terminada);
    connect(&v->importacion(), &Importacion::avance, boton, [boton](qint64 hasta) {
        // An advance of 0 is let pass, so the cancel comes after some rows and hasta ends above 0.
        if (hasta > 0)
            boton->click();
    });
    QVERIFY(fin.count() == 1 || fin.wait(60000));
    QCOMPARE(v->importacion().resultado().estado, Importacion::Estado::Cancelada);
    const qint64 hasta = v->importacion().resultado().hasta;
    QVERIFY(hasta > 0 && hasta < 20000);
    QVERIFY(v->findChild<QLabel*>(QStringLiteral("lblEstado"))
                ->text()
                .contains(QStringLiteral("Importación cancelada")));
    QCOMPARE(boton->text(), QStringLiteral("Cerrar"));
    // The place reported is what is stored, not merely read: cancelled at 4000, the store holds
    // exactly 4000 rows.
    QCOMPARE(pruebas::contarEnArchivo(almacen), hasta);
    v->close();
}

QTEST_MAIN(TestFrmImportar)
#include "test_frmimportar.moc"
