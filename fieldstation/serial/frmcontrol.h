#pragma once

#include "shell/impresion.h"

#include <QByteArray>
#include <QMainWindow>

class QAction;
class QColor;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace shell {
class LineaSerie;
}

namespace fieldstation {

// Serial station window of the field station: sends the activation telegrams
// on COM1 and shows the motor commands that arrive on it.
class frmControl : public QMainWindow {
    Q_OBJECT
public:
    explicit frmControl(QWidget* parent = nullptr);
    ~frmControl() override;

private slots:
    void cmdTransmite_clicked();
    void cmdAutomatico_clicked();
    void cmdSalir_clicked();
    void Comm1_OnComm();
    void Comm1_perdida();
    void tmrEnviar_timeout();
    void tmrHora_timeout();
    void MnuFormato_Imprimir_triggered();
    void mnuInternet_triggered();
    void mnuAcercade_triggered();
    void mnuAyus_triggered();
    void mnuAyuda_Informacion_triggered();
    void mnuProgramadores_triggered();

private:
    void crearControles();
    void crearMenus();
    void conectarEventos();
    void Form_Load();
    void mostrarEnviar(const QString& texto, const QColor& color);
    // Output of Comm1; says on the window when nothing could go out.
    void Output(const QByteArray& telegrama);
    void avisarPuerto(const QString& motivo);

    QLabel* lblServidor = nullptr;
    QLabel* lblMotor = nullptr;
    QComboBox* cboLista = nullptr;
    QLabel* lblAlarma = nullptr;
    QComboBox* cboAlarma = nullptr;
    QLabel* lblEnviar = nullptr;
    QLabel* lblFecha = nullptr;
    QLabel* lblFecha1 = nullptr;
    QLabel* lblLetrero = nullptr;
    QLabel* lblHora = nullptr;
    QLabel* lblTemact = nullptr;
    QLineEdit* txtTemperatura = nullptr;
    QPushButton* cmdAutomatico = nullptr;
    QPushButton* cmdTransmite = nullptr;
    QPushButton* cmdSalir = nullptr;
    // Why COM1 is not usable; hidden while the port works.
    QLabel* lblPuerto = nullptr;
    QTimer* tmrEnviar = nullptr;
    QTimer* tmrHora = nullptr;
    shell::LineaSerie* Comm1 = nullptr;
    shell::dlgBase dlgBase;

    QAction* MnuFormato_Imprimir = nullptr;
    QAction* MnuArchivo_Cerrar = nullptr;
    QAction* mnuSerial = nullptr;
    QAction* mnuInternet = nullptr;
    QAction* mnuAcercade = nullptr;
    QAction* mnuAyus = nullptr;
    QAction* mnuAyuda_Informacion = nullptr;
    QAction* mnuProgramadores = nullptr;
};

} // namespace fieldstation
