#pragma once
// The grid's filter: what it holds, read from the operator's texts. Which rows
// pass is worked out by ConsultaRegistros: the motor and the alarm by the
// store's SQL (every value bound), the instants and temperatures from
// TablaInstantes, where a row without a readable date and time or a numeric
// temperature passes no condition on them.

#include <QString>

#include <optional>

namespace basestation {

struct FiltroRegistros {
    std::optional<qint64> desde, hasta; // instants, both included
    QString motor;                      // exact text; empty: any
    QString alarma;                     // exact text; empty: any
    QString estacion;                   // exact text (a server's rows); empty: any
    std::optional<double> gradosDesde, gradosHasta;

    bool vacio() const
    {
        return !desde && !hasta && motor.isEmpty() && alarma.isEmpty() && estacion.isEmpty()
               && !gradosDesde && !gradosHasta;
    }
};

// The operator's texts, as typed in the filter's boxes.
struct TextosFiltro {
    QString desde, hasta, motor, alarma, gradosDesde, gradosHasta, estacion = {};
};

// Reads them; on a text that says nothing readable, none, and *mensaje says why
// in Spanish. A date without a time means the whole day.
std::optional<FiltroRegistros> leerFiltro(const TextosFiltro& textos, QString* mensaje);

// An instant typed as the system's short date, optionally followed by a blank and
// the time (with or without seconds); none when it is not that.
std::optional<qint64> leerInstante(const QString& texto, bool finDelDia);

} // namespace basestation
