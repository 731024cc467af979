#pragma once
// A serial cable that can be unplugged: a pseudo-terminal pair behind a
// symbolic link at a fixed path, as /dev/serial/by-id names a USB adapter.
// Unplugging hangs the pair up and removes the link; plugging in makes a new
// pair at the same link.

#include "tests/common/parpty.h"

#include <QString>

#include <memory>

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

// Files and devices open in this process (/proc/self/fd), the lock files of
// the serial ports among them. Event descriptors, pipes and sockets are left
// out: Qt's event loops and the threads of earlier tests open and close them.
int descriptoresAbiertos();

} // namespace pruebas
