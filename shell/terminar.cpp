#include "terminar.h"
#include "ventanas.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace shell {

namespace {

// The write end of the pair, for the handler; the read end wakes the loop.
int extremoSenal = -1;

void alRecibirSenal(int)
{
    // Only what a handler may do: one write, errno as it was.
    const int guardado = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t escrito = ::write(extremoSenal, &byte, 1);
    errno = guardado;
}

void vigilarSenales(QApplication& app)
{
    int par[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, par) != 0)
        return;
    extremoSenal = par[1];
    const int lectura = par[0];
    auto* notificador = new QSocketNotifier(lectura, QSocketNotifier::Read, &app);
    QObject::connect(notificador, &QSocketNotifier::activated, &app, [lectura] {
        char bytes[16];
        while (::read(lectura, bytes, sizeof bytes) > 0) { }
        terminarPrograma();
    });
    struct sigaction accion { };
    accion.sa_handler = alRecibirSenal;
    sigemptyset(&accion.sa_mask);
    accion.sa_flags = SA_RESTART;
    for (int senal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(senal, &accion, nullptr);
}

} // namespace

void prepararTerminar(QApplication& app)
{
    // The last close box ends the program the way the exit commands do.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, [] { terminarPrograma(); });
    vigilarSenales(app);
}

} // namespace shell
