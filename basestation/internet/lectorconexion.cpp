#include "lectorconexion.h"

#include "basestation/estacion/recepcion.h"
#include "shell/registro.h"

#include <QTcpSocket>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

namespace basestation {

namespace {

// Named, so that a profile or top tells it apart. Other work on a loaded
// machine can keep a thread of ordinary priority off the processor for
// milliseconds, and telegrams sent apart would be read together: the reading
// thread asks for real-time priority where the system allows it (it only reads
// and hands over, and stops while the window is behind).
void prepararHiloDeLectura()
{
    pthread_setname_np(pthread_self(), "lector TCP");
    sched_param prioridad{};
    prioridad.sched_priority = sched_get_priority_min(SCHED_RR);
    const int error = pthread_setschedparam(pthread_self(), SCHED_RR, &prioridad);
    if (error != 0)
        qCDebug(shell::lcBaseRed, "Lectura TCP con prioridad normal: %s", std::strerror(error));
}

} // namespace

LectorConexion::LectorConexion(QTcpSocket* socket, std::shared_ptr<Recepcion> recepcion,
                               QObject* parent)
    : QObject(parent), lecturaMaxima_(socket->readBufferSize() > 0 ? int(socket->readBufferSize())
                                                                   : kLecturaSinLimite),
      direccion_(socket->peerAddress()), recepcion_(std::move(recepcion))
{
    // The connection is read here with the system's calls, without Qt's socket
    // layer: the socket's descriptor is taken over (its options stay, they are
    // the connection's) and the socket, whose copy is closed, goes.
    const QByteArray antes = socket->readAll();
    conexion_ = ::fcntl(int(socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    delete socket;
    int tubo[2] = {-1, -1};
    if (::pipe2(tubo, O_CLOEXEC | O_NONBLOCK) == 0) {
        aviso_ = tubo[0];
        avisar_ = tubo[1];
    }
    recepcion_->alHaberLugar([this] { despertar(); }, this);
    if (!antes.isEmpty())
        entregar(antes);
    if (conexion_ < 0 || aviso_ < 0) {
        qCWarning(shell::lcBaseRed, "No se pudo leer la conexión TCP: %s", std::strerror(errno));
        QMetaObject::invokeMethod(
            this, [this] { emit cerrado(); }, Qt::QueuedConnection);
        return;
    }
    hilo_ = std::thread([this] { leer(); });
}

LectorConexion::~LectorConexion()
{
    // Nothing is handed over any more once this returns.
    parar_.store(true);
    despertar();
    if (hilo_.joinable())
        hilo_.join();
    recepcion_->soltarLugar(this);
    for (const int d : {conexion_, aviso_, avisar_})
        if (d >= 0)
            ::close(d);
}

void LectorConexion::despertar()
{
    const char uno = 1;
    if (avisar_ >= 0)
        (void)!::write(avisar_, &uno, 1);
}

void LectorConexion::leer()
{
    prepararHiloDeLectura();
    std::vector<char> bufer(static_cast<size_t>(lecturaMaxima_));
    for (;;) {
        // While the window is behind: the pipe wakes this once it took the news.
        const bool sinLugar = recepcion_->lleno();
        pollfd esperar[2] = {{aviso_, POLLIN, 0}, {sinLugar ? -1 : conexion_, POLLIN, 0}};
        if (::poll(esperar, 2, -1) < 0 && errno != EINTR)
            break;
        if (esperar[0].revents) {
            char vacio[64];
            while (::read(aviso_, vacio, sizeof vacio) > 0) { }
        }
        if (parar_.load())
            return;
        if (sinLugar || !esperar[1].revents)
            continue;
        // Everything waiting, up to the most a read takes.
        const ssize_t n = ::recv(conexion_, bufer.data(), bufer.size(), 0);
        if (n > 0) {
            entregar(QByteArray(bufer.data(), qsizetype(n)));
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        // The peer closed, or the connection failed (a reset, the keepalive's probes).
        break;
    }
    QMetaObject::invokeMethod(
        this, [this] { emit cerrado(); }, Qt::QueuedConnection);
}

void LectorConexion::entregar(const QByteArray& datos)
{
    recepcion_->recibir(datos);
    emit leido(datos);
}

} // namespace basestation
