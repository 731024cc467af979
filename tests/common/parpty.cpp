/*
 * Plays the far end of a serial line over a pseudo-terminal: the test holds the master, the
 * program opens the slave by its path. The master is non-blocking and the waits go through
 * QTest::qWait, so a program running in the same thread can read and answer while the test waits.
 * The slave stays open here too, which also lets ajustes read back the line settings that the
 * program chose.
 */
#include "parpty.h"

#include <QElapsedTimer>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace pruebas {

ParPty::ParPty()
{
    char nombre[256] = {};
    int maestro = -1;
    if (::openpty(&maestro, &esclavoFd_, nombre, nullptr, nullptr) != 0)
        return;
    // Raw on both sides: no echo, no line editing, no CR/LF translation, NUL kept.
    termios t{};
    if (::tcgetattr(esclavoFd_, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(esclavoFd_, TCSANOW, &t);
    }
    ::fcntl(maestro, F_SETFL, ::fcntl(maestro, F_GETFL) | O_NONBLOCK);
    maestro_ = maestro;
    esclavo_ = QString::fromLocal8Bit(nombre);
}

ParPty::~ParPty()
{
    if (maestro_ >= 0)
        ::close(maestro_);
    if (esclavoFd_ >= 0)
        ::close(esclavoFd_);
}

// Resumes after partial writes: if 4000 of 10000 bytes go in, the next write offers the other
// 6000. The 5 seconds limit the whole call, and empty data succeeds at once.
bool ParPty::escribir(const QByteArray& datos)
{
    qsizetype hecho = 0;
    QElapsedTimer reloj;
    reloj.start();
    while (hecho < datos.size() && reloj.elapsed() < 5000) {
        const ssize_t n
            = ::write(maestro_, datos.constData() + hecho, size_t(datos.size() - hecho));
        if (n > 0)
            hecho += n;
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        else
            QTest::qWait(1); // the program has to read before more fits
    }
    return hecho == datos.size();
}

bool ParPty::escribirPausado(const QByteArray& datos, int pasoMs)
{
    for (qsizetype i = 0; i < datos.size(); ++i) {
        if (i > 0)
            QTest::qWait(pasoMs);
        if (!escribir(datos.mid(i, 1)))
            return false;
    }
    return true;
}

QByteArray ParPty::leerDisponible()
{
    QByteArray leido;
    char bloque[512];
    // At most 1000 blocks of 512 bytes, 512000 in all, so a program that keeps writing cannot hold
    // the test here.
    for (int vuelta = 0; vuelta < 1000; ++vuelta) {
        const ssize_t n = ::read(maestro_, bloque, sizeof bloque);
        if (n <= 0)
            break;
        leido.append(bloque, n);
    }
    return leido;
}

// May return more than cuantos, since whole blocks are taken, or fewer when the time runs out; the
// caller checks the size.
QByteArray ParPty::leer(int cuantos, int esperaMs)
{
    QByteArray leido = leerDisponible();
    QElapsedTimer reloj;
    reloj.start();
    while (leido.size() < cuantos && reloj.elapsed() < esperaMs) {
        QTest::qWait(5);
        leido += leerDisponible();
    }
    return leido;
}

// Waits the full time, so it can show that nothing more comes; bytes pending from before the call
// are included.
QByteArray ParPty::leerDurante(int esperaMs)
{
    QTest::qWait(esperaMs);
    return leerDisponible();
}

AjustesLinea ParPty::ajustes() const
{
    AjustesLinea a;
    termios t{};
    if (esclavoFd_ < 0 || ::tcgetattr(esclavoFd_, &t) != 0)
        return a;
    switch (::cfgetispeed(&t)) {
    case B1200:
        a.baudios = 1200;
        break;
    case B2400:
        a.baudios = 2400;
        break;
    case B4800:
        a.baudios = 4800;
        break;
    case B9600:
        a.baudios = 9600;
        break;
    case B19200:
        a.baudios = 19200;
        break;
    case B38400:
        a.baudios = 38400;
        break;
    case B115200:
        a.baudios = 115200;
        break;
    // -1 marks a speed outside this list; 0 stays for settings that could not be read.
    default:
        a.baudios = -1;
        break;
    }
    a.paridad = !(t.c_cflag & PARENB) ? 'n' : (t.c_cflag & PARODD) ? 'o' : 'e';
    switch (t.c_cflag & CSIZE) {
    case CS5:
        a.bitsDatos = 5;
        break;
    case CS6:
        a.bitsDatos = 6;
        break;
    case CS7:
        a.bitsDatos = 7;
        break;
    default:
        a.bitsDatos = 8;
        break;
    }
    a.bitsParada = (t.c_cflag & CSTOPB) ? 2 : 1;
    a.controlHardware = (t.c_cflag & CRTSCTS) != 0;
    a.controlSoftware = (t.c_iflag & (IXON | IXOFF)) != 0;
    return a;
}

void ParPty::colgar()
{
    if (maestro_ >= 0)
        ::close(maestro_);
    if (esclavoFd_ >= 0)
        ::close(esclavoFd_);
    // With both at -1 the destructor closes nothing a second time and valida() turns false.
    maestro_ = esclavoFd_ = -1;
}

} // namespace pruebas
