#pragma once

#include "shell/impresion.h"

#include <QWidget>

class QPushButton;
class QTableView;

namespace basestation {

class BarraEnlace;
class GrillaRegistros;
class ModeloTabla;
class PanelFiltro;

// The grid window: every row of Registros as the table stood when the window
// was loaded (or those a filter above the grid lets through), and printing of
// the window's image.
class frmTabla : public QWidget {
    Q_OBJECT
public:
    explicit frmTabla(QWidget* parent = nullptr);
    explicit frmTabla(const QString& ruta, QWidget* parent = nullptr);
    ~frmTabla() override;

private slots:
    void cmdConfigura_clicked();
    void cmdImprime_clicked();
    void panelFiltro_sinFiltro();

private:
    void crearControles(const QString& ruta);
    void conectarEventos();
    void Form_Load();

    PanelFiltro* panelFiltro = nullptr;
    GrillaRegistros* grilla_ = nullptr;
    QTableView* fgrTabla = nullptr; // the grid's view

    ModeloTabla* modelo_ = nullptr;
    BarraEnlace* datControl = nullptr;
    QPushButton* cmdConfigura = nullptr;
    QPushButton* cmdImprime = nullptr;
    shell::dlgBase dlgBase;
};

} // namespace basestation
