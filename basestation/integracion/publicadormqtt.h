#pragma once
// Publishes every recorded report and the station's state on an MQTT broker
// (libmosquitto, QoS 1, persistent session), from a worker of its own: the
// callers only put a message in a queue, so no caller ever waits for the broker.
//
// Topics, under prefix/<station>/:
//   registro  one message per committed row (not retained)
//   estado    the current state, retained, whenever it changes and on each connect
//   conexion  {"en_linea": true} retained on connect; the last will and an orderly
//             end set it to false
// While the broker is away, messages wait in a bounded queue; when it is full the
// oldest is dropped and counted, and the count is told when the broker returns
// (in the log, and as "descartados" in the state published then).

#include "basestation/integracion/ajustes.h"
#include "basestation/integracion/mensajes.h"

#include <QLoggingCategory>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcMqtt)

namespace basestation::integracion {

class PublicadorMqtt {
public:
    PublicadorMqtt(const AjustesMqtt& ajustes, const QString& estacion);
    // Sends what it can within kCierreMs, marks the station off line, disconnects;
    // its worker is joined.
    ~PublicadorMqtt();
    PublicadorMqtt(const PublicadorMqtt&) = delete;
    PublicadorMqtt& operator=(const PublicadorMqtt&) = delete;

    void publicarRegistro(const RegistroPublicado& registro);
    void publicarEstado(const EstadoEstacion& estado);

    QString tema(const QString& final) const;
    // Messages dropped from the full queue since the start.
    quint64 descartados() const;
    // The broker accepted the session and it has not been lost since.
    bool conectado() const;

    static constexpr int kCierreMs = 2000;
    // Messages handed to the library and not yet acknowledged.
    static constexpr int kVentana = 20;

private:
    struct Cliente;
    std::unique_ptr<Cliente> d_;
};

} // namespace basestation::integracion
