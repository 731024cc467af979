// The glue between a real station window, the record store and the web view:
// what a telegram over TCP makes the view push, and what the state says of the
// window's link. MQTT here points at a closed loopback port: recording goes on.

#include "basestation/integracion/integracion.h"
#include "basestation/integracion/publicadormqtt.h"
#include "basestation/internet/frminternet.h"
#include "shell/aplicacion.h"
#include "shell/ventanas.h"
#include "tests/common/archivoregistros.h"
#include "tests/common/avisosgrabados.h"
#include "tests/common/bitacoragrabada.h"
#include "tests/common/red.h"
#include "tests/common/ventanasprueba.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QtTest>

#include <memory>

using basestation::frmInternet;
using namespace basestation::integracion;

namespace {

struct Fila {
    qint64 id;
    QString Motor, Fecha, Temperatura, Alarma, Hora;
};

QList<Fila> filas(const QString& ruta)
{
    QList<Fila> resultado;
    {
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lectura"));
        db.setDatabaseName(ruta);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT rowid, Motor, Fecha, Temperatura, Alarma, Hora FROM "
                                  "Registros ORDER BY rowid"));
            while (q.next())
                resultado.append({q.value(0).toLongLong(), q.value(1).toString(),
                                  q.value(2).toString(), q.value(3).toString(),
                                  q.value(4).toString(), q.value(5).toString()});
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("lectura"));
    return resultado;
}

} // namespace

class TestIntegracion : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void telegramaLlegaALaVista();
    void enlaceDeLaVentana();
    void brokerAusenteNoFrenaElRegistro();
    void ajustesMalosSeDicen();

private:
    void arrancar(bool conMqtt = false);
    frmInternet* abrir();
    QTcpSocket* cliente();
    // Every message of the push channel so far, as JSON.
    QList<QJsonObject> mensajes() const;
    QJsonObject ultimoEstado() const;
    QList<QJsonObject> registrosEmpujados() const;

    pruebas::ArchivosDePrueba archivos;
    QString ruta;
    quint16 puerto = 0;
    pruebas::AvisosGrabados* avisos = nullptr;
    std::unique_ptr<Integracion> integracion;
    std::unique_ptr<QWebSocket> ws;
    QList<QString> recibidos;
    frmInternet* w = nullptr;
};

void TestIntegracion::initTestCase()
{
    QVERIFY(archivos.valido());
    shell::prepararAplicacion(*qApp, "basestation");
}

void TestIntegracion::init()
{
    ruta = archivos.nuevo();
    puerto = pruebas::puertoLibre();
    qputenv("BASESTATION_PORT", QByteArray::number(puerto));
    avisos = new pruebas::AvisosGrabados;
    recibidos.clear();
}

void TestIntegracion::cleanup()
{
    ws.reset();
    pruebas::cerrarVentanas();
    w = nullptr;
    integracion.reset();
    delete avisos;
    avisos = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestIntegracion::arrancar(bool conMqtt)
{
    AjustesIntegracion a;
    a.estacion = QStringLiteral("prueba");
    a.web = AjustesWeb{QHostAddress(QHostAddress::LocalHost), 0, QString()};
    if (conMqtt) {
        AjustesMqtt m;
        m.servidor = QStringLiteral("127.0.0.1");
        m.puerto = pruebas::puertoLibre(); // nothing listens there
        m.prefijo = QStringLiteral("p");
        m.capacidadCola = 5;
        a.mqtt = m;
    }
    integracion = std::make_unique<Integracion>(a);
    QSignalSpy escuchando(integracion.get(), &Integracion::vistaEscuchando);
    QVERIFY(escuchando.wait(5000));
    const quint16 web = escuchando.first().first().value<quint16>();
    ws = std::make_unique<QWebSocket>();
    connect(ws.get(), &QWebSocket::textMessageReceived, this,
            [this](const QString& t) { recibidos << t; });
    ws->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(web)));
    QTRY_VERIFY(!recibidos.isEmpty());
}

frmInternet* TestIntegracion::abrir()
{
    shell::Ventanas::instancia().registrar(QStringLiteral("frmInternet"), [this] {
        auto* v = new frmInternet;
        integracion->observar(v, Integracion::Via::Internet);
        return v;
    });
    w = static_cast<frmInternet*>(shell::mostrar(QStringLiteral("frmInternet")));
    return w;
}

QTcpSocket* TestIntegracion::cliente()
{
    auto* c = new QTcpSocket(this);
    c->connectToHost(QHostAddress::LocalHost, puerto);
    return c->waitForConnected(5000) ? c : nullptr;
}

QList<QJsonObject> TestIntegracion::mensajes() const
{
    QList<QJsonObject> lista;
    for (const QString& t : recibidos)
        lista << QJsonDocument::fromJson(t.toUtf8()).object();
    return lista;
}

QJsonObject TestIntegracion::ultimoEstado() const
{
    QJsonObject estado;
    for (const QJsonObject& m : mensajes())
        if (m.contains(QLatin1String("estado")))
            estado = m.value(QLatin1String("estado")).toObject();
    return estado;
}

QList<QJsonObject> TestIntegracion::registrosEmpujados() const
{
    QList<QJsonObject> lista;
    for (const QJsonObject& m : mensajes())
        for (const QJsonValue& r : m.value(QLatin1String("registros")).toArray())
            lista << r.toObject();
    return lista;
}

void TestIntegracion::telegramaLlegaALaVista()
{
    arrancar();
    abrir();
    QTcpSocket* c = cliente();
    QVERIFY(c);
    const QList<QByteArray> telegramas{"Mo2iM27", "hola", "A33"};
    for (int i = 0; i < telegramas.size(); ++i) {
        c->write(telegramas.at(i));
        QTRY_COMPARE(registrosEmpujados().size(), i + 1);
    }
    // Each pushed report is its row as stored, with its rowid as key.
    const QList<Fila> enArchivo = filas(ruta);
    const QList<QJsonObject> empujados = registrosEmpujados();
    QCOMPARE(enArchivo.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject& r = empujados.at(i);
        const Fila& f = enArchivo.at(i);
        QCOMPARE(r.value(QLatin1String("clave")).toInteger(), f.id);
        QCOMPARE(r.value(QLatin1String("Motor")).toString(), f.Motor);
        QCOMPARE(r.value(QLatin1String("Fecha")).toString(), f.Fecha);
        QCOMPARE(r.value(QLatin1String("Temperatura")).toString(), f.Temperatura);
        QCOMPARE(r.value(QLatin1String("Alarma")).toString(), f.Alarma);
        QCOMPARE(r.value(QLatin1String("Hora")).toString(), f.Hora);
        QVERIFY(
            QDateTime::fromString(r.value(QLatin1String("guardado")).toString(), Qt::ISODateWithMs)
                .isValid());
    }
    // The unknown telegram repeats what the window showed.
    QCOMPARE(enArchivo.at(1).Motor, QStringLiteral("Motor2"));
    QCOMPARE(enArchivo.at(1).Temperatura, QStringLiteral("27"));
    // The state: what the window shows now, with its picture and its client.
    QTRY_COMPARE(ultimoEstado().value(QLatin1String("Temperatura")).toString(),
                 QStringLiteral("33"));
    const QJsonObject e = ultimoEstado();
    QCOMPARE(e.value(QLatin1String("Motor")).toString(), QStringLiteral("Motor3"));
    QCOMPARE(e.value(QLatin1String("Alarma")).toString(), QStringLiteral("Activada"));
    QCOMPARE(e.value(QLatin1String("imagen")).toInt(), 3);
    QCOMPARE(e.value(QLatin1String("escucha")).toObject().value(QLatin1String("estado")),
             QJsonValue(QStringLiteral("conectado")));
    QCOMPARE(e.value(QLatin1String("escucha")).toObject().value(QLatin1String("detalle")),
             QJsonValue(QStringLiteral("127.0.0.1")));
}

void TestIntegracion::enlaceDeLaVentana()
{
    arrancar();
    QCOMPARE(integracion->estado().escucha.estado, Enlace::Estado::Cerrado);
    abrir();
    QCOMPARE(integracion->estado().escucha.estado, Enlace::Estado::Esperando);
    QCOMPARE(integracion->estado().escucha.detalle, QStringLiteral("puerto %1").arg(puerto));
    QTcpSocket* c = cliente();
    QVERIFY(c);
    QTRY_COMPARE(integracion->estado().escucha.estado, Enlace::Estado::Conectado);
    c->disconnectFromHost();
    QTRY_COMPARE(integracion->estado().escucha.estado, Enlace::Estado::Esperando);
    // Its close box takes the link with the window.
    w->close();
    QTRY_COMPARE(integracion->estado().escucha.estado, Enlace::Estado::Cerrado);
    QTRY_COMPARE(ultimoEstado()
                     .value(QLatin1String("escucha"))
                     .toObject()
                     .value(QLatin1String("estado"))
                     .toString(),
                 QStringLiteral("cerrado"));
    // The port taken by someone else: the link says why.
    QTcpServer ocupante;
    QVERIFY(ocupante.listen(QHostAddress::Any, puerto));
    abrir();
    QCOMPARE(integracion->estado().escucha.estado, Enlace::Estado::Fallo);
    QVERIFY2(integracion->estado().escucha.detalle.contains(QStringLiteral("en uso")),
             qPrintable(integracion->estado().escucha.detalle));
}

void TestIntegracion::brokerAusenteNoFrenaElRegistro()
{
    arrancar(true);
    abrir();
    QTcpSocket* c = cliente();
    QVERIFY(c);
    // Every telegram is recorded as it comes although the broker never answers;
    // what waits for the broker is bounded and the rest is counted.
    for (int i = 1; i <= 30; ++i) {
        c->write(QByteArrayLiteral("Mo1aM") + QByteArray::number(10 + i));
        QTRY_COMPARE_WITH_TIMEOUT(pruebas::contarEnArchivo(ruta), qint64(i), 2000);
    }
    QVERIFY(!integracion->publicador()->conectado());
    QVERIFY(integracion->publicador()->descartados() >= 25);
}

void TestIntegracion::ajustesMalosSeDicen()
{
    qputenv("BASESTATION_MQTT", "ftp://u:no-la-digas@broker/p");
    qputenv("BASESTATION_WEB", "127.0.0.1");
    pruebas::BitacoraGrabada bitacora;
    const std::unique_ptr<Integracion> nada = Integracion::desdeEntorno();
    qunsetenv("BASESTATION_MQTT");
    qunsetenv("BASESTATION_WEB");
    QVERIFY(!nada);
    QCOMPARE(avisos->avisos.size(), 1);
    const pruebas::Aviso& aviso = avisos->avisos.first();
    QCOMPARE(aviso.titulo, QStringLiteral("Integración"));
    QVERIFY(!aviso.bloqueante);
    QVERIFY(aviso.texto.contains(QLatin1String("BASESTATION_MQTT")));
    QVERIFY(aviso.texto.contains(QLatin1String("BASESTATION_WEB")));
    QVERIFY(!aviso.texto.contains(QLatin1String("no-la-digas")));
    // Once on standard error, in the integration's category.
    QCOMPARE(bitacora.categoriasDe(QStringLiteral("BASESTATION_MQTT")),
             QStringList{QStringLiteral("basestation.integracion")});
}

QTEST_MAIN(TestIntegracion)
#include "test_integracion.moc"
