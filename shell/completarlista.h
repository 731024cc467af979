#pragma once

#include <QStringList>

class QComboBox;

namespace shell {

// Type-ahead of a station window's motor box: completes the text to the first
// list entry that begins with it and selects the whole text.
void CompletarLista(QComboBox* cboLista);
// The list entry the type-ahead completes that text to, or -1.
int entradaCompletada(const QComboBox& cboLista, const QString& texto);
// Runs CompletarLista on every change of the box's text. Also switches off
// Qt's own completer and the adding of typed texts to the list, which would
// fight the type-ahead.
void conectarCompletarLista(QComboBox* cboLista);

// Sets the text of a station window's motor box as the program does. A new text
// runs the type-ahead. The same text again is no change and lays nothing out:
// the box is left as the type-ahead leaves it, a list entry whole and selected.
void ponerTextoLista(QComboBox* cboLista, const QString& texto);
// What the motor box shows once ponerTextoLista has set that text, without setting it.
QString textoTrasPonerLista(const QComboBox& cboLista, const QString& texto);

// Adds entries to a box's list, kept sorted, without touching the box's text
// (Qt would make the first entry added to an empty box its text, and so run
// the type-ahead on it).
void agregarEntradas(QComboBox* combo, const QStringList& entradas);

} // namespace shell
