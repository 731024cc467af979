#pragma once

#include "shell/impresion.h"

#include <QMainWindow>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace basestation {

class IndiceRegistros;
class LienzoGrafico;
class SuscripcionRegistros;

// "Gráfico de Temperaturas": the temperature of every record over time, one line
// per motor (on a server per station and motor, all stations or the one
// chosen), the receiver's bands and the periods of alarm "Inactivo"; rows
// recorded while it is open appear at once. Prints through the printer dialog,
// saves itself as PNG or PDF, exports the rows of the range in view.
class frmGrafico : public QMainWindow {
    Q_OBJECT
public:
    explicit frmGrafico(QWidget* parent = nullptr);
    explicit frmGrafico(const QString& ruta, QWidget* parent = nullptr);
    ~frmGrafico() override;

    // Rows of another program are looked for this often.
    static constexpr int kRevisionMs = 2000;

private slots:
    void MnuImprimir_triggered();
    void mnuGuardarImagen_triggered();
    void mnuExportar_triggered();
    void cmdVerTodo_clicked();
    void picGrafico_vistaCambiada();
    void picGrafico_posicion(double t, double grados, bool dentro);
    void tmrRevisar_timeout();
    void cboEstacion_activated(int indice);

private:
    void crearControles();
    void crearMenus();
    void conectarEventos();
    void Form_Load();
    void mostrarCuentas();
    void mostrarEstaciones();
    bool guardarImagen(const QString& ruta, QString* motivo);

    IndiceRegistros* indice_ = nullptr;
    SuscripcionRegistros* suscripcion_ = nullptr;

    LienzoGrafico* picGrafico = nullptr;
    QPushButton* cmdVerTodo = nullptr;
    QLabel* lblEstacion = nullptr; // with a server store only
    QComboBox* cboEstacion = nullptr;
    QLabel* lblRango = nullptr;
    QLabel* lblSinFecha = nullptr;
    QLabel* lblSinTemperatura = nullptr;
    QLabel* lblCursor = nullptr;
    QLabel* lblAyuda = nullptr;
    QWidget* lugarLineas = nullptr; // where printing writes its lines
    QTimer* tmrRevisar = nullptr;

    QMenu* MnuArchivo = nullptr;
    QAction* MnuImprimir = nullptr;
    QAction* mnuGuardarImagen = nullptr;
    QAction* mnuExportar = nullptr;
    QMenu* mnuVer = nullptr;
    QAction* mnuVerTodo = nullptr;

    shell::dlgBase dlgBase;
};

} // namespace basestation
