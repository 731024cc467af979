/*
 * Runs mosquitto and mosquitto_sub as child processes. A Broker writes its configuration when
 * built and may then be started and stopped repeatedly on the same port and folder, which is how
 * stored sessions outlast a stop. A Suscriptor takes the port when built and gathers the client's
 * output, one line per message, which mensajes parses on each call.
 */
#include "mosquittoprueba.h"
#include "red.h"

#include <QFile>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTest>

#include <unistd.h>

namespace pruebas {

Broker::Broker(const QString& carpeta) : carpeta_(carpeta)
{
    puerto = puertoLibre();
    QFile conf(carpeta_ + QStringLiteral("/mosquitto.conf"));
    if (!conf.open(QIODevice::WriteOnly))
        qFatal("no se puede escribir la configuración de mosquitto");
    QByteArray texto;
    // As root mosquitto would become the user mosquitto, who cannot write here.
    if (geteuid() == 0)
        texto += "user root\n";
    texto += "allow_anonymous true\npersistence true\npersistence_location "
             + QFile::encodeName(carpeta_) + "/\nlistener " + QByteArray::number(puerto)
             + " 127.0.0.1\n";
    conf.write(texto);
}

Broker::~Broker() { detener(); }

bool Broker::arrancar()
{
    proceso_.setProgram(QStringLiteral("mosquitto"));
    proceso_.setArguments({QStringLiteral("-c"), carpeta_ + QStringLiteral("/mosquitto.conf")});
    proceso_.start();
    if (!proceso_.waitForStarted(5000))
        return false;
    // A started process may not be listening yet, so connections are tried, each for up to 100 ms,
    // until one is accepted.
    return QTest::qWaitFor(
        [this] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, puerto);
            return s.waitForConnected(100);
        },
        10000);
}

void Broker::detener()
{
    if (proceso_.state() == QProcess::NotRunning)
        return;
    // The polite signal comes first because mosquitto saves its persistent state on an orderly
    // exit; kill() would lose what is not yet on disk.
    proceso_.terminate();
    if (!proceso_.waitForFinished(10000))
        proceso_.kill();
    proceso_.waitForFinished(5000);
}

Suscriptor::Suscriptor(const Broker& broker, const QString& sesion)
{
    proceso_.setProgram(QStringLiteral("mosquitto_sub"));
    // Here -c with the fixed id in -i asks for a session the broker keeps, and -F prints the
    // retained flag, topic and payload with tabs between.
    proceso_.setArguments({QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                           QString::number(broker.puerto), QStringLiteral("-q"),
                           QStringLiteral("1"), QStringLiteral("-c"), QStringLiteral("-i"), sesion,
                           QStringLiteral("-t"), QStringLiteral("p/#"), QStringLiteral("-F"),
                           QStringLiteral("%r\t%t\t%p")});
    proceso_.start();
    proceso_.waitForStarted(5000);
}

Suscriptor::~Suscriptor()
{
    proceso_.terminate();
    if (!proceso_.waitForFinished(5000))
        proceso_.kill();
    proceso_.waitForFinished(5000);
}

QList<MensajeMqtt> Suscriptor::mensajes(const QString& final)
{
    // All output is kept and parsed afresh, so each call returns the messages from the beginning,
    // not just the new ones.
    leido_ += proceso_.readAllStandardOutput();
    QList<MensajeMqtt> lista;
    const QList<QByteArray> lineas = leido_.split('\n');
    // The piece after the last newline is empty or a line still arriving; it waits for a later
    // call.
    for (qsizetype i = 0; i + 1 < lineas.size(); ++i) {
        const QList<QByteArray> partes = lineas.at(i).split('\t');
        if (partes.size() < 3)
            continue;
        // The payload is cut by position since it may hold tabs itself: for "1", "p/a/registro"
        // and two tabs it starts at 1 + 12 + 2 = 15. One that is no JSON object gives an empty
        // carga.
        MensajeMqtt m{
            partes.at(0) == "1", QString::fromUtf8(partes.at(1)),
            QJsonDocument::fromJson(lineas.at(i).mid(partes.at(0).size() + partes.at(1).size() + 2))
                .object()};
        if (final.isEmpty() || m.tema.endsWith(u'/' + final))
            lista << m;
    }
    return lista;
}

QList<qint64> Suscriptor::claves()
{
    QList<qint64> c;
    // A message without a numeric clave counts as 0 and is not dropped.
    for (const MensajeMqtt& m : mensajes(QStringLiteral("registro")))
        c << m.carga.value(QLatin1String("clave")).toInteger();
    return c;
}

} // namespace pruebas
