/*
 * Loads each picture from the Qt resources at its first request; a failed load is tried again.
 */
#include "imagenes.h"

namespace basestation {

QPixmap ListaImagenes::imagen(int numero) const
{
    if (numero < 1 || numero > cuantas)
        return {};
    QPixmap& cargada = cargadas_[numero - 1];
    if (cargada.isNull())
        cargada = QPixmap(QStringLiteral(":/imagenes/imagen%1.png").arg(numero));
    return cargada;
}

} // namespace basestation
