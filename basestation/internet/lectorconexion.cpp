#include "lectorconexion.h"

#include "basestation/estacion/bitacora.h"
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

LectorConexion::LectorConexion(QTcpSocket* socket, int esperanMaximo, qint64 bytesMaximo,
                               QObject* parent)
    : QObject(parent), lecturaMaxima_(socket->readBufferSize() > 0 ? int(socket->readBufferSize())
                                                                   : kLecturaSinLimite),
      esperanMaximo_(esperanMaximo), bytesMaximo_(bytesMaximo), direccion_(socket->peerAddress())
{
    // The connection is read here with the system's calls, without Qt's socket
    // layer: the socket's descriptor is taken over (its options stay, they are
    // the connection's) and the socket, whose copy is closed, goes.
    const QByteArray antes = socket->readAll();
    conexion_ = sistema::duplicar(socket->socketDescriptor());
    delete socket;
    sistema::abrirTubo(&aviso_, &avisar_);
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
    for (const int d : {conexion_, aviso_, avisar_})
        sistema::cerrar(d);
}

void LectorConexion::despertar() { sistema::despertar(avisar_); }

bool LectorConexion::lleno() const
{
    return esperan_.load() >= esperanMaximo_ || bytes_.load() >= bytesMaximo_;
}

void LectorConexion::leer()
{
    prepararHiloDeLectura();
    std::vector<char> bufer(static_cast<size_t>(lecturaMaxima_));
    for (;;) {
        bool sinLugar = lleno();
        if (sinLugar) {
            // Unless the window took one meanwhile, tomada() wakes this up.
            detenido_.store(true);
            sinLugar = lleno();
            if (!sinLugar)
                detenido_.store(false);
        }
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

void LectorConexion::entregar(QByteArray datos)
{
    ++esperan_;
    bytes_ += datos.size();
    // Posted to this object, on the window's thread: what is still on its way
    // when this object goes goes with it.
    QMetaObject::invokeMethod(
        this, [this, datos = std::move(datos)] { emit leido(datos); }, Qt::QueuedConnection);
}

void LectorConexion::tomada(qint64 bytes)
{
    --esperan_;
    bytes_ -= bytes;
    if (!lleno() && detenido_.exchange(false))
        despertar();
}

} // namespace basestation
