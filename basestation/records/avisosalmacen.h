#pragma once
// What the operator is told about a record store: a fault and its end, a
// delete the file refused, the file replaced under the program, and the rows
// recovered from a spill journal. Boxes that do not wait, so reports keep coming in.

#include <QObject>

namespace basestation {

class AlmacenRegistros;

class AvisosAlmacen : public QObject {
    Q_OBJECT
public:
    // The store's messages from now on, once per store however often asked; a
    // fault that is already going on is told at once.
    static void vigilar(AlmacenRegistros* almacen);

private:
    explicit AvisosAlmacen(AlmacenRegistros* almacen);

    void falloEmpezado(const QString& motivo);
    void falloTerminado(int escritos);
    void borradoRechazado(qint64 id, const QString& motivo);
    void archivoCambiado(bool borrado);
    void diarioRecuperado(int filas, int ilegibles, const QString& apartado);

    AlmacenRegistros* almacen_ = nullptr;
};

} // namespace basestation
