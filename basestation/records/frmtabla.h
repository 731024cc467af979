#pragma once

#include "shell/impresion.h"

#include <QWidget>

class QPushButton;
class QTableView;

namespace basestation {

class BarraEnlace;
class ModeloTabla;

// The grid window: every row of Registros as the table stood when the window
// was loaded, and printing of the window's image.
class frmTabla : public QWidget {
    Q_OBJECT
public:
    explicit frmTabla(QWidget* parent = nullptr);
    explicit frmTabla(const QString& ruta, QWidget* parent = nullptr);
    ~frmTabla() override;

private slots:
    void cmdConfigura_clicked();
    void cmdImprime_clicked();

private:
    void crearControles(const QString& ruta);
    void conectarEventos();
    void Form_Load();

    QTableView* fgrTabla = nullptr;
    ModeloTabla* modelo_ = nullptr;
    BarraEnlace* datControl = nullptr;
    QPushButton* cmdConfigura = nullptr;
    QPushButton* cmdImprime = nullptr;
    shell::dlgBase dlgBase;
};

} // namespace basestation
