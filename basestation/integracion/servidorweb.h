#pragma once
// The read-only web view: the page (HTML, CSS and JavaScript from the program's
// resources), the motor pictures, a JSON endpoint for the state and the last
// reports, and a WebSocket that pushes every change. Nothing it serves can change
// the station. Lives on the thread it was made on (VistaWeb gives it one).
//
//   GET /                   the page (/?token=T sets the token's cookie and goes to /)
//   GET /estilo.css, /app.js, /canal.js, /grafico.js, /imagen/1.png ... /imagen/6.png
//   GET /api/estado         {"estacion", "estado", "registros"}; ?registros=N, 0..1000
//   GET /planta, /planta.js, /planta.css   every station of a shared server (planta.h)
//   /ws                     WebSocket: {"tipo":"inicio", ..., "serie": [[ms, temperature,
//                           motor, grados], ...], "bandas"}, then {"tipo":"cambios", ...},
//                           and {"tipo":"planta", "planta"} after each read of the plant
//
// With a token, every request needs it (Authorization: Bearer T, the cookie, or
// ?token=T); without it the answer is 401.

#include "basestation/integracion/ajustes.h"
#include "basestation/integracion/mensajes.h"

#include <QElapsedTimer>
#include <QHttpServerResponse>
#include <QJsonObject>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QTimer>

#include <deque>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcWeb)

class QHttpServer;
class QHttpServerRequest;
class QJsonArray;
class QWebSocket;

namespace basestation::integracion {

class ServidorWeb : public QObject {
    Q_OBJECT
public:
    struct Opciones {
        AjustesWeb ajustes;
        QString estacion;
        QList<QByteArray> imagenes; // PNG of pictures 1..6, in order
    };

    explicit ServidorWeb(const Opciones& opciones, QObject* parent = nullptr);
    ~ServidorWeb() override;

    // Starts listening; on failure *error says why, in Spanish.
    bool escuchar(QString* error);
    quint16 puerto() const { return puerto_; }
    int clientes() const { return int(clientes_.size()); }

    void agregarRegistro(const RegistroPublicado& registro);
    void cambiarEstado(const EstadoEstacion& estado);
    void cambiarPlanta(const QJsonObject& planta);

    static constexpr int kRegistrosGuardados = 1000;
    static constexpr int kRegistrosEnPagina = 50;
    static constexpr int kMaxClientes = 200;
    // Close code for a client beyond kMaxClientes (application range; 1013 is not
    // one that Qt's WebSocket accepts).
    static constexpr int kCierreLleno = 4029;
    // Pushes are at least this far apart; a flood goes out in batches.
    static constexpr int kIntervaloMs = 100;
    static constexpr qint64 kHoraMs = 3600 * 1000;
    // A client that has more than this still waiting for it gets no more pushes:
    // it is dropped (a browser that stopped reading would hold them all in memory).
    static constexpr qint64 kMaxPendiente = 1 << 20;

private slots:
    void servidor_newWebSocketConnection();
    void envio_timeout();

private:
    void crearRutas();
    QHttpServerResponse atender(const QHttpServerRequest& pedido, const QString& camino);
    QHttpServerResponse pagina(const QHttpServerRequest& pedido, const QByteArray& html,
                               const QByteArray& camino);
    QHttpServerResponse api(const QHttpServerRequest& pedido);
    bool autorizado(const QHttpServerRequest& pedido) const;
    bool tokenValido(const QByteArray& dado) const;
    void aceptar(QWebSocket* cliente);
    void enviar(QWebSocket* cliente, const QString& texto);
    QJsonArray ultimos(int n) const;
    QJsonArray serie(qint64 desdeMs) const;
    static QJsonArray bandas();
    void programarEnvio();

    Opciones opciones_;
    QHttpServer* servidor_ = nullptr;
    quint16 puerto_ = 0;
    QByteArray html_, css_, js_;
    QByteArray htmlPlanta_, cssPlanta_, jsPlanta_, jsCanal_, jsGrafico_;
    QJsonObject planta_; // empty: no plant (a record file)

    EstadoEstacion estado_;
    std::deque<RegistroPublicado> registros_;
    // The chart: the last temperature of each second and motor, for the last hour.
    struct Punto {
        qint64 segundoMs;
        QString motor;
        QString temperatura;
    };
    std::deque<Punto> puntos_;

    QList<QWebSocket*> clientes_;
    // What the next push carries.
    std::deque<RegistroPublicado> nuevos_;
    qint64 omitidos_ = 0;
    bool estadoNuevo_ = false;
    qint64 serieDesdeMs_ = -1;
    QTimer envio_;
    QElapsedTimer ultimoEnvio_;
};

} // namespace basestation::integracion
