#pragma once
// The controls that all four station windows show alike, held the way a Qt
// Designer Ui class holds them: the server caption, the motor and alarm boxes
// with their captions, the date and the running clock, the temperature
// caption, the status label lblEnviar and "&Salir"; and the "&Ayuda" menu.
// Each control's object name is its member name. A window keeps one, builds it
// with crear(), and creates and places the rest of its controls itself.

#include "shell/twips.h"

#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QMainWindow;
class QPushButton;
class QTimer;
class QWidget;

namespace shell {

// Places in twips, and the few looks in which the station windows differ.
struct DisenoComun {
    QString servidor; // caption of lblServidor
    Lugar lblServidor, lblMotor, cboLista, lblAlarma, cboAlarma, lblEnviar;
    Lugar lblFecha, lblFecha1, lblLetrero, lblHora, lblTemact, cmdSalir;
    QString textoEnviar;                                    // design caption of lblEnviar
    QString fuenteEnviar = QStringLiteral("MS Sans Serif"); // lblEnviar: 12 pt bold italic
    bool bordeEnviar = false;
    // Object names of the help menu's items in menu order, among mnuAcercade,
    // mnuAyuda_Informacion, mnuProgramadores and the system help item, whose
    // name is nombreAyudaSistema.
    QString nombreAyudaSistema;
    QStringList ordenAyuda;
};

class ControlesEstacion {
public:
    // The caption "Calimbra", the client area (central), the controls in it at
    // their places, and tmrHora (500 ms, not started). The window puts cmdSalir
    // where it belongs in the focus order once its own controls exist.
    void crear(QMainWindow* ventana, const DisenoComun& diseno);
    // The "&Ayuda" menu, after the window's other menus; each item shows its window.
    static void crearMenuAyuda(QMainWindow* ventana, const DisenoComun& diseno);
    // Load steps alike in every station window: the clock's font and time, the
    // date (set once), the entries of the two boxes; the clock starts.
    void cargar();
    // The clock's tick: the current time in lblHora.
    void mostrarHora();
    // A motor and an alarm state shown in the two boxes. A box whose text stays
    // is not set again: setting a text lays it out, even the same one.
    void mostrarMotorYAlarma(const QString& motor, const QString& alarma);

    QWidget* central = nullptr;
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
    QPushButton* cmdSalir = nullptr;
    QTimer* tmrHora = nullptr;
};

} // namespace shell
