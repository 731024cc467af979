#include "basestation/records/barraenlace.h"
#include "basestation/records/enlace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QToolButton>

namespace basestation {

namespace {

QToolButton* flecha(const QString& nombre, const QString& texto, QWidget* padre)
{
    auto* boton = new QToolButton(padre);
    boton->setObjectName(nombre);
    boton->setText(texto);
    boton->setAutoRaise(false);
    boton->setFocusPolicy(Qt::NoFocus);
    boton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return boton;
}

} // namespace

BarraEnlace::BarraEnlace(const QString& caption, QWidget* parent)
    : BarraEnlace(caption, rutaRegistros(), parent)
{ }

BarraEnlace::BarraEnlace(const QString& caption, const QString& ruta, QWidget* parent)
    : QWidget(parent), enlace_(new EnlaceRegistros(ruta, this))
{
    auto* primero = flecha(QStringLiteral("btnPrimero"), QStringLiteral("|<"), this);
    auto* anterior = flecha(QStringLiteral("btnAnterior"), QStringLiteral("<"), this);
    auto* siguiente = flecha(QStringLiteral("btnSiguiente"), QStringLiteral(">"), this);
    auto* ultimo = flecha(QStringLiteral("btnUltimo"), QStringLiteral(">|"), this);

    etiqueta_ = new QLabel(caption, this);
    etiqueta_->setObjectName(QStringLiteral("lblCaption"));
    etiqueta_->setAlignment(Qt::AlignCenter);
    etiqueta_->setFrameShape(QFrame::Panel);
    etiqueta_->setFrameShadow(QFrame::Sunken);
    // The bar may be narrower than its caption: the caption gives way, not the arrows.
    etiqueta_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);

    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(0);
    fila->addWidget(primero);
    fila->addWidget(anterior);
    fila->addWidget(etiqueta_, 1);
    fila->addWidget(siguiente);
    fila->addWidget(ultimo);

    // Like a data control, the arrows stop on the first and last rows instead of
    // leaving the binding before or after them.
    connect(primero, &QToolButton::clicked, enlace_, &EnlaceRegistros::MoveFirst);
    connect(ultimo, &QToolButton::clicked, enlace_, &EnlaceRegistros::MoveLast);
    connect(anterior, &QToolButton::clicked, this, &BarraEnlace::retroceder);
    connect(siguiente, &QToolButton::clicked, this, &BarraEnlace::avanzar);
}

QString BarraEnlace::Caption() const { return etiqueta_->text(); }

void BarraEnlace::setCaption(const QString& caption) { etiqueta_->setText(caption); }

QSize BarraEnlace::sizeHint() const
{
    // The layout leaves out the caption, whose width policy is Ignored.
    QSize s = QWidget::sizeHint();
    s.rwidth() += etiqueta_->sizeHint().width();
    return s;
}

void BarraEnlace::avanzar()
{
    if (enlace_->MoveNext() && !enlace_->hayActual())
        enlace_->MoveLast();
}

void BarraEnlace::retroceder()
{
    if (enlace_->MovePrevious() && !enlace_->hayActual())
        enlace_->MoveFirst();
}

void BarraEnlace::resizeEvent(QResizeEvent* evento)
{
    // Square arrows as tall as the bar, but never more than a sixth of its width.
    const int lado = qMax(8, qMin(evento->size().height(), evento->size().width() / 6));
    for (auto* boton : findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        boton->setFixedWidth(lado);
    QWidget::resizeEvent(evento);
}

} // namespace basestation
