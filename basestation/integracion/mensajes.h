#pragma once
// What the base station tells the plant: a recorded report and the station's
// state, as plain data, and their JSON form (the same on MQTT and on the web).

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace basestation::integracion {

// One committed row: the five fields as stored, its key and when its commit returned.
struct RegistroPublicado {
    qint64 clave = -1; // the row id
    QString Motor;
    QString Fecha;
    QString Temperatura;
    QString Alarma;
    QString Hora;
    qint64 guardadoMs = 0; // milliseconds since the epoch
};

// A link of the station: the serial line or the TCP listener.
struct Enlace {
    enum class Estado { Cerrado, Abierto, Esperando, Conectado, Fallo };
    Estado estado = Estado::Cerrado;
    QString detalle; // device, port, client address or why it failed

    bool operator==(const Enlace& otro) const
    {
        return estado == otro.estado && detalle == otro.detalle;
    }
    bool operator!=(const Enlace& otro) const { return !(*this == otro); }
};

// What the station windows show, and their links.
struct EstadoEstacion {
    QString Motor;
    QString Alarma;
    QString Temperatura;
    int imagen = 0; // 1..6; 0 before the first recognised telegram
    Enlace serie;
    Enlace escucha;
    qint64 cambiadoMs = 0; // when it last changed; not part of the comparison

    bool mismoContenido(const EstadoEstacion& otro) const
    {
        return Motor == otro.Motor && Alarma == otro.Alarma && Temperatura == otro.Temperatura
               && imagen == otro.imagen && serie == otro.serie && escucha == otro.escucha;
    }
};

// ISO 8601 with the local offset, to the millisecond: 2024-05-01T14:03:22.123+02:00.
QString textoIso(qint64 ms);
QString textoEstado(Enlace::Estado estado);

// The temperature as a number where its text reads as one (the chart's rule:
// digits with one optional sign and one '.' or ','), else null.
QJsonValue grados(const QString& temperatura);

QJsonObject jsonRegistro(const RegistroPublicado& registro, const QString& estacion);
QJsonObject jsonEstado(const EstadoEstacion& estado, const QString& estacion);
QByteArray compacto(const QJsonObject& objeto);

} // namespace basestation::integracion
