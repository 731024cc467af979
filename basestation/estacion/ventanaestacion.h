#pragma once
// What the two base-station windows (frmControl, frmInternet) share: the motor
// and alarm boxes, date, clock, temperature, picture, the save button, the
// receipt label, the hidden bound text boxes, the record binding datControl,
// the menus, showing a Lectura, the manual save and the recording of a read.
//
// A window derives from VentanaEstacion, hands its places to the constructor
// in a DisenoEstacion, adds its own controls, and overrides the menu handlers
// whose action differs (MnuArchivo_Cerrar, mnuSerial, mnuInternet: nothing by
// default). For each read it calls recibir(bytes) (steps: txtRecibe, decode,
// show, enable cmdGuardar, GuardarRegistro) and then its own report, usually
// mostrarRecibiendo(); its timer calls ocultarRecibiendo().

#include "basestation/estacion/imagenes.h"
#include "basestation/records/guardarregistro.h"

#include "protocol/telegrama.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QStringList>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

namespace basestation {

class BarraEnlace;

// A place in twips: left, top, width, height. Width 0: the control sizes
// itself to its text (or picture) at left, top.
struct Lugar {
    int izquierda = 0;
    int arriba = 0;
    int ancho = 0;
    int alto = 0;
};

// Places and the few looks in which the two windows differ.
struct DisenoEstacion {
    QString servidor; // caption of lblServidor
    Lugar ventana;    // screen place and client area size
    Lugar lblServidor, lblMotor, cboLista, lblAlarma, cboAlarma, lblEnviar, picGraficos;
    Lugar lblFecha, lblFecha1, lblLetrero, lblHora, lblTemact, lblTemperatura;
    Lugar cmdGuardar, cmdSalir;
    Lugar datControl;     // the binding's bar, out of sight
    Lugar ocultos;        // first of the hidden text boxes, out of sight
    QString textoRecibe;  // design text of txtRecibe
    QString fuenteEnviar; // family of lblEnviar (12 pt bold italic)
    bool bordeEnviar = false;
    QString textoEnviar; // design caption of lblEnviar
    double puntosTemperatura = 13.5;
    bool temperaturaNegrita = false;
    // Object names of the help menu's items in menu order, among mnuAcercade,
    // mnuAyuda_Informacion, mnuProgramadores and the system help item, whose
    // name is nombreAyudaSistema.
    QString nombreAyudaSistema;
    QStringList ordenAyuda;
};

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

    // Repaints of the window at most once per kCuadroMs: every handler sets its
    // controls at once, the screen shows them with the next frame.
    static constexpr int kCuadroMs = 33;

    static const QString textoFaltanDatos; // the manual save's refusal, CR LF inside
    static const QString tituloFaltanDatos;

protected:
    // Load steps shared by both windows: the clock's font and time, the date
    // (set once), the entries of the two boxes; vaciarListas empties their texts.
    void iniciarReloj();
    void fijarFecha();
    void llenarListas();
    void vaciarListas();
    // One read: txtRecibe, decoding, display, cmdGuardar enabled, one row.
    protocolo::Lectura recibir(const QByteArray& leido);
    // Shows a recognised Lectura; an unrecognised one changes nothing.
    void MostrarLectura(const protocolo::Lectura& lectura);
    // The manual save: refused with a message when motor or alarm is empty.
    void guardarManual();
    void mostrarRecibiendo();
    void ocultarRecibiendo();
    // Places a control given in twips (width 0: sized to its text).
    static void ubicar(QWidget* control, const Lugar& lugar);

    bool event(QEvent* evento) override;
    void timerEvent(QTimerEvent* evento) override;

    // Controls; the object name of each is its member name.
    QLabel* lblServidor;
    QLabel* lblMotor;
    QComboBox* cboLista;
    QLabel* lblAlarma;
    QComboBox* cboAlarma;
    QLabel* lblEnviar;
    QLabel* picGraficos;
    QLabel* lblFecha;
    QLabel* lblFecha1;
    QLabel* lblLetrero;
    QLabel* lblHora;
    QLabel* lblTemact;
    QLabel* lblTemperatura;
    QPushButton* cmdGuardar;
    QPushButton* cmdSalir;
    QLineEdit* txtRecibe;
    BarraEnlace* datControl;
    QTimer* tmrHora;
    ListaImagenes imlImagenes;

    QMenu* MnuArchivo;
    QAction* MnuArchivo_Guadar;
    QAction* MnuFormato_Imprimir;
    QAction* MnuArchivo_Cerrar;
    QMenu* mnuVer;
    QAction* mnuSerial;
    QAction* mnuInternet;
    QAction* mnuRegtab;
    QAction* mnuVerRegistros;
    QMenu* mnuAyuda;
    QAction* mnuAcercade;
    QAction* mnuAyudaSistema; // object name from DisenoEstacion::nombreAyudaSistema
    QAction* mnuAyuda_Informacion;
    QAction* mnuProgramadores;

    QWidget* central;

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
    void mnuAcercade_triggered();
    void mnuAyudaSistema_triggered();
    void mnuAyuda_Informacion_triggered();
    void mnuProgramadores_triggered();

private:
    void crearControles(const DisenoEstacion& diseno);
    void colocarControles(const DisenoEstacion& diseno);
    void crearMenus(const DisenoEstacion& diseno);
    void conectarEventos();
    // GuardarRegistro, with the binding's caption written once at its end: the
    // new row and the write each move the binding, and each caption costs two
    // reads of the file.
    void guardar();

    QLineEdit* txtMot_;
    QLineEdit* txtFecha2_;
    QLineEdit* txtTemperatura_;
    QLineEdit* txtTemp_;
    QLineEdit* txtHora2_;
    int imagenMostrada_ = -1;
    bool posicionAplazada_ = false;
    bool posicionPendiente_ = false;
    QElapsedTimer ultimoCuadro_;
    QBasicTimer cuadro_;
};

} // namespace basestation
