#pragma once
// The record binding's cursor: one view of the table Registros in append order
// (rowid) with one current row, on a connection of its own. Rows are plain data;
// no control is bound here.

#include "basestation/records/core/basededatos.h"
#include "basestation/records/core/registro.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace basestation {

class AlmacenRegistros;

class CursorRegistros : public QObject {
    Q_OBJECT
public:
    // Opens (creating when missing) the record file at ruta; stands on the first row.
    // Reposition follows once the event loop runs, as after any other move.
    explicit CursorRegistros(const QString& ruta = rutaRegistros(), QObject* parent = nullptr);
    ~CursorRegistros() override;

    // Starts a new, empty row; there is no current row (AbsolutePosition -1)
    // until Update or a move.
    void AddNew();
    // Hands fila to the store as the row started by AddNew and returns at once:
    // the row that was current before AddNew is current again until the new row
    // is in the file, and then the new row is (unless the binding was moved
    // meanwhile). The bound controls are not told to show the old row again
    // meanwhile, unless the file refuses rows. A row the file refuses is kept
    // and written later, in order: it is never lost.
    void Update(const Registro& fila);
    // Hands filas over, in order, from any thread, each as a new row and its
    // Update would (nothing is started on the binding): once the last is in the
    // file the binding stands on it, unless it was moved meanwhile.
    void entregar(const std::vector<Registro>& filas);
    // A move while a new row is started drops that row. Past either end there is
    // no current row (BOF, EOF); MoveNext from BOF and MovePrevious from EOF come back.
    // False when the file could not be read: the binding stays where it was.
    bool MoveFirst();
    bool MoveLast();
    bool MoveNext();
    bool MovePrevious();
    // Removes the current row; afterwards there is no current row until a move.
    // MoveNext then goes to the row after it, MovePrevious to the row before it.
    // Without a current row it does nothing. False only when the store refused.
    bool Delete();

    // Rows in the table (not those still waiting to be written).
    qint64 RecordCount() const;
    // 0-based place of the current row; -1 when there is none.
    qint64 AbsolutePosition() const;
    bool hayActual() const;
    // The current row; an empty one when there is none.
    Registro actual() const;
    // On a server, the station that sent the current row; empty otherwise.
    QString estacionActual() const;
    // The current row's rowid; -1 when there is none.
    qint64 idActual() const;

    QString ruta() const;
    AlmacenRegistros* almacen() const;

    // Rows of this binding's file kept in memory because the file refused them.
    int filasPendientes() const;
    // Tries now what the store's timer tries every half second, and waits for
    // the answer.
    void reintentarPendientes();

signals:
    // Another row became the current one (or none is current any more).
    void Reposition();
    // What the current row holds may have changed: bound controls show actual()
    // again. Not while a new row is started; always before the Reposition it brings.
    void actualCambiada();
    // A binding of this process appended or deleted a row of the file.
    void tablaCambiada();

private:
    struct Datos;
    std::unique_ptr<Datos> d_;
};

} // namespace basestation
