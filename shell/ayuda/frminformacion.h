#pragma once

#include "ventanainformativa.h"

class QIcon;
class QLabel;

namespace shell {

class CuadroTexto;

// What the system is for, in a few lines.
class frmInformacion : public VentanaInformativa {
    Q_OBJECT
public:
    // A null icon leaves the program's own.
    explicit frmInformacion(const QIcon& icono, QWidget* parent = nullptr);

private:
    void crearControles(const QIcon& icono);
    void Form_Load();

    QLabel* lblSistema = nullptr;
    CuadroTexto* txtInformacion = nullptr;
};

} // namespace shell
