/*
 * Converts layouts from twips to pixels and hands them to Qt, for controls inside a window and for
 * windows on the screen. Functions that follow the text read Qt's size hint at the moment of the
 * call, so text and font must be set first. Likewise the screen functions measure the window as it
 * is, so its size comes before situar or centrar.
 */
#include "twips.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>

namespace shell {

void colocar(QWidget* control, int left, int top, int width, int height)
{
    // Position and size are rounded separately, so edges can differ by a pixel: left 20 and width
    // 20 give 1 + 1 = 2, while 40 twips alone give 3.
    control->setGeometry(twips(left), twips(top), twips(width), twips(height));
}

void colocar(QWidget* control, const Lugar& lugar)
{
    if (lugar.ancho == 0)
        colocarAjustado(control, lugar.izquierda, lugar.arriba);
    else
        colocar(control, lugar.izquierda, lugar.arriba, lugar.ancho, lugar.alto);
}

void colocarAjustado(QWidget* control, int left, int top)
{
    control->move(twips(left), twips(top));
    control->adjustSize();
}

void ensancharAlTexto(QWidget* control)
{
    const QSize necesita = control->sizeHint();
    control->resize(qMax(control->width(), necesita.width()),
                    qMax(control->height(), necesita.height()));
}

void colocarAlTexto(QWidget* control, int left, int top, int width, int height)
{
    colocar(control, left, top, width, height);
    ensancharAlTexto(control);
}

void tamanoCliente(QWidget* ventana, int width, int height)
{
    const QSize cliente(twips(width), twips(height));
    if (auto* principal = qobject_cast<QMainWindow*>(ventana)) {
        if (QWidget* centro = principal->centralWidget())
            centro->setFixedSize(cliente);
        principal->adjustSize();
        // The centre is fixed by now, so the hint is that size plus the menu bar, and the menu
        // takes nothing from the client area.
        principal->setFixedSize(principal->sizeHint());
        return;
    }
    ventana->setFixedSize(cliente);
}

void situar(QWidget* ventana, int left, int top)
{
    ventana->move(twips(left), twips(top));
    mantenerEnPantalla(ventana);
}

void mantenerEnPantalla(QWidget* ventana)
{
    QScreen* pantalla = ventana->screen() ? ventana->screen() : QGuiApplication::primaryScreen();
    if (!pantalla)
        return;
    const QRect area = pantalla->availableGeometry();
    // With the frame Qt knows of; none before a window manager has framed it.
    const QRect marco = ventana->frameGeometry();
    QPoint lugar = ventana->pos();
    // Only an overhang counts: a frame ending at 2000 on an area ending at 1919 moves 81 left, one
    // inside moves 0.
    lugar.rx() -= qMax(0, marco.right() - area.right());
    lugar.ry() -= qMax(0, marco.bottom() - area.bottom());
    // A window taller than the screen keeps its menu bar in sight.
    lugar.setX(qMax(lugar.x(), area.left()));
    lugar.setY(qMax(lugar.y(), area.top()));
    if (lugar != ventana->pos())
        ventana->move(lugar);
}

void centrar(QWidget* ventana)
{
    QScreen* pantalla = ventana->screen() ? ventana->screen() : QGuiApplication::primaryScreen();
    if (!pantalla)
        return;
    const QRect area = pantalla->availableGeometry();
    ventana->move(area.center() - QPoint(ventana->width() / 2, ventana->height() / 2));
}

} // namespace shell
