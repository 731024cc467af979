#pragma once
// Message boxes and the system beep go through one seam, so that tests record
// them instead of blocking.

#include "shell/bitacora.h"

#include <QString>

class QWidget;

namespace shell {

enum class Icono { Ninguno, Advertencia };

class Avisos {
public:
    virtual ~Avisos() = default;
    // An OK-only box; an empty title means the program's name.
    virtual void mensaje(QWidget* padre, const QString& texto, Icono icono, const QString& titulo)
        = 0;
    // A warning that does not wait for the operator: the program goes on
    // receiving while it is shown. One box per title: while the one with this
    // title is shown, the new text replaces its text instead of a second box.
    virtual void avisar(QWidget* padre, const QString& texto, const QString& titulo) = 0;
    // A new text for the warning with this title, if it is still shown.
    virtual void actualizar(const QString& titulo, const QString& texto) = 0;
    virtual void beep() = 0;
};

// Installs a replacement (not owned); nullptr restores the real boxes.
void instalarAvisos(Avisos* avisos);

// Each box is also logged, in the category of the part that shows it.
void mensaje(QWidget* padre, const QString& texto, Icono icono = Icono::Ninguno,
             const QString& titulo = QString(), const QLoggingCategory& categoria = lcVentanas());
void avisar(QWidget* padre, const QString& texto, const QString& titulo = QString(),
            const QLoggingCategory& categoria = lcVentanas());
// Not logged: a figure in the text that changes while the box is shown.
void actualizarAviso(const QString& titulo, const QString& texto);
void beep();

} // namespace shell
