#pragma once
// The serial station window of the field station: sends the activation
// telegrams on COM1 and shows the motor commands that arrive on it.

#include "fieldstation/estacion/ventanacampo.h"
#include "shell/impresion.h"

#include <QByteArray>

class QAction;
class QTimer;

namespace shell {
class AvisoLinea;
class BarraLinea;
class LineaSerie;
} // namespace shell

namespace fieldstation {

class frmControl : public VentanaCampo {
    Q_OBJECT
public:
    explicit frmControl(QWidget* parent = nullptr);
    ~frmControl() override;

    // Where the window and its shared controls lie.
    static DisenoCampo diseno();

private slots:
    void cmdTransmite_clicked();
    void cmdAutomatico_clicked();
    void Comm1_OnComm();
    void tmrEnviar_timeout();
    void MnuFormato_Imprimir_triggered();
    void mnuInternet_triggered() override;
    void mnuPuertoSerie_triggered();

private:
    void crearControles();
    void conectarEventos();
    void Form_Load();
    // Output of Comm1; says on the window when nothing could go out.
    void Output(const QByteArray& telegrama);

    // Why COM1 is not usable, and when it is back; hidden while the port works.
    shell::AvisoLinea* lblPuerto = nullptr;
    // Device, settings, state and last byte of COM1, below the window's controls.
    shell::BarraLinea* barLinea = nullptr;
    QAction* mnuPuertoSerie = nullptr;
    QTimer* tmrEnviar = nullptr;
    shell::LineaSerie* Comm1 = nullptr;
    shell::dlgBase dlgBase;
};

} // namespace fieldstation
