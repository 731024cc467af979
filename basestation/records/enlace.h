#pragma once
// The record binding as the windows see it: the cursor of the core with text
// boxes bound to the fields of its current row.

#include "basestation/records/core/cursor.h"

#include <QPointer>

#include <array>

class QLineEdit;

namespace basestation {

class VentanaRegistro;
void GuardarRegistro(VentanaRegistro& ventana);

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

private:
    // GuardarRegistro fills every bound box right after AddNew: emptying them
    // first would only lay their texts out twice.
    friend void GuardarRegistro(VentanaRegistro& ventana);
    void empezarFila(bool vaciarCajas);
    void mostrarActual();

    std::array<QPointer<QLineEdit>, kCampos> controles_;
};

} // namespace basestation
