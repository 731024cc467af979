#pragma once
// The web view on a thread of its own, so that serving pages and pushing to
// many browsers takes nothing from the thread that records. Every member may
// be called from any thread; the server only ever runs on its own.

#include "basestation/integracion/servidorweb.h"

#include <QObject>
#include <QThread>

namespace basestation::integracion {

class VistaWeb : public QObject {
    Q_OBJECT
public:
    explicit VistaWeb(const ServidorWeb::Opciones& opciones, QObject* parent = nullptr);
    ~VistaWeb() override;

    void agregarRegistro(const RegistroPublicado& registro);
    void cambiarEstado(const EstadoEstacion& estado);

signals:
    void escuchando(quint16 puerto);
    void fallo(const QString& motivo);

private:
    QThread hilo_;
    QObject* contexto_; // lives on hilo_; the server is made, fed and destroyed there
    ServidorWeb* servidor_ = nullptr;
};

} // namespace basestation::integracion
