#pragma once
// The log of both programs. Every message box, status-list line and serial-port
// notice that a window shows also goes to standard error (the journal, when
// started from the desktop) through the logging category of whoever owns it;
// QT_LOGGING_RULES picks which, e.g. QT_LOGGING_RULES="basestation.net.debug=true"
// adds the traffic. Each category is defined once, beside its owner: the shell's
// own here, a program's with its station windows, the store's in the records core.
// Each is defined with QtInfoMsg: debug (the traffic) is off unless asked for.

#include <QLoggingCategory>
#include <QString>

namespace shell {

// The windows' own: boxes and notices that belong to no part with a category of its own.
Q_DECLARE_LOGGING_CATEGORY(lcVentanas) // estaciones.ui

namespace bitacora {

// A message box: a warning, or a notice when it carries no warning icon.
void caja(const QLoggingCategory& categoria, const QString& titulo, const QString& texto,
          bool advertencia);
// A line of a status list: a line in brackets is a notice; data received or
// sent is debug, off unless asked for, except a line too long for its list
// (larga), which is always told.
void lineaEstado(const QLoggingCategory& categoria, const QString& linea, bool larga = false);
// Why a line or a port cannot be used (a warning), and that it works again (a notice).
void fallo(const QLoggingCategory& categoria, const QString& texto);
void deNuevo(const QLoggingCategory& categoria, const QString& texto);

// The text as one log line: line breaks joined with " | ", other control
// characters escaped, passwords in addresses hidden, cut after 1000 characters.
QString enUnaLinea(const QString& texto);

} // namespace bitacora
} // namespace shell
