/*
 * Loads the motor-state pictures from the program's resources and keeps them, and gives each
 * number its spoken description.
 */
#include "imagenes.h"

namespace basestation {

QPixmap ListaImagenes::imagen(int numero) const
{
    // Number n lies at index n - 1, so 0, "no reading yet", must not reach the array.
    if (numero < 1 || numero > cuantas)
        return {};
    // A reference, so that the loaded picture stays in the array.
    QPixmap& cargada = cargadas_[numero - 1];
    if (cargada.isNull())
        cargada = QPixmap(QStringLiteral(":/imagenes/imagen%1.png").arg(numero));
    return cargada;
}

QString descripcionImagen(int numero)
{
    switch (numero) {
    case 1:
        return QStringLiteral("Motor 1 en marcha, con la alarma");
    case 2:
        return QStringLiteral("Motor 3 tachado: parado");
    case 3:
        return QStringLiteral("Motor 3 en marcha, con la alarma");
    case 4:
        return QStringLiteral("Motor 2 en marcha, con la alarma");
    case 5:
        return QStringLiteral("Motor 2 tachado: parado");
    case 6:
        return QStringLiteral("Motor 1 tachado: parado");
    default:
        return QStringLiteral("Sin lectura todavía");
    }
}

} // namespace basestation
