#pragma once

#include "shell/twips.h"

#include <QWidget>

class QPushButton;

namespace shell {

// The information, credits and About windows: their "&Aceptar" hides the
// window and shows the serial station window, loading it if needed.
class VentanaInformativa : public QWidget {
    Q_OBJECT
protected:
    using QWidget::QWidget;
    void crearAceptar(const Lugar& lugar);

private slots:
    void cmdAceptar_clicked();

private:
    QPushButton* cmdAceptar = nullptr;
};

} // namespace shell
