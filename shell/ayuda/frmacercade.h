#pragma once

#include "ventanainformativa.h"
#include <QPixmap>

class QLabel;

namespace shell {

// The About window: product, rights, the authorised user and the legal notice.
class frmAcercade : public VentanaInformativa {
    Q_OBJECT
public:
    // fondo is drawn at the top left; a null picture leaves the background plain.
    explicit frmAcercade(const QPixmap& fondo, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    void crearControles();
    void Form_Load();

    QPixmap fondo_;
    QLabel* lblMicro = nullptr;
    QLabel* lbl32 = nullptr;
    QLabel* lblCopyright = nullptr;
    QLabel* lblAutoriza = nullptr;
    QLabel* lblUsuario = nullptr;
    QLabel* lblLeyes = nullptr;
};

} // namespace shell
