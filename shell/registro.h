#pragma once
// The logging categories of both programs. Every message box, status-list line
// and serial-port notice that a window shows also goes to standard error (the
// journal, when started from the desktop) through them; QT_LOGGING_RULES picks
// which, e.g. QT_LOGGING_RULES="basestation.net.debug=true" adds the traffic.

#include <QLoggingCategory>
#include <QString>

namespace shell {

Q_DECLARE_LOGGING_CATEGORY(lcBaseAlmacen) // basestation.store
Q_DECLARE_LOGGING_CATEGORY(lcBaseSerie)   // basestation.serial
Q_DECLARE_LOGGING_CATEGORY(lcBaseRed)     // basestation.net
Q_DECLARE_LOGGING_CATEGORY(lcCampoSerie)  // fieldstation.serial
Q_DECLARE_LOGGING_CATEGORY(lcCampoRed)    // fieldstation.net
Q_DECLARE_LOGGING_CATEGORY(lcVentanas)    // estaciones.ui

namespace registro {

// A message box: a warning, or a notice when it carries no warning icon.
// Boxes about the record file go to basestation.store, the rest to estaciones.ui.
void caja(const QString& titulo, const QString& texto, bool advertencia);
// A line of a status list (the net category of the running program): a line in
// brackets is a notice; data received or sent is debug, off unless asked for,
// except a line too long for its list (larga), which is always told.
void lineaEstado(const QString& linea, bool larga = false);
// Why the serial line cannot be used (the serial category of the running program).
void puertoSerie(const QString& texto);
// The serial line is open again after it failed (a notice, same category).
void puertoSerieDeNuevo(const QString& texto);

// The text as one log line: line breaks joined with " | ", other control
// characters escaped, passwords in addresses hidden, cut after 1000 characters.
QString textoRegistro(const QString& texto);

} // namespace registro
} // namespace shell
