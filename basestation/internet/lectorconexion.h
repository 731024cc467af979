#pragma once
// One accepted TCP client, read on a thread of its own: each read is taken as
// soon as it arrives, however long the window is busy showing or saving the one
// before, and handed to the window whole and in order. The window's thread
// stays the only one that decodes, shows and records.

#include <QHostAddress>
#include <QObject>

#include <atomic>
#include <thread>

class QTcpSocket;

namespace basestation {

class LectorConexion : public QObject {
    Q_OBJECT
public:
    // Reads handed over and not yet taken, and their bytes: beyond either the
    // bytes wait in the system, which slows the peer down, and the next read
    // takes them together.
    static constexpr int kEsperanMaximo = 1000;
    static constexpr qint64 kBytesMaximo = 4 << 20;

    // A read when the socket's read buffer is unlimited.
    static constexpr int kLecturaSinLimite = 1 << 20;

    // Takes over the connection of the socket, which has no parent and is
    // deleted here. A read is at most the socket's read buffer size.
    explicit LectorConexion(QTcpSocket* socket, int esperanMaximo = kEsperanMaximo,
                            qint64 bytesMaximo = kBytesMaximo, QObject* parent = nullptr);
    // Drops the connection; what was read and not yet delivered goes with it.
    ~LectorConexion() override;

    QHostAddress direccion() const { return direccion_; }
    // The window is done with one read of that many bytes.
    void tomada(qint64 bytes);
    // Reads handed over and not yet taken; any thread may ask.
    int esperan() const { return esperan_.load(); }

signals:
    // On the window's thread, one per read, in order.
    void leido(const QByteArray& datos);
    // The peer closed, or the connection failed; after the last read.
    void cerrado();

private:
    // These run on the reading thread.
    void leer();
    void entregar(QByteArray datos);
    bool lleno() const;
    // Wakes the reading thread: to stop, or because there is room again.
    void despertar();

    int conexion_ = -1; // the connection's descriptor, ours alone
    int aviso_ = -1;    // a pipe's ends: a byte wakes the reading thread
    int avisar_ = -1;
    const int lecturaMaxima_;
    const int esperanMaximo_;
    const qint64 bytesMaximo_;
    QHostAddress direccion_;
    std::atomic<int> esperan_{0};
    std::atomic<qint64> bytes_{0};
    std::atomic<bool> parar_{false};
    std::atomic<bool> detenido_{false}; // the thread waits for room
    std::thread hilo_;
};

} // namespace basestation
