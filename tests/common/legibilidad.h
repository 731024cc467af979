#pragma once
// Readability of every text of a window: each control's text colour against the
// background it is drawn on, in the state the control is in, and room enough
// for each caption.

#include <QPalette>
#include <QStringList>

class QWidget;

namespace pruebas {

// A desktop's dark theme (KDE's Breeze Dark colours), for QApplication::setPalette.
QPalette temaOscuro();
// The texts of the window and its controls below shell::kContrasteMinimo, one
// line each (control, colours, ratio). A disabled control counts only where
// its text colour was chosen by the program: Qt greys disabled text on purpose.
QStringList textosIlegibles(QWidget* ventana);
// The captions of the window (labels, buttons) that its font needs more room
// for than the control has: one line each (control, text, size, needed size).
QStringList textosCortados(QWidget* ventana);

} // namespace pruebas
