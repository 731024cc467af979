/*
 * Turns the three keepalive numbers from the environment into a checked Keepalive, and applies one
 * to a connected socket, the switch through Qt and the timings through the system's descriptor.
 */
#include "basestation/internet/keepalive.h"
#include "shell/sistema/plataforma.h"

#include <QAbstractSocket>
#include <QStringList>
#include <QVariant>

namespace basestation {

std::optional<Keepalive> keepaliveConfigurado()
{
    const QString texto = qEnvironmentVariable("BASESTATION_KEEPALIVE");
    if (texto.isEmpty())
        return Keepalive{};
    // Empty parts are kept: "30,5" has two parts and stops here, while "30,5," has three and fails
    // below, where the empty one is no number.
    const QStringList partes = texto.split(QLatin1Char(','));
    if (partes.size() != 3)
        return std::nullopt;
    int v[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool bien = false;
        v[i] = partes.at(i).trimmed().toInt(&bien);
        // The system takes at most a day for the times and 127 probes.
        if (!bien || v[i] < 1 || v[i] > (i == 2 ? 127 : 86400))
            return std::nullopt;
    }
    return Keepalive{v[0], v[1], v[2]};
}

bool activarKeepalive(QAbstractSocket& socket, const Keepalive& k)
{
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    return shell::sistema::ajustarKeepalive(socket.socketDescriptor(), k.reposoS, k.intervaloS,
                                            k.sondas);
}

} // namespace basestation
