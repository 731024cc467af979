/*
 * Reads the keepalive timings from the environment and applies them to a connected socket. The
 * probes are switched on through Qt, and the timings go straight to the descriptor where the
 * platform has the three options.
 */
#include "basestation/internet/keepalive.h"

#include <QAbstractSocket>
#include <QStringList>
#include <QVariant>

#ifdef Q_OS_UNIX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace basestation {

std::optional<Keepalive> keepaliveConfigurado()
{
    const QString texto = qEnvironmentVariable("BASESTATION_KEEPALIVE");
    if (texto.isEmpty())
        return Keepalive{};
    const QStringList partes = texto.split(QLatin1Char(','));
    if (partes.size() != 3)
        return std::nullopt;
    int v[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool bien = false;
        // \"30, 5, 3\" is accepted, since each part is trimmed, and drops a silent peer after
        // about 30 + 3 x 5 = 45 s. One bad part rejects the whole value.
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
#if defined(TCP_KEEPIDLE) && defined(TCP_KEEPINTVL) && defined(TCP_KEEPCNT)
    const auto fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0)
        return false;
    bool bien = true;
    // The call stands before && bien so that a refused option does not keep the remaining ones
    // from being tried.
    for (const auto& [opcion, valor] : {std::pair{TCP_KEEPIDLE, k.reposoS},
                                        {TCP_KEEPINTVL, k.intervaloS},
                                        {TCP_KEEPCNT, k.sondas}})
        bien = ::setsockopt(fd, IPPROTO_TCP, opcion, &valor, sizeof valor) == 0 && bien;
    return bien;
#else
    // The platform's own timings (often two hours) are all there is.
    Q_UNUSED(k);
    return false;
#endif
}

} // namespace basestation
