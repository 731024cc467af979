#include "lineaserie.h"

#include <QSerialPort>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#endif

namespace shell {

namespace {

QString motivo(QSerialPort::SerialPortError codigo, const QString& sistema)
{
    switch (codigo) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("el dispositivo no existe");
    case QSerialPort::PermissionError:
        return QStringLiteral("está en uso por otro programa o no hay permiso para abrirlo");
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

// Bytes that the system holds for the port and Qt has not read yet.
qint64 pendientesEnSistema(QSerialPort* puerto)
{
#ifdef Q_OS_UNIX
    int n = 0;
    if (::ioctl(static_cast<int>(puerto->handle()), FIONREAD, &n) == 0)
        return n;
#else
    Q_UNUSED(puerto);
#endif
    return 0;
}

} // namespace

LineaSerie::LineaSerie(QObject* parent)
    : QObject(parent), puerto_(new QSerialPort(this)), silencio_(new QTimer(this))
{
    silencio_->setSingleShot(true);
    silencio_->setInterval(silencioMs);
    connect(puerto_, &QSerialPort::readyRead, this, &LineaSerie::puerto_readyRead);
    connect(puerto_, &QSerialPort::errorOccurred, this, &LineaSerie::puerto_errorOccurred);
    connect(silencio_, &QTimer::timeout, this, &LineaSerie::silencio_timeout);
}

LineaSerie::~LineaSerie() { cerrar(); }

QString LineaSerie::dispositivoCOM1(const char* variable)
{
    const QString valor = qEnvironmentVariable(variable);
    if (!valor.isEmpty())
        return valor;
#ifdef Q_OS_WIN
    return QStringLiteral("COM1");
#else
    return QStringLiteral("/dev/ttyS0");
#endif
}

bool LineaSerie::abrir(const QString& dispositivo)
{
    cerrar();
    fallando_ = false;
    error_.clear();
    puerto_->setPortName(dispositivo);
    puerto_->setReadBufferSize(1024);
    puerto_->setBaudRate(QSerialPort::Baud9600);
    puerto_->setParity(QSerialPort::NoParity);
    puerto_->setDataBits(QSerialPort::Data8);
    puerto_->setStopBits(QSerialPort::OneStop);
    puerto_->setFlowControl(QSerialPort::NoFlowControl);
    abriendo_ = true;
    const bool abierto = puerto_->open(QIODevice::ReadWrite);
    if (!abierto) {
        abriendo_ = false;
        error_ = QStringLiteral("No se pudo abrir el puerto serie %1: %2")
                     .arg(dispositivo, motivo(puerto_->error(), puerto_->errorString()));
        puerto_->clearError();
        return false;
    }
    // DTR cannot be set on a pseudo-terminal; the line works without it.
    puerto_->setDataTerminalReady(false);
    puerto_->clearError();
    abriendo_ = false;
    // Bytes are passed on as they are: the port is raw, NUL included.
    return true;
}

bool LineaSerie::abierta() const { return puerto_->isOpen(); }

void LineaSerie::cerrar()
{
    silencio_->stop();
    if (puerto_->isOpen())
        puerto_->close();
}

QString LineaSerie::error() const { return error_; }

QByteArray LineaSerie::leerTodo()
{
    silencio_->stop();
    if (!puerto_->isOpen())
        return {};
    return puerto_->readAll();
}

bool LineaSerie::escribir(const QByteArray& datos)
{
    if (!puerto_->isOpen()) {
        error_ = QStringLiteral("No se pudo escribir en el puerto serie %1: no está abierto")
                     .arg(puerto_->portName());
        return false;
    }
    if (puerto_->write(datos) != datos.size()) {
        error_ = QStringLiteral("No se pudo escribir en el puerto serie %1: %2")
                     .arg(puerto_->portName(), motivo(puerto_->error(), puerto_->errorString()));
        return false;
    }
    return true;
}

void LineaSerie::puerto_readyRead()
{
    // Each byte restarts the wait: the read happens once the line is quiet.
    silencio_->start();
}

void LineaSerie::silencio_timeout()
{
    // The gap was measured on this thread; bytes that the system already holds
    // but that a busy event loop has not read yet still belong to this telegram.
    // A full receive buffer is handed over as it is.
    if (puerto_->isOpen() && puerto_->bytesAvailable() < puerto_->readBufferSize()
        && pendientesEnSistema(puerto_) > 0) {
        silencio_->start();
        return;
    }
    emit notificacion();
}

void LineaSerie::puerto_errorOccurred(QSerialPort::SerialPortError codigo)
{
    if (abriendo_ || fallando_ || !puerto_->isOpen())
        return;
    if (codigo != QSerialPort::ReadError && codigo != QSerialPort::ResourceError)
        return;
    // A hung-up or removed device reports the failure on every turn of the
    // event loop. The port is closed outside its own notification.
    fallando_ = true;
    error_ = QStringLiteral("Se perdió el puerto serie %1: %2")
                 .arg(puerto_->portName(), motivo(codigo, puerto_->errorString()));
    QMetaObject::invokeMethod(this, &LineaSerie::cerrarPorFallo, Qt::QueuedConnection);
}

void LineaSerie::cerrarPorFallo()
{
    if (!fallando_)
        return; // reopened meanwhile
    cerrar();
    puerto_->clearError();
    fallando_ = false;
    emit perdida();
}

} // namespace shell
