/*
 * Makes the small pieces that windows are built from: named labels, combo boxes, fonts, menus and
 * actions. The special labels build on etiqueta(), and the menuDe() that takes items builds on the
 * plain one and on accion(), so a change in one of these reaches the others. Nothing is kept here
 * between calls; a control belongs to the parent it is given, a menu to its bar and an action to
 * its menu.
 */
#include "controles.h"

#include "tema.h"

#include <QAction>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>

namespace shell {

QLabel* etiqueta(QWidget* padre, const char* nombre, const QString& texto)
{
    auto* l = crear<QLabel>(padre, nombre, texto);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLabel* etiquetaConBorde(QWidget* padre, const char* nombre, const QString& texto)
{
    QLabel* l = etiqueta(padre, nombre, texto);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setAutoFillBackground(true);
    return l;
}

QLabel* etiquetaDeLineas(QWidget* padre, const char* nombre, const QString& texto)
{
    QLabel* l = etiqueta(padre, nombre, texto);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setWordWrap(true);
    return l;
}

QComboBox* comboEditable(QWidget* padre, const char* nombre)
{
    auto* combo = crear<QComboBox>(padre, nombre);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    return combo;
}

void ordenTabulacion(const QList<QWidget*>& controles)
{
    // Starts at the second control because each step links a pair; a list of none or one sets
    // nothing.
    for (qsizetype i = 1; i < controles.size(); ++i)
        QWidget::setTabOrder(controles[i - 1], controles[i]);
}

QFont fuente(const QString& familia, qreal puntos, bool negrita, bool cursiva)
{
    QFont f(familia);
    f.setPointSizeF(puntos);
    f.setBold(negrita);
    f.setItalic(cursiva);
    return f;
}

void colorTexto(QWidget* control, const QColor& color)
{
    QPalette p = control->palette();
    // Worked out against the palette before it changes. Labels draw with WindowText and text boxes
    // with Text, so both roles get the result.
    const QColor legible = colorLegible(color, p);
    p.setColor(QPalette::WindowText, legible);
    p.setColor(QPalette::Text, legible);
    control->setPalette(p);
}

QMenu* menuDe(QMenuBar* barra, const char* nombre, const QString& texto)
{
    return nombrado(barra->addMenu(texto), nombre);
}

QAction* accion(QMenu* menu, const char* nombre, const QString& texto, const QKeySequence& atajo)
{
    QAction* a = nombrado(menu->addAction(texto), nombre);
    a->setShortcut(atajo);
    return a;
}

QMenu* menuDe(QMenuBar* barra, const char* nombre, const QString& texto,
              const QList<ItemMenu>& items)
{
    QMenu* menu = menuDe(barra, nombre, texto);
    for (const ItemMenu& item : items)
        accion(menu, item.nombre, item.texto, item.atajo);
    return menu;
}

} // namespace shell
