#pragma once
// Building the controls of a window: each control is created with the name by
// which the window's code and the tests know it.

#include <QFont>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QWidget>

#include <type_traits>

class QAction;
class QColor;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;

namespace shell {

template <typename T> T* nombrado(T* control, const char* nombre)
{
    control->setObjectName(QLatin1String(nombre));
    return control;
}

// A named control; those that carry a caption get texto.
template <typename T> T* crear(QWidget* padre, const char* nombre, const QString& texto = QString())
{
    if constexpr (std::is_constructible_v<T, QString, QWidget*>)
        return nombrado(new T(texto, padre), nombre);
    else
        return nombrado(new T(padre), nombre);
}

// A label that shows its text as it is, never as markup: some texts come off the line.
QLabel* etiqueta(QWidget* padre, const char* nombre, const QString& texto = QString());
// A label in a sunken panel that fills its own background, so that a repaint
// of it leaves what lies below alone.
QLabel* etiquetaConBorde(QWidget* padre, const char* nombre, const QString& texto = QString());
// A label of several lines, shown from its top left and wrapped to its width.
QLabel* etiquetaDeLineas(QWidget* padre, const char* nombre, const QString& texto = QString());
// An editable combo box whose typed text is a value: not added to the list and
// not completed by Qt (the motor box has its own type-ahead).
QComboBox* comboEditable(QWidget* padre, const char* nombre);
// The keyboard focus goes through the controls in this order.
void ordenTabulacion(const QList<QWidget*>& controles);
QFont fuente(const QString& familia, qreal puntos, bool negrita = false, bool cursiva = false);
// Colour of a control's text, for labels and text boxes alike; darkened where
// it would not read well on the control's background (see tema.h).
void colorTexto(QWidget* control, const QColor& color);

QMenu* menuDe(QMenuBar* barra, const char* nombre, const QString& texto);
QAction* accion(QMenu* menu, const char* nombre, const QString& texto,
                const QKeySequence& atajo = QKeySequence());

// A menu item as a window's design gives it.
struct ItemMenu {
    const char* nombre = "";
    QString texto;
    QKeySequence atajo = QKeySequence();
};
// A menu with its items in order.
QMenu* menuDe(QMenuBar* barra, const char* nombre, const QString& texto,
              const QList<ItemMenu>& items);

} // namespace shell
