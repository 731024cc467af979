#pragma once

class QComboBox;

namespace shell {

// Type-ahead of a station window's motor box: completes the text to the first
// list entry that begins with it and selects the whole text.
void CompletarLista(QComboBox* cboLista);
// Runs CompletarLista on every change of the box's text.
void conectarCompletarLista(QComboBox* cboLista);

} // namespace shell
