// The system's own calls on Linux (and any POSIX system that has them).

#include "plataforma.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell::sistema {

namespace {

// The bytes are a temporary: callers take constData() within the call itself, since the pointer
// dies at the end of that expression.
QByteArray nativa(const QString& ruta) { return QFile::encodeName(ruta); }

} // namespace

QString nombreDelSistema()
{
#if defined(Q_OS_LINUX)
    return QStringLiteral("Linux");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macOS");
#else
    return QSysInfo::kernelType();
#endif
}

// --- Files and folders

std::optional<Identidad> identidad(const QString& ruta)
{
    struct stat datos { };
    // stat follows symbolic links, so a link and its target have the same identity.
    if (::stat(nativa(ruta).constData(), &datos) != 0)
        return std::nullopt;
    // An inode number is unique only within its device, so both are needed to tell two files
    // apart.
    return Identidad{quint64(datos.st_dev), quint64(datos.st_ino)};
}

bool puedeEscribir(const QString& ruta) { return ::access(nativa(ruta).constData(), W_OK) == 0; }

bool sinDerechoDeLecturaYEscritura(const QString& ruta)
{
    // errno means something only once access has failed, hence the order. A missing file (ENOENT)
    // or a read-only disk (EROFS) gives false.
    return ::access(nativa(ruta).constData(), R_OK | W_OK) != 0 && errno == EACCES;
}

bool aDisco(int descriptor) { return ::fsync(descriptor) == 0; }

bool carpetaADisco(const QString& carpeta)
{
    // A folder's entries are flushed through a descriptor of the folder itself; O_DIRECTORY
    // refuses a path that is anything else.
    const int fd = ::open(nativa(carpeta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool bien = ::fsync(fd) == 0;
    ::close(fd);
    return bien;
}

QString rutaPredeterminada(const QString& nombre)
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(nombre);
}

// --- The end of the program

namespace {

// The write end of the pair, for the handler; the read end wakes the loop.
int extremoSenal = -1;

// Runs in signal context, where most functions are forbidden. A full socket makes the write fail
// instead of blocking, and the unread bytes already there still wake the loop.
void alRecibirSenal(int)
{
    // Only what a handler may do: one write, errno as it was.
    const int guardado = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t escrito = ::write(extremoSenal, &byte, 1);
    errno = guardado;
}

} // namespace

// Call it from dueno's thread, because the notifier is made as dueno's child. Later calls return
// at once, since extremoSenal is already set, and their fin is dropped.
void alPedirFin(QObject* dueno, std::function<void()> fin)
{
    int par[2];
    if (extremoSenal >= 0
        || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, par) != 0)
        return;
    // Set before the handlers are installed below: a signal arriving in between would otherwise be
    // written to descriptor -1 and lost.
    extremoSenal = par[1];
    const int lectura = par[0];
    auto* notificador = new QSocketNotifier(lectura, QSocketNotifier::Read, dueno);
    QObject::connect(notificador, &QSocketNotifier::activated, dueno,
                     [lectura, fin = std::move(fin)] {
                         char bytes[16];
                         // Emptied before fin runs, or the notifier would fire again for the same
                         // bytes. Signals that pile up before this read give a single call of fin.
                         while (::read(lectura, bytes, sizeof bytes) > 0) { }
                         fin();
                     });
    struct sigaction accion { };
    accion.sa_handler = alRecibirSenal;
    sigemptyset(&accion.sa_mask);
    // Calls such as a blocking read resume after the handler. poll does not, which is why
    // esperarLectura deals with EINTR itself.
    accion.sa_flags = SA_RESTART;
    for (int senal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(senal, &accion, nullptr);
}

// --- Threads

void nombrarHilo(const char* nombre) { pthread_setname_np(pthread_self(), nombre); }

QString pedirTiempoReal()
{
    sched_param prioridad{};
    // The lowest round-robin priority already runs ahead of every normally scheduled thread.
    prioridad.sched_priority = sched_get_priority_min(SCHED_RR);
    // pthread calls return the error number and need not set errno, so the text comes from
    // textoError and not from ultimoError.
    const int error = pthread_setschedparam(pthread_self(), SCHED_RR, &prioridad);
    return error == 0 ? QString() : textoError(error);
}

// --- Descriptors

int duplicar(qintptr descriptor) { return ::fcntl(int(descriptor), F_DUPFD_CLOEXEC, 0); }

void cerrar(int descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
}

bool abrirTubo(int* lectura, int* escritura)
{
    int tubo[2] = {-1, -1};
    // pipe2 sets both flags as it creates the pipe, so a program started meanwhile by another
    // thread cannot inherit the ends.
    if (::pipe2(tubo, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    *lectura = tubo[0];
    *escritura = tubo[1];
    return true;
}

void despertar(int escritura)
{
    const char uno = 1;
    // A write that fails because the pipe is full loses nothing: the reader has bytes waiting and
    // will wake anyway.
    if (escritura >= 0)
        (void)!::write(escritura, &uno, 1);
}

void vaciarTubo(int lectura)
{
    char vacio[64];
    // Ends when read fails with EAGAIN, so the descriptor must be non-blocking, as abrirTubo makes
    // it; a blocking one would hang here.
    while (::read(lectura, vacio, sizeof vacio) > 0) { }
}

bool esperarLectura(int a, int b, bool* listaA, bool* listaB)
{
    // poll skips a negative descriptor and leaves its revents at 0. Hang-ups and errors are
    // reported in revents without being asked for, so they count as ready too.
    pollfd esperar[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    // An interrupted wait is no failure: it returns true with both flags false, so the caller has
    // to be ready to wait again.
    if (::poll(esperar, 2, -1) < 0 && errno != EINTR)
        return false;
    *listaA = esperar[0].revents != 0;
    *listaB = esperar[1].revents != 0;
    return true;
}

Recibido recibir(int descriptor, char* bufer, qint64 largo)
{
    // largo must be above 0: a read of no bytes also returns 0 and would pass for a closed
    // connection.
    const ssize_t n = ::recv(descriptor, bufer, size_t(largo), 0);
    if (n > 0)
        return {qint64(n), false};
    return {0, n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)};
}

// Call it right after the failure, before another call overwrites errno.
QString ultimoError() { return textoError(errno); }

QString textoError(int codigo) { return QString::fromLocal8Bit(std::strerror(codigo)); }

// --- Sockets

bool ajustarKeepalive(qintptr descriptor, int reposoS, int intervaloS, int sondas)
{
#if defined(TCP_KEEPIDLE) && defined(TCP_KEEPINTVL) && defined(TCP_KEEPCNT)
    const auto fd = static_cast<int>(descriptor);
    if (fd < 0)
        return false;
    bool bien = true;
    // The setsockopt stands left of && so that all three options are tried even after one has
    // failed.
    for (const auto& [opcion, valor] :
         {std::pair{TCP_KEEPIDLE, reposoS}, {TCP_KEEPINTVL, intervaloS}, {TCP_KEEPCNT, sondas}})
        bien = ::setsockopt(fd, IPPROTO_TCP, opcion, &valor, sizeof valor) == 0 && bien;
    return bien;
#else
    Q_UNUSED(descriptor);
    Q_UNUSED(reposoS);
    Q_UNUSED(intervaloS);
    Q_UNUSED(sondas);
    return false;
#endif
}

QString carpetaDeCertificados()
{
    // The default serves only when the variable is not set at all; one set to an empty text is
    // returned as it is.
    return qEnvironmentVariable("SSL_CERT_DIR", QStringLiteral("/etc/ssl/certs"));
}

// --- Serial devices

QString raizDeDispositivos()
{
#ifdef Q_OS_LINUX
    return QStringLiteral("/sys");
#else
    return QString();
#endif
}

QString primerPuertoSerie() { return QStringLiteral("/dev/ttyS0"); }

QString rutaDeDispositivo(const QString& dispositivo)
{
    // Names with inner slashes also go under /dev: "serial/by-id/x" becomes "/dev/serial/by-id/x",
    // while "./x" stays as written.
    if (!dispositivo.startsWith(QLatin1Char('/')) && !dispositivo.startsWith(QLatin1Char('.')))
        return QStringLiteral("/dev/") + dispositivo;
    return dispositivo;
}

qint64 pendientes(qintptr descriptor)
{
    int n = 0;
    // A failed query gives 0, the same as a device with nothing waiting.
    if (::ioctl(static_cast<int>(descriptor), FIONREAD, &n) == 0)
        return n;
    return 0;
}

namespace {

// The user is a member of the group in the system's list of groups.
bool miembroRegistrado(const group& g, const QString& usuario)
{
    // The user's primary group is recorded in the passwd entry and need not be listed among
    // gr_mem's names.
    if (const passwd* p = ::getpwuid(::geteuid()); p && p->pw_gid == g.gr_gid)
        return true;
    for (char** m = g.gr_mem; m && *m; ++m)
        if (QString::fromLocal8Bit(*m) == usuario)
            return true;
    return false;
}

// This process was started with the group's rights.
bool grupoDeLaSesion(gid_t gid)
{
    // Checked apart because getgroups may leave the effective group out of its list.
    if (::getegid() == gid)
        return true;
    // With size 0 getgroups only returns how many groups there are.
    const int n = ::getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> grupos(static_cast<size_t>(n));
    const int leidos = ::getgroups(n, grupos.data());
    for (int i = 0; i < leidos; ++i)
        if (grupos[static_cast<size_t>(i)] == gid)
            return true;
    return false;
}

} // namespace

Derechos derechosSobre(const QString& ruta)
{
    Derechos d;
#ifndef Q_OS_LINUX
    // The groups and the advice (usermod, dialout) are Linux's.
    Q_UNUSED(ruta);
    return d;
#endif
    d.conocidos = true;
    // Zeroed, so that modo reads 0 when stat fails.
    struct stat st { };
    d.grupo = QStringLiteral("dialout");
    // A device with mode 0660 and group uucp gives "uucp"; with mode 0600, or with group 0 (root),
    // the name stays dialout.
    if (::stat(nativa(ruta).constData(), &st) == 0
        && (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP) && st.st_gid != 0)
        if (const struct group* g = ::getgrgid(st.st_gid))
            d.grupo = QString::fromLocal8Bit(g->gr_name);
    d.modo = uint(st.st_mode & 0777);
    const passwd* p = ::getpwuid(::geteuid());
    d.usuario = p ? QString::fromLocal8Bit(p->pw_name) : QStringLiteral("$USER");
    // getgrnam may reuse the storage of the earlier getgrgid, and miembroRegistrado calls getpwuid
    // again; the names were copied into d before that.
    if (const struct group* g = ::getgrnam(nativa(d.grupo).constData())) {
        // The two can differ: a user just added to the group is in the system's list, but
        // processes already running keep their old groups until a new login.
        d.grupoEnLaSesion = grupoDeLaSesion(g->gr_gid);
        d.enElGrupo = miembroRegistrado(*g, d.usuario);
    }
    return d;
}

} // namespace shell::sistema
