#pragma once
// The serial line that stands for COM1 in both programs: 9600,n,8,1, no flow
// control, DTR not raised, NUL kept, a 1024-byte receive buffer.

#include <QByteArray>
#include <QObject>
#include <QString>

namespace shell {

class LineaSerie : public QObject {
    Q_OBJECT
public:
    explicit LineaSerie(QObject* parent = nullptr);
    ~LineaSerie() override;

    // The device that stands for COM1: the variable's value, or COM1 / /dev/ttyS0.
    static QString dispositivoCOM1(const char* variable);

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
};

} // namespace shell
