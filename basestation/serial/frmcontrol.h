#pragma once
// The serial station window of the base station: every read of COM1 is
// decoded, shown and recorded.

#include "basestation/estacion/ventanaestacion.h"

class QTimer;

namespace shell {
class LineaSerie;
}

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
    void Comm1_perdida();
    void tmrEnviar_timeout();
    void MnuArchivo_Cerrar_triggered() override;
    void mnuInternet_triggered() override;

private:
    void crearControles();
    void conectarEventos();
    void Form_Load();
    void Form_Activate();
    void avisarPuerto(const QString& motivo);

    shell::LineaSerie* Comm1 = nullptr;
    QTimer* tmrEnviar = nullptr;
    // Says why COM1 cannot be read; hidden while the line works.
    QLabel* lblPuerto = nullptr;
};

} // namespace basestation
