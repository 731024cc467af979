#pragma once
// Reaching a window's controls by their object names, as an operator would
// reach them: click, call a handler as its event does, read a list.

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace pruebas {

// The child of that name; the test program stops when there is none.
template <typename T> T* hijo(const QObject* ventana, const char* nombre)
{
    T* c = ventana->findChild<T*>(QLatin1String(nombre));
    if (!c)
        qFatal("no hay control %s", nombre);
    return c;
}

// A click of the mouse on the named button (which must be on the screen).
void pulsar(const QObject* ventana, const char* boton);
// Calls a handler of the window by its name, as its event would.
bool invocar(QObject* ventana, const char* manejador);
// The entries of a list box, top to bottom.
QStringList lineas(const QObject* ventana, const char* lista = "lstDatos");
// The lines ImprimirVentana has written on the window, top to bottom.
QStringList lineasEscritas(const QWidget* ventana);
// The controls the written lines stand on: every visible control of the window
// (a widget without visible children of its own, the grid's parts included)
// whose place meets theirs, by class and name; and, in *tinta, whether the
// lines' place in the window's image holds ink.
QStringList bajoLasLineas(QWidget* ventana, bool* tinta = nullptr);
// The named controls the Tab key goes through, from the one that has the focus
// when the window opens (a combo box stands for its text box).
QStringList ordenDelFoco(QWidget* ventana);
// What is wrong with the shown controls laid directly on ventana: one outside
// the window, a label narrower than its text (the substitute font is wider),
// two that overlap; empty when nothing is.
QString controlesMalPuestos(const QWidget* ventana);
// The two motor and alarm boxes hold the entries of a load, in order.
void comprobarListas(const QObject* ventana);
// The serial notice of a window that could not find its device (given as a
// long stable name, /dev/serial/by-id/...) has room for what it says, and for
// the longest reason it may give instead: no rights, with the group advice;
// and it covers no other control. Empty when so; otherwise what is wrong.
QString avisoPuertoCortado(const QObject* ventana, const QString& dispositivo);

} // namespace pruebas
