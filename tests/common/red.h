#pragma once
// TCP on loopback for the tests: a free port, the two ways a peer leaves, and a
// peer that never answers.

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

// A listener on loopback whose queue is full and never taken from: the system
// drops the SYN of a new connection, which waits (about two minutes) for an
// answer that does not come, as with a host gone from the network.
class EscuchaMuda {
public:
    EscuchaMuda();
    ~EscuchaMuda();
    EscuchaMuda(const EscuchaMuda&) = delete;
    EscuchaMuda& operator=(const EscuchaMuda&) = delete;

    quint16 puerto() const { return puerto_; }
    // A connection to it is waiting for the answer (the system's own table).
    bool conexionEsperando() const;

private:
    int escucha_ = -1;
    int relleno_ = -1;
    quint16 puerto_ = 0;
};

} // namespace pruebas
