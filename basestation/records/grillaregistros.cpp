/*
 * Shows a long table through a short window of rows: the scroll bar's value is the table row at
 * the top, and ModeloVentana turns view rows into table rows by adding primera_. Moving the bar
 * shifts the window, then mostrarActual puts the selection back. The current row is kept in
 * actual_ as a table row, because a view index stands for another record once the window has
 * moved. Resizes and table resets go through ajustar, which sets the bar's range before placing
 * the window.
 */
#include "basestation/records/grillaregistros.h"
#include "basestation/records/core/modelotabla.h"
#include "shell/controles.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <limits>

namespace basestation {

ModeloVentana::ModeloVentana(ModeloTabla* tabla, QObject* parent)
    : QAbstractTableModel(parent), tabla_(tabla)
{
    // Passes the table's resets on as resets of this model, so that the view drops its indexes
    // into the old rows.
    connect(tabla, &QAbstractItemModel::modelAboutToBeReset, this, &ModeloVentana::beginResetModel);
    connect(tabla, &QAbstractItemModel::modelReset, this, &ModeloVentana::endResetModel);
}

void ModeloVentana::setVentana(qint64 primera, int alto)
{
    // The row counts decide how the view is told. With 100 rows and alto 21, going from primera 78
    // to 79 keeps 21 rows and dataChanged is enough; going on to 80 leaves 20, which takes a
    // reset.
    const int antes = rowCount();
    const int despues = int(std::clamp<qint64>(tabla_->rowCount() - primera, 0, std::max(0, alto)));
    if (despues != antes) {
        // Near the end fewer rows are left than fit: the view must drop the line.
        beginResetModel();
        primera_ = primera;
        alto_ = alto;
        endResetModel();
    } else if (primera != primera_ || alto != alto_) {
        primera_ = primera;
        alto_ = alto;
        if (despues > 0)
            emit dataChanged(index(0, 0), index(despues - 1, columnCount() - 1));
    }
}

int ModeloVentana::rowCount(const QModelIndex& padre) const
{
    if (padre.isValid())
        return 0;
    // When the table shrinks, primera_ can lie past its end until the window is placed again; the
    // clamp then gives 0 rows, not a negative count.
    return int(std::clamp<qint64>(tabla_->rowCount() - primera_, 0, alto_));
}

int ModeloVentana::columnCount(const QModelIndex& padre) const
{
    return padre.isValid() ? 0 : tabla_->columnCount();
}

QVariant ModeloVentana::data(const QModelIndex& indice, int rol) const
{
    if (!indice.isValid() || indice.row() >= rowCount())
        return QVariant();
    return tabla_->index(int(primera_ + indice.row()), indice.column()).data(rol);
}

QVariant ModeloVentana::headerData(int seccion, Qt::Orientation orientacion, int rol) const
{
    return tabla_->headerData(seccion, orientacion, rol);
}

Qt::ItemFlags ModeloVentana::flags(const QModelIndex& indice) const
{
    return indice.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

GrillaRegistros::GrillaRegistros(ModeloTabla* tabla, QWidget* parent)
    : QWidget(parent), modelo_(tabla), ventana_(new ModeloVentana(tabla, this))
{
    fgrTabla = shell::crear<QTableView>(this, "fgrTabla");
    fgrTabla->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fgrTabla->setModel(ventana_);
    vsbFilas = shell::nombrado(new QScrollBar(Qt::Vertical, this), "vsbFilas");
    vsbFilas->setFocusPolicy(Qt::NoFocus);
    fgrTabla->installEventFilter(this);
    fgrTabla->viewport()->installEventFilter(this);

    connect(vsbFilas, &QScrollBar::valueChanged, this, &GrillaRegistros::vsbFilas_valueChanged);
    // Follows moves made in the view itself, such as clicks. An invalid index, as clearing the
    // selection gives, is ignored, so the current row is not lost.
    connect(fgrTabla->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& actual) {
                if (actual.isValid())
                    actual_ = ventana_->primera() + actual.row();
            });
    // ModeloVentana connected to this signal earlier, in its constructor, so its own reset has
    // ended when ajustar runs.
    connect(tabla, &QAbstractItemModel::modelReset, this, [this] {
        actual_ = -1;
        ajustar();
    });
}

qint64 GrillaRegistros::primeraFila() const { return ventana_->primera(); }

int GrillaRegistros::filasEnteras() const
{
    // The lower bounds of 1 avoid a division by zero and keep a page at one row or more, even
    // while the viewport has no height.
    const int alto = std::max(1, fgrTabla->verticalHeader()->defaultSectionSize());
    return std::max(1, fgrTabla->viewport()->height() / alto);
}

void GrillaRegistros::resizeEvent(QResizeEvent* evento)
{
    QWidget::resizeEvent(evento);
    const int ancho = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vsbFilas);
    fgrTabla->setGeometry(0, 0, std::max(0, width() - ancho), height());
    vsbFilas->setGeometry(width() - ancho, 0, ancho, height());
    ajustar();
}

void GrillaRegistros::ajustar()
{
    const int enteras = filasEnteras();
    const qint64 total = modelo_->rowCount();
    // A scroll bar counts in int; a table with more rows is not reached by the grid either.
    const int maximo = int(
        std::min<qint64>(std::max<qint64>(0, total - enteras), std::numeric_limits<int>::max()));
    // May lower the bar's value when the range shrinks, so the value is read for the window only
    // afterwards.
    vsbFilas->setRange(0, maximo);
    vsbFilas->setPageStep(enteras);
    vsbFilas->setSingleStep(1);
    // One more than fits whole: the last line shows in part.
    ventana_->setVentana(vsbFilas->value(), enteras + 1);
    mostrarActual();
}

void GrillaRegistros::vsbFilas_valueChanged(int valor)
{
    ventana_->setVentana(valor, filasEnteras() + 1);
    mostrarActual();
}

void GrillaRegistros::mostrarActual()
{
    const qint64 fila = actual_ - ventana_->primera();
    QItemSelectionModel* seleccion = fgrTabla->selectionModel();
    if (actual_ >= 0 && fila >= 0 && fila < ventana_->rowCount()) {
        // The view's column is -1 when it has no current index, as after a reset; column 0 is
        // taken then.
        const int columna = std::max(0, fgrTabla->currentIndex().column());
        const qint64 guardada = actual_;
        seleccion->setCurrentIndex(ventana_->index(int(fila), columna),
                                   QItemSelectionModel::ClearAndSelect);
        actual_ = guardada;
    } else {
        // The current row scrolled out of the window: it stays current, unseen.
        const qint64 guardada = actual_;
        seleccion->clear();
        actual_ = guardada;
    }
}

void GrillaRegistros::irA(qint64 fila)
{
    const qint64 total = modelo_->rowCount();
    if (total <= 0)
        return;
    // From here the bar moves only as far as needed to show the row whole. With 20 whole rows and
    // the top at 0, going to row 25 sets the bar to 6, and 25 becomes the last whole line.
    actual_ = std::clamp<qint64>(fila, 0, total - 1);
    const int enteras = filasEnteras();
    if (actual_ < ventana_->primera())
        vsbFilas->setValue(int(actual_));
    else if (actual_ >= ventana_->primera() + enteras)
        vsbFilas->setValue(int(actual_ - enteras + 1));
    // Needed when the bar did not move, since valueChanged is then not emitted and the selection
    // would stay on the old row.
    mostrarActual();
}

bool GrillaRegistros::tecla(int codigo, Qt::KeyboardModifiers modificadores)
{
    // With no current row, keys count from the top line. Targets past either end need no check
    // here, as irA clamps them.
    const qint64 desde = actual_ >= 0 ? actual_ : ventana_->primera();
    const int pagina = filasEnteras();
    switch (codigo) {
    case Qt::Key_Up:
        irA(desde - 1);
        return true;
    case Qt::Key_Down:
        irA(desde + 1);
        return true;
    case Qt::Key_PageUp:
        irA(desde - pagina);
        return true;
    case Qt::Key_PageDown:
        irA(desde + pagina);
        return true;
    case Qt::Key_Home:
        // Without Ctrl, Home and End are left to the view, which moves along the columns.
        if (!(modificadores & Qt::ControlModifier))
            return false;
        irA(0);
        return true;
    case Qt::Key_End:
        if (!(modificadores & Qt::ControlModifier))
            return false;
        irA(modelo_->rowCount() - 1);
        return true;
    default:
        return false;
    }
}

bool GrillaRegistros::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == fgrTabla && evento->type() == QEvent::KeyPress) {
        const auto* t = static_cast<QKeyEvent*>(evento);
        // A handled key stops here; the view would otherwise move its own index within the few
        // rows it holds.
        return tecla(t->key(), t->modifiers()) || QWidget::eventFilter(objeto, evento);
    }
    // The rows that fit follow the viewport, which the view lays out after this widget.
    if (objeto == fgrTabla->viewport() && evento->type() == QEvent::Resize)
        ajustar();
    if (objeto == fgrTabla->viewport() && evento->type() == QEvent::Wheel) {
        // The bar takes the wheel in the view's place, since the view itself holds no more than
        // about a screenful to scroll.
        QCoreApplication::sendEvent(vsbFilas, evento);
        return true;
    }
    return QWidget::eventFilter(objeto, evento);
}

} // namespace basestation
