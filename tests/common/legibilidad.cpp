/*
 * Finds the texts of a window that a user could not read, by colour or by size, and supplies a
 * dark palette to test against. textosIlegibles walks the window and its descendants and compares
 * text and background colours taken from each widget's palette, not from painted pixels.
 * textosCortados works out the room of each caption and measures the caption in the control's
 * font. Both return one line per finding, so an empty list means that the window passes.
 */
#include "legibilidad.h"

#include "shell/tema.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace pruebas {

QPalette temaOscuro()
{
    const QColor ventana(49, 54, 59), caja(35, 38, 41), texto(239, 240, 241);
    QPalette p(ventana);
    p.setColor(QPalette::Window, ventana);
    p.setColor(QPalette::Button, ventana);
    p.setColor(QPalette::Base, caja);
    for (auto rol : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(rol, texto);
    p.setColor(QPalette::Highlight, QColor(61, 174, 233));
    // setColor without a group writes every colour group, so this loop has to run after the one
    // above, or the light text would replace the disabled grey.
    for (auto rol : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, rol, QColor(110, 113, 116));
    return p;
}

namespace {

bool muestraTexto(const QWidget* w)
{
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w)
           || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w)
           || qobject_cast<const QAbstractScrollArea*>(w);
}

} // namespace

QStringList textosIlegibles(QWidget* ventana)
{
    QStringList malos;
    QList<QWidget*> todos = ventana->findChildren<QWidget*>();
    todos.prepend(ventana);
    for (QWidget* w : todos) {
        if (!muestraTexto(w))
            continue;
        // A scroll area draws its text on its viewport.
        auto* area = qobject_cast<QAbstractScrollArea*>(w);
        const QWidget* lienzo = area ? area->viewport() : w;
        // An enabled control is judged by its Active colours even when its window lacks the focus,
        // so the result does not depend on which window is in front.
        const QPalette::ColorGroup grupo = w->isEnabled() ? QPalette::Active : QPalette::Disabled;
        const QPalette& p = lienzo->palette();
        const QColor texto = p.color(grupo, lienzo->foregroundRole());
        const QColor fondo = p.color(grupo, lienzo->backgroundRole());
        // The comparison uses the application palette in force at the time of the call; a disabled
        // text in another colour goes on to the contrast check.
        if (!w->isEnabled()
            && texto == QApplication::palette().color(QPalette::Disabled, lienzo->foregroundRole()))
            continue;
        const double razon = shell::contraste(texto, fondo);
        if (razon < shell::kContrasteMinimo)
            malos << QStringLiteral("%1 (%2): %3 sobre %4, %5:1")
                         .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()),
                              texto.name(), fondo.name(), QString::number(razon, 'f', 2));
    }
    return malos;
}

namespace {

// The room a control's caption is drawn in, as the style draws it; empty for
// controls without a caption of one line.
QSize espacioDelTexto(QWidget* w, QString* texto)
{
    if (auto* etiqueta = qobject_cast<QLabel*>(w)) {
        // A wrapped label leaves *texto empty, which is how the caller knows to skip it.
        if (etiqueta->wordWrap())
            return {};
        *texto = etiqueta->text();
        return etiqueta->contentsRect().size();
    }
    auto* boton = qobject_cast<QAbstractButton*>(w);
    if (!boton)
        return {};
    *texto = boton->text();
    QStyleOptionButton opcion;
    opcion.initFrom(w);
    opcion.text = boton->text();
    QStyle* estilo = w->style();
    if (qobject_cast<QRadioButton*>(w))
        return estilo->subElementRect(QStyle::SE_RadioButtonContents, &opcion, w).size();
    if (qobject_cast<QCheckBox*>(w))
        return estilo->subElementRect(QStyle::SE_CheckBoxContents, &opcion, w).size();
    if (qobject_cast<QPushButton*>(w))
        return estilo->subElementRect(QStyle::SE_PushButtonContents, &opcion, w).size();
    // Other buttons, such as tool buttons, only lose the frame: with a frame width of 2, an 80x24
    // button leaves 76x20.
    const int marco = estilo->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
    return w->size() - QSize(2 * marco, 2 * marco);
}

} // namespace

QStringList textosCortados(QWidget* ventana)
{
    QStringList cortados;
    for (QWidget* w : ventana->findChildren<QWidget*>()) {
        QString texto;
        const QSize espacio = espacioDelTexto(w, &texto);
        // isVisibleTo asks whether the control would show once the window does, so the window
        // itself may still be hidden.
        if (texto.isEmpty() || !w->isVisibleTo(ventana))
            continue;
        // The mnemonic mark takes no room: "&Abrir" is measured as "Abrir".
        const QSize necesita = w->fontMetrics().size(Qt::TextShowMnemonic, texto);
        if (espacio.width() < necesita.width() || espacio.height() < necesita.height())
            cortados << QStringLiteral("%1 \"%2\": %3x%4 para el texto, necesita %5x%6")
                            .arg(w->objectName(), texto)
                            .arg(espacio.width())
                            .arg(espacio.height())
                            .arg(necesita.width())
                            .arg(necesita.height());
    }
    return cortados;
}

} // namespace pruebas
