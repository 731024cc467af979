#pragma once
// One accepted TCP client, read on a thread of its own: each read is taken as
// soon as it arrives, cut into its telegrams and made rows, handed over to the
// writer there (Recepcion), however long the window is busy; the window hears
// of what came at most once per frame. The thread is this object's alone: it
// is started once the connection is taken over and joined when it goes.

#include <QHostAddress>
#include <QObject>

#include <atomic>
#include <memory>
#include <thread>

class QTcpSocket;

namespace basestation {

class Recepcion;

class LectorConexion : public QObject {
    Q_OBJECT
public:
    // A read when the socket's read buffer is unlimited.
    static constexpr int kLecturaSinLimite = 1 << 20;

    // Takes over the connection of the socket, which has no parent and is
    // deleted here. A read is at most the socket's read buffer size; while
    // recepcion is full (Recepcion::lleno) nothing more is read.
    LectorConexion(QTcpSocket* socket, std::shared_ptr<Recepcion> recepcion,
                   QObject* parent = nullptr);
    // Drops the connection; nothing is handed over once this returns.
    ~LectorConexion() override;

    QHostAddress direccion() const { return direccion_; }

signals:
    // On the reading thread, once a read's rows are handed over (for those who
    // watch the reads themselves; connect directly).
    void leido(const QByteArray& datos);
    // The peer closed, or the connection failed; after the last read. On the
    // object's own thread.
    void cerrado();

private:
    // These run on the reading thread.
    void leer();
    void entregar(const QByteArray& datos);
    // Wakes the reading thread: to stop, or because there is room again.
    void despertar();

    int conexion_ = -1; // the connection's descriptor, ours alone
    int aviso_ = -1;    // a pipe's ends: a byte wakes the reading thread
    int avisar_ = -1;
    const int lecturaMaxima_;
    QHostAddress direccion_;
    std::shared_ptr<Recepcion> recepcion_;
    std::atomic<bool> parar_{false};
    std::thread hilo_;
};

} // namespace basestation
