/*
 * Gives network tests a free port, a choice of how a connection ends, and a listener that leaves
 * new connections unanswered. EscuchaMuda does its work in the constructor: it listens on a port
 * the system picks, then takes up the queue with a connection of its own. Both descriptors stay
 * open until destruction.
 */
#include "red.h"

#include <QFile>
#include <QTcpServer>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pruebas {

quint16 puertoLibre()
{
    QTcpServer libre;
    // The listener closes on return, so the port is free but not reserved; 0 means listening
    // failed.
    return libre.listen(QHostAddress::Any, 0) ? libre.serverPort() : 0;
}

bool cerrarConReinicio(QAbstractSocket* socket)
{
    const linger sinEspera{1, 0};
    // Lingering on with a time of 0 makes the close send a reset, so the option must be set first.
    if (setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &sinEspera,
                   sizeof sinEspera)
        != 0)
        return false;
    socket->close();
    return true;
}

void filasDeCierre()
{
    QTest::addColumn<bool>("reinicio");
    QTest::newRow("cierre ordenado") << false;
    QTest::newRow("conexion reiniciada") << true;
}

EscuchaMuda::EscuchaMuda()
{
    sockaddr_in direccion{};
    direccion.sin_family = AF_INET;
    direccion.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t largo = sizeof direccion;
    escucha_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets bind choose; getsockname writes the choice back for the connect below.
    if (escucha_ < 0 || ::bind(escucha_, reinterpret_cast<sockaddr*>(&direccion), largo) != 0
        || ::listen(escucha_, 0) != 0
        || ::getsockname(escucha_, reinterpret_cast<sockaddr*>(&direccion), &largo) != 0)
        qFatal("no se pudo escuchar en 127.0.0.1");
    puerto_ = ntohs(direccion.sin_port);
    // The one place of a queue of length 0 (the system keeps one more).
    relleno_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (relleno_ < 0 || ::connect(relleno_, reinterpret_cast<sockaddr*>(&direccion), largo) != 0)
        qFatal("no se pudo llenar la cola de la escucha");
}

EscuchaMuda::~EscuchaMuda()
{
    for (const int d : {relleno_, escucha_})
        if (d >= 0)
            ::close(d);
}

bool EscuchaMuda::conexionEsperando() const
{
    // A line of /proc/net/tcp: ... remote address:port, then the state (02: SYN sent).
    QFile tabla(QStringLiteral("/proc/net/tcp"));
    if (!tabla.open(QIODevice::ReadOnly))
        return false;
    // The table holds hex, with ports in four digits: port 80 is sought as "0100007F:0050 02 ".
    const QByteArray buscado = QByteArrayLiteral("0100007F:")
                               + QByteArray::number(puerto_, 16).toUpper().rightJustified(4, '0')
                               + QByteArrayLiteral(" 02 ");
    return tabla.readAll().contains(buscado);
}

bool cerrar(QAbstractSocket* socket, bool reinicio)
{
    if (reinicio)
        return cerrarConReinicio(socket);
    socket->disconnectFromHost();
    return true;
}

} // namespace pruebas
