#pragma once
// What the two field-station windows (frmControl, frmInternet) share: the
// controls every station window shows (shell::ControlesEstacion), the
// temperature box, the two activation buttons, the menus, the clock, and the
// telegrams composed from what the window shows.
//
// A window derives from VentanaCampo and hands its places, names and captions
// to the constructor in a DisenoCampo; it adds its own controls in
// areaCliente(), connects the activation buttons to its own handlers, and
// overrides the "&Ver" item that shows the other window (mnuSerial,
// mnuInternet: nothing by default).

#include "protocol/telegrama.h"
#include "shell/controles.h"
#include "shell/controlesestacion.h"

#include <QColor>
#include <QList>
#include <QMainWindow>

#include <optional>

class QAction;
class QLineEdit;
class QPushButton;

namespace fieldstation {

// A button as the window's design gives it.
struct BotonCampo {
    const char* nombre = "";
    QString texto;
    shell::Lugar lugar;
};

// Places and the things in which the two windows differ.
struct DisenoCampo : shell::DisenoComun {
    const char* nombre = ""; // object name of the window
    int anchoCliente = 0;    // client area in twips; the window opens centred
    int altoCliente = 0;
    shell::Lugar txtTemperatura;
    BotonCampo automatico; // sends the automatic telegram
    BotonCampo manual;     // sends the manual telegram
    // The "&Archivo" menu's items in order; the window connects those it acts on.
    QList<shell::ItemMenu> archivo;
};

class VentanaCampo : public QMainWindow {
    Q_OBJECT
public:
    explicit VentanaCampo(const DisenoCampo& diseno, QWidget* parent = nullptr);
    ~VentanaCampo() override;

protected:
    // Where a window puts its own controls.
    QWidget* areaCliente() const;
    QPushButton* botonAutomatico() const { return cmdAutomatico_; }
    QPushButton* botonManual() const { return cmdManual_; }
    // The shared controls in their focus order: motor, alarm, temperature, the
    // automatic and the manual button, "&Salir".
    QList<QWidget*> ordenFoco() const;
    // An item of the "&Archivo" menu, by its object name.
    QAction* itemArchivo(const char* nombre) const;

    // Load steps shared by both windows: the clock's font and time, the date
    // (set once), the entries of the two boxes; the clock starts.
    void cargarComunes();
    // Motor and alarm boxes (protocol text).
    void mostrarMotor(const std::string& motor, const std::string& alarma);
    // The manual telegram of the alarm and motor boxes and the temperature;
    // none for a pair outside the code table.
    std::optional<protocolo::Telegrama> telegramaManual() const;
    // The automatic telegram of the temperature. When a band of the sender
    // holds the temperature, its motor and "Activada" go into the boxes first.
    protocolo::Telegrama telegramaAutomatico();
    // The status label lblEnviar: text in colour, sized to it and shown; or hidden.
    void mostrarEnviar(const QString& texto, const QColor& color = QColor(0, 0, 255));
    void ocultarEnviar();

private slots:
    void cmdSalir_clicked();
    void tmrHora_timeout();
    // The item that shows the other window: nothing here.
    virtual void mnuSerial_triggered() { }
    virtual void mnuInternet_triggered() { }

private:
    void crearControles(const DisenoCampo& diseno);
    void crearMenus(const DisenoCampo& diseno);
    void conectarEventos();

    shell::ControlesEstacion ui_;
    QLineEdit* txtTemperatura = nullptr;
    QPushButton* cmdAutomatico_ = nullptr;
    QPushButton* cmdManual_ = nullptr;
    QMenu* MnuArchivo = nullptr;
    QAction* mnuSerial = nullptr;
    QAction* mnuInternet = nullptr;
};

} // namespace fieldstation
