/*
 * Builds the temperature chart window and keeps it in step with a record index shared by path. New
 * rows arrive in two ways, through the store's notices handed on by the subscription and through a
 * periodic look by the timer; both end in the index, whose cambiado signal refreshes the counts
 * and the station list. The canvas holds the view: its signals fill the range and cursor labels,
 * and the export reads the range back from it. Controls must exist before the connections, and the
 * connections before the first load, so that its signals reach the labels.
 */
#include "basestation/analisis/grafico/frmgrafico.h"
#include "basestation/analisis/grafico/suscripcionregistros.h"

#include "basestation/analisis/core/ejetiempo.h"
#include "basestation/analisis/core/indiceregistros.h"
#include "basestation/analisis/elegirarchivo.h"
#include "basestation/analisis/exportacion.h"
#include "basestation/analisis/lienzografico.h"
#include "basestation/records/core/basededatos.h"
#include "basestation/records/core/servidor.h"

#include "shell/avisos.h"
#include "shell/controles.h"
#include "shell/twips.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace basestation {

namespace {

// The number is written with the system's digit grouping; 1 has a form of its own and 0 takes the
// plural.
QString registros(qint64 n, const QString& resto)
{
    return n == 1 ? QStringLiteral("1 registro ") + resto
                  : QStringLiteral("%1 registros ").arg(QLocale::system().toString(n)) + resto;
}

} // namespace

frmGrafico::frmGrafico(QWidget* parent) : frmGrafico(rutaRegistros(), parent) { }

frmGrafico::frmGrafico(const QString& ruta, QWidget* parent)
    : QMainWindow(parent), indice_(IndiceRegistros::tomar(ruta))
{
    // Closing destroys the window, so it has to be created with new; the destructor then gives the
    // index back.
    setAttribute(Qt::WA_DeleteOnClose);
    crearControles();
    crearMenus();
    conectarEventos();
    Form_Load();
}

// The subscription has no parent and feeds the index, so it is deleted first. The index is shared
// and is only released: at the last release soltar() uses deleteLater(), which leaves it alive
// while the child widgets, the canvas among them, are destroyed after this body.
frmGrafico::~frmGrafico()
{
    delete suscripcion_;
    indice_->soltar();
}

void frmGrafico::crearControles()
{
    setObjectName(QStringLiteral("frmGrafico"));
    setWindowTitle(QStringLiteral("Gráfico de Temperaturas"));
    auto* central = shell::crear<QWidget>(this, "central");
    setCentralWidget(central);

    cmdVerTodo = shell::crear<QPushButton>(central, "cmdVerTodo", QStringLiteral("Ver &todo"));
    lblRango = shell::etiqueta(central, "lblRango");
    lblSinFecha = shell::etiqueta(central, "lblSinFecha");
    lblSinTemperatura = shell::etiqueta(central, "lblSinTemperatura");
    picGrafico = new LienzoGrafico(*indice_, central);
    picGrafico->setAccessibleName(QStringLiteral("Gráfico de temperaturas"));
    picGrafico->setAccessibleDescription(
        QStringLiteral("La temperatura de cada registro en el tiempo, una línea por motor"));
    lblAyuda = shell::etiqueta(
        central, "lblAyuda",
        QStringLiteral("Rueda: acercar o alejar · Arrastrar: ampliar un rectángulo · "
                       "Botón derecho o Mayús + arrastrar: desplazar · Doble clic: ver todo"));
    lblCursor = shell::etiqueta(central, "lblCursor");
    for (QLabel* l : {lblSinFecha, lblSinTemperatura})
        shell::colorTexto(l, QColor(128, 0, 0));
    tmrRevisar = new QTimer(this);
    tmrRevisar->setObjectName(QStringLiteral("tmrRevisar"));
    tmrRevisar->setInterval(kRevisionMs);

    auto* arriba = new QHBoxLayout;
    arriba->addWidget(cmdVerTodo);
    // The station controls are made only for a server store; otherwise lblEstacion and cboEstacion
    // stay null, and the code that uses the list later tests for that.
    if (esServidor(indice_->ruta())) {
        lblEstacion = shell::etiqueta(central, "lblEstacion", QStringLiteral("E&stación:"));
        cboEstacion = shell::crear<QComboBox>(central, "cboEstacion");
        cboEstacion->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        cboEstacion->addItem(QStringLiteral("Todas las estaciones"));
        lblEstacion->setBuddy(cboEstacion);
        arriba->addSpacing(12);
        arriba->addWidget(lblEstacion);
        arriba->addWidget(cboEstacion);
        arriba->addSpacing(12);
    }
    arriba->addWidget(lblRango, 1);
    arriba->addWidget(lblSinFecha);
    arriba->addSpacing(12);
    arriba->addWidget(lblSinTemperatura);
    // Printing writes its three lines at the bottom left, in a room of their own.
    lugarLineas = shell::crear<QWidget>(central, "lugarLineas");
    const QFontMetrics m = lugarLineas->fontMetrics();
    // A fixed size keeps the layout from squeezing this room: the width of the sample text plus 4
    // pixels, and three lines high.
    lugarLineas->setFixedSize(m.horizontalAdvance(QStringLiteral("Copias: -32768")) + 4,
                              3 * m.lineSpacing());
    auto* abajo = new QHBoxLayout;
    abajo->addWidget(lugarLineas, 0, Qt::AlignTop);
    abajo->addSpacing(8);
    abajo->addWidget(lblAyuda, 1);
    abajo->addWidget(lblCursor);
    auto* todo = new QVBoxLayout(central);
    todo->setContentsMargins(8, 6, 8, 6);
    todo->addLayout(arriba);
    todo->addWidget(picGrafico, 1);
    todo->addLayout(abajo);
    shell::tamanoCliente(this, 14400, 9000);
}

void frmGrafico::crearMenus()
{
    MnuArchivo = shell::menuDe(menuBar(), "MnuArchivo", QStringLiteral("&Archivo"));
    MnuImprimir = shell::accion(MnuArchivo, "MnuImprimir", QStringLiteral("&Imprimir"),
                                QKeySequence(QStringLiteral("Ctrl+I")));
    mnuGuardarImagen
        = shell::accion(MnuArchivo, "mnuGuardarImagen", QStringLiteral("&Guardar imagen..."));
    mnuExportar = shell::accion(MnuArchivo, "mnuExportar", QStringLiteral("&Exportar..."));
    mnuVer = shell::menuDe(menuBar(), "mnuVer", QStringLiteral("&Ver"));
    mnuVerTodo = shell::accion(mnuVer, "mnuVerTodo", QStringLiteral("Ver &todo"),
                               QKeySequence(QStringLiteral("Ctrl+T")));
}

void frmGrafico::conectarEventos()
{
    connect(MnuImprimir, &QAction::triggered, this, &frmGrafico::MnuImprimir_triggered);
    connect(mnuGuardarImagen, &QAction::triggered, this, &frmGrafico::mnuGuardarImagen_triggered);
    connect(mnuExportar, &QAction::triggered, this, &frmGrafico::mnuExportar_triggered);
    connect(mnuVerTodo, &QAction::triggered, this, &frmGrafico::cmdVerTodo_clicked);
    connect(cmdVerTodo, &QPushButton::clicked, this, &frmGrafico::cmdVerTodo_clicked);
    connect(picGrafico, &LienzoGrafico::vistaCambiada, this, &frmGrafico::picGrafico_vistaCambiada);
    connect(picGrafico, &LienzoGrafico::posicion, this, &frmGrafico::picGrafico_posicion);
    connect(tmrRevisar, &QTimer::timeout, this, &frmGrafico::tmrRevisar_timeout);
    connect(indice_, &IndiceRegistros::cambiado, this, &frmGrafico::mostrarCuentas);
    // activated comes only from the operator's own choice, not from setCurrentIndex();
    // mostrarEstaciones() therefore calls the slot itself.
    if (cboEstacion)
        connect(cboEstacion, &QComboBox::activated, this, &frmGrafico::cboEstacion_activated);
}

void frmGrafico::Form_Load()
{
    // Listening before reading: a row committed from here on reaches the index.
    suscripcion_ = new SuscripcionRegistros(*indice_);
    // The message needs a reason to show. The window opens either way, and the timer keeps trying.
    if (!indice_->sincronizar() && !indice_->error().isEmpty())
        shell::mensaje(this, indice_->error(), shell::Icono::Advertencia,
                       QStringLiteral("Gráfico de Temperaturas"));
    // After the read, so that the full view can take in the rows just loaded.
    picGrafico->verTodo();
    // An index that another user had already loaded may send no cambiado here, so the labels are
    // filled directly.
    mostrarCuentas();
    shell::centrar(this);
    tmrRevisar->start();
}

void frmGrafico::mostrarCuentas()
{
    const TablaInstantes& t = indice_->tabla();
    lblSinFecha->setText(registros(t.sinInstante(), QStringLiteral("sin fecha u hora legible")));
    lblSinTemperatura->setText(
        registros(t.sinGrados(), QStringLiteral("sin temperatura numérica")));
    mostrarEstaciones();
}

void frmGrafico::mostrarEstaciones()
{
    if (!cboEstacion)
        return;
    // The stations in the order the index met them; a new one is added, the choice kept.
    const std::vector<std::string>& nombres = indice_->tabla().estaciones();
    // One item is the fixed "Todas las estaciones": with 3 items and 2 stations nothing is done,
    // with 3 stations the list is rebuilt. Without this test every change of the index would
    // rebuild it.
    if (cboEstacion->count() - 1 == int(nombres.size()))
        return;
    // Kept as text, since a rebuild may give the station another place; empty stands for all
    // stations.
    const QString elegida
        = cboEstacion->currentIndex() > 0 ? cboEstacion->currentText() : QString();
    while (cboEstacion->count() > 1)
        cboEstacion->removeItem(1);
    for (const std::string& n : nombres)
        cboEstacion->addItem(QString::fromStdString(n));
    // findText() gives -1 for a station no longer listed, which falls back to item 0.
    const int lugar = elegida.isEmpty() ? 0 : cboEstacion->findText(elegida);
    cboEstacion->setCurrentIndex(std::max(lugar, 0));
    cboEstacion_activated(cboEstacion->currentIndex());
}

void frmGrafico::cboEstacion_activated(int indice)
{
    // Item 0 is every station; the rest are the index's, in its order.
    picGrafico->fijarEstacion(indice <= 0 ? kTodasLasEstaciones : indice - 1);
}

void frmGrafico::picGrafico_vistaCambiada()
{
    // The label rounds outwards to cover the whole view: 10.4 to 20.6 reads as instants 10 to 21.
    // The export rounds the other way.
    const VistaGrafico v = picGrafico->vista();
    lblRango->setText(QStringLiteral("Del %1 al %2")
                          .arg(textoInstante(std::floor(v.t0)), textoInstante(std::ceil(v.t1))));
}

// When dentro is false the label is emptied; otherwise it shows the nearest whole instant and the
// temperature with one decimal, so a t of 99.6 reads as instant 100.
void frmGrafico::picGrafico_posicion(double t, double grados, bool dentro)
{
    lblCursor->setText(dentro ? textoInstante(std::round(t)) + QStringLiteral(" · ")
                                    + QLocale::system().toString(grados, 'f', 1)
                              : QString());
}

void frmGrafico::cmdVerTodo_clicked() { picGrafico->verTodo(); }

// A look that fails shows no message; the next one comes after kRevisionMs. New rows reach the
// labels through cambiado.
void frmGrafico::tmrRevisar_timeout()
{
    // Rows of another program; this process's own come at once through the store.
    indice_->sincronizar();
}

void frmGrafico::MnuImprimir_triggered()
{
    // Where the room kept for the lines lies now.
    shell::lugarDeLineas(this, lugarLineas->pos());
    shell::ImprimirVentana(this, dlgBase, QStringLiteral("No se definio nada en la impresora"));
}

// Draws the chart into ruta and returns false with the reason in *motivo, which must not be null
// and is left alone on success. Until commit() the drawing is in a temporary file, so a failed
// drawing keeps an earlier image of that name.
bool frmGrafico::guardarImagen(const QString& ruta, QString* motivo)
{
    QSaveFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly)) {
        *motivo = archivo.errorString();
        return false;
    }
    bool bien = false;
    // The suffix alone decides, in capitals or not: grafico.PDF gives a PDF, any other suffix a
    // PNG.
    if (QFileInfo(ruta).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0) {
        QPdfWriter pdf(&archivo);
        pdf.setTitle(windowTitle());
        pdf.setCreator(QStringLiteral("basestation"));
        pdf.setPageOrientation(QPageLayout::Landscape);
        // Set before width() and height() are read below, since the page size they give depends on
        // it: one unit is 1/96 inch.
        pdf.setResolution(96);
        QPainter pintor;
        bien = pintor.begin(&pdf);
        if (bien) {
            pintor.setFont(picGrafico->font());
            picGrafico->pintarEn(pintor, QRectF(0, 0, pdf.width(), pdf.height()));
            // end() writes out the rest of the PDF, so it has to come before commit().
            bien = pintor.end();
        }
    } else {
        // Twice the screen's pixels, so that it prints and zooms well.
        QImage imagen(picGrafico->size() * 2, QImage::Format_RGB32);
        // The painter now works in the canvas's own units: an 800 by 500 canvas is drawn as 800 by
        // 500 onto 1600 by 1000 pixels.
        imagen.setDevicePixelRatio(2);
        QPainter pintor(&imagen);
        pintor.setFont(picGrafico->font());
        picGrafico->pintarEn(pintor, QRectF(QPointF(0, 0), QSizeF(picGrafico->size())));
        pintor.end();
        bien = imagen.save(&archivo, "PNG");
    }
    if (!bien) {
        archivo.cancelWriting();
        *motivo = QStringLiteral("no se pudo dibujar el gráfico en el archivo");
        return false;
    }
    if (!archivo.commit()) {
        *motivo = archivo.errorString();
        return false;
    }
    return true;
}

void frmGrafico::mnuGuardarImagen_triggered()
{
    const QString ruta = elegirArchivoGuardar(
        this, QStringLiteral("Guardar imagen"), QStringLiteral("grafico.png"),
        QStringLiteral("Imagen PNG (*.png);;Documento PDF (*.pdf)"), QStringLiteral("png"));
    if (ruta.isEmpty())
        return;
    QString motivo;
    if (!guardarImagen(ruta, &motivo))
        shell::mensaje(this,
                       QStringLiteral("No se pudo guardar la imagen\n%1\n\nMotivo: %2.")
                           .arg(QDir::toNativeSeparators(ruta), motivo),
                       shell::Icono::Advertencia, windowTitle());
}

void frmGrafico::mnuExportar_triggered()
{
    // The rows of the range in view, every motor.
    const VistaGrafico v = picGrafico->vista();
    FiltroRegistros filtro;
    // Rounded inwards, as both bounds are included: a view from 10.4 to 20.6 exports instants 11
    // to 20, nothing outside it.
    filtro.desde = qint64(std::ceil(v.t0));
    filtro.hasta = qint64(std::floor(v.t1));
    if (cboEstacion && cboEstacion->currentIndex() > 0)
        filtro.estacion = cboEstacion->currentText();
    const qint64 total
        = qint64(indice_->tabla().contarEntre(double(*filtro.desde), double(*filtro.hasta)));
    exportarRegistros(this, *indice_, filtro, std::nullopt, total);
}

} // namespace basestation
