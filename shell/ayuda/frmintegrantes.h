#pragma once

#include "ventanainformativa.h"

class QLabel;

namespace shell {

// The credits: school, course and the five programmers.
class frmIntegrantes : public VentanaInformativa {
    Q_OBJECT
public:
    explicit frmIntegrantes(QWidget* parent = nullptr);

private:
    void crearControles();
    void Form_Load();

    QLabel* lblIntegrantes = nullptr;
};

} // namespace shell
