#pragma once
// TCP keepalive on an accepted connection: a peer that lost power or its
// network sends neither FIN nor RST, and without probes its connection would
// stay open (and the listener closed) for ever.

#include <optional>

class QAbstractSocket;

namespace basestation {

struct Keepalive {
    int reposoS = 30;   // silence before the first probe
    int intervaloS = 5; // between probes
    int sondas = 3;     // unanswered probes that drop the connection
};

// BASESTATION_KEEPALIVE ("reposo,intervalo,sondas" in seconds, e.g. "30,5,3"),
// or the defaults when it is not set; none when it is not three positive integers.
std::optional<Keepalive> keepaliveConfigurado();

// Turns the probes on with these timings; false when the system refused one.
bool activarKeepalive(QAbstractSocket& socket, const Keepalive& k);

} // namespace basestation
