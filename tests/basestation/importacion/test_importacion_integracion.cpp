// An import while the plant integration runs: the imported rows are stored and
// seen by the binding, the grid and the store's row notices (which the chart
// follows) like any row, but the MQTT topic registro and the web view's live
// reports carry only the reports received, never the old rows. A real station
// window records the telegrams; Debian's mosquitto and a WebSocket client
// listen as the plant would.
#include "apoyoimportacion.h"
#include "basestation/integracion/integracion.h"
#include "basestation/internet/frminternet.h"
#include "basestation/records/core/almacen.h"
#include "basestation/records/core/cursor.h"
#include "basestation/records/core/modelotabla.h"
#include "escritorjet.h"
#include "shell/aplicacion.h"
#include "shell/ventanas.h"
#include "tests/common/archivoregistros.h"
#include "tests/common/avisosgrabados.h"
#include "tests/common/mosquittoprueba.h"
#include "tests/common/red.h"
#include "tests/common/ventanasprueba.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>

#include <memory>

using basestation::AlmacenRegistros;
using basestation::Importacion;
using namespace basestation::integracion;

class TestImportacionIntegracion : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void importadasNoSeAnuncian();

private:
    // The keys of the reports the web view pushed so far.
    QList<qint64> empujados() const;

    QTemporaryDir dir_;
    pruebas::ArchivosDePrueba archivos_;
    std::unique_ptr<pruebas::Broker> broker_;
    QList<QString> recibidos_;
};

void TestImportacionIntegracion::initTestCase()
{
    QVERIFY(dir_.isValid());
    QVERIFY(archivos_.valido());
    shell::prepararAplicacion(*qApp, "basestation");
    broker_ = std::make_unique<pruebas::Broker>(dir_.path());
    QVERIFY(broker_->arrancar());
}

void TestImportacionIntegracion::cleanupTestCase()
{
    pruebas::cerrarVentanas();
    broker_.reset();
}

QList<qint64> TestImportacionIntegracion::empujados() const
{
    QList<qint64> claves;
    for (const QString& t : recibidos_) {
        const QJsonObject m = QJsonDocument::fromJson(t.toUtf8()).object();
        for (const QJsonValue& r : m.value(QLatin1String("registros")).toArray())
            claves << r.toObject().value(QLatin1String("clave")).toInteger();
    }
    return claves;
}

void TestImportacionIntegracion::importadasNoSeAnuncian()
{
    const QString ruta = archivos_.nuevo();
    const quint16 puerto = pruebas::puertoLibre();
    qputenv("BASESTATION_PORT", QByteArray::number(puerto));
    pruebas::AvisosGrabados avisos;

    AjustesIntegracion a;
    a.estacion = QStringLiteral("prueba");
    a.web = AjustesWeb{QHostAddress(QHostAddress::LocalHost), 0, QString()};
    AjustesMqtt m;
    m.servidor = QStringLiteral("127.0.0.1");
    m.puerto = broker_->puerto;
    m.prefijo = QStringLiteral("p");
    a.mqtt = m;
    Integracion integracion(a);
    QSignalSpy escuchando(&integracion, &Integracion::vistaEscuchando);
    QVERIFY(escuchando.wait(5000));
    QWebSocket ws;
    connect(&ws, &QWebSocket::textMessageReceived, this,
            [this](const QString& t) { recibidos_ << t; });
    ws.open(QUrl(
        QStringLiteral("ws://127.0.0.1:%1/ws").arg(escuchando.first().first().value<quint16>())));
    QTRY_VERIFY(!recibidos_.isEmpty());

    shell::Ventanas::instancia().registrar(QStringLiteral("frmInternet"), [&integracion] {
        auto* v = new basestation::frmInternet;
        integracion.observar(v, Integracion::Via::Internet);
        return v;
    });
    QVERIFY(shell::mostrar(QStringLiteral("frmInternet")));
    // The subscriber stands once it has the station's retained connection mark.
    pruebas::Suscriptor sub(*broker_, QStringLiteral("planta"));
    QTRY_VERIFY_WITH_TIMEOUT(!sub.mensajes(QStringLiteral("conexion")).isEmpty(), 10000);

    QTcpSocket cliente;
    cliente.connectToHost(QHostAddress::LocalHost, puerto);
    QVERIFY(cliente.waitForConnected(5000));
    cliente.write("Mo1aM21");
    QTRY_COMPARE_WITH_TIMEOUT(sub.claves(), QList<qint64>{1}, 10000);
    QTRY_COMPARE(empujados(), QList<qint64>{1});

    // The import into the window's store, with the binding and the store's
    // notices looking on.
    constexpr int kFilas = 5000;
    const QString archivo = dir_.filePath(QStringLiteral("TEMPERATURA.mdb"));
    QVERIFY(pruebas::guardarJet(
        archivo, pruebas::escribirJet(pruebas::OpcionesJet(), pruebas::filasDePrueba(kFilas))));
    basestation::CursorRegistros cursor(ruta);
    AlmacenRegistros* almacen = AlmacenRegistros::tomar(ruta);
    QSignalSpy filas(almacen, &AlmacenRegistros::filaAgregada);
    QSignalSpy reportes(almacen, &AlmacenRegistros::registroAgregado);
    const Importacion::Resultado r = pruebas::importar(archivo, ruta);
    QCOMPARE(r.estado, Importacion::Estado::Completa);
    QCOMPARE(r.nuevas, qint64(kFilas));
    QCOMPARE(filas.size(), kFilas);

    // A report after the import: it is published, and the old rows before it were not.
    cliente.write("Mo3iM40");
    const qint64 ultima = kFilas + 2;
    QTRY_COMPARE_WITH_TIMEOUT(sub.claves(), (QList<qint64>{1, ultima}), 10000);
    QTRY_COMPARE(empujados(), (QList<qint64>{1, ultima}));
    QCOMPARE(reportes.size(), 1);
    QCOMPARE(sub.mensajes(QStringLiteral("registro")).last().carga.value(QLatin1String("Motor")),
             QJsonValue(QStringLiteral("Motor3")));

    // Stored and seen like any row: the binding, the grid.
    QCOMPARE(pruebas::contarEnArchivo(ruta), ultima);
    QTRY_COMPARE(cursor.RecordCount(), ultima);
    QVERIFY(cursor.MoveLast());
    QCOMPARE(cursor.actual().Temperatura, QStringLiteral("40"));
    basestation::ModeloTabla modelo(ruta);
    QVERIFY(modelo.cargar());
    QCOMPARE(modelo.rowCount(), int(ultima));
    QCOMPARE(modelo.data(modelo.index(1, 0)).toString(), QStringLiteral("Motor1"));
    QCOMPARE(modelo.data(modelo.index(kFilas, 4)).toString(),
             pruebas::filasDePrueba(1, kFilas - 1).first().at(4).value());
    almacen->soltar();
    cliente.disconnectFromHost();
}

QTEST_MAIN(TestImportacionIntegracion)
#include "test_importacion_integracion.moc"
