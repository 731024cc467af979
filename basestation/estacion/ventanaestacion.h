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
// mnuInternet: nothing by default). Its reads go to recepcion() (on any
// thread) or to recibir(bytes): each telegram is a row handed to the binding at
// once; the window shows what came at most once per frame (txtRecibe, the
// newest reading, cmdGuardar enabled, then mostrarRecibidos(), by default
// "RECIBIENDO DATOS"); its timer calls ocultarRecibiendo().

#include "basestation/estacion/imagenes.h"
#include "basestation/estacion/recepcion.h"
#include "basestation/records/guardarregistro.h"

#include "protocol/telegrama.h"
#include "shell/controlesestacion.h"
#include "shell/limitecuadro.h"

#include <QMainWindow>

#include <memory>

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
    shell::Lugar datControl;  // the binding's bar, out of sight
    shell::Lugar ocultos;     // first of the hidden text boxes, out of sight
    QString textoRecibe;      // design text of txtRecibe
    bool listaEstado = false; // each telegram also makes a status line
    double puntosTemperatura = 13.5;
    bool temperaturaNegrita = false;
};

// The state of a window's link (serial line or listener), for those who follow the station.
enum class EstadoEnlace { Cerrado, Abierto, Esperando, Conectado, Fallo };

class VentanaEstacion : public QMainWindow {
    Q_OBJECT
public:
    explicit VentanaEstacion(const DisenoEstacion& diseno, QWidget* parent = nullptr);
    ~VentanaEstacion() override;

    EnlaceRegistros& enlace(); // datControl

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
    // One read on the window's thread: a row per telegram, shown with the next frame.
    void recibir(const QByteArray& leido);
    // Where a reading thread hands its reads; shared with it.
    const std::shared_ptr<Recepcion>& recepcion() const { return recepcion_; }
    // What came is shown: the window's own report of it (the status lines,
    // the caption); by default mostrarRecibiendo().
    virtual void mostrarRecibidos(const Recepcion::Novedades& novedades);
    // What came is shown now, not with the next frame (before a line of another kind).
    void mostrarYa();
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
    void cboLista_editTextChanged();
    void cboAlarma_editTextChanged();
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
    void crearControles(const DisenoEstacion& diseno);
    void colocarControles(const DisenoEstacion& diseno);
    void crearMenus(const DisenoEstacion& diseno);
    void conectarEventos();
    // What came since the last frame: txtRecibe, the newest state, cmdGuardar.
    void mostrarNovedades();
    void novedades_cuadro();
    // Shows what the readings left in the boxes, the label and the picture.
    void MostrarLectura(const Mostrado& mostrado, int imagen);
    // The manual save: refused with a message when motor or alarm is empty.
    void guardarManual();
    // GuardarRegistro of what the window shows, with the binding's caption
    // written once at its end: the new row and the write each move the
    // binding, and each caption costs two reads of the file.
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
    std::shared_ptr<Recepcion> recepcion_;
    // News is taken at most once per frame: this runs a frame after each take.
    QTimer* cuadroNovedades_ = nullptr;
    // The program sets the boxes' texts: not the operator's change.
    bool mostrandoLectura_ = false;
    EstadoEnlace estadoEnlace_ = EstadoEnlace::Cerrado;
    QString detalleEnlace_;
    bool posicionAplazada_ = false;
    bool posicionPendiente_ = false;
    // Repaints of the window at most once per frame: every handler sets its
    // controls at once, the screen shows them with the next frame.
    shell::LimiteCuadro cuadro_;
};

} // namespace basestation
