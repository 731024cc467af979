#pragma once
// Start-up common to both programs.

class QApplication;
class QCoreApplication;
class QLineEdit;
class QPushButton;
class QWidget;

namespace shell {

// From before QApplication until soltar(): a display that cannot be opened (no
// DISPLAY, a display that does not answer, no platform plugin) ends the program
// with one Spanish line on standard error and code 1, where Qt would abort with
// its English message. Qt's platform messages meanwhile wait, and go out at soltar().
class VigiaPantalla {
public:
    explicit VigiaPantalla(const char* programa);
    ~VigiaPantalla();
    void soltar();
    VigiaPantalla(const VigiaPantalla&) = delete;
    VigiaPantalla& operator=(const VigiaPantalla&) = delete;
};

// The program's name, version, desktop file and icon, Qt's Spanish translation,
// the font of the laid-out windows and, under a dark desktop theme, a light palette.
void prepararAplicacion(QApplication& app, const char* nombre);
// Qt's own Spanish texts (buttons, printer and file dialogs, command-line
// help), whatever the desktop's language: the interface is Spanish.
void cargarTraduccionQt(QCoreApplication& app);
// The button that Enter presses in a window of any kind.
void botonPredeterminado(QWidget* ventana, QPushButton* boton);
// Escape closes the window, as it closes a dialog.
void cerrarConEscape(QWidget* ventana);
// A text box that is never shown: hidden, and without an echo, so that setting
// its text does not lay the text out (most of the cost of an append).
void cajaOculta(QLineEdit* caja);

} // namespace shell
