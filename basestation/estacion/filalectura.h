#pragma once
// The row a received telegram gives, built from data: what the decoding found,
// what the window showed before it, the row's date and the clock's time. No
// control is read or written here.

#include "basestation/records/core/cursor.h"
#include "protocol/telegrama.h"

#include <QString>

namespace basestation {

// What a station window shows of the readings: the motor box, the alarm box
// and the temperature label. A reading that is not recognised leaves them as
// they are, and its row repeats them.
struct Mostrado {
    QString motor;
    QString alarma;
    QString temperatura;
    bool operator==(const Mostrado& otro) const
    {
        return motor == otro.motor && alarma == otro.alarma && temperatura == otro.temperatura;
    }
};

// What the window shows once it has shown lectura: a recognised reading's motor,
// alarm state ("Activada" for an automatic one) and temperature, else antes.
Mostrado mostradoTras(const protocolo::Lectura& lectura, const Mostrado& antes);

// The row of one reading: what the window shows once it has shown it, the
// row's date (fechaDeRegistro of the window's date) and the clock's time text.
Registro filaDeLectura(const protocolo::Lectura& lectura, const Mostrado& antes,
                       const QString& fecha, const QString& hora);

} // namespace basestation
