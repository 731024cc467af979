#pragma once
// A pseudo-terminal pair that stands in for a serial line: the program opens
// the slave path as its COM1, the test reads and writes the master side.

#include <QByteArray>
#include <QString>

namespace pruebas {

// The line settings that the program left on the pair.
struct AjustesLinea {
    int baudios = 0;
    char paridad = '?'; // 'n', 'e', 'o'
    int bitsDatos = 0;
    int bitsParada = 0;
    bool controlHardware = true;
    bool controlSoftware = true;
};

class ParPty {
public:
    ParPty();
    ~ParPty();
    ParPty(const ParPty&) = delete;
    ParPty& operator=(const ParPty&) = delete;

    bool valida() const { return maestro_ >= 0; }
    // The device path for the program (e.g. /dev/pts/7).
    QString esclavo() const { return esclavo_; }

    // Writes every byte to the master side at once.
    bool escribir(const QByteArray& datos);
    // Writes one byte at a time with pasoMs between bytes, running the event
    // loop meanwhile so that the program reads as the bytes come.
    bool escribirPausado(const QByteArray& datos, int pasoMs);
    // What the program wrote: runs the event loop until at least `cuantos`
    // bytes came or esperaMs passed, then returns what came.
    QByteArray leer(int cuantos, int esperaMs);
    // Runs the event loop for esperaMs and returns whatever came meanwhile.
    QByteArray leerDurante(int esperaMs);

    AjustesLinea ajustes() const;
    // Hangs the line up, as when the other end or a USB adapter goes away.
    void colgar();

private:
    QByteArray leerDisponible();

    int maestro_ = -1;
    int esclavoFd_ = -1; // kept open so the pair lives while the program reopens it
    QString esclavo_;
};

} // namespace pruebas
