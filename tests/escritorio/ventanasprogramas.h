#pragma once
// Every window of both programs, for the tests that look at all of them.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTemporaryDir;
class QWidget;

namespace pruebas {

// The names of the windows: "base/..." and "campo/..." built as the programs
// build them, then the help windows (the same in both) by their registry name.
QStringList nombresDeVentanas();

// The settings the windows read, all inside carpeta: a record file, no serial
// device (at a path as long as a USB adapter's stable name, so that the serial
// windows show their notice too), a free TCP port; then the application prepared
// as basestation prepares it, with the help windows registered.
void prepararVentanas(const QTemporaryDir& carpeta);

// The window of that name, shown and exposed; propia holds it when it is not
// one of the registry's (which stays loaded). Null when it could not be shown.
QWidget* mostrarVentana(const QString& nombre, std::unique_ptr<QWidget>& propia);

} // namespace pruebas
