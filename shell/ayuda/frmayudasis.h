#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace shell {

// The help topic chooser: a topic picked or typed opens its window.
class frmAyudasis : public QWidget {
    Q_OBJECT
public:
    explicit frmAyudasis(QWidget* parent = nullptr);

private slots:
    void cmdAceptar_clicked();

private:
    void crearControles();
    void conectarEventos();
    void Form_Load();

    QLabel* lblSeleccione = nullptr;
    QComboBox* cboAyuda = nullptr;
    QPushButton* cmdAceptar = nullptr;
};

} // namespace shell
