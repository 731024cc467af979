#pragma once
// The grid's filter: what it holds, read from the operator's texts, and the SQL
// that selects its rows. Every value goes into the SQL as a bound parameter.
//
// Instants and temperatures are those of TablaInstantes, reached from SQL through
// two functions of the reading connection: instante(rowid) and grados(rowid),
// NULL for a row without a readable date and time or a numeric temperature.

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace basestation {

struct FiltroRegistros {
    std::optional<qint64> desde, hasta; // instants, both included
    QString motor;                      // exact text; empty: any
    QString alarma;                     // exact text; empty: any
    std::optional<double> gradosDesde, gradosHasta;

    bool vacio() const
    {
        return !desde && !hasta && motor.isEmpty() && alarma.isEmpty() && !gradosDesde
               && !gradosHasta;
    }
};

struct ConsultaSql {
    QString sql;
    QList<QVariant> valores; // qint64, double or QString, in the order of the ?s
};

// SELECT columnas FROM Registros WHERE ... ORDER BY rowid, within the rowids
// idDesde .. idHasta when given (rows appended after the grid was filled stay
// out; and where the index knows which rowids a time range holds, SQLite reads
// only those instead of the whole table).
ConsultaSql sqlFiltro(const FiltroRegistros& filtro, const QString& columnas,
                      std::optional<qint64> idDesde = std::nullopt,
                      std::optional<qint64> idHasta = std::nullopt);

// The operator's texts, as typed in the filter's boxes.
struct TextosFiltro {
    QString desde, hasta, motor, alarma, gradosDesde, gradosHasta;
};

// Reads them; on a text that says nothing readable, none, and *mensaje says why
// in Spanish. A date without a time means the whole day.
std::optional<FiltroRegistros> leerFiltro(const TextosFiltro& textos, QString* mensaje);

// An instant typed as the system's short date, optionally followed by a blank and
// the time (with or without seconds); none when it is not that.
std::optional<qint64> leerInstante(const QString& texto, bool finDelDia);

} // namespace basestation
