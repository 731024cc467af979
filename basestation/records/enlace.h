#pragma once
// The record binding's data-access face: one view of the table Registros in
// append order (rowid), with one current row. Each binding has its own connection.

#include <QObject>
#include <QString>

class QLineEdit;

namespace basestation {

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
    explicit EnlaceRegistros(const QString& ruta = rutaRegistros(), QObject* parent = nullptr);
    ~EnlaceRegistros() override;

    // A control bound to a field shows that field of the current row; after
    // AddNew it addresses the new row and Update takes its text.
    void enlazar(Campo campo, QLineEdit* control);

    void AddNew();
    // Commits the row started by AddNew. A row the store refuses now is kept
    // and written later, in order: it is never lost.
    void Update();
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    // Removes the current row; afterwards there is no current row until a move.
    void Delete();

    qint64 RecordCount() const;
    // 0-based place of the current row; -1 when there is none.
    qint64 AbsolutePosition() const;
    bool hayActual() const;
    Registro actual() const;

    QString ruta() const;

signals:
    // Another row became the current one.
    void Reposition();
};

} // namespace basestation
