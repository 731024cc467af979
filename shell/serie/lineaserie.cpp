#include "lineaserie.h"

#include "shell/reloj.h"
#include "shell/serie/permisoserie.h"
#include "shell/serie/tramado.h"
#include "shell/sistema/plataforma.h"

#include <QFileInfo>
#include <QSerialPort>
#include <QTimer>

namespace shell {

namespace {

QString motivo(QSerialPort::SerialPortError codigo, const QString& sistema)
{
    switch (codigo) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("el dispositivo no existe");
    case QSerialPort::PermissionError:
        return QStringLiteral("sin permiso o en uso (%1)").arg(sistema);
    case QSerialPort::OpenError:
        return QStringLiteral("ya está abierto");
    case QSerialPort::ResourceError:
        return QStringLiteral("el dispositivo ya no está disponible");
    case QSerialPort::ReadError:
        return QStringLiteral("falló la lectura (%1)").arg(sistema);
    case QSerialPort::WriteError:
        return QStringLiteral("falló la escritura (%1)").arg(sistema);
    case QSerialPort::NotOpenError:
        return QStringLiteral("no está abierto");
    default:
        return QStringLiteral("error del sistema (%1)").arg(sistema);
    }
}

QString rutaSistema(const QString& dispositivo) { return sistema::rutaDeDispositivo(dispositivo); }

// Qt reports a refused open, a port in use and a lock held by another program
// all as a permission error; the file itself tells them apart.
EstadoLinea causaDelFallo(QSerialPort::SerialPortError codigo, const QString& dispositivo)
{
    const QString ruta = rutaSistema(dispositivo);
    switch (codigo) {
    case QSerialPort::DeviceNotFoundError:
        return EstadoLinea::NoExiste;
    case QSerialPort::PermissionError:
        if (!QFileInfo::exists(ruta))
            return EstadoLinea::NoExiste;
        if (sistema::sinDerechoDeLecturaYEscritura(ruta))
            return EstadoLinea::SinPermiso;
        return EstadoLinea::Ocupado;
    default:
        return QFileInfo::exists(ruta) ? EstadoLinea::Fallo : EstadoLinea::NoExiste;
    }
}

QString textoFalloApertura(EstadoLinea causa, const QString& dispositivo, const QString& sistema)
{
    QString porque;
    switch (causa) {
    case EstadoLinea::NoExiste:
        porque = QStringLiteral("el dispositivo no existe");
        break;
    case EstadoLinea::SinPermiso:
        porque = QStringLiteral("sin permiso para abrirlo. ")
                 + consejoSinPermiso(rutaSistema(dispositivo));
        break;
    case EstadoLinea::Ocupado:
        porque = QStringLiteral("lo tiene abierto otro programa (%1)").arg(sistema);
        break;
    default:
        porque = QStringLiteral("error del sistema (%1)").arg(sistema);
        break;
    }
    return QStringLiteral("No se pudo abrir el puerto serie %1: %2").arg(dispositivo, porque);
}

// Bytes that the system holds for the port and Qt has not read yet.
qint64 pendientesEnSistema(QSerialPort* puerto)
{
    return puerto->isOpen() ? sistema::pendientes(qintptr(puerto->handle())) : 0;
}

} // namespace

QString textoEstado(EstadoLinea estado)
{
    switch (estado) {
    case EstadoLinea::Abierto:
        return QStringLiteral("abierto");
    case EstadoLinea::Perdido:
        return QStringLiteral("perdido, reintentando");
    case EstadoLinea::SinPermiso:
        return QStringLiteral("sin permiso");
    case EstadoLinea::Ocupado:
        return QStringLiteral("ocupado por otro programa");
    case EstadoLinea::NoExiste:
        return QStringLiteral("no existe");
    case EstadoLinea::Fallo:
        return QStringLiteral("no se puede abrir");
    case EstadoLinea::Cerrado:
        break;
    }
    return QStringLiteral("cerrado");
}

LineaSerie::LineaSerie(QObject* parent)
    : QObject(parent), puerto_(new QSerialPort(this)), silencio_(new QTimer(this)),
      reintento_(new QTimer(this))
{
    silencio_->setSingleShot(true);
    // A gap of a few milliseconds: a coarse timer could be off by more than a character.
    silencio_->setTimerType(Qt::PreciseTimer);
    reintento_->setObjectName(QStringLiteral("tmrReintento"));
    reintento_->setInterval(reintentoPredeterminadoMs);
    connect(puerto_, &QSerialPort::readyRead, this, &LineaSerie::puerto_readyRead);
    connect(puerto_, &QSerialPort::errorOccurred, this, &LineaSerie::puerto_errorOccurred);
    connect(silencio_, &QTimer::timeout, this, &LineaSerie::silencio_timeout);
    connect(reintento_, &QTimer::timeout, this, &LineaSerie::reintento_timeout);
}

LineaSerie::~LineaSerie()
{
    // The readers may already be gone.
    blockSignals(true);
    cerrar();
}

QList<int> LineaSerie::velocidades()
{
    return {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
}

bool LineaSerie::abrir(const QString& dispositivo)
{
    AjustesPuerto a;
    a.dispositivo = dispositivo;
    return abrir(a);
}

bool LineaSerie::abrir(const AjustesPuerto& ajustes)
{
    soltarPuerto();
    ajustes_ = ajustes;
    EstadoLinea causa = EstadoLinea::Cerrado;
    QString texto;
    if (intentarAbrir(causa, texto)) {
        cambiarEstado(EstadoLinea::Abierto, QString());
        return true;
    }
    cambiarEstado(causa, texto);
    reintento_->start();
    return false;
}

void LineaSerie::aplicar(const AjustesPuerto& ajustes)
{
    entregarLoLlegado();
    abrir(ajustes);
}

bool LineaSerie::intentarAbrir(EstadoLinea& causa, QString& texto)
{
    silencio_->stop();
    if (puerto_->isOpen())
        puerto_->close();
    fallando_ = false;
    puerto_->setPortName(ajustes_.dispositivo);
    puerto_->setReadBufferSize(bufferEntrada);
    puerto_->setBaudRate(ajustes_.baudios);
    puerto_->setParity(QSerialPort::NoParity);
    puerto_->setDataBits(QSerialPort::Data8);
    puerto_->setStopBits(QSerialPort::OneStop);
    puerto_->setFlowControl(QSerialPort::NoFlowControl);
    abriendo_ = true;
    if (!puerto_->open(QIODevice::ReadWrite)) {
        abriendo_ = false;
        causa = causaDelFallo(puerto_->error(), ajustes_.dispositivo);
        texto = textoFalloApertura(causa, ajustes_.dispositivo, puerto_->errorString());
        puerto_->clearError();
        return false;
    }
    // DTR cannot be set on a pseudo-terminal; the line works without it.
    puerto_->setDataTerminalReady(false);
    // What waited in the driver came before this open: no telegram of ours.
    puerto_->clear(QSerialPort::Input);
    puerto_->clearError();
    abriendo_ = false;
    silencioMs_ = ajustes_.silencioMs > 0
                      ? ajustes_.silencioMs
                      : silencioPara(ajustes_.baudios,
                                     latenciaDispositivo(ajustes_.dispositivo, ajustes_.baudios));
    const int corto = silencioCorto(ajustes_.baudios,
                                    latenciaDispositivo(ajustes_.dispositivo, ajustes_.baudios));
    silencioCortoMs_ = sinTerminar_ ? qMin(corto, silencioMs_) : silencioMs_;
    silencio_->setInterval(silencioCortoMs_);
    // Bytes are passed on as they are: the port is raw, NUL included.
    return true;
}

bool LineaSerie::abierta() const { return puerto_->isOpen(); }

int LineaSerie::reintentoMs() const { return reintento_->interval(); }

void LineaSerie::fijarReintento(int ms) { reintento_->setInterval(qMax(1, ms)); }

void LineaSerie::soltarPuerto()
{
    silencio_->stop();
    reintento_->stop();
    fallando_ = false;
    if (puerto_->isOpen())
        puerto_->close();
}

void LineaSerie::cerrar()
{
    soltarPuerto();
    cambiarEstado(EstadoLinea::Cerrado, QString());
}

QString LineaSerie::textoAjustes() const
{
    return QStringLiteral("%1,n,8,1").arg(ajustes_.baudios);
}

void LineaSerie::cambiarEstado(EstadoLinea estado, const QString& error)
{
    if (estado == estado_ && error == error_)
        return;
    estado_ = estado;
    error_ = error;
    emit estadoCambiado();
}

QByteArray LineaSerie::leerTodo()
{
    silencio_->stop();
    if (!puerto_->isOpen())
        return {};
    const QByteArray datos = puerto_->readAll();
    emit leido(datos);
    return datos;
}

bool LineaSerie::escribir(const QByteArray& datos)
{
    if (!puerto_->isOpen()) {
        if (error_.isEmpty())
            error_ = QStringLiteral("No se pudo escribir en el puerto serie %1: no está abierto")
                         .arg(ajustes_.dispositivo);
        return false;
    }
    if (puerto_->write(datos) != datos.size()) {
        error_ = QStringLiteral("No se pudo escribir en el puerto serie %1: %2")
                     .arg(puerto_->portName(), motivo(puerto_->error(), puerto_->errorString()));
        return false;
    }
    return true;
}

void LineaSerie::tramarPorTelegramas(std::function<bool(const QByteArray&)> sinTerminar)
{
    sinTerminar_ = std::move(sinTerminar);
}

void LineaSerie::puerto_readyRead()
{
    ultimoByte_ = ahora();
    desdeUltimo_.start();
    // Each byte restarts the wait: the read happens once the line is quiet.
    silencio_->start(silencioCortoMs_);
}

void LineaSerie::silencio_timeout()
{
    // The gap was measured on this thread; bytes that the system already holds
    // but that a busy event loop has not read yet still belong to this telegram.
    // A full receive buffer is handed over as it is.
    const bool lleno = puerto_->bytesAvailable() >= puerto_->readBufferSize();
    if (puerto_->isOpen() && !lleno && pendientesEnSistema(puerto_) > 0) {
        silencio_->start(silencioCortoMs_);
        return;
    }
    // Quiet long enough for whole telegrams, not for the rest of one.
    const qint64 pasado = desdeUltimo_.isValid() ? desdeUltimo_.elapsed() : silencioMs_;
    if (sinTerminar_ && puerto_->isOpen() && !lleno && pasado < silencioMs_
        && sinTerminar_(puerto_->peek(puerto_->bytesAvailable()))) {
        silencio_->start(int(silencioMs_ - pasado));
        return;
    }
    emit notificacion();
}

void LineaSerie::entregarLoLlegado()
{
    if (!puerto_->isOpen())
        return;
    // Bounded: a reader that reads nothing, or a line that never stops, ends it.
    for (int vuelta = 0; vuelta < 64; ++vuelta) {
        for (int intento = 0; intento < 64 && puerto_->bytesAvailable() < puerto_->readBufferSize()
                              && pendientesEnSistema(puerto_) > 0;
             ++intento)
            puerto_->waitForReadyRead(0);
        if (puerto_->bytesAvailable() == 0)
            break;
        silencio_->stop();
        emit notificacion();
        if (puerto_->bytesAvailable() > 0 || pendientesEnSistema(puerto_) == 0)
            break;
    }
    silencio_->stop();
}

void LineaSerie::puerto_errorOccurred(QSerialPort::SerialPortError codigo)
{
    if (abriendo_ || fallando_ || !puerto_->isOpen())
        return;
    if (codigo != QSerialPort::ReadError && codigo != QSerialPort::ResourceError
        && codigo != QSerialPort::WriteError)
        return;
    // A hung-up or removed device reports the failure on every turn of the
    // event loop. The port is closed outside its own notification.
    fallando_ = true;
    codigoFallo_ = codigo;
    textoFallo_ = puerto_->errorString();
    QMetaObject::invokeMethod(this, &LineaSerie::cerrarPorFallo, Qt::QueuedConnection);
}

void LineaSerie::cerrarPorFallo()
{
    if (!fallando_)
        return; // closed or reopened meanwhile
    // The device is gone, but what Qt read before is a read all the same.
    if (puerto_->bytesAvailable() > 0) {
        silencio_->stop();
        emit notificacion();
    }
    fallando_ = false;
    silencio_->stop();
    puerto_->close();
    puerto_->clearError();
    cambiarEstado(EstadoLinea::Perdido,
                  QStringLiteral("Se perdió el puerto serie %1: %2")
                      .arg(ajustes_.dispositivo, motivo(codigoFallo_, textoFallo_)));
    emit perdida();
    reintento_->start();
}

void LineaSerie::reintento_timeout()
{
    EstadoLinea causa = EstadoLinea::Cerrado;
    QString texto;
    if (intentarAbrir(causa, texto)) {
        reintento_->stop();
        cambiarEstado(EstadoLinea::Abierto, QString());
        return;
    }
    // While the device is away the line stays lost; a device that came back
    // but refuses us is news the operator can act on.
    if (estado_ == EstadoLinea::Perdido
        && (causa == EstadoLinea::NoExiste || causa == EstadoLinea::Fallo))
        return;
    cambiarEstado(causa, texto);
}

} // namespace shell
