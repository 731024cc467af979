#pragma once
// Home Assistant's MQTT discovery: one retained config message per entity, all
// of one device (the installation), read from the station's own topics:
//
//   <prefix>/sensor/basestation_<installation>/temperatura/config   grados of estado
//   <prefix>/sensor/basestation_<installation>/motor/config         Motor of estado
//   <prefix>/binary_sensor/basestation_<installation>/alarma/config Alarma: Activada/Inactivo
//   <prefix>/sensor/basestation_<installation>/serie/config         serie.estado
//   <prefix>/sensor/basestation_<installation>/escucha/config       escucha.estado
//
// Every entity is available while conexion says en_linea.

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace basestation::integracion {

struct Descubrimiento {
    QString prefijo;     // the discovery prefix, homeassistant by default
    QString base;        // the station's topics: prefix/station/
    QString estacion;    // the device's name
    QString instalacion; // the device's identity
    QString version;     // the program's version, may be empty
};

// (topic, payload) of every config message.
QList<std::pair<QString, QByteArray>> configuracionesDescubrimiento(const Descubrimiento& d);

} // namespace basestation::integracion
