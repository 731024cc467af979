#pragma once
// The serial line that stands for COM1 in both programs: 9600,n,8,1, no flow
// control, DTR not raised, NUL kept, a 1024-byte receive buffer.

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

class QTimer;

namespace shell {

class LineaSerie : public QObject {
    Q_OBJECT
public:
    explicit LineaSerie(QObject* parent = nullptr);
    ~LineaSerie() override;

    // The device that stands for COM1: the variable's value, or COM1 / /dev/ttyS0.
    static QString dispositivoCOM1(const char* variable);
    // Quiet time after the last byte that ends one read (one telegram).
    static constexpr int silencioMs = 40;

    // Applies the settings in their order and opens the port.
    bool abrir(const QString& dispositivo);
    bool abierta() const;
    void cerrar();
    // Why the port could not be opened or written, in Spanish, naming the device.
    QString error() const;

    // Everything waiting in the receive buffer (Input); empties it.
    QByteArray leerTodo();
    // Output: the bytes go out unchanged; false when the port is not open.
    bool escribir(const QByteArray& datos);

signals:
    // The port's notification (OnComm): input has arrived and the line went quiet.
    void notificacion();
    // The open line failed (device gone, hang-up): the port is closed, error() says why.
    void perdida();

private slots:
    void puerto_readyRead();
    void puerto_errorOccurred(QSerialPort::SerialPortError codigo);
    void silencio_timeout();
    void cerrarPorFallo();

private:
    QSerialPort* puerto_;
    QTimer* silencio_;
    QString error_;
    bool abriendo_ = false;
    bool fallando_ = false;
};

} // namespace shell
