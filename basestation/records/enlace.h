#pragma once
// The record binding as the windows see it: the cursor of the core with text
// boxes bound to the fields of its current row.

#include "basestation/records/core/cursor.h"

#include <QPointer>

#include <array>

class QLineEdit;

namespace basestation {

class EnlaceRegistros : public CursorRegistros {
    Q_OBJECT
public:
    explicit EnlaceRegistros(const QString& ruta = rutaRegistros(), QObject* parent = nullptr);
    ~EnlaceRegistros() override;

    // A control bound to a field shows that field of the current row; after
    // AddNew it addresses the new row and Update takes its text. Binding lifts
    // the control's length limit, so that no text is cut.
    void enlazar(Campo campo, QLineEdit* control);

    // Starts a new, empty row: the bound boxes are emptied and address it.
    void AddNew();
    // Commits the row started by AddNew with what the bound boxes hold.
    void Update();
    // AddNew and Update in one, with fila: the bound boxes show it (each is
    // set once, not emptied first).
    void agregar(const Registro& fila);

private:
    void mostrar(const Registro& fila);
    void mostrarActual();

    std::array<QPointer<QLineEdit>, kCampos> controles_;
};

} // namespace basestation
