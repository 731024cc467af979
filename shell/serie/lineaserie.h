#pragma once
// The serial line that stands for COM1 in both programs: 9600,n,8,1 unless the
// speed was chosen otherwise, no flow control, DTR not raised, NUL kept, a
// 1024-byte receive buffer. Input that waited in the driver is discarded at
// every open; a read ends after a quiet gap derived from the line; a line that
// cannot be opened or is lost is tried again every 2 s, or at the period set.

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <functional>

class QTimer;

namespace shell {

enum class EstadoLinea { Cerrado, Abierto, Perdido, SinPermiso, Ocupado, NoExiste, Fallo };

// "abierto", "perdido, reintentando", "sin permiso", ...
QString textoEstado(EstadoLinea estado);

struct AjustesPuerto {
    QString dispositivo;
    int baudios = 9600;
    // The quiet gap that ends a read; 0: derived from the speed and the device.
    int silencioMs = 0;
};

class LineaSerie : public QObject {
    Q_OBJECT
public:
    explicit LineaSerie(QObject* parent = nullptr);
    ~LineaSerie() override;

    static constexpr int reintentoPredeterminadoMs = 2000;
    static constexpr int bufferEntrada = 1024;
    // The speeds offered; the rest of the settings is fixed.
    static QList<int> velocidades();

    // Applies the settings in their order and opens the port, discarding what
    // waited in the driver. When it cannot be opened, the line says why and
    // tries again at the retry period.
    bool abrir(const AjustesPuerto& ajustes);
    bool abrir(const QString& dispositivo);
    // Another device or speed: what was arriving is handed over as a read of
    // its own, then the old port is closed and the new one opened.
    void aplicar(const AjustesPuerto& ajustes);
    bool abierta() const;
    // Closes the port and stops trying.
    void cerrar();

    EstadoLinea estado() const { return estado_; }
    AjustesPuerto ajustes() const { return ajustes_; }
    // The settings text, e.g. "9600,n,8,1".
    QString textoAjustes() const;
    // Milliseconds between two attempts while the port cannot be opened.
    int reintentoMs() const;
    void fijarReintento(int ms);
    // The quiet gap in use, in milliseconds.
    int silencioMs() const { return silencioMs_; }
    // A receiver that knows its telegrams: a read ends after the shorter gap
    // (silencioCorto), unless what arrived ends inside a telegram well formed
    // so far (sinTerminar of the bytes waiting), which waits for the rest up
    // to the line's gap. Applies from the next open.
    void tramarPorTelegramas(std::function<bool(const QByteArray&)> sinTerminar);
    int silencioCortoMs() const { return silencioCortoMs_; }
    // When the last byte arrived; invalid before the first.
    QDateTime ultimoByte() const { return ultimoByte_; }
    // Why the port is not usable, in Spanish, naming the device; empty while open.
    QString error() const { return error_; }

    // Everything waiting in the receive buffer (Input); empties it.
    QByteArray leerTodo();
    // Output: the bytes go out unchanged; false when the port is not open.
    bool escribir(const QByteArray& datos);

signals:
    // The port's notification (OnComm): input has arrived and the line went quiet.
    void notificacion();
    // What one leerTodo() took (for those who watch the reads themselves).
    void leido(const QByteArray& datos);
    // The open line failed (device gone, hang-up): the port is closed, error() says why.
    void perdida();
    // The state or the reason changed.
    void estadoCambiado();

private slots:
    void puerto_readyRead();
    void puerto_errorOccurred(QSerialPort::SerialPortError codigo);
    void silencio_timeout();
    void reintento_timeout();
    void cerrarPorFallo();

private:
    // One attempt at the device of ajustes_; on failure causa and texto say why.
    bool intentarAbrir(EstadoLinea& causa, QString& texto);
    void cambiarEstado(EstadoLinea estado, const QString& error);
    // Stops the timers and closes the port; the state stays as it is.
    void soltarPuerto();
    // What already arrived goes to the readers before the port closes.
    void entregarLoLlegado();

    QSerialPort* puerto_ = nullptr;
    QTimer* silencio_ = nullptr;
    QTimer* reintento_ = nullptr;
    AjustesPuerto ajustes_;
    EstadoLinea estado_ = EstadoLinea::Cerrado;
    QString error_;
    QDateTime ultimoByte_;
    int silencioMs_ = 0;
    int silencioCortoMs_ = 0;
    std::function<bool(const QByteArray&)> sinTerminar_;
    QElapsedTimer desdeUltimo_;
    bool abriendo_ = false;
    bool fallando_ = false;
    QSerialPort::SerialPortError codigoFallo_ = QSerialPort::NoError;
    QString textoFallo_;
};

} // namespace shell
