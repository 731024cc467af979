/*
 * Finds the controls of a window by object name to drive them, read them back and measure their
 * places. Lookups through hijo end the program on a missing name, while those of the written lines
 * accept an absent widget. The layout checks return text that names what is wrong, empty when
 * nothing is; comprobarListas reports through QTest instead.
 */
#include "controles.h"

#include "shell/serie/permisoserie.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace pruebas {

void pulsar(const QObject* ventana, const char* boton)
{
    QTest::mouseClick(hijo<QPushButton>(ventana, boton), Qt::LeftButton);
}

// Reaches slots and Q_INVOKABLE methods that can be called without arguments; for another name
// nothing runs and the result is false.
bool invocar(QObject* ventana, const char* manejador)
{
    return QMetaObject::invokeMethod(ventana, manejador);
}

QStringList lineas(const QObject* ventana, const char* lista)
{
    QStringList l;
    const QAbstractItemModel* m = hijo<QAbstractItemView>(ventana, lista)->model();
    for (int i = 0; i < m->rowCount(); ++i)
        l << m->index(i, 0).data().toString();
    return l;
}

QStringList lineasEscritas(const QWidget* ventana)
{
    // The written lines say themselves to a screen reader, one per line.
    const auto* escritura = ventana->findChild<QWidget*>(QStringLiteral("lineasEscritas"));
    // A widget with an empty accessible name gives one empty entry, so an empty list means that
    // there is no such widget.
    return escritura ? escritura->accessibleName().split(QLatin1Char('\n')) : QStringList();
}

QStringList bajoLasLineas(QWidget* ventana, bool* tinta)
{
    auto* escritura = ventana->findChild<QWidget*>(QStringLiteral("lineasEscritas"));
    // An entry rather than an empty list, so that a test expecting nothing under the lines fails
    // when there are no lines. *tinta keeps its old value on this path.
    if (!escritura)
        return {QStringLiteral("(sin líneas escritas)")};
    // Where the lines are drawn: within their widget, as far as the window shows it.
    const QRect lineas = QRect(escritura->mapTo(ventana, QPoint(0, 0)), escritura->size())
                             .intersected(ventana->rect());
    QStringList debajo;
    for (QWidget* w : ventana->findChildren<QWidget*>()) {
        // Ancestors of the written lines surround them and would always meet their place.
        if (w == escritura || !w->isVisibleTo(ventana) || w->isAncestorOf(escritura)
            || w->objectName() == QLatin1String("lugarLineas"))
            continue;
        // A container counts through its visible children only: its own rectangle may meet the
        // lines where none of its controls does.
        bool hoja = true;
        for (QWidget* hijo : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            hoja = hoja && !hijo->isVisibleTo(ventana);
        // Controls may be nested at any depth, so both rectangles are compared in the window's
        // coordinates.
        const QRect lugar(w->mapTo(ventana, QPoint(0, 0)), w->size());
        if (hoja && lugar.intersects(lineas))
            debajo << QStringLiteral("%1 %2").arg(QLatin1String(w->metaObject()->className()),
                                                  w->objectName());
    }
    if (tinta) {
        const QImage imagen = ventana->grab().toImage();
        // Clipped so that pixel() is never asked for a point outside the image; an empty rectangle
        // leaves *tinta false.
        const QRect r = lineas.intersected(imagen.rect());
        *tinta = false;
        // The search stops at the first dark pixel. qGray weighs red, green and blue 11:16:5 out
        // of 32, so pure red (87) is ink and pure green (127) is not.
        for (int y = r.top(); y <= r.bottom() && !*tinta; ++y)
            for (int x = r.left(); x <= r.right() && !*tinta; ++x)
                *tinta = qGray(imagen.pixel(x, y)) < 96;
    }
    return debajo;
}

// Follows the focus chain, which is a ring, until it is back at the start. Without a focus widget
// the list is empty, so the window must have been given its focus first.
QStringList ordenDelFoco(QWidget* ventana)
{
    QStringList orden;
    QWidget* primero = ventana->focusWidget();
    QWidget* w = primero;
    while (w && orden.size() < 100) {
        QWidget* control = w;
        // The text box inside an editable combo box has no name of its own; the combo box and its
        // text box in a row then give one entry, through the comparison with the last name below.
        if (w->objectName().isEmpty() && qobject_cast<QComboBox*>(w->parentWidget()))
            control = w->parentWidget();
        const QString nombre = control->objectName();
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(ventana)
            && !nombre.isEmpty() && (orden.isEmpty() || orden.last() != nombre))
            orden << nombre;
        w = w->nextInFocusChain();
        if (w == primero)
            break;
    }
    return orden;
}

void comprobarListas(const QObject* ventana)
{
    auto* cboLista = hijo<QComboBox>(ventana, "cboLista");
    auto* cboAlarma = hijo<QComboBox>(ventana, "cboAlarma");
    QStringList motores, alarmas;
    for (int i = 0; i < cboLista->count(); ++i)
        motores << cboLista->itemText(i);
    for (int i = 0; i < cboAlarma->count(); ++i)
        alarmas << cboAlarma->itemText(i);
    // The inner parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    QCOMPARE(motores, (QStringList{QStringLiteral("Motor1"), QStringLiteral("Motor2"),
                                   QStringLiteral("Motor3")}));
    QCOMPARE(alarmas, (QStringList{QStringLiteral("Activada"), QStringLiteral("Inactivo")}));
    QCOMPARE(cboLista->toolTip(), QStringLiteral("Motores disponibles"));
}

// The notice must already show the missing-device text: the second text is made from it by
// replacement. If that phrase is not in it, both rounds measure the same text.
QString avisoPuertoCortado(const QObject* ventana, const QString& dispositivo)
{
    auto* aviso = hijo<QLabel>(ventana, "lblPuerto");
    const QString noExiste = aviso->text();
    QString sinPermiso = noExiste;
    sinPermiso.replace(QStringLiteral("el dispositivo no existe."),
                       QStringLiteral("sin permiso para abrirlo. ")
                           + shell::consejoSinPermiso(dispositivo));
    QStringList cortados;
    for (const QString& texto : {noExiste, sinPermiso}) {
        aviso->setText(texto);
        const int necesita = aviso->heightForWidth(aviso->width());
        // For example, a notice 300 wide and 40 high whose text wraps to 52 is reported as
        // "300x40, necesita 52 de alto".
        if (necesita > aviso->height())
            cortados << QStringLiteral("%1x%2, necesita %3 de alto: %4")
                            .arg(aviso->width())
                            .arg(aviso->height())
                            .arg(necesita)
                            .arg(texto);
    }
    aviso->setText(noExiste);
    // Nor does it cover a control of the window.
    for (QObject* o : aviso->parentWidget()->children()) {
        auto* otro = qobject_cast<QWidget*>(o);
        if (otro && otro != aviso && otro->isVisibleTo(aviso->parentWidget())
            && otro->geometry().intersects(aviso->geometry()))
            cortados << QStringLiteral("tapa %1").arg(otro->objectName());
    }
    return cortados.join(QLatin1Char('\n'));
}

// Stops at the first fault found, so mending one may bring up the next.
QString controlesMalPuestos(const QWidget* ventana)
{
    const QList<QWidget*> controles
        = ventana->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (const QWidget* c : controles) {
        if (c->isHidden())
            continue;
        if (auto* l = qobject_cast<const QLabel*>(c); l && l->width() < l->sizeHint().width())
            return c->objectName() + QStringLiteral(" corta su texto");
        // A direct child's geometry is in the window's coordinates, as rect() is, so no mapping is
        // needed.
        if (!ventana->rect().contains(c->geometry()))
            return c->objectName() + QStringLiteral(" sale de la ventana");
        for (const QWidget* otro : controles) {
            // Neighbours that only touch do not intersect: one at x 0 with width 50 covers 0 to
            // 49, and the next may start at 50.
            if (otro != c && !otro->isHidden() && c->geometry().intersects(otro->geometry()))
                return c->objectName() + QStringLiteral(" / ") + otro->objectName();
        }
    }
    return QString();
}

} // namespace pruebas
