#pragma once
// Which device stands for COM1, and at what speed: the environment variable
// (BASESTATION_COM1, FIELDSTATION_COM1; a command-line option ends up in it)
// before the choice remembered from the settings window, before the default
// (COM1 on Windows, /dev/ttyS0 elsewhere). The retry period of a line that
// cannot be opened: the same variable with _RETRY_MS (BASESTATION_COM1_RETRY_MS).

#include "shell/serie/lineaserie.h"

#include <QLoggingCategory>
#include <QString>

namespace shell {

class EleccionPuerto {
public:
    enum class Origen { Variable, Recordado, Predeterminado };

    explicit EleccionPuerto(const QString& variable);

    QString variable() const { return variable_; }
    // The variable's value; empty when it is not set.
    QString valorVariable() const;
    Origen origen() const;
    // The settings to open: the device by precedence, speed and gap as remembered.
    AjustesPuerto ajustes() const;
    // What the settings window remembered; the device is empty when none was chosen.
    AjustesPuerto recordados() const;
    // Milliseconds between attempts to open: the variable's, else 2000.
    // An invalid value is said in the caller's category and the default is used.
    int reintentoMs(const QLoggingCategory& categoria) const;
    // Remembers the choice for the next start; an empty device keeps the one
    // remembered before.
    void recordar(const AjustesPuerto& ajustes) const;

    static QString predeterminado();

private:
    QString variable_;
};

} // namespace shell
