#pragma once
// Pieces shared by the help windows.

#include <QString>
#include <QStringList>

class QWidget;

namespace shell::ayuda {

// Name, caption, client area and opening place of a window.
void prepararVentana(QWidget* ventana, const QString& nombre, const QString& titulo, int ancho,
                     int alto, int left, int top);
// Lines as a text box or label holds them: CR LF between lines, none after the last.
QString unirLineas(const QStringList& lineas);

} // namespace shell::ayuda
