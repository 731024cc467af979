#pragma once
// The serial station window of the field station: sends the activation
// telegrams on COM1 and shows the motor commands that arrive on it.

#include "fieldstation/estacion/ventanacampo.h"
#include "shell/impresion.h"

#include <QByteArray>

class QLabel;
class QTimer;

namespace shell {
class LineaSerie;
}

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
    void Comm1_perdida();
    void tmrEnviar_timeout();
    void MnuFormato_Imprimir_triggered();
    void mnuInternet_triggered() override;

private:
    void crearControles();
    void conectarEventos();
    void Form_Load();
    // Output of Comm1; says on the window when nothing could go out.
    void Output(const QByteArray& telegrama);
    void avisarPuerto(const QString& motivo);

    // Why COM1 is not usable; hidden while the port works.
    QLabel* lblPuerto = nullptr;
    QTimer* tmrEnviar = nullptr;
    shell::LineaSerie* Comm1 = nullptr;
    shell::dlgBase dlgBase;
};

} // namespace fieldstation
