/*
 * Gives tests a port chosen by the system and closes connections either by reset or in order.
 */
#include "red.h"

#include <QTcpServer>
#include <QTest>

#include <sys/socket.h>

namespace pruebas {

quint16 puertoLibre()
{
    QTcpServer libre;
    return libre.listen(QHostAddress::Any, 0) ? libre.serverPort() : 0;
}

bool cerrarConReinicio(QAbstractSocket* socket)
{
    // Linger on with zero seconds makes the close below drop unsent data and send a reset, so it
    // has to be set first.
    const linger sinEspera{1, 0};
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

bool cerrar(QAbstractSocket* socket, bool reinicio)
{
    if (reinicio)
        return cerrarConReinicio(socket);
    socket->disconnectFromHost();
    return true;
}

} // namespace pruebas
