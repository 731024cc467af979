/*
 * Builds the filter boxes and turns what they hold into the ids of the matching rows. Filtering
 * reads the boxes, brings the index up to date if the conditions need it, runs the query and emits
 * the ids; removing the filter empties the boxes and emits sinFiltro(). The filter, last id and
 * count of the latest successful result are kept in filtro_, hastaId_ and filas_, and exporting
 * uses those, not the text in the boxes. mostrarTodas() is what sets them back to the unfiltered
 * state.
 */
#include "basestation/analisis/panelfiltro.h"
#include "basestation/analisis/core/consultaregistros.h"
#include "basestation/analisis/core/ejetiempo.h"
#include "basestation/analisis/core/indiceregistros.h"
#include "basestation/analisis/exportacion.h"
#include "basestation/records/core/lecturaregistros.h"
#include "basestation/records/core/servidor.h"

#include "shell/avisos.h"
#include "shell/controles.h"
#include "shell/twips.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace basestation {

PanelFiltro::PanelFiltro(const QString& ruta, QWidget* parent)
    : QWidget(parent), indice_(IndiceRegistros::tomar(ruta))
{
    setObjectName(QStringLiteral("panelFiltro"));
    crearControles();
    conectarEventos();
}

// Pairs with the tomar() in the constructor; indice_ must not be used after this.
PanelFiltro::~PanelFiltro() { indice_->soltar(); }

// Works from the path alone, so the height can be known without asking a panel for it. It must
// agree with crearControles(), which adds the station row under the same condition.
int PanelFiltro::altoTwips(const QString& ruta)
{
    return kAltoTwips + (esServidor(ruta) ? kAltoEstacionTwips : 0);
}

// Qt's default Tab order is the order of creation, so moving a line here also changes how the
// keyboard walks through the boxes. The small helpers create a control and place it at once, which
// keeps the coordinates of each row together.
void PanelFiltro::crearControles()
{
    const auto texto = [this](const char* nombre, int izquierda, int arriba, int ancho) {
        auto* caja = shell::crear<QLineEdit>(this, nombre);
        shell::colocar(caja, izquierda, arriba, ancho, 315);
        return caja;
    };
    const auto rotulo
        = [this](const char* nombre, const QString& t, int izquierda, int arriba, int ancho) {
              QLabel* l = shell::etiqueta(this, nombre, t);
              // Set 45 lower than the box sharing the same arriba, to bring the caption level with
              // the text inside it.
              shell::colocarAlTexto(l, izquierda, arriba + 45, ancho, 255);
              return l;
          };
    const auto combo = [this](const char* nombre, const QStringList& entradas, int izquierda,
                              int arriba = 420, int ancho = 1215) {
        QComboBox* c = shell::comboEditable(this, nombre);
        c->addItems(entradas);
        // The box starts with no text, which stands for no condition, whatever entries it was
        // given.
        c->setEditText(QString());
        shell::colocar(c, izquierda, arriba, ancho, 315);
        return c;
    };
    const auto boton = [this](const char* nombre, const QString& t, int izquierda) {
        auto* b = shell::crear<QPushButton>(this, nombre, t);
        shell::colocar(b, izquierda, 840, 1215, 375);
        return b;
    };
    // An example in the system's own form: what the boxes read.
    const double ejemplo = double(QDate(2003, 12, 21).toJulianDay()) * 86400 + 36660;

    lblDesde = rotulo("lblDesde", QStringLiteral("&Desde:"), 0, 0, 555);
    txtDesde = texto("txtDesde", 570, 0, 2730);
    lblHasta = rotulo("lblHasta", QStringLiteral("&Hasta:"), 3480, 0, 555);
    txtHasta = texto("txtHasta", 4050, 0, 2730);
    for (QLineEdit* caja : {txtDesde, txtHasta})
        caja->setPlaceholderText(QStringLiteral("p. ej. ") + textoInstante(ejemplo));

    lblMotorFiltro = rotulo("lblMotorFiltro", QStringLiteral("&Motor:"), 0, 420, 555);
    cboMotorFiltro = combo(
        "cboMotorFiltro",
        {QString(), QStringLiteral("Motor1"), QStringLiteral("Motor2"), QStringLiteral("Motor3")},
        570);
    lblAlarmaFiltro = rotulo("lblAlarmaFiltro", QStringLiteral("&Alarma:"), 1905, 420, 600);
    cboAlarmaFiltro
        = combo("cboAlarmaFiltro",
                {QString(), QStringLiteral("Activada"), QStringLiteral("Inactivo")}, 2520);
    lblTemperaturaFiltro
        = rotulo("lblTemperaturaFiltro", QStringLiteral("&Temperatura:"), 3855, 420, 990);
    txtGradosDesde = texto("txtGradosDesde", 4860, 420, 780);
    lblGradosA = rotulo("lblGradosA", QStringLiteral("a"), 5715, 420, 180);
    txtGradosHasta = texto("txtGradosHasta", 6000, 420, 780);

    cmdFiltrar = boton("cmdFiltrar", QStringLiteral("&Filtrar"), 0);
    cmdQuitarFiltro = boton("cmdQuitarFiltro", QStringLiteral("&Quitar filtro"), 1335);
    cmdExportar = boton("cmdExportar", QStringLiteral("&Exportar..."), 2670);
    // Each box named by its caption (and reached by its access key).
    lblDesde->setBuddy(txtDesde);
    lblHasta->setBuddy(txtHasta);
    lblMotorFiltro->setBuddy(cboMotorFiltro);
    lblAlarmaFiltro->setBuddy(cboAlarmaFiltro);
    lblTemperaturaFiltro->setBuddy(txtGradosDesde);
    lblGradosA->setBuddy(txtGradosHasta);
    txtGradosDesde->setAccessibleName(QStringLiteral("Temperatura desde"));
    txtGradosHasta->setAccessibleName(QStringLiteral("Temperatura hasta"));
    lblCoinciden = shell::etiqueta(this, "lblCoinciden");
    shell::colocar(lblCoinciden, 4005, 900, 2775, 255);

    // Controls created below this point exist for a server alone. Code that touches
    // cboEstacionFiltro has to test the pointer first, as the other methods do.
    if (!esServidor(indice_->ruta()))
        return;
    lblEstacionFiltro = rotulo("lblEstacionFiltro", QStringLiteral("E&stación:"), 0, 1335, 720);
    cboEstacionFiltro = combo("cboEstacionFiltro", {QString()}, 735, 1335, 2565);
    lblEstacionFiltro->setBuddy(cboEstacionFiltro);
}

void PanelFiltro::leerEstaciones()
{
    if (!cboEstacionFiltro)
        return;
    LecturaRegistros lectura(indice_->ruta());
    // A server that cannot be read leaves the list as it was; the grid says why.
    const std::optional<QStringList> nombres = lectura.estaciones();
    if (!nombres)
        return;
    // Refilling the list disturbs the edit text, so what the user had typed is saved first and put
    // back at the end, even if that station is no longer listed. The blank entry at the top lets
    // the user choose no station.
    const QString escrito = cboEstacionFiltro->currentText();
    cboEstacionFiltro->clear();
    cboEstacionFiltro->addItem(QString());
    cboEstacionFiltro->addItems(*nombres);
    cboEstacionFiltro->setEditText(escrito);
}

void PanelFiltro::conectarEventos()
{
    connect(cmdFiltrar, &QPushButton::clicked, this, &PanelFiltro::cmdFiltrar_clicked);
    connect(cmdQuitarFiltro, &QPushButton::clicked, this, &PanelFiltro::cmdQuitarFiltro_clicked);
    connect(cmdExportar, &QPushButton::clicked, this, &PanelFiltro::cmdExportar_clicked);
    // Enter in any box runs the filter.
    for (QLineEdit* caja : {txtDesde, txtHasta, txtGradosDesde, txtGradosHasta})
        connect(caja, &QLineEdit::returnPressed, this, &PanelFiltro::cmdFiltrar_clicked);
}

void PanelFiltro::avisar(const QString& texto)
{
    shell::mensaje(window(), texto, shell::Icono::Advertencia, QStringLiteral("Filtro"));
}

void PanelFiltro::mostrarCuenta(qint64 filas, bool filtradas)
{
    // Kept as a number for the export, since the label holds only formatted text.
    filas_ = filas;
    // Digits grouped: a count of millions reads at a glance.
    const QString n = QLocale::system().toString(filas);
    if (filtradas)
        lblCoinciden->setText(filas == 1 ? QStringLiteral("1 registro coincide")
                                         : QStringLiteral("%1 registros coinciden").arg(n));
    else
        lblCoinciden->setText(filas == 1 ? QStringLiteral("1 registro")
                                         : QStringLiteral("%1 registros").arg(n));
}

std::optional<qint64> PanelFiltro::ultimoId()
{
    ConsultaRegistros consulta(*indice_);
    return consulta.ultimoId();
}

// Returns the stored state to no filter, with the count supplied by the caller and the last id
// read now. The boxes are left alone; cmdQuitarFiltro_clicked() empties them.
void PanelFiltro::mostrarTodas(qint64 filas)
{
    filtro_ = FiltroRegistros();
    hastaId_ = ultimoId();
    mostrarCuenta(filas, false);
    leerEstaciones();
}

// Nothing is stored until every step has succeeded. A box that cannot be read, an index that fails
// to synchronise or a failed query shows its message and returns, leaving the previous filter,
// count and export as they were.
void PanelFiltro::cmdFiltrar_clicked()
{
    QString motivo;
    const std::optional<FiltroRegistros> leido = leerFiltro(
        {txtDesde->text(), txtHasta->text(), cboMotorFiltro->currentText(),
         cboAlarmaFiltro->currentText(), txtGradosDesde->text(), txtGradosHasta->text(),
         cboEstacionFiltro ? cboEstacionFiltro->currentText() : QString()},
        &motivo);
    if (!leido) {
        avisar(motivo);
        return;
    }
    // With no conditions there is nothing to query, so this counts as removing the filter and the
    // ids signal is not sent.
    if (leido->vacio()) {
        cmdQuitarFiltro_clicked();
        return;
    }
    // Instants and temperatures come from the index: it must hold every row first.
    const bool conIndice = leido->desde || leido->hasta || leido->gradosDesde || leido->gradosHasta;
    if (conIndice && !indice_->sincronizar(true)) {
        avisar(indice_->error());
        return;
    }
    ConsultaRegistros consulta(*indice_);
    // The last id is read before the query and passed to it, then kept in hastaId_, so the list
    // and a later export share one limit even if rows arrive in between. If it cannot be read, ids
    // stays empty too and the same error branch reports it.
    const std::optional<qint64> hasta = consulta.ultimoId();
    const std::optional<std::vector<qint64>> ids
        = hasta ? consulta.ids(*leido, hasta) : std::nullopt;
    if (!ids) {
        avisar(consulta.error());
        return;
    }
    // The state and the label are updated before the signal, so a directly connected slot already
    // finds the panel matching the ids it receives.
    filtro_ = *leido;
    hastaId_ = hasta;
    mostrarCuenta(qint64(ids->size()), true);
    emit filasFiltradas(*ids);
}

// Clears the boxes but leaves filtro_, hastaId_ and filas_ untouched; those change when
// mostrarTodas() is called. It also runs when the user filters with every box blank.
void PanelFiltro::cmdQuitarFiltro_clicked()
{
    for (QLineEdit* caja : {txtDesde, txtHasta, txtGradosDesde, txtGradosHasta})
        caja->clear();
    cboMotorFiltro->setEditText(QString());
    cboAlarmaFiltro->setEditText(QString());
    if (cboEstacionFiltro)
        cboEstacionFiltro->setEditText(QString());
    emit sinFiltro();
}

void PanelFiltro::cmdExportar_clicked()
{
    // Passes the stored result, so text typed after the last filtering has no effect until the
    // filter is run again.
    exportarRegistros(window(), *indice_, filtro_, hastaId_, filas_);
}

} // namespace basestation
