#include "basestation/records/barraenlace.h"
#include "basestation/records/enlace.h"
#include "shell/controles.h"

#include <QLabel>
#include <QResizeEvent>
#include <QToolButton>

namespace basestation {

namespace {

QToolButton* flecha(const char* nombre, const QString& texto, QWidget* padre)
{
    auto* boton = shell::crear<QToolButton>(padre, nombre);
    boton->setText(texto);
    boton->setAutoRaise(false);
    boton->setFocusPolicy(Qt::NoFocus);
    return boton;
}

} // namespace

BarraEnlace::BarraEnlace(const QString& caption, QWidget* parent)
    : BarraEnlace(caption, rutaRegistros(), parent)
{ }

BarraEnlace::BarraEnlace(const QString& caption, const QString& ruta, QWidget* parent)
    : QWidget(parent), enlace_(new EnlaceRegistros(ruta, this))
{
    auto* primero = flecha("btnPrimero", QStringLiteral("|<"), this);
    auto* anterior = flecha("btnAnterior", QStringLiteral("<"), this);
    auto* siguiente = flecha("btnSiguiente", QStringLiteral(">"), this);
    auto* ultimo = flecha("btnUltimo", QStringLiteral(">|"), this);
    primero->setAccessibleName(QStringLiteral("Primer registro"));
    anterior->setAccessibleName(QStringLiteral("Registro anterior"));
    siguiente->setAccessibleName(QStringLiteral("Registro siguiente"));
    ultimo->setAccessibleName(QStringLiteral("Último registro"));

    // A caption is the program's own text, never markup.
    etiqueta_ = shell::etiqueta(this, "lblCaption", caption);
    etiqueta_->setAlignment(Qt::AlignCenter);
    etiqueta_->setFrameShape(QFrame::Panel);
    etiqueta_->setFrameShadow(QFrame::Sunken);
    flechas_[0] = primero;
    flechas_[1] = anterior;
    flechas_[2] = siguiente;
    flechas_[3] = ultimo;
    colocar(size());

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
    // Four square arrows as tall as the caption, and the whole caption between them.
    const QSize rotulo = etiqueta_->sizeHint();
    return QSize(4 * rotulo.height() + rotulo.width(), rotulo.height());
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
    colocar(evento->size());
    QWidget::resizeEvent(evento);
}

void BarraEnlace::colocar(const QSize& tamano)
{
    // Square arrows as tall as the bar, but never more than a sixth of its width;
    // the caption takes what is left (and gives way when the bar is narrow).
    const int alto = tamano.height();
    const int lado = qMax(8, qMin(alto, tamano.width() / 6));
    const int medio = qMax(0, tamano.width() - 4 * lado);
    flechas_[0]->setGeometry(0, 0, lado, alto);
    flechas_[1]->setGeometry(lado, 0, lado, alto);
    flechas_[2]->setGeometry(2 * lado + medio, 0, lado, alto);
    flechas_[3]->setGeometry(3 * lado + medio, 0, lado, alto);
    etiqueta_->move(2 * lado, 0);
    // A fixed size: a new text does not ask the bar for a new layout.
    etiqueta_->setFixedSize(medio, alto);
}

} // namespace basestation
