#pragma once
// The serial station window of the base station: every read of COM1 is
// decoded, shown and recorded.

#include "basestation/estacion/ventanaestacion.h"

class QAction;
class QTimer;

namespace shell {
class AvisoLinea;
class BarraLinea;
class LineaSerie;
} // namespace shell

namespace basestation {

class frmControl : public VentanaEstacion {
    Q_OBJECT
public:
    explicit frmControl(QWidget* parent = nullptr);
    ~frmControl() override;

    // Where the window and its shared controls lie.
    static DisenoEstacion diseno();

protected:
    bool event(QEvent* evento) override;

private slots:
    void Comm1_OnComm();
    // Followers of the station see the line's state as the window's link.
    void Comm1_estadoCambiado();
    void mnuPuertoSerie_triggered();
    void tmrEnviar_timeout();
    void MnuArchivo_Cerrar_triggered() override;
    void mnuInternet_triggered() override;

private:
    void crearControles();
    void conectarEventos();
    void Form_Load();
    void Form_Activate();

    shell::LineaSerie* Comm1 = nullptr;
    QTimer* tmrEnviar = nullptr;
    // Says why COM1 cannot be read, and when it is back; hidden while the line works.
    shell::AvisoLinea* lblPuerto = nullptr;
    // Device, settings, state and last byte of COM1, below the window's controls.
    shell::BarraLinea* barLinea = nullptr;
    QAction* mnuPuertoSerie = nullptr;
};

} // namespace basestation
