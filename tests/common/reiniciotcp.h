#pragma once
// Ends a TCP connection with a reset instead of an orderly close, as a peer
// that crashes or a broken network does.

#include <QAbstractSocket>

#include <sys/socket.h>

namespace pruebas {

// False when the socket would not take the option.
inline bool cerrarConReinicio(QAbstractSocket* socket)
{
    const linger sinEspera{1, 0};
    if (setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &sinEspera,
                   sizeof sinEspera)
        != 0)
        return false;
    socket->close();
    return true;
}

} // namespace pruebas
