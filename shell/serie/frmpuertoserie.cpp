#include "frmpuertoserie.h"

#include "shell/avisos.h"
#include "shell/controles.h"
#include "shell/serie/barralinea.h"
#include "shell/serie/lineaserie.h"
#include "shell/serie/tramado.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace shell {

namespace {

const QString kTitulo = QStringLiteral("Puerto serie");

} // namespace

frmPuertoSerie::frmPuertoSerie(LineaSerie* linea, const QString& variable, QWidget* parent)
    : QDialog(parent), linea_(linea), eleccion_(variable)
{
    setObjectName(QStringLiteral("frmPuertoSerie"));
    setWindowTitle(kTitulo);
    setAttribute(Qt::WA_DeleteOnClose);
    crearControles();
    colocarControles();
    conectarEventos();
    Form_Load();
}

frmPuertoSerie* frmPuertoSerie::mostrarPara(LineaSerie* linea, const QString& variable,
                                            QWidget* ventana)
{
    frmPuertoSerie* f = nullptr;
    for (auto* hijo : ventana->findChildren<frmPuertoSerie*>(QString(), Qt::FindDirectChildrenOnly))
        if (hijo->linea_ == linea)
            f = hijo;
    if (!f)
        f = new frmPuertoSerie(linea, variable, ventana);
    f->show();
    f->raise();
    f->activateWindow();
    return f;
}

QAction* frmPuertoSerie::agregarItemArchivo(QMainWindow* ventana)
{
    QMenu* archivo = ventana->findChild<QMenu*>(QStringLiteral("MnuArchivo"));
    if (!archivo)
        return nullptr;
    archivo->addSeparator();
    return accion(archivo, "mnuPuertoSerie", QStringLiteral("&Puerto serie..."));
}

void frmPuertoSerie::crearControles()
{
    lstPuertos = crear<QTreeWidget>(this, "lstPuertos");
    lstPuertos->setHeaderLabels({QStringLiteral("Dispositivo"), QStringLiteral("Descripción"),
                                 QStringLiteral("Fabricante"), QStringLiteral("Número de serie")});
    lstPuertos->setRootIsDecorated(false);
    lstPuertos->setAllColumnsShowFocus(true);
    lstPuertos->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lblSinPuertos = etiqueta(this, "lblSinPuertos",
                             QStringLiteral("El sistema no ofrece ningún puerto serie: escriba la "
                                            "ruta del dispositivo."));
    cmdActualizar = crear<QPushButton>(this, "cmdActualizar", QStringLiteral("Ac&tualizar lista"));
    lblDispositivo = etiqueta(this, "lblDispositivo", QStringLiteral("&Dispositivo:"));
    lblDispositivo->setTextFormat(Qt::AutoText);
    txtDispositivo = crear<QLineEdit>(this, "txtDispositivo");
    lblDispositivo->setBuddy(txtDispositivo);
    lblOrigen = etiqueta(this, "lblOrigen");
    lblOrigen->setWordWrap(true);
    lblVelocidad = etiqueta(this, "lblVelocidad", QStringLiteral("&Velocidad:"));
    lblVelocidad->setTextFormat(Qt::AutoText);
    cboVelocidad = crear<QComboBox>(this, "cboVelocidad");
    for (int baudios : LineaSerie::velocidades())
        cboVelocidad->addItem(QStringLiteral("%1 baudios").arg(baudios), baudios);
    lblVelocidad->setBuddy(cboVelocidad);
    lblAjustes = etiqueta(this, "lblAjustes");
    lblFijos = etiqueta(this, "lblFijos",
                        QStringLiteral("Paridad: ninguna. Bits de datos: 8. Bits de parada: 1. "
                                       "Control de flujo: ninguno."));
    lblSilencio
        = etiqueta(this, "lblSilencio", QStringLiteral("&Silencio que cierra un telegrama:"));
    lblSilencio->setTextFormat(Qt::AutoText);
    spnSilencio = crear<QSpinBox>(this, "spnSilencio");
    spnSilencio->setRange(0, 1000);
    spnSilencio->setSuffix(QStringLiteral(" ms"));
    spnSilencio->setSpecialValueText(QStringLiteral("automático"));
    lblSilencio->setBuddy(spnSilencio);
    lblSilencioCalculado = etiqueta(this, "lblSilencioCalculado");
    lblSilencioCalculado->setWordWrap(true);
    barLinea = new BarraLinea(linea_, this);
    cmdAceptar = crear<QPushButton>(this, "cmdAceptar", QStringLiteral("&Aceptar"));
    cmdAceptar->setDefault(true);
    cmdAplicar = crear<QPushButton>(this, "cmdAplicar", QStringLiteral("A&plicar"));
    cmdCancelar = crear<QPushButton>(this, "cmdCancelar", QStringLiteral("&Cancelar"));
}

void frmPuertoSerie::colocarControles()
{
    auto* cabecera = new QHBoxLayout;
    QLabel* lblPuertos
        = etiqueta(this, "lblPuertos", QStringLiteral("Puertos que ofrece el sistema:"));
    lblPuertos->setBuddy(lstPuertos);
    // A list names itself only by its own accessible name.
    lstPuertos->setAccessibleName(lblPuertos->text().chopped(1));
    cabecera->addWidget(lblPuertos, 1);
    cabecera->addWidget(cmdActualizar);

    auto* formulario = new QGridLayout;
    formulario->addWidget(lblDispositivo, 0, 0);
    formulario->addWidget(txtDispositivo, 0, 1, 1, 2);
    formulario->addWidget(lblOrigen, 1, 1, 1, 2);
    formulario->addWidget(lblVelocidad, 2, 0);
    formulario->addWidget(cboVelocidad, 2, 1);
    formulario->addWidget(lblAjustes, 2, 2);
    formulario->addWidget(lblFijos, 3, 1, 1, 2);
    formulario->addWidget(lblSilencio, 4, 0);
    formulario->addWidget(spnSilencio, 4, 1);
    formulario->addWidget(lblSilencioCalculado, 5, 1, 1, 2);
    formulario->setColumnStretch(2, 1);

    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(cmdAceptar);
    botones->addWidget(cmdAplicar);
    botones->addWidget(cmdCancelar);

    auto* todo = new QVBoxLayout(this);
    todo->addLayout(cabecera);
    todo->addWidget(lstPuertos, 1);
    todo->addWidget(lblSinPuertos);
    todo->addLayout(formulario);
    todo->addWidget(barLinea);
    todo->addLayout(botones);
    resize(640, 440);
}

void frmPuertoSerie::conectarEventos()
{
    connect(cmdActualizar, &QPushButton::clicked, this, &frmPuertoSerie::cmdActualizar_clicked);
    connect(lstPuertos, &QTreeWidget::currentItemChanged, this,
            &frmPuertoSerie::lstPuertos_currentItemChanged);
    connect(lstPuertos, &QTreeWidget::itemActivated, this,
            &frmPuertoSerie::lstPuertos_itemActivated);
    connect(txtDispositivo, &QLineEdit::textChanged, this,
            &frmPuertoSerie::txtDispositivo_textChanged);
    connect(cboVelocidad, &QComboBox::currentIndexChanged, this,
            &frmPuertoSerie::cboVelocidad_currentIndexChanged);
    connect(cmdAceptar, &QPushButton::clicked, this, &frmPuertoSerie::cmdAceptar_clicked);
    connect(cmdAplicar, &QPushButton::clicked, this, &frmPuertoSerie::cmdAplicar_clicked);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmPuertoSerie::cmdCancelar_clicked);
}

void frmPuertoSerie::Form_Load()
{
    // What the line uses now; the remembered gap, 0 when derived.
    const AjustesPuerto actuales = linea_ ? linea_->ajustes() : eleccion_.ajustes();
    txtDispositivo->setText(actuales.dispositivo);
    llenarPuertos();
    cboVelocidad->setCurrentIndex(qMax(0, cboVelocidad->findData(actuales.baudios)));
    spnSilencio->setValue(actuales.silencioMs);
    const bool mandaVariable = eleccion_.origen() == EleccionPuerto::Origen::Variable;
    txtDispositivo->setEnabled(!mandaVariable);
    lstPuertos->setEnabled(!mandaVariable);
    mostrarOrigen();
    mostrarAjustes();
    txtDispositivo->setFocus();
    txtDispositivo->selectAll();
}

void frmPuertoSerie::llenarPuertos()
{
    lstPuertos->clear();
    const QString actual = txtDispositivo->text().trimmed();
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        auto* item = new QTreeWidgetItem(lstPuertos, {info.systemLocation(), info.description(),
                                                      info.manufacturer(), info.serialNumber()});
        if (info.systemLocation() == actual || info.portName() == actual)
            lstPuertos->setCurrentItem(item);
    }
    lblSinPuertos->setVisible(lstPuertos->topLevelItemCount() == 0);
}

void frmPuertoSerie::mostrarOrigen()
{
    switch (eleccion_.origen()) {
    case EleccionPuerto::Origen::Variable:
        lblOrigen->setText(QStringLiteral("El dispositivo lo fija la variable de entorno %1 (o la "
                                          "opción de la línea de órdenes que la da): %2. Para "
                                          "elegirlo aquí, inicie el programa sin ella; la "
                                          "velocidad y el silencio sí se aplican.")
                               .arg(eleccion_.variable(), eleccion_.valorVariable()));
        break;
    case EleccionPuerto::Origen::Recordado:
        lblOrigen->setText(QStringLiteral("Elegido en esta ventana; se usa también en el próximo "
                                          "inicio."));
        break;
    case EleccionPuerto::Origen::Predeterminado:
        lblOrigen->setText(QStringLiteral("Sin elección guardada: se usa %1. Lo que se aplique "
                                          "aquí se recuerda para el próximo inicio.")
                               .arg(EleccionPuerto::predeterminado()));
        break;
    }
}

void frmPuertoSerie::mostrarAjustes()
{
    const int baudios = baudiosElegidos();
    lblAjustes->setText(QStringLiteral("Ajustes: %1,n,8,1").arg(baudios));
    const QString dispositivo = dispositivoElegido();
    const int latencia = dispositivo.isEmpty() ? 0 : latenciaDispositivo(dispositivo, baudios);
    const QString enUso = linea_ && linea_->abierta()
                              ? QStringLiteral("En uso ahora: %1 ms.").arg(linea_->silencioMs())
                              : QStringLiteral("La línea no está abierta ahora.");
    lblSilencioCalculado->setText(
        QStringLiteral("Automático para esta línea: %1 ms (3,5 caracteres a %2 baudios, %3 ms, "
                       "más %4 ms que añade el dispositivo). %5")
            .arg(silencioPara(baudios, latencia))
            .arg(baudios)
            .arg(tiempoCaracteresMs(3.5, baudios))
            .arg(latencia)
            .arg(enUso));
}

QString frmPuertoSerie::dispositivoElegido() const
{
    if (eleccion_.origen() == EleccionPuerto::Origen::Variable)
        return eleccion_.valorVariable();
    return txtDispositivo->text().trimmed();
}

int frmPuertoSerie::baudiosElegidos() const { return cboVelocidad->currentData().toInt(); }

bool frmPuertoSerie::aplicar()
{
    AjustesPuerto a;
    a.dispositivo = dispositivoElegido();
    a.baudios = baudiosElegidos();
    a.silencioMs = spnSilencio->value();
    if (a.dispositivo.isEmpty()) {
        mensaje(this, QStringLiteral("Escriba la ruta del dispositivo o elíjalo en la lista."),
                Icono::Advertencia, kTitulo);
        txtDispositivo->setFocus();
        return false;
    }
    AjustesPuerto recordados = a;
    if (eleccion_.origen() == EleccionPuerto::Origen::Variable)
        recordados.dispositivo.clear(); // the variable's device is not a choice
    eleccion_.recordar(recordados);
    if (linea_) {
        const AjustesPuerto antes = linea_->ajustes();
        const bool igual = antes.dispositivo == a.dispositivo && antes.baudios == a.baudios
                           && antes.silencioMs == a.silencioMs;
        if (!igual || !linea_->abierta())
            linea_->aplicar(a);
    }
    mostrarOrigen();
    mostrarAjustes();
    return true;
}

void frmPuertoSerie::cmdActualizar_clicked() { llenarPuertos(); }

void frmPuertoSerie::lstPuertos_currentItemChanged(QTreeWidgetItem* actual)
{
    if (actual && txtDispositivo->isEnabled())
        txtDispositivo->setText(actual->text(0));
}

void frmPuertoSerie::lstPuertos_itemActivated(QTreeWidgetItem* item)
{
    lstPuertos_currentItemChanged(item);
    cmdAceptar_clicked();
}

void frmPuertoSerie::txtDispositivo_textChanged() { mostrarAjustes(); }
void frmPuertoSerie::cboVelocidad_currentIndexChanged() { mostrarAjustes(); }

void frmPuertoSerie::cmdAceptar_clicked()
{
    if (aplicar())
        close();
}

void frmPuertoSerie::cmdAplicar_clicked() { aplicar(); }
void frmPuertoSerie::cmdCancelar_clicked() { close(); }

} // namespace shell
