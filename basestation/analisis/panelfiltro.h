#pragma once
// The filter above the grid of frmTabla: date and time from / to, motor, alarm
// state, temperature from / to; "&Filtrar" runs it in SQL and hands the grid the
// ids of the rows that pass, "&Quitar filtro" gives the grid back all its rows,
// "Exportar..." writes the rows shown to a CSV file. A line says how many rows
// the grid shows. With a server store a fourth line chooses the station that
// sent the rows, among those the table holds.

#include "basestation/analisis/core/filtroregistros.h"

#include <QWidget>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace basestation {

class IndiceRegistros;

class PanelFiltro : public QWidget {
    Q_OBJECT
public:
    // Height in twips; the panel is as wide as the grid. A server's has a
    // line more, for the station.
    static constexpr int kAltoTwips = 1335;
    static constexpr int kAltoEstacionTwips = 420;
    static int altoTwips(const QString& ruta);

    explicit PanelFiltro(const QString& ruta, QWidget* parent = nullptr);
    ~PanelFiltro() override;

    // The grid has been filled with every row of the table: n of them.
    void mostrarTodas(qint64 filas);
    // The filter in force (empty: none).
    const FiltroRegistros& filtro() const { return filtro_; }

signals:
    // The grid is to show these rows, in this order.
    void filasFiltradas(const std::vector<qint64>& ids);
    // The grid is to show every row again, read afresh.
    void sinFiltro();

private slots:
    void cmdFiltrar_clicked();
    void cmdQuitarFiltro_clicked();
    void cmdExportar_clicked();

private:
    void crearControles();
    void conectarEventos();
    void mostrarCuenta(qint64 filas, bool filtradas);
    std::optional<qint64> ultimoId();
    void leerEstaciones();
    void avisar(const QString& texto);

    QLabel* lblDesde = nullptr;
    QLineEdit* txtDesde = nullptr;
    QLabel* lblHasta = nullptr;
    QLineEdit* txtHasta = nullptr;
    QLabel* lblMotorFiltro = nullptr;
    QComboBox* cboMotorFiltro = nullptr;
    QLabel* lblAlarmaFiltro = nullptr;
    QComboBox* cboAlarmaFiltro = nullptr;
    QLabel* lblTemperaturaFiltro = nullptr;
    QLineEdit* txtGradosDesde = nullptr;
    QLabel* lblGradosA = nullptr;
    QLineEdit* txtGradosHasta = nullptr;
    QPushButton* cmdFiltrar = nullptr;
    QPushButton* cmdQuitarFiltro = nullptr;
    QPushButton* cmdExportar = nullptr;
    QLabel* lblCoinciden = nullptr;
    QLabel* lblEstacionFiltro = nullptr; // with a server store only
    QComboBox* cboEstacionFiltro = nullptr;

    IndiceRegistros* indice_ = nullptr;
    FiltroRegistros filtro_;
    std::optional<qint64> hastaId_; // the last row the grid may show
    qint64 filas_ = 0;
};

} // namespace basestation
