#pragma once
// Debian's mosquitto for the tests, started on a free loopback port, and
// mosquitto_sub as a subscriber: what the station publishes, read back as a
// client of the plant would.

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

namespace pruebas {

struct MensajeMqtt {
    bool retenido;
    QString tema;
    QJsonObject carga;
};

// mosquitto on 127.0.0.1 with persistence, so that a persistent subscriber's
// session survives a stop.
class Broker {
public:
    explicit Broker(const QString& carpeta);
    ~Broker();
    Broker(const Broker&) = delete;
    Broker& operator=(const Broker&) = delete;

    // Started and accepting connections (within 10 s).
    bool arrancar();
    void detener();

    quint16 puerto = 0;

private:
    QString carpeta_;
    QProcess proceso_;
};

// mosquitto_sub on p/#, QoS 1, with a persistent session of its own.
class Suscriptor {
public:
    Suscriptor(const Broker& broker, const QString& sesion);
    ~Suscriptor();
    Suscriptor(const Suscriptor&) = delete;
    Suscriptor& operator=(const Suscriptor&) = delete;

    // Every message so far, or those whose topic ends in /final.
    QList<MensajeMqtt> mensajes(const QString& final = QString());
    // The keys of the registro messages so far, in order.
    QList<qint64> claves();

private:
    QProcess proceso_;
    QByteArray leido_;
};

} // namespace pruebas
