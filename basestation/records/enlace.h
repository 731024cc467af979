#pragma once
// The record binding's data-access face: one view of the table Registros in
// append order (rowid), with one current row. Each binding has its own connection.

#include <QObject>
#include <QString>

#include <memory>

class QLineEdit;

namespace basestation {

class VentanaRegistro;
void GuardarRegistro(VentanaRegistro& ventana);

struct Registro {
    QString Motor;
    QString Fecha;
    QString Temperatura;
    QString Alarma;
    QString Hora;
};

enum class Campo { Motor, Fecha, Temperatura, Alarma, Hora };

// BASESTATION_DB, or the platform default.
QString rutaRegistros();

class EnlaceRegistros : public QObject {
    Q_OBJECT
public:
    // Opens (creating when missing) the record file at ruta; stands on the first row.
    // Reposition follows once the event loop runs, as after any other move.
    explicit EnlaceRegistros(const QString& ruta = rutaRegistros(), QObject* parent = nullptr);
    ~EnlaceRegistros() override;

    // A control bound to a field shows that field of the current row; after
    // AddNew it addresses the new row and Update takes its text. Binding lifts
    // the control's length limit, so that no text is cut.
    void enlazar(Campo campo, QLineEdit* control);

    // Starts a new, empty row: the bound boxes are emptied and address it; there
    // is no current row (AbsolutePosition -1) until Update or a move.
    void AddNew();
    // Commits the row started by AddNew, which becomes the current row. A row the
    // store refuses now is kept and written later, in order: it is never lost;
    // meanwhile the row that was current before AddNew is current again.
    void Update();
    // A move while a new row is started drops that row. Past either end there is
    // no current row (BOF, EOF); MoveNext from BOF and MovePrevious from EOF come back.
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    // Removes the current row; afterwards there is no current row until a move.
    // MoveNext then goes to the row after it, MovePrevious to the row before it.
    // Without a current row it does nothing; a refusal is told to the operator.
    void Delete();

    // Rows in the table (not those still waiting to be written).
    qint64 RecordCount() const;
    // 0-based place of the current row; -1 when there is none.
    qint64 AbsolutePosition() const;
    bool hayActual() const;
    Registro actual() const;
    // The current row's rowid; -1 when there is none.
    qint64 idActual() const;

    QString ruta() const;

    // Rows of this binding's file kept in memory because the file refused them.
    int filasPendientes() const;
    // Tries now what the store's timer tries every half second.
    void reintentarPendientes();

signals:
    // Another row became the current one (or none is current any more).
    void Reposition();
    // A binding of this process appended or deleted a row of the file.
    void tablaCambiada();

private:
    // GuardarRegistro fills every bound box right after AddNew: emptying them
    // first would only lay their texts out twice.
    friend void GuardarRegistro(VentanaRegistro& ventana);
    void empezarFila(bool vaciarCajas);

    struct Datos;
    std::unique_ptr<Datos> d_;
};

} // namespace basestation
