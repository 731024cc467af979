#pragma once
// The window registry in tests: stand-ins for the windows a test does not
// exercise, and every loaded window closed between tests.

#include <QString>
#include <QStringList>

class QWidget;

namespace pruebas {

// A window with only a name and a caption.
QWidget* ventanaVacia(const QString& nombre, const QString& titulo);
// Registers a stand-in for each name; every load of one appends its name to
// *cargadas (when given).
void registrarVacias(const QStringList& nombres, QStringList* cargadas = nullptr);
// Deletes every window the registry loaded, so that the next show loads it afresh.
void cerrarVentanas();

} // namespace pruebas
