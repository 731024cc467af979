#pragma once
// A serial cable that can be unplugged: a pseudo-terminal pair behind a
// symbolic link at a fixed path, as /dev/serial/by-id names a USB adapter.
// Unplugging hangs the pair up and removes the link; plugging in makes a new
// pair at the same link.

#include "tests/common/parpty.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace shell {
class LineaSerie;
}

namespace pruebas {

class CableEnlazado {
public:
    explicit CableEnlazado(const QString& enlace);
    ~CableEnlazado();

    QString enlace() const { return enlace_; }
    bool enchufado() const { return par_ != nullptr; }
    // The pair now behind the link; nullptr while unplugged.
    ParPty* par() const { return par_.get(); }

    void desenchufar();
    // A new pair at the link; bytes written here first wait in the driver.
    bool enchufar(const QByteArray& antesDelEnlace = QByteArray());

private:
    QString enlace_;
    std::unique_ptr<ParPty> par_;
};

// What a test does around each unplug of desenchufarYVolver.
struct CicloDeEnchufe {
    // Waits in the new device before the line opens it: never to be read.
    QByteArray viejo;
    // While the device is away (the line already says it is lost).
    std::function<void(int ciclo)> fuera;
    // Once the line is open again: sends, and waits for what the window does.
    std::function<void(int ciclo)> vuelta;
};

// `ciclos` times: unplug, the line lost, fuera; plug in, the line open again,
// vuelta, both within 3 s of the plug. The files and devices open after the
// first cycle are the same after the last. Reports through QTest; the caller
// needs nothing more.
void desenchufarYVolver(CableEnlazado& cable, const shell::LineaSerie& linea, int ciclos,
                        const CicloDeEnchufe& ciclo);

// Files and devices open in this process (/proc/self/fd), the lock files of
// the serial ports among them. Event descriptors, pipes and sockets are left
// out: Qt's event loops and the threads of earlier tests open and close them.
int descriptoresAbiertos();

} // namespace pruebas
