#pragma once
// The settings window of a station window's serial line: the ports the system
// offers (device, description, maker, serial number) or a typed path, the
// speed (the rest of 9600,n,8,1 is fixed) and the quiet gap that ends a read.
// Applying remembers the choice for the next start and reopens the line at
// once; an environment variable that fixes the device is said, and wins.

#include "shell/serie/eleccionpuerto.h"

#include <QDialog>
#include <QPointer>

class QAction;
class QComboBox;
class QMainWindow;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace shell {

class BarraLinea;
class LineaSerie;

class frmPuertoSerie : public QDialog {
    Q_OBJECT
public:
    frmPuertoSerie(LineaSerie* linea, const QString& variable, QWidget* parent = nullptr);

    // The window of this line, created at its first show, then shown and raised.
    static frmPuertoSerie* mostrarPara(LineaSerie* linea, const QString& variable,
                                       QWidget* ventana);
    // The item that shows it, "&Puerto serie...", after the items of the
    // station window's "&Archivo" menu (MnuArchivo).
    static QAction* agregarItemArchivo(QMainWindow* ventana);

private slots:
    void cmdActualizar_clicked();
    void lstPuertos_currentItemChanged(QTreeWidgetItem* actual);
    void lstPuertos_itemActivated(QTreeWidgetItem* item);
    void txtDispositivo_textChanged();
    void cboVelocidad_currentIndexChanged();
    void cmdAceptar_clicked();
    void cmdAplicar_clicked();
    void cmdCancelar_clicked();

private:
    void crearControles();
    void colocarControles();
    void conectarEventos();
    void Form_Load();
    void llenarPuertos();
    void mostrarOrigen();
    void mostrarAjustes();
    // Remembers and applies what the window shows; false (and says why) when
    // there is nothing to apply.
    bool aplicar();
    QString dispositivoElegido() const;
    int baudiosElegidos() const;

    QPointer<LineaSerie> linea_;
    EleccionPuerto eleccion_;

    QTreeWidget* lstPuertos = nullptr;
    QLabel* lblSinPuertos = nullptr;
    QPushButton* cmdActualizar = nullptr;
    QLabel* lblDispositivo = nullptr;
    QLineEdit* txtDispositivo = nullptr;
    QLabel* lblOrigen = nullptr;
    QLabel* lblVelocidad = nullptr;
    QComboBox* cboVelocidad = nullptr;
    QLabel* lblAjustes = nullptr;
    QLabel* lblFijos = nullptr;
    QLabel* lblSilencio = nullptr;
    QSpinBox* spnSilencio = nullptr;
    QLabel* lblSilencioCalculado = nullptr;
    BarraLinea* barLinea = nullptr;
    QPushButton* cmdAceptar = nullptr;
    QPushButton* cmdAplicar = nullptr;
    QPushButton* cmdCancelar = nullptr;
};

} // namespace shell
