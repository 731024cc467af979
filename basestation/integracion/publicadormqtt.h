#pragma once
// Publishes every recorded report and the station's state on an MQTT broker
// (libmosquitto, QoS 1, persistent session), from a worker of its own: the
// callers only put a message in a queue, so no caller ever waits for the broker.
//
// Topics, under prefix/<station>/:
//   registro  one message per committed row (not retained)
//   estado    the current state, retained, whenever it changes and on each connect
//   conexion  {"estacion", "instalacion", "en_linea": true} retained once the name
//             is known to be this installation's; the last will and an orderly end
//             set it to false
//   duplicados/<installation>  retained, by a station whose name another
//             installation holds: {"estacion", "instalacion", "en_linea",
//             "en_uso_por"}; such a station publishes nothing else (its messages
//             wait) until the name is free, and says so once
// The client id is basestation-<station>-<installation, first 8>, so two
// installations never take each other's session. With discovery on, Home
// Assistant's config messages (descubrimiento.h) go out with each connect.
// While the broker is away, messages wait in a bounded queue; when it is full the
// oldest is dropped and counted, and the count is told when the broker returns
// (in the log, and as "descartados" in the state published then).

#include "basestation/integracion/ajustes.h"
#include "basestation/integracion/mensajes.h"

#include <QLoggingCategory>

#include <functional>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcMqtt)

namespace basestation::integracion {

class PublicadorMqtt {
public:
    // aviso: called on the publisher's thread with what the operator must be told
    // (a name in use); instalacion empty: a new id for this object.
    PublicadorMqtt(const AjustesMqtt& ajustes, const QString& estacion,
                   const QString& instalacion = QString(),
                   std::function<void(const QString&)> aviso = {});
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
    // The broker accepted the session, it has not been lost since, and the name
    // is this installation's: messages go out.
    bool conectado() const;
    // Another installation holds the station's name on the broker.
    bool nombreEnUso() const;
    QString idCliente() const;

    static constexpr int kCierreMs = 2000;
    // Messages handed to the library and not yet acknowledged.
    static constexpr int kVentana = 20;

private:
    struct Cliente;
    std::unique_ptr<Cliente> d_;
};

} // namespace basestation::integracion
