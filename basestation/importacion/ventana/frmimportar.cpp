/*
 * Runs one import in a window and shows its course. elegirEImportar() gets a path from an
 * installed chooser or from the file dialog and opens a window, which builds its controls,
 * connects the signals of the import it owns and only then starts it. From there the signals drive
 * the display: abierta sets the bar's range, avance moves it, esperando explains a pause and
 * terminada shows the outcome.
 */
#include "basestation/importacion/ventana/frmimportar.h"
#include "basestation/records/core/servidor.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace basestation {

namespace {

// One chooser for the whole process, empty until instalarElegir() sets it; while it is empty
// elegirEImportar() falls back on dialogo(). Being a static inside a function, it is built at
// first use, whatever the order in which other statics are initialised.
frmImportar::Elegir& elegir()
{
    static frmImportar::Elegir e;
    return e;
}

QString dialogo(QWidget* padre)
{
    // Where the earlier program kept its file, where there is such a place.
    const QString temp = QStringLiteral("C:/Temp");
    return QFileDialog::getOpenFileName(
        padre, QStringLiteral("Importar registros de Access"),
        QFileInfo::exists(temp) ? temp : QDir::homePath(),
        QStringLiteral("Archivos de Access (*.mdb *.MDB);;Todos los archivos (*)"));
}

} // namespace

frmImportar::frmImportar(const QString& archivo, const QString& almacen, QWidget* parent)
    : QWidget(parent, Qt::Window), importacion_(std::make_unique<Importacion>(archivo, almacen))
{
    // The window deletes itself on closing, and importacion_ with it. It must therefore be made
    // with new, as elegirEImportar() does, and no pointer to it may be used once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Importar registros de Access"));
    crearControles(archivo, almacen);
    // Connected before the start, so that a signal emitted from within empezar() already finds its
    // slot.
    conectarEventos();
    importacion_->empezar();
}

frmImportar::~frmImportar() = default;

void frmImportar::crearControles(const QString& archivo, const QString& almacen)
{
    auto* capa = new QVBoxLayout(this);
    lblArchivo
        = new QLabel(QStringLiteral("Archivo: %1")
                         .arg(QDir::toNativeSeparators(QFileInfo(archivo).absoluteFilePath())),
                     this);
    lblDestino = new QLabel(QStringLiteral("En: %1").arg(rutaVisible(almacen)), this);
    prgAvance = new QProgressBar(this);
    // A range of 0 to 0 makes Qt draw a busy bar, which fits while the row count is unknown;
    // importacion_abierta() puts the real range.
    prgAvance->setRange(0, 0);
    lblEstado = new QLabel(QStringLiteral("Leyendo el archivo..."), this);
    cmdCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    for (QLabel* l : {lblArchivo, lblDestino, lblEstado}) {
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    lblArchivo->setObjectName(QStringLiteral("lblArchivo"));
    lblDestino->setObjectName(QStringLiteral("lblDestino"));
    prgAvance->setObjectName(QStringLiteral("prgAvance"));
    lblEstado->setObjectName(QStringLiteral("lblEstado"));
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    capa->addWidget(lblArchivo);
    capa->addWidget(lblDestino);
    capa->addWidget(prgAvance);
    capa->addWidget(lblEstado);
    capa->addStretch();
    capa->addWidget(cmdCancelar, 0, Qt::AlignRight);
    resize(480, sizeHint().height());
}

void frmImportar::conectarEventos()
{
    connect(cmdCancelar, &QPushButton::clicked, this, &frmImportar::cmdCancelar_clicked);
    connect(importacion_.get(), &Importacion::abierta, this, &frmImportar::importacion_abierta);
    connect(importacion_.get(), &Importacion::avance, this, &frmImportar::importacion_avance);
    connect(importacion_.get(), &Importacion::esperando, this, &frmImportar::importacion_esperando);
    connect(importacion_.get(), &Importacion::terminada, this, &frmImportar::importacion_terminada);
}

void frmImportar::elegirEImportar(QWidget* padre)
{
    const QString archivo = elegir() ? elegir()(padre) : dialogo(padre);
    if (archivo.isEmpty())
        return;
    auto* ventana = new frmImportar(archivo);
    ventana->show();
    ventana->raise();
    ventana->activateWindow();
}

void frmImportar::instalarElegir(Elegir e) { elegir() = std::move(e); }

void frmImportar::closeEvent(QCloseEvent* evento)
{
    importacion_->cancelar();
    evento->accept();
}

void frmImportar::cmdCancelar_clicked()
{
    // While the import runs the button only asks it to stop, and the window stays open for the
    // text that importacion_terminada() writes. After that the same button closes.
    if (importacion_->resultado().estado == Importacion::Estado::EnCurso)
        importacion_->cancelar();
    else
        close();
}

void frmImportar::importacion_abierta(qint64 total, qint64 antes)
{
    // A bar counts in int: a table's row count fits.
    prgAvance->setRange(0, int(std::min<qint64>(total, INT_MAX)));
    if (antes > 0)
        lblEstado->setText(QStringLiteral("Las %1 primeras filas ya se importaron antes; se sigue "
                                          "con las demás.")
                               .arg(antes));
}

void frmImportar::importacion_avance(qint64 hasta, qint64 total)
{
    // Clamped like the maximum in importacion_abierta(), so that both stay on one scale: at row
    // 3000000000 of 3000000000 each is 2147483647 and the bar is full.
    prgAvance->setValue(int(std::min<qint64>(hasta, INT_MAX)));
    lblEstado->setText(QStringLiteral("Fila %1 de %2").arg(hasta).arg(total));
}

void frmImportar::importacion_esperando(const QString& motivo)
{
    // An empty motivo leaves the label alone; the next avance overwrites the waiting text.
    if (!motivo.isEmpty())
        lblEstado->setText(
            QStringLiteral("El almacén no acepta filas ahora (%1): la importación espera.")
                .arg(motivo));
}

void frmImportar::importacion_terminada()
{
    const Importacion::Resultado& r = importacion_->resultado();
    if (r.estado == Importacion::Estado::Completa)
        prgAvance->setValue(prgAvance->maximum());
    // The maximum is still 0 when abierta never came or announced no rows. Without a real range
    // the bar would go on looking busy after the end.
    if (prgAvance->maximum() == 0)
        prgAvance->setRange(0, 1);
    lblEstado->setText(r.texto);
    cmdCancelar->setText(QStringLiteral("Cerrar"));
    // The whole text in sight: it runs to a few lines.
    resize(width(), std::max(height(), layout()->totalHeightForWidth(width())));
}

} // namespace basestation
