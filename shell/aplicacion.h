#pragma once
// Start-up common to both programs.

class QApplication;
class QLineEdit;
class QPushButton;
class QWidget;

namespace shell {

// Before QApplication exists: fix the logical dpi that the twips layouts assume.
void prepararEntorno();
// After: the program's name and the font of the laid-out windows.
void prepararAplicacion(QApplication& app, const char* nombre);
// The button that Enter presses in a window of any kind.
void botonPredeterminado(QWidget* ventana, QPushButton* boton);
// A text box that is never shown: hidden, and without an echo, so that setting
// its text does not lay the text out (most of the cost of an append).
void cajaOculta(QLineEdit* caja);

} // namespace shell
