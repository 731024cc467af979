#pragma once
// One row of Registros as plain data: the five text fields, Motor to Hora, in
// the order of the table's columns. Every part of the store hands rows around
// as this, without knowing the cursor, the writer or the journal.

#include <QString>

#include <array>

namespace basestation {

enum class Campo { Motor, Fecha, Temperatura, Alarma, Hora };
inline constexpr int kCampos = 5;

// The fields' names in the table, in the order of Campo.
inline constexpr std::array<const char*, kCampos> kNombresCampos
    = {"Motor", "Fecha", "Temperatura", "Alarma", "Hora"};

struct Registro {
    QString Motor;
    QString Fecha;
    QString Temperatura;
    QString Alarma;
    QString Hora;

    const QString& campo(Campo c) const { return const_cast<Registro*>(this)->campo(c); }
    QString& campo(Campo c)
    {
        switch (c) {
        case Campo::Motor:
            return Motor;
        case Campo::Fecha:
            return Fecha;
        case Campo::Temperatura:
            return Temperatura;
        case Campo::Alarma:
            return Alarma;
        case Campo::Hora:
            break;
        }
        return Hora;
    }
};

} // namespace basestation
