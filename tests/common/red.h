#pragma once
// TCP on loopback for the tests: a free port, and the two ways a peer leaves.

#include <QAbstractSocket>

namespace pruebas {

// A port nothing listens on at this moment (the system's choice).
quint16 puertoLibre();

// Ends a TCP connection with a reset instead of an orderly close, as a peer
// that crashes or a broken network does; false when the socket would not take it.
bool cerrarConReinicio(QAbstractSocket* socket);
// The two ways of leaving as the rows of a data table: column "reinicio".
void filasDeCierre();
// Ends the connection the way the row says: reset, or an orderly close.
bool cerrar(QAbstractSocket* socket, bool reinicio);

} // namespace pruebas
