#pragma once
// A record file of known rows for the analysis tests, written around the store
// (as another program, or an earlier run, left it), with the true instant of
// every row beside it.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pruebas {

struct FilaConocida {
    qint64 id;
    QString Motor, Fecha, Temperatura, Alarma, Hora;
    std::optional<qint64> instante; // when it happened; none for an unreadable date or time
    std::optional<double> grados;
};

// 300 rows: a window opened on 21/12/2003 writes one a minute from 22:00 on,
// that date all night long (its rows after midnight happened on the 22nd); from
// 08:00 of the 22nd another window writes with its own date. A few rows carry a
// date, a time, a temperature or a motor that cannot be read as such; the alarm is
// "Inactivo" on every fifth row.
std::vector<FilaConocida> filasConocidas();

// Writes the rows into a new file at ruta (WAL journal, as the store leaves it).
bool escribirArchivo(const QString& ruta, const std::vector<FilaConocida>& filas);
// Runs statements on the file through a connection of its own.
bool ejecutar(const QString& ruta, const QString& sql);
// A made-up file of n rows, quickly (one transaction).
bool archivoGrande(const QString& ruta, int n);
// What a station records over two and a half days, a reading a minute: the
// temperature swinging with the day, the motor of its band, the alarm "Inactivo"
// from 01:00 to 03:30 every night. The first window, opened on 21/12/2003 at
// 18:00, writes its date until 23/12/2003 08:00; the second one its own until
// 24/12/2003 09:59. Two rows carry no readable date or temperature.
bool archivoDeDias(const QString& ruta);

// A CSV file as Python's csv module reads it: rows of fields; none when it cannot.
QList<QStringList> leerCsvConPython(const QString& csv);

} // namespace pruebas
