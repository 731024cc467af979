#include "listaestado.h"

#include "shell/bitacora.h"
#include "shell/modeloestado.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyledItemDelegate>
#include <QTimerEvent>
#include <QToolTip>

namespace shell {

namespace {

// Control characters made visible: a line is bytes off a wire.
QString visible(const QString& texto)
{
    QString v = texto;
    for (QChar& c : v) {
        if (c.unicode() < 0x20)
            c = QChar(0x2400 + c.unicode()); // the control pictures: ␀, ␁ ...
        else if (c.unicode() == 0x7f)
            c = QChar(0x2421);
    }
    return v;
}

// A tooltip is one line per line of text: wide ones are broken every so often.
QString envuelto(const QString& texto)
{
    constexpr int kAncho = 80;
    QString v;
    v.reserve(texto.size() + texto.size() / kAncho + 1);
    for (qsizetype i = 0; i < texto.size(); i += kAncho) {
        if (i > 0)
            v += QLatin1Char('\n');
        v += QStringView(texto).mid(i, kAncho);
    }
    return v;
}

// Draws an entry from its first characters (the list shows one line of about
// forty), and shows a line wider than the list whole in a tooltip.
class DelegadoLinea : public QStyledItemDelegate {
public:
    explicit DelegadoLinea(ListaEstado* lista) : QStyledItemDelegate(lista), lista_(lista) { }

    bool helpEvent(QHelpEvent* evento, QAbstractItemView* vista, const QStyleOptionViewItem& opcion,
                   const QModelIndex& indice) override
    {
        if (evento->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(evento, vista, opcion, indice);
        const QString texto = indice.data().toString();
        if (lista_->larga(texto))
            QToolTip::showText(evento->globalPos(), envuelto(visible(texto)), vista, opcion.rect);
        else
            QToolTip::hideText();
        return true;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* opcion, const QModelIndex& indice) const override
    {
        QStyledItemDelegate::initStyleOption(opcion, indice);
        constexpr int kVisibles = 512;
        if (opcion->text.size() > kVisibles)
            opcion->text.truncate(kVisibles);
    }

private:
    ListaEstado* lista_;
};

} // namespace

ListaEstado::ListaEstado(QWidget* parent)
    : QListView(parent), modelo_(new ModeloEstado(this)), categoria_(&lcVentanas())
{
    // One line per entry: without this every layout measures every entry.
    setUniformItemSizes(true);
    setItemDelegate(new DelegadoLinea(this));
    setModel(modelo_);
    setAccessibleName(QStringLiteral("Mensajes de estado"));
}

void ListaEstado::agregar(const QString& linea)
{
    modelo_->agregar(linea);
    // A line the list cannot show whole is logged even when traffic is not.
    bitacora::lineaEstado(*categoria_, linea, larga(linea));
    // The addition scheduled a layout; the scroll follows it (distribuir).
    alFinal_ = true;
}

int ListaEstado::count() const { return modelo_->rowCount(); }

QString ListaEstado::linea(int fila) const { return modelo_->index(fila).data().toString(); }

bool ListaEstado::larga(const QString& texto) const
{
    const int ancho = viewport()->width() - 2 * spacing() - 4;
    const QFontMetrics medida = fontMetrics();
    if (anchos_.empty()) {
        anchos_.resize(256);
        for (int c = 0; c < 256; ++c)
            anchos_[size_t(c)] = medida.horizontalAdvance(QChar(c));
    }
    // The characters' advances added up, as far as they clearly fit or clearly do
    // not; a line near the edge, or with other characters, is measured whole.
    const qsizetype holgura = ancho / 8;
    qsizetype suma = 0;
    for (const QChar c : texto) {
        if (c.unicode() > 0xff) {
            suma = -1;
            break;
        }
        suma += anchos_[c.unicode()];
        if (suma > ancho + holgura)
            return true;
    }
    if (suma >= 0 && suma < ancho - holgura)
        return false;
    return medida.horizontalAdvance(QStringView(texto).left(ModeloEstado::kLargo).toString())
           > ancho;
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
    QListView::doItemsLayout();
    costoMs_ = cuadro_.transcurrido();
    if (alFinal_) {
        alFinal_ = false;
        // The layout is done: this only moves the scroll bar.
        QListView::scrollToBottom();
    }
}

void ListaEstado::changeEvent(QEvent* evento)
{
    if (evento->type() == QEvent::FontChange)
        anchos_.clear();
    QListView::changeEvent(evento);
}

void ListaEstado::paintEvent(QPaintEvent* evento)
{
    // What is drawn is always laid out.
    if (porDistribuir_)
        distribuir();
    QListView::paintEvent(evento);
}

void ListaEstado::showEvent(QShowEvent* evento)
{
    if (porDistribuir_)
        distribuir();
    QListView::showEvent(evento);
}

void ListaEstado::timerEvent(QTimerEvent* evento)
{
    if (!cuadro_.esSuyo(evento)) {
        QListView::timerEvent(evento);
        return;
    }
    if (porDistribuir_ && isVisible())
        distribuir();
}

} // namespace shell
