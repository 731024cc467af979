// The integration's settings from the environment, and the JSON of its messages.

#include "basestation/integracion/ajustes.h"
#include "basestation/integracion/descubrimiento.h"
#include "basestation/integracion/mensajes.h"
#include "basestation/integracion/planta.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace basestation::integracion;

namespace {

const QString kClave = QStringLiteral("Cl4ve:secreta@#");

QProcessEnvironment entorno(std::initializer_list<std::pair<const char*, QString>> valores)
{
    QProcessEnvironment e;
    for (const auto& [nombre, valor] : valores)
        e.insert(QLatin1String(nombre), valor);
    return e;
}

// A URL with the password, percent-encoded as a URL must carry it.
QString conClave(const char* antes, const char* despues)
{
    return QLatin1String(antes) + QString::fromLatin1(QUrl::toPercentEncoding(kClave))
           + QLatin1String(despues);
}

QString escribir(const QTemporaryDir& dir, const char* nombre, const QByteArray& contenido)
{
    const QString ruta = dir.filePath(QLatin1String(nombre));
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("no se puede escribir %s", nombre);
    f.write(contenido);
    return ruta;
}

} // namespace

class TestAjustes : public QObject {
    Q_OBJECT
private slots:
    void urlMqtt_data();
    void urlMqtt();
    void urlMqttMala_data();
    void urlMqttMala();
    void direccionWeb_data();
    void direccionWeb();
    void nadaPedido();
    void nombreDeEstacion_data();
    void nombreDeEstacion();
    void colaYArchivos();
    void jsonDeRegistro();
    void jsonDeEstado();
    void horaIsoConDesplazamiento();
    void descubrimiento_data();
    void descubrimiento();
    void gradosDeLaTemperatura_data();
    void gradosDeLaTemperatura();
    void configuracionesDeDescubrimiento();
    void planta_data();
    void planta();
    void duracion_data();
    void duracion();
};

void TestAjustes::urlMqtt_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("servidor");
    QTest::addColumn<int>("puerto");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("contrasena");
    QTest::addColumn<QString>("prefijo");
    QTest::addColumn<QString>("descripcion");

    QTest::newRow("simple") << "mqtt://broker.planta/calimbra"
                            << "broker.planta" << 1883 << false << ""
                            << ""
                            << "calimbra"
                            << "mqtt://broker.planta:1883/calimbra";
    QTest::newRow("puerto y niveles") << "mqtt://10.0.0.5:11883/planta/norte/"
                                      << "10.0.0.5" << 11883 << false << ""
                                      << ""
                                      << "planta/norte"
                                      << "mqtt://10.0.0.5:11883/planta/norte";
    QTest::newRow("tls, 8883") << "mqtts://broker/p"
                               << "broker" << 8883 << true << ""
                               << ""
                               << "p"
                               << "mqtts://broker:8883/p";
    QTest::newRow("usuario y clave codificados")
        << "mqtt://est%C3%A1:Cl4ve%3Asecreta%40%23@broker:1884/p"
        << "broker" << 1884 << false << QString::fromUtf8("está") << kClave << "p"
        << QString::fromUtf8("mqtt://está@broker:1884/p");
    QTest::newRow("solo usuario, IPv6") << "MQTTS://lector@[::1]/p"
                                        << "::1" << 8883 << true << "lector"
                                        << ""
                                        << "p"
                                        << "mqtts://lector@[::1]:8883/p";
    QTest::newRow("sin prefijo") << "mqtt://broker"
                                 << "broker" << 1883 << false << ""
                                 << ""
                                 << "basestation"
                                 << "mqtt://broker:1883/basestation";
}

void TestAjustes::urlMqtt()
{
    QFETCH(QString, url);
    QString error;
    const std::optional<AjustesMqtt> a = leerUrlMqtt(url, &error);
    QVERIFY2(a, qPrintable(error));
    QTEST(a->servidor, "servidor");
    QTEST(int(a->puerto), "puerto");
    QTEST(a->tls, "tls");
    QTEST(a->usuario, "usuario");
    QTEST(a->contrasena, "contrasena");
    QTEST(a->prefijo, "prefijo");
    // What the log shows of the broker: never the password.
    QTEST(a->descripcion(), "descripcion");
}

void TestAjustes::urlMqttMala_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("dice");

    QTest::newRow("otro esquema") << conClave("http://u:", "@broker/p") << "no es una dirección";
    QTest::newRow("sin esquema") << "broker:1883/p"
                                 << "no es una dirección";
    QTest::newRow("sin servidor") << "mqtt:///p"
                                  << "falta el servidor";
    QTest::newRow("puerto cero") << conClave("mqtt://u:", "@broker:0/p")
                                 << "el puerto no es válido";
    QTest::newRow("clave sin usuario") << conClave("mqtt://:", "@broker/p") << "falta el usuario";
    QTest::newRow("comodín en el prefijo") << "mqtt://broker/planta/+/x"
                                           << "el prefijo";
    QTest::newRow("almohadilla") << "mqtt://broker/planta%23"
                                 << "el prefijo";
    QTest::newRow("nivel vacío") << "mqtt://broker/planta//norte"
                                 << "el prefijo";
    QTest::newRow("consulta") << "mqtt://broker/p?clave=1"
                              << "no lleva";
}

void TestAjustes::urlMqttMala()
{
    QFETCH(QString, url);
    QFETCH(QString, dice);
    QString error;
    QVERIFY(!leerUrlMqtt(url, &error));
    QVERIFY2(error.startsWith(QLatin1String("BASESTATION_MQTT")), qPrintable(error));
    QVERIFY2(error.contains(dice), qPrintable(error));
    QVERIFY2(!error.contains(QLatin1String("secreta")) && !error.contains(QLatin1String("Cl4ve")),
             qPrintable(error));
}

void TestAjustes::direccionWeb_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("vale");
    QTest::addColumn<QString>("direccion");
    QTest::addColumn<int>("puerto");

    QTest::newRow("red local") << "0.0.0.0:8080" << true << "0.0.0.0" << 8080;
    QTest::newRow("solo esta máquina") << "127.0.0.1:8080" << true << "127.0.0.1" << 8080;
    QTest::newRow("localhost") << "localhost:80" << true << "127.0.0.1" << 80;
    QTest::newRow("todas, vacío") << ":9000" << true << QHostAddress(QHostAddress::Any).toString()
                                  << 9000;
    QTest::newRow("todas, asterisco")
        << "*:9000" << true << QHostAddress(QHostAddress::Any).toString() << 9000;
    QTest::newRow("IPv6") << "[::1]:8443" << true << "::1" << 8443;
    QTest::newRow("puerto libre") << "127.0.0.1:0" << true << "127.0.0.1" << 0;
    QTest::newRow("sin puerto") << "127.0.0.1" << false << "" << 0;
    QTest::newRow("puerto grande") << "127.0.0.1:65536" << false << "" << 0;
    QTest::newRow("puerto no numérico") << "127.0.0.1:http" << false << "" << 0;
    QTest::newRow("nombre") << "estacion.planta:8080" << false << "" << 0;
}

void TestAjustes::direccionWeb()
{
    QFETCH(QString, texto);
    QFETCH(bool, vale);
    QString error;
    const std::optional<AjustesWeb> a = leerDireccionWeb(texto, &error);
    QCOMPARE(a.has_value(), vale);
    if (!vale) {
        QVERIFY2(error.startsWith(QLatin1String("BASESTATION_WEB:")), qPrintable(error));
        QVERIFY2(error.contains(texto), qPrintable(error));
        return;
    }
    QTEST(a->direccion.toString(), "direccion");
    QTEST(int(a->puerto), "puerto");
}

void TestAjustes::nadaPedido()
{
    const AjustesIntegracion a = leerAjustes(entorno({}));
    QVERIFY(!a.activa());
    QVERIFY(a.errores.isEmpty());
    QVERIFY(nombreValido(a.estacion));
}

void TestAjustes::nombreDeEstacion_data()
{
    QTest::addColumn<QString>("pedido");
    QTest::addColumn<bool>("vale");

    QTest::newRow("sencillo") << "planta-norte_1" << true;
    QTest::newRow("con espacios y acentos") << QString::fromUtf8("Depósito Sur") << true;
    QTest::newRow("barra") << "a/b" << false;
    QTest::newRow("más") << "a+b" << false;
    QTest::newRow("almohadilla") << "a#" << false;
    QTest::newRow("control") << QStringLiteral("a\nb") << false;
    QTest::newRow("largo") << QString(101, u'x') << false;
}

void TestAjustes::nombreDeEstacion()
{
    QFETCH(QString, pedido);
    QFETCH(bool, vale);
    const AjustesIntegracion a = leerAjustes(
        entorno({{"BASESTATION_NAME", pedido}, {"BASESTATION_WEB", QStringLiteral(":0")}}));
    QVERIFY(a.web);
    QCOMPARE(a.errores.isEmpty(), vale);
    QCOMPARE(a.estacion, vale ? pedido : nombrePredeterminado());
    QVERIFY(nombreValido(a.estacion));
}

void TestAjustes::colaYArchivos()
{
    QTemporaryDir dir;
    const QString clave = escribir(dir, "clave", kClave.toUtf8() + "\r\n");
    const QString token = escribir(dir, "token", "t0ken\n");
    const QString vacio = escribir(dir, "vacio", "");
    const QString url = QStringLiteral("mqtts://estacion@localhost:8883/p");

    AjustesIntegracion a = leerAjustes(entorno({{"BASESTATION_MQTT", url},
                                                {"BASESTATION_MQTT_PASSWORD_FILE", clave},
                                                {"BASESTATION_MQTT_QUEUE", QStringLiteral("25")},
                                                {"BASESTATION_WEB", QStringLiteral(":0")},
                                                {"BASESTATION_WEB_TOKEN_FILE", token}}));
    QVERIFY2(a.errores.isEmpty(), qPrintable(a.errores.join(u'\n')));
    QCOMPARE(a.mqtt->contrasena, kClave);
    QCOMPARE(a.mqtt->capacidadCola, 25);
    QCOMPARE(a.web->token, QStringLiteral("t0ken"));

    // A bad queue size is said and the default kept; MQTT stays on.
    a = leerAjustes(
        entorno({{"BASESTATION_MQTT", url}, {"BASESTATION_MQTT_QUEUE", QStringLiteral("0")}}));
    QVERIFY(a.mqtt);
    QCOMPARE(a.mqtt->capacidadCola, kColaPredeterminada);
    QCOMPARE(a.errores.size(), 1);
    QVERIFY(a.errores.first().startsWith(QLatin1String("BASESTATION_MQTT_QUEUE")));

    // A CA file that is not there: nothing is published rather than trusting less.
    a = leerAjustes(entorno(
        {{"BASESTATION_MQTT", url}, {"BASESTATION_MQTT_CA", dir.filePath(QStringLiteral("no"))}}));
    QVERIFY(!a.mqtt);
    QVERIFY(a.errores.first().startsWith(QLatin1String("BASESTATION_MQTT_CA")));

    // A token file that is empty or missing would open the view to everyone: no view.
    for (const QString& archivo : {vacio, dir.filePath(QStringLiteral("no"))}) {
        a = leerAjustes(entorno({{"BASESTATION_WEB", QStringLiteral(":0")},
                                 {"BASESTATION_WEB_TOKEN", QStringLiteral("x")},
                                 {"BASESTATION_WEB_TOKEN_FILE", archivo}}));
        QVERIFY(!a.web);
        QCOMPARE(a.errores.size(), 1);
        QVERIFY(a.errores.first().contains(QLatin1String("no se sirve")));
    }
    // The password's file is named in a message; the password never is.
    a = leerAjustes(entorno({{"BASESTATION_MQTT", QStringLiteral("mqtt://broker/p")},
                             {"BASESTATION_MQTT_PASSWORD_FILE", clave}}));
    QVERIFY(!a.mqtt);
    QVERIFY(a.errores.first().contains(QLatin1String("falta el usuario")));
    QVERIFY(!a.errores.first().contains(kClave));
}

void TestAjustes::jsonDeRegistro()
{
    // Every byte of a Latin-1 temperature, NUL included, reaches the JSON as its
    // character; the fields keep the names of the table's columns.
    const QString temperatura = QString::fromLatin1("2\0\xe9\xff\"<", 6);
    const RegistroPublicado r{
        42,           QStringLiteral("Motor2"),   QStringLiteral("21/12/2003"),
        temperatura,  QStringLiteral("Activada"), QStringLiteral("14:03:22"),
        1072015402123};
    const QJsonObject o = jsonRegistro(r, QStringLiteral("sur"));
    QCOMPARE(o.value(QLatin1String("clave")).toInteger(), 42);
    QCOMPARE(o.value(QLatin1String("estacion")).toString(), QStringLiteral("sur"));
    QCOMPARE(o.value(QLatin1String("Motor")).toString(), QStringLiteral("Motor2"));
    QCOMPARE(o.value(QLatin1String("Fecha")).toString(), QStringLiteral("21/12/2003"));
    QCOMPARE(o.value(QLatin1String("Alarma")).toString(), QStringLiteral("Activada"));
    QCOMPARE(o.value(QLatin1String("Hora")).toString(), QStringLiteral("14:03:22"));
    const QJsonObject leido = QJsonDocument::fromJson(compacto(o)).object();
    QCOMPARE(leido.value(QLatin1String("Temperatura")).toString(), temperatura);
    QCOMPARE(
        QDateTime::fromString(leido.value(QLatin1String("guardado")).toString(), Qt::ISODateWithMs)
            .toMSecsSinceEpoch(),
        r.guardadoMs);
}

void TestAjustes::jsonDeEstado()
{
    EstadoEstacion e;
    e.Motor = QStringLiteral("Motor3");
    e.Alarma = QStringLiteral("Inactivo");
    e.Temperatura = QStringLiteral("30");
    e.imagen = 2;
    e.serie = {Enlace::Estado::Fallo, QStringLiteral("no existe /dev/ttyS0")};
    e.escucha = {Enlace::Estado::Conectado, QStringLiteral("10.0.0.7")};
    const QJsonObject o = jsonEstado(e, QStringLiteral("sur"));
    QCOMPARE(o.value(QLatin1String("imagen")).toInt(), 2);
    QCOMPARE(o.value(QLatin1String("serie")).toObject().value(QLatin1String("estado")).toString(),
             QStringLiteral("fallo"));
    QCOMPARE(
        o.value(QLatin1String("escucha")).toObject().value(QLatin1String("detalle")).toString(),
        QStringLiteral("10.0.0.7"));
    QVERIFY(!o.contains(QLatin1String("cambiado")));
    // The time it changed is no part of what changed.
    EstadoEstacion despues = e;
    despues.cambiadoMs = 5;
    QVERIFY(despues.mismoContenido(e));
    despues.escucha.detalle = QStringLiteral("10.0.0.8");
    QVERIFY(!despues.mismoContenido(e));
}

void TestAjustes::horaIsoConDesplazamiento()
{
    // Read back by any ISO 8601 reader to the same instant, with the offset written.
    for (const QByteArray& zona : {QByteArrayLiteral("UTC"), QByteArrayLiteral("Europe/Madrid"),
                                   QByteArrayLiteral("America/Lima")}) {
        qputenv("TZ", zona);
        const qint64 ms = 1718000000123;
        const QString iso = textoIso(ms);
        QVERIFY2(QDateTime::fromString(iso, Qt::ISODateWithMs).toMSecsSinceEpoch() == ms,
                 qPrintable(iso));
        QVERIFY2(iso.endsWith(u'Z') || iso.at(iso.size() - 6) == u'+'
                     || iso.at(iso.size() - 6) == u'-',
                 qPrintable(iso));
        QVERIFY2(iso.contains(QLatin1String(".123")), qPrintable(iso));
    }
    qunsetenv("TZ");
}

void TestAjustes::descubrimiento_data()
{
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("prefijo"); // empty: off
    QTest::addColumn<bool>("error");
    QTest::newRow("sin variable") << QString() << QString() << false;
    QTest::newRow("off") << QStringLiteral("off") << QString() << false;
    QTest::newRow("0") << QStringLiteral("0") << QString() << false;
    QTest::newRow("on") << QStringLiteral("on") << QStringLiteral("homeassistant") << false;
    QTest::newRow("Sí") << QStringLiteral("Sí") << QStringLiteral("homeassistant") << false;
    QTest::newRow("1") << QStringLiteral("1") << QStringLiteral("homeassistant") << false;
    QTest::newRow("prefijo propio")
        << QStringLiteral("casa/ha") << QStringLiteral("casa/ha") << false;
    QTest::newRow("comodín") << QStringLiteral("ha/#") << QString() << true;
    QTest::newRow("nivel vacío") << QStringLiteral("ha//x") << QString() << true;
}

void TestAjustes::descubrimiento()
{
    QFETCH(QString, valor);
    QFETCH(QString, prefijo);
    QFETCH(bool, error);
    const AjustesIntegracion a
        = leerAjustes(entorno({{"BASESTATION_MQTT", QStringLiteral("mqtt://broker/p")},
                               {"BASESTATION_MQTT_DISCOVERY", valor}}));
    // A bad value leaves discovery off, and the reports still go out.
    QVERIFY(a.mqtt);
    QCOMPARE(a.mqtt->descubrimiento, prefijo);
    QCOMPARE(a.errores.size(), error ? 1 : 0);
    if (error)
        QVERIFY(a.errores.first().contains(QLatin1String("BASESTATION_MQTT_DISCOVERY")));
}

void TestAjustes::gradosDeLaTemperatura_data()
{
    QTest::addColumn<QString>("temperatura");
    QTest::addColumn<QJsonValue>("grados");
    QTest::newRow("entero") << QStringLiteral("27") << QJsonValue(27.0);
    QTest::newRow("coma") << QStringLiteral("27,5") << QJsonValue(27.5);
    QTest::newRow("punto y signo") << QStringLiteral("-3.25") << QJsonValue(-3.25);
    QTest::newRow("CR LF") << QStringLiteral("\r\n") << QJsonValue(QJsonValue::Null);
    QTest::newRow("vacía") << QString() << QJsonValue(QJsonValue::Null);
    QTest::newRow("texto") << QStringLiteral("hola") << QJsonValue(QJsonValue::Null);
    QTest::newRow("con blanco") << QStringLiteral("27 ") << QJsonValue(QJsonValue::Null);
    QTest::newRow("Latin-1 y NUL")
        << QString::fromLatin1("\xe9\0", 2) << QJsonValue(QJsonValue::Null);
}

void TestAjustes::gradosDeLaTemperatura()
{
    QFETCH(QString, temperatura);
    QFETCH(QJsonValue, grados);
    // Beside the text as stored, in the report and in the state alike.
    RegistroPublicado r;
    r.Temperatura = temperatura;
    EstadoEstacion e;
    e.Temperatura = temperatura;
    for (const QJsonObject& o :
         {jsonRegistro(r, QStringLiteral("s")), jsonEstado(e, QStringLiteral("s"))}) {
        const QJsonObject leido = QJsonDocument::fromJson(compacto(o)).object();
        QCOMPARE(leido.value(QLatin1String("grados")), grados);
        QCOMPARE(leido.value(QLatin1String("Temperatura")).toString(), temperatura);
    }
}

void TestAjustes::configuracionesDeDescubrimiento()
{
    const Descubrimiento d{QStringLiteral("homeassistant"), QStringLiteral("p/Depósito norte/"),
                           QStringLiteral("Depósito norte"),
                           QStringLiteral("12345678-aaaa-4bbb-8ccc-1234567890ab"),
                           QStringLiteral("1.2")};
    const auto configs = configuracionesDescubrimiento(d);
    QCOMPARE(configs.size(), 5);
    QSet<QString> unicos;
    for (const auto& [tema, carga] : configs) {
        QJsonParseError fallo;
        const QJsonObject c = QJsonDocument::fromJson(carga, &fallo).object();
        QCOMPARE(fallo.error, QJsonParseError::NoError);
        // A name with blanks and accents stays in the topics it points at, never in the
        // discovery topic's ids.
        QVERIFY2(
            QRegularExpression(
                QStringLiteral(
                    "^homeassistant/(sensor|binary_sensor)/[a-zA-Z0-9_-]+/[a-zA-Z0-9_-]+/config$"))
                .match(tema)
                .hasMatch(),
            qPrintable(tema));
        QCOMPARE(c.value(QLatin1String("state_topic")).toString(),
                 QStringLiteral("p/Depósito norte/estado"));
        QCOMPARE(c.value(QLatin1String("device")).toObject().value(QLatin1String("sw_version")),
                 QJsonValue(QStringLiteral("1.2")));
        unicos << c.value(QLatin1String("unique_id")).toString();
    }
    QCOMPARE(unicos.size(), 5);
}

void TestAjustes::planta_data()
{
    QTest::addColumn<QString>("db");
    QTest::addColumn<QString>("silencio");
    QTest::addColumn<int>("segundos"); // -1: no plant
    QTest::addColumn<bool>("error");
    QTest::newRow("archivo") << QStringLiteral("/tmp/TEMPERATURA.mdb") << QString() << -1 << false;
    QTest::newRow("servidor") << QStringLiteral("postgresql://u@h/b") << QString() << 30 << false;
    QTest::newRow("umbral") << QStringLiteral("postgresql://u@h/b") << QStringLiteral("6") << 6
                            << false;
    QTest::newRow("umbral malo") << QStringLiteral("postgresql://u@h/b") << QStringLiteral("0")
                                 << 30 << true;
    QTest::newRow("umbral texto") << QStringLiteral("postgresql://u@h/b")
                                  << QStringLiteral("medio minuto") << 30 << true;
}

void TestAjustes::planta()
{
    QFETCH(QString, db);
    QFETCH(QString, silencio);
    QFETCH(int, segundos);
    QFETCH(bool, error);
    const AjustesIntegracion a
        = leerAjustes(entorno({{"BASESTATION_DB", db}, {"BASESTATION_PLANT_SILENCE", silencio}}));
    // A server alone is enough for the integration: the plant needs nothing else.
    QCOMPARE(a.activa(), segundos >= 0);
    QCOMPARE(a.planta.has_value(), segundos >= 0);
    if (a.planta) {
        QCOMPARE(a.planta->url, db);
        QCOMPARE(a.planta->silencioMaximoS, segundos);
    }
    QCOMPARE(a.errores.size(), error ? 1 : 0);
}

void TestAjustes::duracion_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("texto");
    QTest::newRow("0") << qint64(0) << QStringLiteral("0 s");
    QTest::newRow("59,9 s") << qint64(59999) << QStringLiteral("59 s");
    QTest::newRow("1 min") << qint64(60000) << QStringLiteral("1 min 00 s");
    QTest::newRow("1 h") << qint64(3600000 + 5 * 60000) << QStringLiteral("1 h 05 min");
    QTest::newRow("días") << qint64(2 * 86400000LL + 3 * 3600000) << QStringLiteral("2 d 3 h");
    QTest::newRow("negativo") << qint64(-5000) << QStringLiteral("0 s");
}

void TestAjustes::duracion()
{
    QFETCH(qint64, ms);
    QFETCH(QString, texto);
    QCOMPARE(textoDuracion(ms), texto);
}

QTEST_GUILESS_MAIN(TestAjustes)
#include "test_ajustes.moc"
