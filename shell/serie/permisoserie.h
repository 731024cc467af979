#pragma once
// What an operator whose user may not open a serial device can do about it.

#include <QString>

namespace shell {

// The group that gives access to the device (its own group when that group may
// read and write it, else dialout), and whether the user has to be added to it
// or only has to log in again. Empty where the system does not say.
QString consejoSinPermiso(const QString& ruta);

} // namespace shell
