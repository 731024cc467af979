#pragma once
// What the operator types as the base station's address and port.

#include <QString>

#include <optional>

namespace fieldstation {

// The port text read as a number (the system's number format, or the C one)
// and rounded down; none when that is no port from 1 to 65535.
std::optional<quint16> leerPuerto(const QString& texto);

// An IP address a connection can go to, or a well-formed host name.
bool direccionUtilizable(const QString& direccion);

} // namespace fieldstation
