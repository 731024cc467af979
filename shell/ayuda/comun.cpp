/*
 * Applies a window's name, title, client size and position in one call, and joins lines with CR
 * LF; an empty list gives an empty text.
 */
#include "comun.h"

#include "shell/twips.h"

#include <QWidget>

namespace shell::ayuda {

void prepararVentana(QWidget* ventana, const QString& nombre, const QString& titulo, int ancho,
                     int alto, int left, int top)
{
    ventana->setObjectName(nombre);
    ventana->setWindowTitle(titulo);
    tamanoCliente(ventana, ancho, alto);
    situar(ventana, left, top);
}

QString unirLineas(const QStringList& lineas) { return lineas.join(QStringLiteral("\r\n")); }

} // namespace shell::ayuda
