#pragma once
// What the two base-station windows (frmControl, frmInternet) share: the
// controls every station window shows (shell::ControlesEstacion), the
// temperature, the picture, the save button, the hidden bound text boxes, the
// record binding datControl, the menus, showing a Lectura, the manual save and
// the recording of a read.
//
// A window derives from VentanaEstacion, hands its places to the constructor
// in a DisenoEstacion, adds its own controls in areaCliente(), and overrides
// the menu handlers whose action differs (MnuArchivo_Cerrar, mnuSerial,
// mnuInternet: nothing by default). For each read it calls recibir(bytes)
// (steps: txtRecibe, decode, show, enable cmdGuardar, GuardarRegistro) and then
// its own report, usually mostrarRecibiendo(); its timer calls ocultarRecibiendo().

#include "basestation/estacion/imagenes.h"
#include "basestation/records/guardarregistro.h"

#include "protocol/telegrama.h"
#include "shell/controlesestacion.h"
#include "shell/limitecuadro.h"

#include <QMainWindow>

#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

namespace basestation {

class BarraEnlace;

// Places and the few looks in which the two windows differ.
struct DisenoEstacion : shell::DisenoComun {
    shell::Lugar ventana; // screen place and client area size
    shell::Lugar picGraficos, lblTemperatura, cmdGuardar;
    shell::Lugar datControl; // the binding's bar, out of sight
    shell::Lugar ocultos;    // first of the hidden text boxes, out of sight
    QString textoRecibe;     // design text of txtRecibe
    double puntosTemperatura = 13.5;
    bool temperaturaNegrita = false;
};

// The state of a window's link (serial line or listener), for those who follow the station.
enum class EstadoEnlace { Cerrado, Abierto, Esperando, Conectado, Fallo };

class VentanaEstacion : public QMainWindow, public VentanaRegistro {
    Q_OBJECT
public:
    explicit VentanaEstacion(const DisenoEstacion& diseno, QWidget* parent = nullptr);
    ~VentanaEstacion() override;

    // VentanaRegistro: what GuardarRegistro reads and writes.
    QString textoLista() const override;
    QString textoFecha1() const override;
    QString textoTemperatura() const override;
    QString textoAlarma() const override;
    QString textoHora() const override;
    EnlaceRegistros& enlace() override;
    QLineEdit* txtMot() override { return txtMot_; }
    QLineEdit* txtFecha2() override { return txtFecha2_; }
    QLineEdit* txtTemperatura() override { return txtTemperatura_; }
    QLineEdit* txtTemp() override { return txtTemp_; }
    QLineEdit* txtHora2() override { return txtHora2_; }

    static const QString textoFaltanDatos; // the manual save's refusal, CR LF inside
    static const QString tituloFaltanDatos;
    // The most a window takes in one read: more that is waiting is the next read.
    // It bounds txtRecibe and each read's row and line, whatever a peer sends.
    static constexpr int kLecturaMaxima = 1 << 20;

    EstadoEnlace estadoEnlace() const { return estadoEnlace_; }
    // The device, port or client address; or why the link fails.
    QString detalleEnlace() const { return detalleEnlace_; }

signals:
    // A recognised Lectura is shown: the texts of the boxes and label, the picture.
    void lecturaMostrada(const QString& motor, const QString& alarma, const QString& temperatura,
                         int imagen);
    void enlaceCambiado();

protected:
    // Where a window puts its own controls.
    QWidget* areaCliente() const;
    // Load steps shared by both windows: the clock's font and time, the date
    // (set once), the entries of the two boxes; the clock starts. vaciarListas
    // empties the boxes' texts.
    void cargarComunes();
    void vaciarListas();
    // One read: txtRecibe, decoding, display, cmdGuardar enabled, one row.
    protocolo::Lectura recibir(const QByteArray& leido);
    void mostrarRecibiendo();
    void ocultarRecibiendo();
    void cambiarEnlace(EstadoEnlace estado, const QString& detalle);

    bool event(QEvent* evento) override;
    void timerEvent(QTimerEvent* evento) override;

private slots:
    void cmdGuardar_clicked();
    void MnuArchivo_Guadar_triggered();
    void cmdSalir_clicked();
    void tmrHora_timeout();
    void datControl_Reposition();
    // Menu items whose action differs between the windows: none here.
    virtual void MnuArchivo_Cerrar_triggered() { }
    virtual void mnuSerial_triggered() { }
    virtual void mnuInternet_triggered() { }
    void mnuRegtab_triggered();
    void mnuVerRegistros_triggered();
    void mnuGrafico_triggered();
    void mnuPlanta_triggered();
    void mnuImportarAccess_triggered();

private:
    // The alarm text a reading shows: "Activada" for an automatic one.
    static QString alarmaMostrada(const protocolo::Lectura& lectura);
    void crearControles(const DisenoEstacion& diseno);
    void colocarControles(const DisenoEstacion& diseno);
    void crearMenus(const DisenoEstacion& diseno);
    void conectarEventos();
    // Shows a recognised Lectura; an unrecognised one changes nothing.
    void MostrarLectura(const protocolo::Lectura& lectura);
    // The manual save: refused with a message when motor or alarm is empty.
    void guardarManual();
    // GuardarRegistro, with the binding's caption written once at its end: the
    // new row and the write each move the binding, and each caption costs two
    // reads of the file.
    void guardar();

    // Controls; the object name of each is its member name.
    shell::ControlesEstacion ui_;
    QLabel* picGraficos = nullptr;
    QLabel* lblTemperatura = nullptr;
    QPushButton* cmdGuardar = nullptr;
    QLineEdit* txtRecibe = nullptr;
    QLineEdit* txtMot_ = nullptr;
    QLineEdit* txtFecha2_ = nullptr;
    QLineEdit* txtTemperatura_ = nullptr;
    QLineEdit* txtTemp_ = nullptr;
    QLineEdit* txtHora2_ = nullptr;
    BarraEnlace* datControl = nullptr;
    ListaImagenes imlImagenes;

    QAction* MnuArchivo_Guadar = nullptr;
    QAction* MnuFormato_Imprimir = nullptr;
    QAction* MnuArchivo_Cerrar = nullptr;
    QAction* mnuSerial = nullptr;
    QAction* mnuInternet = nullptr;
    QAction* mnuRegtab = nullptr;
    QAction* mnuVerRegistros = nullptr;
    QAction* mnuGrafico = nullptr;
    QAction* mnuPlanta = nullptr; // with a server store only
    QAction* mnuImportarAccess = nullptr;

    int imagenMostrada_ = -1;
    // While a telegram's row is handed over before it is shown: what the window
    // is about to show, which is what the row holds.
    struct PorMostrar {
        QString motor, alarma, temperatura;
    };
    std::optional<PorMostrar> porMostrar_;
    EstadoEnlace estadoEnlace_ = EstadoEnlace::Cerrado;
    QString detalleEnlace_;
    bool posicionAplazada_ = false;
    bool posicionPendiente_ = false;
    // Repaints of the window at most once per frame: every handler sets its
    // controls at once, the screen shows them with the next frame.
    shell::LimiteCuadro cuadro_;
};

} // namespace basestation
