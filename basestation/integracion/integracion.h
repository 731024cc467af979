#pragma once
// The one place where the base station meets the plant integration: follows the
// record store (each committed row) and the station windows (what they show,
// their links), and hands plain data to the MQTT publisher and the web view.
// Made once in main; off (none made) unless BASESTATION_MQTT or BASESTATION_WEB is set
// or the store is a server.

#include "basestation/integracion/ajustes.h"
#include "basestation/integracion/mensajes.h"

#include <QObject>

#include <memory>

namespace basestation {

class AlmacenRegistros;
struct Registro;
class VentanaEstacion;

namespace integracion {

class Planta;
class PublicadorMqtt;
class VistaWeb;

class Integracion : public QObject {
    Q_OBJECT
public:
    // Which link a station window holds.
    enum class Via { Serie, Internet };

    explicit Integracion(const AjustesIntegracion& ajustes, QObject* parent = nullptr);
    ~Integracion() override;

    // From the environment: none when neither part is asked for. A fault in the
    // settings is told to the operator and on standard error.
    static std::unique_ptr<Integracion> desdeEntorno();

    // Follows a station window from now on, and the store it records into.
    void observar(VentanaEstacion* ventana, Via via);

    const EstadoEstacion& estado() const { return estado_; }
    PublicadorMqtt* publicador() const { return mqtt_.get(); }
    // With a server store: every station's state; else none.
    Planta* planta() const { return planta_; }

signals:
    // The web view listens on this port (useful when it was asked for port 0).
    void vistaEscuchando(quint16 puerto);

private slots:
    void almacen_registroAgregado(qint64 id, const basestation::Registro& registro);
    void ventana_lecturaMostrada(const QString& motor, const QString& alarma,
                                 const QString& temperatura, int imagen);
    void ventana_enlaceCambiado();
    void ventana_destroyed(QObject* ventana);
    void vista_escuchando(quint16 puerto);
    void vista_fallo(const QString& motivo);

private:
    void seguirAlmacen(VentanaEstacion* ventana);
    Enlace enlaceDe(const VentanaEstacion* ventana) const;
    void difundir();

    AjustesIntegracion ajustes_;
    std::unique_ptr<PublicadorMqtt> mqtt_;
    VistaWeb* web_ = nullptr;
    Planta* planta_ = nullptr;
    AlmacenRegistros* almacen_ = nullptr;
    // Forgotten in their destroyed(), before the window is gone.
    VentanaEstacion* serie_ = nullptr;
    VentanaEstacion* internet_ = nullptr;
    EstadoEstacion estado_;
    EstadoEstacion difundido_;
    bool primero_ = true;
};

} // namespace integracion
} // namespace basestation
