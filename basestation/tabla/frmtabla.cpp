#include "basestation/tabla/frmtabla.h"
#include "basestation/analisis/panelfiltro.h"
#include "basestation/records/barraenlace.h"
#include "basestation/records/core/modelotabla.h"
#include "basestation/records/core/servidor.h"
#include "basestation/records/enlace.h"
#include "basestation/records/grillaregistros.h"
#include "basestation/records/impresionregistros.h"

#include "shell/controles.h"
#include "shell/twips.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

namespace basestation {

frmTabla::frmTabla(QWidget* parent) : frmTabla(rutaRegistros(), parent) { }

frmTabla::frmTabla(const QString& ruta, QWidget* parent) : QWidget(parent)
{
    crearControles(ruta);
    conectarEventos();
    Form_Load();
}

frmTabla::~frmTabla() = default;

void frmTabla::crearControles(const QString& ruta)
{
    setObjectName(QStringLiteral("frmTabla"));
    setWindowTitle(QStringLiteral("Tabla"));
    // The filter goes above the grid; everything else moves down by its height.
    const int y = PanelFiltro::altoTwips(ruta);
    shell::tamanoCliente(this, 7275, 8250 + y);

    // The binding first: it makes the file and the table when they are missing.
    datControl
        = shell::nombrado(new BarraEnlace(QStringLiteral("Data1"), ruta, this), "datControl");
    shell::colocar(datControl, 120, 7200 + y, 1140, 300);
    // The substitute font needs a little more room for "Data1" between the arrows.
    shell::ensancharAlTexto(datControl);

    modelo_ = shell::nombrado(new ModeloTabla(datControl->Recordset().ruta(), this), "modeloTabla");
    grilla_ = shell::nombrado(new GrillaRegistros(modelo_, this), "grilla");
    fgrTabla = grilla_->tabla();
    fgrTabla->setAccessibleName(QStringLiteral("Tabla de registros"));
    fgrTabla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fgrTabla->setSortingEnabled(false);
    fgrTabla->setWordWrap(false);
    // Every row the same height: the grid's scroll bar counts rows.
    QHeaderView* filas = fgrTabla->verticalHeader();
    filas->setSectionResizeMode(QHeaderView::Fixed);
    filas->setDefaultSectionSize(fgrTabla->fontMetrics().height() + 4);
    filas->setFixedWidth(shell::twips(255));
    QHeaderView* columnas = fgrTabla->horizontalHeader();
    columnas->setSectionResizeMode(QHeaderView::Interactive);
    // The five fields side by side within the grid's width (a server's station too).
    columnas->setDefaultSectionSize(shell::twips(esServidor(ruta) ? 1005 : 1215));
    shell::colocar(grilla_, 240, 120 + y, 6855, 6975);

    cmdConfigura = shell::crear<QPushButton>(this, "cmdConfigura", QStringLiteral("&Configurar"));
    shell::colocar(cmdConfigura, 2280, 7320 + y, 1215, 375);

    cmdImprime = shell::crear<QPushButton>(this, "cmdImprime", QStringLiteral("&Imprimir"));
    shell::colocar(cmdImprime, 3840, 7320 + y, 1215, 375);
    // Widened, the bar must still stop short of "Configurar": its arrows narrow instead.
    const int hasta = cmdConfigura->x() - shell::twips(60);
    if (datControl->geometry().right() >= hasta)
        datControl->resize(hasta - datControl->x(), datControl->height());

    panelFiltro = new PanelFiltro(datControl->Recordset().ruta(), this);
    shell::colocar(panelFiltro, 240, 120, 6855, y - 60);
    // Printing writes its lines right of "Imprimir", below the grid: the top
    // left holds the filter.
    shell::lugarDeLineas(this, QPoint(shell::twips(5175), shell::twips(7200 + y)));
}

void frmTabla::conectarEventos()
{
    connect(cmdConfigura, &QPushButton::clicked, this, &frmTabla::cmdConfigura_clicked);
    connect(cmdImprime, &QPushButton::clicked, this, &frmTabla::cmdImprime_clicked);
    connect(panelFiltro, &PanelFiltro::filasFiltradas, modelo_, &ModeloTabla::usarFilas);
    connect(panelFiltro, &PanelFiltro::sinFiltro, this, &frmTabla::panelFiltro_sinFiltro);
}

void frmTabla::Form_Load()
{
    shell::centrar(this);
    // A file that cannot be read leaves the grid empty; the store has said why.
    modelo_->cargar();
    panelFiltro->mostrarTodas(modelo_->rowCount());
}

void frmTabla::panelFiltro_sinFiltro()
{
    modelo_->cargar();
    panelFiltro->mostrarTodas(modelo_->rowCount());
}

void frmTabla::cmdConfigura_clicked() { configurarImpresoraRegistros(this, dlgBase); }

void frmTabla::cmdImprime_clicked() { imprimirVentanaRegistros(this, dlgBase); }

} // namespace basestation
