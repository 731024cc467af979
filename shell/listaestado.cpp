#include "listaestado.h"

#include "registro.h"

#include <QStyledItemDelegate>
#include <QTimerEvent>

namespace shell {

namespace {

// Draws an entry from its first characters: the list shows one line of about
// forty, and laying out a whole 64 KiB read on every repaint made the window
// crawl while large reads came in. The entry keeps its whole text.
class DelegadoLinea : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* opcion, const QModelIndex& indice) const override
    {
        QStyledItemDelegate::initStyleOption(opcion, indice);
        constexpr int kVisibles = 512;
        if (opcion->text.size() > kVisibles)
            opcion->text.truncate(kVisibles);
    }
};

} // namespace

ListaEstado::ListaEstado(QWidget* parent) : QListWidget(parent)
{
    // One line per entry: without this every layout measures every entry.
    setUniformItemSizes(true);
    setItemDelegate(new DelegadoLinea(this));
}

void ListaEstado::agregar(const QString& linea)
{
    registro::lineaEstado(linea);
    addItem(linea);
    // The addition scheduled a layout; the scroll follows it (distribuir).
    alFinal_ = true;
}

void ListaEstado::doItemsLayout()
{
    porDistribuir_ = true;
    if (!isVisible())
        return; // showEvent lays out
    // At most one layout per frame, and never more than a tenth of the time.
    if (cuadro_.ahora(this, qMax<qint64>(LimiteCuadro::kCuadroMs, 10 * costoMs_)))
        distribuir();
}

void ListaEstado::distribuir()
{
    cuadro_.cumplido();
    porDistribuir_ = false;
    QListWidget::doItemsLayout();
    costoMs_ = cuadro_.transcurrido();
    if (alFinal_) {
        alFinal_ = false;
        // The layout is done: this only moves the scroll bar.
        QListWidget::scrollToBottom();
    }
}

void ListaEstado::paintEvent(QPaintEvent* evento)
{
    // What is drawn is always laid out.
    if (porDistribuir_)
        distribuir();
    QListWidget::paintEvent(evento);
}

void ListaEstado::showEvent(QShowEvent* evento)
{
    if (porDistribuir_)
        distribuir();
    QListWidget::showEvent(evento);
}

void ListaEstado::timerEvent(QTimerEvent* evento)
{
    if (!cuadro_.esSuyo(evento)) {
        QListWidget::timerEvent(evento);
        return;
    }
    if (porDistribuir_ && isVisible())
        distribuir();
}

} // namespace shell
