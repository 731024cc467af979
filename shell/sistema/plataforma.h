#pragma once
// The one place of the system's own calls. The rest of both programs speaks Qt
// and standard C++; what only the system can tell or do (a file's identity, a
// folder on disk, the signals that end a program, a thread's name and priority,
// a socket's keepalive, the bytes a device holds, who may open it) is asked
// here. This system's answers are in posix.cpp (Linux, and any POSIX system that
// has what it uses); a port to another system adds its own file beside it and
// changes nothing else.

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace shell::sistema {

// The system this build is for, by name: Linux, Windows, macOS; else the kernel's own.
QString nombreDelSistema();

// --- Files and folders

// What tells one file from another on the disk, whatever its path.
struct Identidad {
    quint64 dispositivo = 0;
    quint64 nodo = 0;
    bool operator==(const Identidad& otra) const
    {
        return dispositivo == otra.dispositivo && nodo == otra.nodo;
    }
};
// None when nothing is at the path (or it cannot be looked at).
std::optional<Identidad> identidad(const QString& ruta);
// This process may write the file, or make files in the folder.
bool puedeEscribir(const QString& ruta);
// This process may not read and write the file, by its rights (not for a lock,
// nor because the file is missing).
bool sinDerechoDeLecturaYEscritura(const QString& ruta);
// What was written to the open file (its descriptor, as QFile::handle() gives
// it) is on the disk: it survives a power cut.
bool aDisco(int descriptor);
// A file made or removed in the folder survives a power cut too.
bool carpetaADisco(const QString& carpeta);
// Where the system keeps a program's file of this name when nobody says:
// C:\Temp on Windows; elsewhere the user's data folder.
QString rutaPredeterminada(const QString& nombre);

// --- The end of the program

// The signals that end a program from outside (SIGTERM, SIGINT, SIGHUP: the
// system stopping it, Ctrl+C, the desktop logging out) run fin on dueno's
// thread, from its event loop, instead of ending the process at once. Once.
void alPedirFin(QObject* dueno, std::function<void()> fin);

// --- Threads (the calling thread)

// The name that a profile or top shows.
void nombrarHilo(const char* nombre);
// Real-time priority where the system allows it; why not, when it does not.
QString pedirTiempoReal();

// --- Descriptors: a TCP connection read without Qt's socket layer

// A copy of the descriptor of its own, closed on exec; -1 when none was made.
int duplicar(qintptr descriptor);
void cerrar(int descriptor);
// A pair whose write end wakes whoever waits on the read end: the ends, or
// false. Neither end blocks.
bool abrirTubo(int* lectura, int* escritura);
void despertar(int escritura);
// Everything written to the pipe so far, discarded.
void vaciarTubo(int lectura);
// Waits, as long as it takes, until a or b (either may be -1: not waited for)
// can be read or are closed; which, in listaA and listaB. False on failure.
bool esperarLectura(int a, int b, bool* listaA, bool* listaB);
// What one read of the connection gave.
struct Recibido {
    qint64 bytes = 0;     // read; 0 with !otraVez: the peer closed, or the connection failed
    bool otraVez = false; // nothing now, try again
};
Recibido recibir(int descriptor, char* bufer, qint64 largo);
// The text of the last failure of a call here, in the system's words.
QString ultimoError();
QString textoError(int codigo);

// --- Sockets

// The connection's keepalive probes: after reposoS seconds of silence, every
// intervaloS seconds, sondas of them. False where the system does not let
// them be set (its own timings, often two hours, are all there is).
bool ajustarKeepalive(qintptr descriptor, int reposoS, int intervaloS, int sondas);

// The folder of the certificates the system trusts (SSL_CERT_DIR when set).
QString carpetaDeCertificados();

// --- Serial devices

// The first serial port's name: COM1 on Windows, /dev/ttyS0 elsewhere.
QString primerPuertoSerie();
// The device's path from a name as the operator writes it ("ttyUSB0" is /dev/ttyUSB0).
QString rutaDeDispositivo(const QString& dispositivo);
// The root of the tree where the system describes its devices (Linux's /sys),
// or empty where there is none.
QString raizDeDispositivos();
// Bytes that the system holds for an open device (its handle) and nobody has read yet.
qint64 pendientes(qintptr descriptor);

// Who may open a device: what an operator refused needs to know.
struct Derechos {
    bool conocidos = false; // false where the system does not say
    QString usuario;        // the user this process runs as
    QString grupo;          // the device's group when the group may read and write it, else dialout
    uint modo = 0;          // the device's permission bits
    bool grupoEnLaSesion = false; // this process has the group's rights
    bool enElGrupo = false;       // the user is a member of the group in the system's list
};
Derechos derechosSobre(const QString& ruta);

} // namespace shell::sistema
