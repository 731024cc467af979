// The base station's two real station windows switched with "&Ver": both keep
// receiving and recording, shown or hidden, and every telegram of both paths
// becomes a row.

#include "basestation/internet/frminternet.h"
#include "basestation/serial/frmcontrol.h"
#include "shell/aplicacion.h"
#include "shell/ventanas.h"
#include "tests/common/archivoregistros.h"
#include "tests/common/controles.h"
#include "tests/common/parpty.h"
#include "tests/common/red.h"
#include "tests/common/ventanasprueba.h"

#include <QComboBox>
#include <QTcpSocket>
#include <QtTest>

// One scenario takes both windows through being shown, hidden and shown again in a single process.
// The record file is the common witness: rows from the socket and from the serial line are looked
// for in the same place.
class TestVerBase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void ambosCaminosGraban();

private:
    QStringList motores() const;

    pruebas::ArchivosDePrueba archivos;
    QString ruta;
};

void TestVerBase::initTestCase()
{
    QVERIFY(archivos.valido());
    shell::prepararAplicacion(*qApp, "basestation");
}

void TestVerBase::cleanup()
{
    pruebas::cerrarVentanas();
    // deleteLater() only posts an event, so deletions still pending after the windows close are
    // carried out here instead of waiting for a later event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Reads the file afresh at each call, so it can be polled while rows arrive. Each entry joins
// motor and temperature with nothing between them: Motor1 at 22 becomes "Motor122".
QStringList TestVerBase::motores() const
{
    QStringList m;
    for (const basestation::Registro& f : pruebas::filasEnArchivo(ruta))
        m << f.Motor + f.Temperatura;
    return m;
}

void TestVerBase::ambosCaminosGraban()
{
    ruta = archivos.nuevo();
    pruebas::ParPty linea;
    QVERIFY(linea.valida());
    // The pseudo-terminal and the free port go into the environment before the windows are
    // registered and shown, so both are in place by the time a window is built.
    qputenv("BASESTATION_COM1", linea.esclavo().toLocal8Bit());
    const quint16 puerto = pruebas::puertoLibre();
    QVERIFY(puerto != 0);
    qputenv("BASESTATION_PORT", QByteArray::number(puerto));
    auto& v = shell::Ventanas::instancia();
    v.registrar(QStringLiteral("frmControl"), [] { return new basestation::frmControl; });
    v.registrar(QStringLiteral("frmInternet"), [] { return new basestation::frmInternet; });

    QWidget* internet = shell::mostrar(QStringLiteral("frmInternet"));
    QTcpSocket cliente;
    cliente.connectToHost(QHostAddress::LocalHost, puerto);
    QVERIFY(cliente.waitForConnected(5000));
    cliente.write("Mo1aM22");
    cliente.flush();
    // The windows live on this thread and need its event loop, which the macro runs between tries;
    // a plain sleep would stall them.
    QTRY_COMPARE_WITH_TIMEOUT(motores(), QStringList{QStringLiteral("Motor122")}, 5000);

    internet->findChild<QAction*>(QStringLiteral("mnuSerial"))->trigger();
    QVERIFY(internet->isHidden());
    QWidget* serie = shell::cargada(QStringLiteral("frmControl"));
    QVERIFY(serie && serie->isVisible());
    QVERIFY(linea.escribir("A27"));
    // Waits just for the number of rows; contents and order are compared together at the end.
    QTRY_COMPARE_WITH_TIMEOUT(motores().size(), 2, 5000);
    // Shown with the next frame.
    QTRY_COMPARE_WITH_TIMEOUT(
        serie->findChild<QComboBox*>(QStringLiteral("cboLista"))->currentText(),
        QStringLiteral("Motor2"), 5000);

    // The hidden Internet window goes on receiving and recording.
    cliente.write("Mo3iM30");
    cliente.flush();
    QTRY_COMPARE_WITH_TIMEOUT(motores().size(), 3, 5000);
    // Shown with the next frame.
    QTRY_COMPARE_WITH_TIMEOUT(
        internet->findChild<QComboBox*>(QStringLiteral("cboLista"))->currentText(),
        QStringLiteral("Motor3"), 5000);

    serie->findChild<QAction*>(QStringLiteral("mnuInternet"))->trigger();
    QVERIFY(serie->isHidden());
    QVERIFY(internet->isVisible());
    // Comparing pointers tells that the first window was shown again, not a second one built.
    QCOMPARE(shell::cargada(QStringLiteral("frmInternet")), internet);
    // And so does the hidden serial window.
    QVERIFY(linea.escribir("Mo2iM25"));
    QTRY_COMPARE_WITH_TIMEOUT(motores().size(), 4, 5000);
    QCOMPARE(serie->findChild<QComboBox*>(QStringLiteral("cboAlarma"))->currentText(),
             QStringLiteral("Inactivo"));
    // Rows lie in arrival order, the first and third from the socket, the second and fourth from
    // the serial line. Waiting for each row before sending the next telegram makes that order
    // certain.
    QCOMPARE(motores(), (QStringList{QStringLiteral("Motor122"), QStringLiteral("Motor227"),
                                     QStringLiteral("Motor330"), QStringLiteral("Motor225")}));

    QCOMPARE(pruebas::lineas(internet).last(), QStringLiteral("Recibiendo:Mo3iM30"));
}

QTEST_MAIN(TestVerBase)
#include "test_ver_base.moc"
