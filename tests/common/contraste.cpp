/*
 * Supplies a dark palette and finds widgets whose text stands out too little from its background.
 * textosIlegibles walks the window and its descendants, takes both colours from the palette of the
 * surface that draws the text, and returns one line per widget below the minimum ratio.
 */
#include "contraste.h"

#include "shell/tema.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace pruebas {

QPalette temaOscuro()
{
    const QColor ventana(49, 54, 59), caja(35, 38, 41), texto(239, 240, 241);
    // This constructor derives a whole palette from one button colour; the calls below replace the
    // roles that matter here.
    QPalette p(ventana);
    p.setColor(QPalette::Window, ventana);
    p.setColor(QPalette::Button, ventana);
    p.setColor(QPalette::Base, caja);
    for (auto rol : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(rol, texto);
    p.setColor(QPalette::Highlight, QColor(61, 174, 233));
    // setColor without a group writes all groups, so the disabled greys must come after the loop
    // above or they would be overwritten.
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
        const QPalette::ColorGroup grupo = w->isEnabled() ? QPalette::Active : QPalette::Disabled;
        const QPalette& p = lienzo->palette();
        const QColor texto = p.color(grupo, lienzo->foregroundRole());
        const QColor fondo = p.color(grupo, lienzo->backgroundRole());
        // Disabled text in the application's own disabled colour is left out, since that greying
        // belongs to the theme. A disabled widget with a text colour of its own is still measured.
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

} // namespace pruebas
