#pragma once
// Appending one row from what a station window shows.

#include "basestation/records/core/cursor.h"

#include <QString>

namespace basestation {

class EnlaceRegistros;

// The text Fecha gets from the window's date (lblFecha1): read as a date and
// written back in the short form; a text that reads as no date stays as it is.
QString fechaDeRegistro(const QString& fecha1);

// The row of what a window shows: cboLista, lblFecha1 (as fechaDeRegistro
// writes it), lblTemperatura, cboAlarma, lblHora.
Registro registroMostrado(const QString& lista, const QString& fecha1, const QString& temperatura,
                          const QString& alarma, const QString& hora);

// Appends registro on the window's binding datControl and commits it: the row
// is handed to the cursor, the bound boxes show it.
void GuardarRegistro(EnlaceRegistros& datControl, const Registro& registro);

} // namespace basestation
