/*
 * Builds and runs the part that both field-station windows have in common. The constructor creates
 * the controls, then the menus, then the signal connections, because each step uses pointers
 * filled by the one before. The deriving window adds its own controls afterwards and calls
 * cargarComunes() when it loads. To send, text goes from the boxes through Latin-1 bytes to the
 * protocolo functions, and a motor found from the temperature comes back into the boxes through
 * mostrarMotor().
 */
#include "ventanacampo.h"

#include "shell/atajos.h"
#include "shell/latin1.h"
#include "shell/twips.h"
#include "shell/ventanas.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

namespace fieldstation {

VentanaCampo::VentanaCampo(const DisenoCampo& diseno, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QLatin1String(diseno.nombre));
    crearControles(diseno);
    crearMenus(diseno);
    conectarEventos();
}

VentanaCampo::~VentanaCampo() = default;

void VentanaCampo::crearControles(const DisenoCampo& d)
{
    // Comes first: it fills ui_.central, the parent of the controls below, and ui_.lblTemact,
    // which gets its buddy here.
    ui_.crear(this, d);
    QWidget* central = ui_.central;
    txtTemperatura = shell::crear<QLineEdit>(central, "txtTemperatura");
    txtTemperatura->setAlignment(Qt::AlignCenter);
    txtTemperatura->setFont(shell::fuente(QStringLiteral("MS Sans Serif"), 8, true));
    shell::colorTexto(txtTemperatura, QColor(255, 0, 0));
    shell::colocar(txtTemperatura, d.txtTemperatura);
    ui_.lblTemact->setBuddy(txtTemperatura);

    cmdAutomatico_ = shell::crear<QPushButton>(central, d.automatico.nombre, d.automatico.texto);
    shell::colocar(cmdAutomatico_, d.automatico.lugar);
    cmdManual_ = shell::crear<QPushButton>(central, d.manual.nombre, d.manual.texto);
    shell::colocar(cmdManual_, d.manual.lugar);
    // ordenFoco() returns both activation buttons, so they must exist by now. A window with more
    // controls sets the order again.
    shell::ordenTabulacion(ordenFoco());

    shell::tamanoCliente(this, d.anchoCliente, d.altoCliente);
    shell::centrar(this);
}

void VentanaCampo::crearMenus(const DisenoCampo& d)
{
    // Kept as a member because itemArchivo() looks for its actions among this menu's children.
    MnuArchivo = shell::menuDe(menuBar(), "MnuArchivo", QStringLiteral("&Archivo"), d.archivo);
    QMenu* ver = shell::menuDe(menuBar(), "mnuVer", QStringLiteral("&Ver"));
    mnuSerial = shell::accion(ver, "mnuSerial", QStringLiteral("Via Serial"));
    mnuInternet = shell::accion(ver, "mnuInternet", QStringLiteral("Via Internet"));
    shell::ControlesEstacion::crearMenuAyuda(this, d);
}

void VentanaCampo::conectarEventos()
{
    connect(ui_.cmdSalir, &QPushButton::clicked, this, &VentanaCampo::cmdSalir_clicked);
    connect(ui_.tmrHora, &QTimer::timeout, this, &VentanaCampo::tmrHora_timeout);
    // The slot is virtual, so although the connection is made while the base is being built, a
    // click later reaches the deriving window's override.
    connect(mnuSerial, &QAction::triggered, this, &VentanaCampo::mnuSerial_triggered);
    connect(mnuInternet, &QAction::triggered, this, &VentanaCampo::mnuInternet_triggered);
    shell::atajosDelMenu(this);
}

QWidget* VentanaCampo::areaCliente() const { return ui_.central; }

QList<QWidget*> VentanaCampo::ordenFoco() const
{
    return {ui_.cboLista, ui_.cboAlarma, txtTemperatura, cmdAutomatico_, cmdManual_, ui_.cmdSalir};
}

// Null when the menu has no action with that object name, so the name must match the one in
// DisenoCampo::archivo exactly.
QAction* VentanaCampo::itemArchivo(const char* nombre) const
{
    return MnuArchivo->findChild<QAction*>(QLatin1String(nombre));
}

void VentanaCampo::cargarComunes() { ui_.cargar(); }

void VentanaCampo::mostrarMotor(const std::string& motor, const std::string& alarma)
{
    ui_.mostrarMotorYAlarma(shell::textoLatin1(motor), shell::textoLatin1(alarma));
}

// Reads the boxes as they stand. The alarm goes before the motor here, the reverse of
// mostrarMotor().
std::optional<protocolo::Telegrama> VentanaCampo::telegramaManual() const
{
    return protocolo::ComponerManual(shell::bytesLatin1(ui_.cboAlarma->currentText()),
                                     shell::bytesLatin1(ui_.cboLista->currentText()),
                                     shell::bytesLatin1(txtTemperatura->text()));
}

protocolo::Telegrama VentanaCampo::telegramaAutomatico()
{
    const std::string temperatura = shell::bytesLatin1(txtTemperatura->text());
    const std::optional<protocolo::Clasificacion> banda
        = protocolo::ClasificarTemperatura(temperatura, protocolo::BandasEmisor);
    // Without a band the boxes keep what they showed; the telegram is composed from the
    // temperature either way.
    if (banda)
        mostrarMotor(banda->Motor, "Activada");
    return protocolo::ComponerAutomatico(temperatura);
}

void VentanaCampo::mostrarEnviar(const QString& texto, const QColor& color)
{
    shell::colorTexto(ui_.lblEnviar, color);
    ui_.lblEnviar->setText(texto);
    // After setText(), since the size is taken from the new text.
    ui_.lblEnviar->adjustSize();
    ui_.lblEnviar->show();
}

void VentanaCampo::ocultarEnviar()
{
    // Hidden, not merely out of sight: the window itself may be hidden.
    if (!ui_.lblEnviar->isHidden())
        ui_.lblEnviar->hide();
}

void VentanaCampo::cmdSalir_clicked() { shell::terminarPrograma(); }
void VentanaCampo::tmrHora_timeout() { ui_.mostrarHora(); }

} // namespace fieldstation
