#pragma once
// The record file as another program reads it: through a connection of its
// own, around the station windows and their store.

#include "basestation/records/core/registro.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

namespace pruebas {

// A fresh record file for each test, in a folder that goes with the test run.
class ArchivosDePrueba {
public:
    bool valido() const { return carpeta_.isValid(); }
    // The next file's path; BASESTATION_DB points at it from now on.
    QString nuevo();

private:
    QTemporaryDir carpeta_;
    int numero_ = 0;
};

// The rows in append order, once this process's store has written what it was
// handed; none when there is no file or no table (looking never makes the file).
QList<basestation::Registro> filasEnArchivo(const QString& ruta);
// How many rows the table holds; -1 when it cannot be read.
qint64 contarEnArchivo(const QString& ruta);

} // namespace pruebas

namespace basestation {
// For QCOMPARE, which also prints both sides.
bool operator==(const Registro& a, const Registro& b);
char* toString(const Registro& r);
} // namespace basestation
