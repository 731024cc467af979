/*
 * Builds the messages that let Home Assistant create the station's entities by itself. A fixed
 * table gives each entity's kind, identifier, name and template; configuracionesDescubrimiento()
 * adds the shared device, topics and availability to each row and returns topic and payload pairs.
 * Nothing is sent from here: publishing them is left to the caller.
 */
#include "basestation/integracion/descubrimiento.h"
#include "basestation/integracion/mensajes.h"

#include <QJsonArray>
#include <QJsonObject>

namespace basestation::integracion {

namespace {

// objeto goes into both the config topic and unique_id, so changing it makes Home Assistant see a
// new entity. plantilla picks a field of the JSON in the estado topic and must follow that
// message's field names.
struct Entidad {
    const char* componente;
    const char* objeto;
    const char* nombre;
    const char* plantilla;
};

const Entidad kEntidades[] = {
    {"sensor", "temperatura", "Temperatura", "{{ value_json.grados }}"},
    {"sensor", "motor", "Motor", "{{ value_json.Motor }}"},
    {"binary_sensor", "alarma", "Alarma", "{{ value_json.Alarma }}"},
    {"sensor", "serie", "Línea serie", "{{ value_json.serie.estado }}"},
    {"sensor", "escucha", "Escucha TCP", "{{ value_json.escucha.estado }}"},
};

// Lists the texts that the serie and escucha sensors may show. Home Assistant expects an enum
// sensor's value to be among its options, so a state added to Enlace::Estado has to be added here
// too.
QJsonArray estadosDeEnlace()
{
    QJsonArray estados;
    for (Enlace::Estado e :
         {Enlace::Estado::Cerrado, Enlace::Estado::Abierto, Enlace::Estado::Esperando,
          Enlace::Estado::Conectado, Enlace::Estado::Fallo})
        estados.append(textoEstado(e));
    return estados;
}

} // namespace

QList<std::pair<QString, QByteArray>> configuracionesDescubrimiento(const Descubrimiento& d)
{
    // Identifies the device by installation, not by station name, so renaming the station keeps
    // the same device and entities. With instalacion "ab12" the temperature's unique_id is
    // "basestation_ab12_temperatura".
    const QString nodo = QStringLiteral("basestation_") + d.instalacion;
    QJsonObject dispositivo{{QStringLiteral("identifiers"), QJsonArray{nodo}},
                            {QStringLiteral("name"), d.estacion},
                            {QStringLiteral("manufacturer"), QStringLiteral("Calimbra")},
                            {QStringLiteral("model"), QStringLiteral("Estación base")}};
    QJsonObject origen{{QStringLiteral("name"), QStringLiteral("basestation")}};
    if (!d.version.isEmpty()) {
        dispositivo.insert(QStringLiteral("sw_version"), d.version);
        origen.insert(QStringLiteral("sw_version"), d.version);
    }
    QList<std::pair<QString, QByteArray>> mensajes;
    for (const Entidad& e : kEntidades) {
        const QString objeto = QLatin1String(e.objeto);
        // d.base must already end in '/', as the topic names are appended directly. The
        // availability template turns the boolean en_linea into the two words that the
        // payload_available and payload_not_available entries expect.
        QJsonObject config{
            {QStringLiteral("name"), QString::fromUtf8(e.nombre)},
            {QStringLiteral("unique_id"), nodo + u'_' + objeto},
            {QStringLiteral("state_topic"), d.base + QStringLiteral("estado")},
            {QStringLiteral("value_template"), QLatin1String(e.plantilla)},
            {QStringLiteral("availability_topic"), d.base + QStringLiteral("conexion")},
            {QStringLiteral("availability_template"),
             QStringLiteral("{{ 'online' if value_json.en_linea else 'offline' }}")},
            {QStringLiteral("payload_available"), QStringLiteral("online")},
            {QStringLiteral("payload_not_available"), QStringLiteral("offline")},
            {QStringLiteral("device"), dispositivo},
            {QStringLiteral("origin"), origen},
        };
        if (objeto == QLatin1String("temperatura")) {
            config.insert(QStringLiteral("device_class"), QStringLiteral("temperature"));
            config.insert(QStringLiteral("unit_of_measurement"), QStringLiteral("°C"));
            config.insert(QStringLiteral("state_class"), QStringLiteral("measurement"));
        } else if (objeto == QLatin1String("alarma")) {
            // These must equal the texts that estado carries in Alarma, or the binary sensor would
            // recognise neither state.
            config.insert(QStringLiteral("payload_on"), QStringLiteral("Activada"));
            config.insert(QStringLiteral("payload_off"), QStringLiteral("Inactivo"));
        } else if (objeto != QLatin1String("motor")) {
            config.insert(QStringLiteral("device_class"), QStringLiteral("enum"));
            config.insert(QStringLiteral("options"), estadosDeEnlace());
        }
        mensajes.append({d.prefijo + u'/' + QLatin1String(e.componente) + u'/' + nodo + u'/'
                             + objeto + QStringLiteral("/config"),
                         compacto(config)});
    }
    return mensajes;
}

} // namespace basestation::integracion
