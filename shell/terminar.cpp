#include "terminar.h"
#include "ventanas.h"

#include "shell/sistema/plataforma.h"

#include <QApplication>

namespace shell {

void prepararTerminar(QApplication& app)
{
    // The last close box ends the program the way the exit commands do.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, [] { terminarPrograma(); });
    sistema::alPedirFin(&app, [] { terminarPrograma(); });
}

} // namespace shell
