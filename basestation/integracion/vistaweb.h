#pragma once
// The web view on a worker of its own, so that serving pages and pushing to
// many browsers takes nothing from the thread that records. Every member may
// be called from any thread; the server only ever runs on its own.

#include "basestation/integracion/servidorweb.h"
#include "shell/hilos/obrero.h"

#include <QObject>

#include <mutex>
#include <optional>
#include <vector>

namespace basestation::integracion {

class VistaWeb : public QObject {
    Q_OBJECT
public:
    explicit VistaWeb(const ServidorWeb::Opciones& opciones, QObject* parent = nullptr);
    // The server goes on its thread, which is joined.
    ~VistaWeb() override;

    // Listens, and says how in escuchando() or fallo(): connect them first.
    void arrancar();

    void agregarRegistro(const RegistroPublicado& registro);
    void cambiarEstado(const EstadoEstacion& estado);

    // What comes within this time is handed over together: each wake of the
    // server's thread polls every client's socket.
    static constexpr int kJuntarMs = 20;

signals:
    void escuchando(quint16 puerto);
    void fallo(const QString& motivo);

private:
    // On the caller's thread: keeps it for the next hand-over, and asks for one
    // when nothing was waiting.
    void guardar(const std::optional<RegistroPublicado>& registro,
                 const std::optional<EstadoEstacion>& estado);
    // On the server's thread.
    void entregar();

    ServidorWeb* servidor_ = nullptr; // made, fed and destroyed on obrero_'s thread

    std::mutex m_;
    std::vector<RegistroPublicado> registros_;
    std::optional<EstadoEstacion> estado_;
    bool pedido_ = false;
    // Last: it ends, and is joined, before what its work uses goes.
    shell::Obrero obrero_;
};

} // namespace basestation::integracion
