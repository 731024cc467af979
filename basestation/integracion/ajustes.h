#pragma once
// The settings of the plant integration, read from the environment (the
// command line, where it has options for them, sets the same variables first).
// Every message here names the variable and the fault, never a password or token.
//
//   BASESTATION_MQTT        mqtt://[user[:password]@]host[:port]/prefix, or mqtts://
//   BASESTATION_MQTT_CA     CA file (PEM) for mqtts; without it the system's store
//   BASESTATION_MQTT_PASSWORD_FILE  file whose first line is the password
//   BASESTATION_MQTT_QUEUE  messages kept while the broker is away (default 10000)
//   BASESTATION_MQTT_DISCOVERY  Home Assistant discovery: off (default), on (prefix
//                           homeassistant) or the discovery prefix itself
//   BASESTATION_NAME        the station's name in the topics (default: the host name)
//   BASESTATION_WEB         address:port of the web view (unset: no web view)
//   BASESTATION_WEB_TOKEN   access token of the web view; BASESTATION_WEB_TOKEN_FILE
//   BASESTATION_DB          a postgresql:// server: the plant's overview (planta.h)
//   BASESTATION_PLANT_SILENCE  seconds after which a silent station is marked (30)

#include <QHostAddress>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace basestation::integracion {

struct AjustesMqtt {
    QString servidor;
    quint16 puerto = 1883;
    bool tls = false;
    QString usuario;
    QString contrasena;
    QString prefijo;
    QString archivoCA;
    int capacidadCola = 10000;
    int keepaliveS = 15;
    QString descubrimiento; // discovery prefix; empty: no discovery
    // The broker as the operator may read it: no password.
    QString descripcion() const;
};

struct AjustesWeb {
    QHostAddress direccion;
    quint16 puerto = 0; // 0: any free port (said in the log)
    QString token;      // empty: no token asked
    QString descripcion() const;
};

struct AjustesPlanta {
    QString url;
    int silencioMaximoS = 30;
};

struct AjustesIntegracion {
    std::optional<AjustesMqtt> mqtt;
    std::optional<AjustesWeb> web;
    std::optional<AjustesPlanta> planta;
    QString estacion;
    QString instalacion; // this installation's id, kept with the settings (instalacion.h)
    QStringList errores; // Spanish, one per fault; what they concern stays off

    bool activa() const { return mqtt.has_value() || web.has_value() || planta.has_value(); }
};

inline constexpr int kColaPredeterminada = 10000;
inline constexpr int kColaMaxima = 1000000;
inline constexpr const char* kDescubrimientoPredeterminado = "homeassistant";
inline constexpr int kSilencioPredeterminadoS = 30;
inline constexpr int kSilencioMaximoS = 86400;

AjustesIntegracion leerAjustes(const QProcessEnvironment& entorno
                               = QProcessEnvironment::systemEnvironment());

// The parts of the broker URL; on a fault none, and *error says which.
std::optional<AjustesMqtt> leerUrlMqtt(const QString& url, QString* error);
// address:port, [v6]:port, *:port or :port (every address), localhost:port.
std::optional<AjustesWeb> leerDireccionWeb(const QString& texto, QString* error);
// A name fit for one topic level: no '/', '+', '#' nor control characters.
bool nombreValido(const QString& nombre);
// The host name made fit for a topic level.
QString nombrePredeterminado();

} // namespace basestation::integracion
