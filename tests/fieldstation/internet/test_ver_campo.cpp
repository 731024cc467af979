// The field station's two real station windows switched with "&Ver": the hidden
// one keeps its line or connection and goes on working.

#include "fieldstation/internet/frminternet.h"
#include "fieldstation/serial/frmcontrol.h"
#include "shell/aplicacion.h"
#include "shell/ventanas.h"
#include "tests/common/controles.h"
#include "tests/common/parpty.h"
#include "tests/common/ventanasprueba.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

// Drives both windows through one long sequence, since each step rests on what the earlier ones
// left: the list lines, the open line and the listening server carry over.
class TestVerCampo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void ambosCaminosSiguenVivos();

private:
    static QStringList lista(QWidget* w) { return pruebas::lineas(w); }
    // Waits up to 5 s for the bytes while events run. A timeout is not reported here; it shows as
    // a short result in the caller's comparison.
    static QByteArray recibir(QTcpSocket* par, int cuantos);
};

void TestVerCampo::initTestCase() { shell::prepararAplicacion(*qApp, "fieldstation"); }

void TestVerCampo::cleanup() { pruebas::cerrarVentanas(); }

QByteArray TestVerCampo::recibir(QTcpSocket* par, int cuantos)
{
    (void)QTest::qWaitFor([&] { return par->bytesAvailable() >= cuantos; }, 5000);
    return par->read(cuantos);
}

void TestVerCampo::ambosCaminosSiguenVivos()
{
    pruebas::ParPty linea;
    QVERIFY(linea.valida());
    // The serial window is given its port through this variable, so it is set before frmControl is
    // first loaded.
    qputenv("FIELDSTATION_COM1", linea.esclavo().toLocal8Bit());
    QTcpServer servidor;
    // Port 0 lets the system pick a free port, which is read back with serverPort() and typed into
    // the window.
    QVERIFY(servidor.listen(QHostAddress::LocalHost, 0));
    auto& v = shell::Ventanas::instancia();
    v.registrar(QStringLiteral("frmControl"), [] { return new fieldstation::frmControl; });
    v.registrar(QStringLiteral("frmInternet"), [] { return new fieldstation::frmInternet; });

    QWidget* internet = shell::mostrar(QStringLiteral("frmInternet"));
    internet->findChild<QLineEdit*>(QStringLiteral("txtIPservidor"))
        ->setText(QStringLiteral("127.0.0.1"));
    internet->findChild<QLineEdit*>(QStringLiteral("txtPuerto"))
        ->setText(QString::number(servidor.serverPort()));
    internet->findChild<QPushButton*>(QStringLiteral("cmdConectar"))->click();
    QVERIFY(servidor.waitForNewConnection(5000));
    // The server keeps ownership of the socket, so the test never deletes it.
    QTcpSocket* par = servidor.nextPendingConnection();
    QTRY_COMPARE_WITH_TIMEOUT(lista(internet).last(), QStringLiteral("[Conectado!!]"), 5000);

    // To the serial window: it loads, opens the line and sends on it.
    internet->findChild<QAction*>(QStringLiteral("mnuSerial"))->trigger();
    QVERIFY(internet->isHidden());
    QWidget* serie = shell::cargada(QStringLiteral("frmControl"));
    QVERIFY(serie && serie->isVisible());
    serie->findChild<QLineEdit*>(QStringLiteral("txtTemperatura"))->setText(QStringLiteral("27"));
    serie->findChild<QPushButton*>(QStringLiteral("cmdAutomatico"))->click();
    // The telegram is the letter A followed by the temperature text, so 27 makes three bytes.
    QCOMPARE(linea.leer(3, 5000), QByteArray("A27"));

    // The hidden Internet window still hears its connection end.
    par->close();
    // The wait runs the event loop, which the hidden window needs to learn of the disconnection.
    QTRY_COMPARE_WITH_TIMEOUT(lista(internet).last(), QStringLiteral("[Sin Conexión]"), 5000);

    // Back to the Internet window: the same one, with its list; the serial
    // window, hidden now, still takes motor commands.
    serie->findChild<QAction*>(QStringLiteral("mnuInternet"))->trigger();
    QVERIFY(serie->isHidden());
    // Compares pointers: a window built anew would fail even if it looked the same.
    QCOMPARE(shell::cargada(QStringLiteral("frmInternet")), internet);
    QVERIFY(internet->isVisible());
    // The whole list is compared, so a lost, repeated or reordered line fails too.
    QCOMPARE(lista(internet),
             (QStringList{QStringLiteral("[Conectando..]"), QStringLiteral("[Conectado!!]"),
                          QStringLiteral("[Sin Conexión]")}));
    QVERIFY(linea.escribir("Mot3inac"));
    auto* alarma = serie->findChild<QComboBox*>(QStringLiteral("cboAlarma"));
    // The alarm was "Activada" from the load and from the band of 27, so "Inactivo" can come only
    // from this command.
    QTRY_COMPARE_WITH_TIMEOUT(alarma->currentText(), QStringLiteral("Inactivo"), 5000);

    internet->findChild<QPushButton*>(QStringLiteral("cmdConectar"))->click();
    QVERIFY(servidor.waitForNewConnection(5000));
    QTcpSocket* otro = servidor.nextPendingConnection();
    // The last line was "[Sin Conexión]", so the first connection's "[Conectado!!]" cannot satisfy
    // this wait.
    QTRY_COMPARE_WITH_TIMEOUT(lista(internet).last(), QStringLiteral("[Conectado!!]"), 5000);
    internet->findChild<QLineEdit*>(QStringLiteral("txtTemperatura"))
        ->setText(QStringLiteral("22"));
    internet->findChild<QPushButton*>(QStringLiteral("cmdAuto"))->click();
    QCOMPARE(recibir(otro, 3), QByteArray("A22"));
}

QTEST_MAIN(TestVerCampo)
#include "test_ver_campo.moc"
