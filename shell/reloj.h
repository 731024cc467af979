#pragma once
// The clock and the system's date and time texts. Tests move the clock.

#include <QDateTime>
#include <QString>

#include <functional>

namespace shell {

QDateTime ahora();
// Tests install their own clock; an empty function restores the system clock.
void instalarReloj(std::function<QDateTime()> reloj);

// The system's time text (with seconds) and short date text (four-digit year).
QString textoHora(const QTime& hora);
QString textoFecha(const QDate& fecha);
QString horaActual();
QString fechaActual();
// The formats (QLocale's notation) of those two texts.
QString formatoHora();
QString formatoFecha();
// Reads a short date text back; an invalid date when it is none.
QDate leerFecha(const QString& texto);

// Whole numbers as written out for positions, counts and pages: a blank stands
// where a minus sign would (" 3", "-3").
QString textoNumero(long long n);

} // namespace shell
