#pragma once
// What the operator is told about a record store: a fault and its end, a
// delete the file refused, the file replaced under the program, and the rows
// recovered from a spill journal. Boxes that do not wait, so reports keep coming
// in, and one box at a time: a later message takes the place of the one shown.
// While the fault lasts, the box's count of waiting rows follows the store,
// and says how many of them are in the spill journal.

#include <QObject>
#include <QTimer>

namespace basestation {

class AlmacenRegistros;

class AvisosAlmacen : public QObject {
    Q_OBJECT
public:
    // How often the count of waiting rows in the box is brought up to date.
    static constexpr int kCuentaMs = 1000;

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
    QString textoFallo() const;
    // The store named as the operator knows it: the file or the database.
    QString lugar() const;
    // What of the waiting rows is in the spill journal, or why none is.
    QString textoDiario() const;

private slots:
    void tmrCuenta_timeout();

private:
    AlmacenRegistros* almacen_ = nullptr;
    QString motivo_;
    int contados_ = 0;
    QString mostrado_;
    QTimer tmrCuenta;
};

} // namespace basestation
