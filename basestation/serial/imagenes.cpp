/*
 * Loads numbered pictures from the resources; numbers outside 1 to cuantas give a null pixmap.
 */
#include "imagenes.h"

namespace basestation {

QPixmap ListaImagenes::imagen(int numero) const
{
    if (numero < 1 || numero > cuantas)
        return {};
    return QPixmap(QStringLiteral(":/imagenes/imagen%1.png").arg(numero));
}

} // namespace basestation
