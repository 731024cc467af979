/*
 * Keeps one entry per window name, with the factory that makes the window and a guarded pointer to
 * the live one. A name must be registered before mostrar, which otherwise returns nullptr. Ending
 * the program goes through one replaceable function.
 */
#include "ventanas.h"

#include <QCoreApplication>

namespace shell {

Ventanas& Ventanas::instancia()
{
    static Ventanas unica;
    return unica;
}

void Ventanas::registrar(const QString& nombre, Fabrica fabrica)
{
    entradas_[nombre].fabrica = std::move(fabrica);
}

QWidget* Ventanas::mostrar(const QString& nombre)
{
    auto it = entradas_.find(nombre);
    if (it == entradas_.end() || !it->fabrica)
        return nullptr;
    // The QPointer turns null when Qt deletes the closed window, so the factory runs again; a
    // hidden window is reused.
    if (!it->ventana) {
        QWidget* nueva = it->fabrica();
        if (!nueva)
            return nullptr;
        nueva->setAttribute(Qt::WA_DeleteOnClose);
        // The factory may have shown other windows and rehashed the table.
        entradas_[nombre].ventana = nueva;
        it = entradas_.find(nombre);
    }
    QWidget* ventana = it->ventana;
    ventana->show();
    ventana->raise();
    ventana->activateWindow();
    return ventana;
}

QWidget* Ventanas::cargada(const QString& nombre) const
{
    auto it = entradas_.constFind(nombre);
    return it == entradas_.constEnd() ? nullptr : it->ventana.data();
}

void ocultarYMostrar(QWidget* ventana, const QString& otra)
{
    ventana->hide();
    mostrar(otra);
}

namespace {
std::function<void()>& terminador()
{
    static std::function<void()> f;
    return f;
}
} // namespace

void terminarPrograma()
{
    // An empty function is false: with nothing installed the event loop exits with 0.
    if (terminador())
        terminador()();
    else
        QCoreApplication::exit(0);
}

void instalarTerminar(std::function<void()> terminar) { terminador() = std::move(terminar); }

} // namespace shell
