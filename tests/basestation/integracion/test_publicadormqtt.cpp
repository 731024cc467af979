// The MQTT publisher against Debian's mosquitto, started here on a free loopback
// port: order, the retained state, the bounded queue while the broker is away,
// and the orderly goodbye. The real program's part is in tests/integracion.

#include "basestation/integracion/publicadormqtt.h"
#include "tests/common/mosquittoprueba.h"
#include "tests/common/red.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <unistd.h>

using namespace basestation::integracion;

namespace {

using Mensaje = pruebas::MensajeMqtt;
using pruebas::Broker;
using pruebas::Suscriptor;

RegistroPublicado registro(qint64 clave)
{
    return {clave,
            QStringLiteral("Motor2"),
            QStringLiteral("21/12/2003"),
            QString::number(20 + clave % 10),
            QStringLiteral("Activada"),
            QStringLiteral("10:00:00"),
            1072000000000 + clave};
}

QList<qint64> desde(qint64 primera, qint64 ultima)
{
    QList<qint64> l;
    for (qint64 c = primera; c <= ultima; ++c)
        l << c;
    return l;
}

QStringList avisosMqtt;
QStringList avisosHilos;

void grabar(QtMsgType, const QMessageLogContext& contexto, const QString& texto)
{
    if (qstrcmp(contexto.category, "basestation.mqtt") == 0)
        avisosMqtt << texto;
    if (qstrcmp(contexto.category, "estaciones.hilos") == 0)
        avisosHilos << texto;
}

// The threads of this process, as the system counts them.
int hilosDelProceso()
{
    int n = 0;
    for (QDirIterator i(QStringLiteral("/proc/self/task"), QDir::Dirs | QDir::NoDotAndDotDot);
         i.hasNext(); i.next())
        ++n;
    return n;
}

} // namespace

class TestPublicadorMqtt : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void publicaCadaRegistroEnOrden();
    void estadoRetenidoYConexion();
    void colaAcotadaMientrasFaltaElBroker();
    void corteSinPerdida();
    void despedidaOrdenada();
    void finConBrokerMudo();

private:
    AjustesMqtt ajustes(int cola = kColaPredeterminada) const;
    // Waits until the subscriber's session exists at the broker.
    bool esperarSuscriptor(Suscriptor& sub);

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<Broker> broker;
    QtMessageHandler anterior = nullptr;
};

void TestPublicadorMqtt::init()
{
    dir = std::make_unique<QTemporaryDir>();
    broker = std::make_unique<Broker>(dir->path());
    QVERIFY(broker->arrancar());
    avisosMqtt.clear();
    avisosHilos.clear();
    anterior = qInstallMessageHandler(grabar);
}

void TestPublicadorMqtt::cleanup()
{
    qInstallMessageHandler(anterior);
    broker.reset();
    dir.reset();
}

AjustesMqtt TestPublicadorMqtt::ajustes(int cola) const
{
    AjustesMqtt a;
    a.servidor = QStringLiteral("127.0.0.1");
    a.puerto = broker->puerto;
    a.prefijo = QStringLiteral("p");
    a.capacidadCola = cola;
    a.keepaliveS = 5;
    return a;
}

bool TestPublicadorMqtt::esperarSuscriptor(Suscriptor& sub)
{
    // A retained mark of our own comes back once the subscription stands.
    QProcess pub;
    pub.start(QStringLiteral("mosquitto_pub"),
              {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
               QString::number(broker->puerto), QStringLiteral("-q"), QStringLiteral("1"),
               QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("p/listo"),
               QStringLiteral("-m"), QStringLiteral("{}")});
    pub.waitForFinished(5000);
    return QTest::qWaitFor([&] { return !sub.mensajes(QStringLiteral("listo")).isEmpty(); }, 10000);
}

void TestPublicadorMqtt::publicaCadaRegistroEnOrden()
{
    Suscriptor sub(*broker, QStringLiteral("s1"));
    QVERIFY(esperarSuscriptor(sub));
    PublicadorMqtt p(ajustes(), QStringLiteral("este"));
    QCOMPARE(p.tema(QStringLiteral("registro")), QStringLiteral("p/este/registro"));
    for (qint64 c = 1; c <= 200; ++c)
        p.publicarRegistro(registro(c));
    QTRY_COMPARE_WITH_TIMEOUT(sub.claves().size(), 200, 15000);
    QCOMPARE(sub.claves(), desde(1, 200));
    const Mensaje m = sub.mensajes(QStringLiteral("registro")).at(41);
    QVERIFY(!m.retenido);
    QCOMPARE(m.tema, QStringLiteral("p/este/registro"));
    QCOMPARE(m.carga.value(QLatin1String("estacion")).toString(), QStringLiteral("este"));
    QCOMPARE(m.carga.value(QLatin1String("Temperatura")).toString(), QStringLiteral("22"));
    QCOMPARE(m.carga.value(QLatin1String("Fecha")).toString(), QStringLiteral("21/12/2003"));
    QVERIFY(p.conectado());
    QCOMPARE(p.descartados(), 0u);
}

void TestPublicadorMqtt::estadoRetenidoYConexion()
{
    {
        PublicadorMqtt p(ajustes(), QStringLiteral("este"));
        for (int t = 20; t <= 30; ++t) {
            EstadoEstacion e;
            e.Temperatura = QString::number(t);
            e.imagen = t % 6 + 1;
            p.publicarEstado(e);
        }
        p.publicarRegistro(registro(1));
        QTRY_VERIFY(p.conectado());
        // A subscriber that comes later gets the last state, retained.
        Suscriptor tarde(*broker, QStringLiteral("tarde"));
        QTRY_VERIFY_WITH_TIMEOUT(!tarde.mensajes(QStringLiteral("estado")).isEmpty()
                                     && tarde.mensajes(QStringLiteral("estado"))
                                                .last()
                                                .carga.value(QLatin1String("Temperatura"))
                                            == QStringLiteral("30"),
                                 10000);
        const Mensaje estado = tarde.mensajes(QStringLiteral("estado")).last();
        QVERIFY(estado.retenido);
        QCOMPARE(estado.carga.value(QLatin1String("descartados")).toInt(-1), 0);
        QTRY_VERIFY(!tarde.mensajes(QStringLiteral("conexion")).isEmpty());
        const Mensaje conexion = tarde.mensajes(QStringLiteral("conexion")).first();
        QVERIFY(conexion.retenido);
        QCOMPARE(conexion.carga.value(QLatin1String("en_linea")).toBool(false), true);
        // The report is not retained: a subscriber that came late does not get it.
        QTest::qWait(300);
        QVERIFY(tarde.mensajes(QStringLiteral("registro")).isEmpty());
    }
}

void TestPublicadorMqtt::colaAcotadaMientrasFaltaElBroker()
{
    Suscriptor sub(*broker, QStringLiteral("s2"));
    QVERIFY(esperarSuscriptor(sub));
    PublicadorMqtt p(ajustes(20), QStringLiteral("este"));
    EstadoEstacion e;
    e.Temperatura = QStringLiteral("21");
    p.publicarEstado(e);
    p.publicarRegistro(registro(1));
    QTRY_COMPARE_WITH_TIMEOUT(sub.claves(), QList<qint64>{1}, 10000);

    broker->detener();
    QTRY_VERIFY(!p.conectado());
    // 50 reports while the broker is away: the queue keeps the newest 20.
    for (qint64 c = 2; c <= 51; ++c)
        p.publicarRegistro(registro(c));
    QCOMPARE(p.descartados(), 30u);
    QVERIFY(broker->arrancar());
    QTRY_COMPARE_WITH_TIMEOUT(sub.claves().size(), 21, 20000);
    QCOMPARE(sub.claves(), QList<qint64>{1} + desde(32, 51));
    // The count is told when the broker is back: in the log and in the state.
    QTRY_VERIFY(std::any_of(avisosMqtt.begin(), avisosMqtt.end(), [](const QString& t) {
        return t.contains(QStringLiteral("se descartaron 30 mensajes"));
    }));
    QTRY_VERIFY_WITH_TIMEOUT(!sub.mensajes(QStringLiteral("estado")).isEmpty()
                                 && sub.mensajes(QStringLiteral("estado"))
                                            .last()
                                            .carga.value(QLatin1String("descartados"))
                                            .toInt()
                                        == 30,
                             10000);
}

void TestPublicadorMqtt::corteSinPerdida()
{
    Suscriptor sub(*broker, QStringLiteral("s3"));
    QVERIFY(esperarSuscriptor(sub));
    PublicadorMqtt p(ajustes(), QStringLiteral("este"));
    for (qint64 c = 1; c <= 100; ++c) {
        p.publicarRegistro(registro(c));
        // The broker goes away in the middle of the stream, with messages in flight.
        if (c == 60)
            broker->detener();
    }
    QTest::qWait(500);
    QVERIFY(broker->arrancar());
    QTRY_VERIFY_WITH_TIMEOUT(sub.claves().size() >= 100 && sub.claves().last() == 100, 20000);
    // At least once, in order: a message in flight when the broker went may come twice.
    QList<qint64> sinRepetir = sub.claves();
    sinRepetir.erase(std::unique(sinRepetir.begin(), sinRepetir.end()), sinRepetir.end());
    QCOMPARE(sinRepetir, desde(1, 100));
    QCOMPARE(p.descartados(), 0u);
}

void TestPublicadorMqtt::despedidaOrdenada()
{
    Suscriptor sub(*broker, QStringLiteral("s4"));
    QVERIFY(esperarSuscriptor(sub));
    {
        PublicadorMqtt p(ajustes(), QStringLiteral("este"));
        QTRY_VERIFY(p.conectado());
        for (qint64 c = 1; c <= 300; ++c)
            p.publicarRegistro(registro(c));
        // Gone at once: what was queued still goes out, then the off-line mark.
    }
    QTRY_COMPARE_WITH_TIMEOUT(sub.claves(), desde(1, 300), 10000);
    QTRY_VERIFY(sub.mensajes(QStringLiteral("conexion")).size() >= 2);
    QCOMPARE(sub.mensajes(QStringLiteral("conexion"))
                 .last()
                 .carga.value(QLatin1String("en_linea"))
                 .toBool(true),
             false);
}

void TestPublicadorMqtt::finConBrokerMudo()
{
    // A broker's host that never answers: the end neither waits for the system
    // to give up the connect nor leaves a thread behind.
    pruebas::EscuchaMuda mudo;
    AjustesMqtt a = ajustes();
    a.puerto = mudo.puerto();
    const int antes = hilosDelProceso();
    {
        PublicadorMqtt p(a, QStringLiteral("este"));
        p.publicarRegistro(registro(1));
        QTRY_VERIFY_WITH_TIMEOUT(mudo.conexionEsperando(), 10000);
        QCOMPARE(hilosDelProceso(), antes + 1);
        QVERIFY(!p.conectado());
    }
    // The worker was joined; its system thread ends right after it (Qt's threads
    // are detached once they are done).
    QTRY_COMPARE_WITH_TIMEOUT(hilosDelProceso(), antes, 10000);
    // Within its bound: the worker would have said it took longer.
    QVERIFY2(avisosHilos.isEmpty(), qPrintable(avisosHilos.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestPublicadorMqtt)
#include "test_publicadormqtt.moc"
