#include "lectorconexion.h"

#include "basestation/estacion/bitacora.h"
#include "basestation/estacion/recepcion.h"
#include "shell/sistema/plataforma.h"

#include <QTcpSocket>

#include <vector>

namespace basestation {

namespace sistema = shell::sistema;

namespace {

// Named, so that a profile or top tells it apart. Other work on a loaded
// machine can keep a thread of ordinary priority off the processor for
// milliseconds, and telegrams sent apart would be read together: the reading
// thread asks for real-time priority where the system allows it (it only reads
// and hands over, and stops while the window is behind).
void prepararHiloDeLectura()
{
    sistema::nombrarHilo("lector TCP");
    const QString motivo = sistema::pedirTiempoReal();
    if (!motivo.isEmpty())
        qCDebug(lcRed).noquote() << "Lectura TCP con prioridad normal:" << motivo;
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
    conexion_ = sistema::duplicar(socket->socketDescriptor());
    delete socket;
    sistema::abrirTubo(&aviso_, &avisar_);
    recepcion_->alHaberLugar([this] { despertar(); }, this);
    if (!antes.isEmpty())
        entregar(antes);
    if (conexion_ < 0 || aviso_ < 0) {
        qCWarning(lcRed).noquote() << "No se pudo leer la conexión TCP:" << sistema::ultimoError();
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
        sistema::cerrar(d);
}

void LectorConexion::despertar() { sistema::despertar(avisar_); }

void LectorConexion::leer()
{
    prepararHiloDeLectura();
    std::vector<char> bufer(static_cast<size_t>(lecturaMaxima_));
    for (;;) {
        // While the window is behind: the pipe wakes this once it took the news.
        const bool sinLugar = recepcion_->lleno();
        bool despierto = false;
        bool datos = false;
        if (!sistema::esperarLectura(aviso_, sinLugar ? -1 : conexion_, &despierto, &datos))
            break;
        if (despierto)
            sistema::vaciarTubo(aviso_);
        if (parar_.load())
            return;
        if (sinLugar || !datos)
            continue;
        // Everything waiting, up to the most a read takes.
        const sistema::Recibido r = sistema::recibir(conexion_, bufer.data(), qint64(bufer.size()));
        if (r.bytes > 0) {
            entregar(QByteArray(bufer.data(), qsizetype(r.bytes)));
            continue;
        }
        if (r.otraVez)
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
