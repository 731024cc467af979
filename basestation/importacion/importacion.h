#pragma once
// One import of the earlier program's Access file into the current store: the
// rows of its table Registros, in their order, each handed to the store
// (AlmacenRegistros) as any other row, with a key of its own (importaciones.h),
// so that each goes in exactly once however often the import is begun, cut or
// cancelled. The file is read on a thread of its own, a batch ahead of the
// store at most; what the store holds of the file is read first, and the rows
// that are there already are passed over. Lives on the thread of the store's
// windows; shows nothing.

#include "basestation/records/core/basededatos.h"
#include "basestation/records/core/cursor.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

namespace basestation {

class AlmacenRegistros;

class Importacion : public QObject {
    Q_OBJECT
public:
    enum class Estado {
        EnCurso,
        Completa,   // every row of the table is in the store
        Cancelada,  // stopped by the operator: the next import goes on from there
        Incompleta, // some rows could not be read from the file
        Fallida,    // the file or the store could not be used; motivo in texto
    };
    struct Resultado {
        Estado estado = Estado::EnCurso;
        qint64 total = 0;     // the rows the table says it has
        qint64 antes = 0;     // in the store from an earlier import when this one began
        qint64 nuevas = 0;    // written by this one
        qint64 yaEstaban = 0; // found in the store by this one's commits
        qint64 hasta = 0;     // the file's rows 1 to hasta are in the store
        QString texto;        // what happened, for the operator
    };

    explicit Importacion(const QString& archivo, const QString& almacen = rutaRegistros(),
                         QObject* parent = nullptr);
    // Stops the reading; rows handed over stay with the store.
    ~Importacion() override;

    void empezar();
    // Nothing more is read; terminada follows once what was handed over is written
    // (at once while the store refuses rows: they wait there, in its spill journal
    // if need be, and go in later).
    void cancelar();
    const Resultado& resultado() const { return resultado_; }
    const QString& archivo() const { return archivo_; }

    // Rows read ahead of the store at most: two batches of this many.
    static constexpr int kFilasPorTanda = 4096;

signals:
    void abierta(qint64 total, qint64 antes);
    void avance(qint64 hasta, qint64 total);
    // The store refuses rows for now (motivo), or takes them again (empty).
    void esperando(const QString& motivo);
    void terminada();

private:
    struct Tanda {
        quint64 primeraEntrega = 0;
        qint64 primeraFila = 0;
        qint64 filas = 0;
        qint64 escritas = 0;
    };

    void leer(); // on the reading thread
    void abiertoArchivo(const QString& huella, qint64 total, qint64 antes);
    void entregar(const std::vector<Registro>& filas, qint64 primera);
    void leido(qint64 leidas, const QString& faltan);
    void escritas(quint64 primera, const QList<qint64>& ids);
    void fallar(const QString& texto);
    // The store cannot take the import (motivo says why).
    void noSePuede(const QString& motivo);
    QString archivoVisible() const;
    void comprobarFin();
    void acabar(Estado estado, const QString& texto);
    // The reading thread's turn for one more batch; false once cancelled.
    bool esperarTurno();
    void devolverTurno();

    QString archivo_;
    QString almacenRuta_;
    AlmacenRegistros* almacen_ = nullptr;
    std::unique_ptr<QThread> hilo_;
    QString huella_;
    Resultado resultado_;
    std::deque<Tanda> tandas_;
    bool leidoTodo_ = false;
    QString faltan_;

    std::mutex candado_;
    std::condition_variable turno_;
    int turnos_ = 2;
    bool cancelado_ = false;
};

// basestation --importar ARCHIVO: the import without a window, into the store
// of BASESTATION_DB; one line on standard output when it ends well, why on
// standard error otherwise. Returns the program's exit code: 0 only when every
// row of the table is in the store.
int importarDesdeOrdenes(int argc, char* argv[], const QString& archivo);

} // namespace basestation
