#include "lectorconexion.h"

#include "shell/registro.h"

#include <QTcpSocket>

#ifdef Q_OS_LINUX
#include <pthread.h>
#include <sched.h>

#include <cstring>
#endif

namespace basestation {

namespace {

// Other work on a loaded machine can keep a thread of ordinary priority off the
// processor for milliseconds, and telegrams sent apart would be read together:
// the reading thread asks for real-time priority where the system allows it
// (it only reads and hands over, and stops while the window is behind).
void prioridadDeLectura()
{
#ifdef Q_OS_LINUX
    sched_param prioridad{};
    prioridad.sched_priority = sched_get_priority_min(SCHED_RR);
    const int error = pthread_setschedparam(pthread_self(), SCHED_RR, &prioridad);
    if (error != 0)
        qCDebug(shell::lcBaseRed, "Lectura TCP con prioridad normal: %s", std::strerror(error));
#else
    QThread::currentThread()->setPriority(QThread::TimeCriticalPriority);
#endif
}

} // namespace

LectorConexion::LectorConexion(QTcpSocket* socket, int esperanMaximo, qint64 bytesMaximo,
                               QObject* parent)
    : QObject(parent), socket_(socket), direccion_(socket->peerAddress()),
      esperanMaximo_(esperanMaximo), bytesMaximo_(bytesMaximo)
{
    hilo_.setObjectName(QStringLiteral("LectorConexion"));
    socket_->moveToThread(&hilo_);
    // The socket is the context: these run on the reading thread.
    connect(socket_, &QTcpSocket::readyRead, socket_, [this] { leer(); });
    connect(socket_, &QTcpSocket::disconnected, socket_, [this] { terminar(); });
    connect(socket_, &QTcpSocket::errorOccurred, socket_,
            [this](QAbstractSocket::SocketError error) {
                // A reset or a network failure ends the connection as the peer's close does.
                if (error != QAbstractSocket::TemporaryError
                    && error != QAbstractSocket::UnfinishedSocketOperationError)
                    terminar();
            });
    connect(&hilo_, &QThread::started, socket_, &prioridadDeLectura, Qt::DirectConnection);
    connect(&hilo_, &QThread::finished, socket_, &QObject::deleteLater);
    hilo_.start();
    // Bytes that came with the connection, before the socket changed threads.
    QMetaObject::invokeMethod(
        socket_, [this] { leer(); }, Qt::QueuedConnection);
}

LectorConexion::~LectorConexion()
{
    // Nothing is handed over any more once this returns.
    QMetaObject::invokeMethod(
        socket_,
        [this] {
            terminado_ = true;
            socket_->disconnect(socket_);
            socket_->abort();
        },
        Qt::BlockingQueuedConnection);
    hilo_.quit();
    hilo_.wait();
}

void LectorConexion::leer()
{
    if (terminado_ || socket_->bytesAvailable() <= 0)
        return;
    if (lleno()) {
        detenido_.store(true);
        // Unless the window took one meanwhile, tomada() calls again.
        if (lleno() || !detenido_.exchange(false))
            return;
    }
    entregar(socket_->readAll());
}

bool LectorConexion::lleno() const
{
    return esperan_.load() >= esperanMaximo_ || bytes_.load() >= bytesMaximo_;
}

void LectorConexion::entregar(const QByteArray& datos)
{
    ++esperan_;
    bytes_ += datos.size();
    // Posted to this object, on the window's thread: what is still on its way
    // when this object goes goes with it.
    QMetaObject::invokeMethod(
        this, [this, datos] { emit leido(datos); }, Qt::QueuedConnection);
}

void LectorConexion::tomada(qint64 bytes)
{
    --esperan_;
    bytes_ -= bytes;
    if (!lleno() && detenido_.exchange(false))
        QMetaObject::invokeMethod(
            socket_, [this] { leer(); }, Qt::QueuedConnection);
}

void LectorConexion::terminar()
{
    if (terminado_)
        return;
    terminado_ = true;
    // What came before the close is a read like any other.
    if (socket_->bytesAvailable() > 0)
        entregar(socket_->readAll());
    QMetaObject::invokeMethod(
        this, [this] { emit cerrado(); }, Qt::QueuedConnection);
}

} // namespace basestation
