#include "filalectura.h"

#include "shell/latin1.h"

namespace basestation {

Mostrado mostradoTras(const protocolo::Lectura& lectura, const Mostrado& antes)
{
    if (lectura.Tipo == protocolo::TipoTelegrama::Desconocido)
        return antes;
    // The motor box completes a motor name to its own list entry: the same text.
    return {shell::textoLatin1(lectura.Motor),
            lectura.Tipo == protocolo::TipoTelegrama::Automatico
                ? QStringLiteral("Activada")
                : shell::textoLatin1(lectura.Alarma),
            shell::textoLatin1(lectura.Temperatura)};
}

Registro filaDeLectura(const protocolo::Lectura& lectura, const Mostrado& antes,
                       const QString& fecha, const QString& hora)
{
    const Mostrado m = mostradoTras(lectura, antes);
    return {m.motor, fecha, m.temperatura, m.alarma, hora};
}

} // namespace basestation
