#pragma once

#include "shell/impresion.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QWindow;

namespace basestation {

class BarraEnlace;
class EnlaceRegistros;

// The record browser: the rows of Registros one at a time, with the window's
// own position counter, deleting of the shown row and printing.
class frmRegistros : public QWidget {
    Q_OBJECT
public:
    explicit frmRegistros(QWidget* parent = nullptr);
    explicit frmRegistros(const QString& ruta, QWidget* parent = nullptr);
    ~frmRegistros() override;

    // Called by the binding's record-change notification; it changes nothing.
    void Posicion();

protected:
    bool event(QEvent* evento) override;
    void hideEvent(QHideEvent* evento) override;

private slots:
    void Form_Activate();
    void cmdPrimero_clicked();
    void cmdAnterior_clicked();
    void cmdSiguiente_clicked();
    void cmdUltimo_clicked();
    void cmdEliminar_clicked();
    void cmdConfigura_clicked();
    void cmdImprime_clicked();
    void datControl_Reposition();
    void mostrarEstacion();
    void ventanaActivaCambiada(QWindow* activa);

private:
    void crearControles(const QString& ruta);
    void conectarEventos();
    void Form_Load();
    void MostrarContador();
    EnlaceRegistros& Recordset();
    // The window itself or a dialog or box it opened.
    bool esPropia(const QWindow* ventana) const;

    QLabel* lblTitulo = nullptr;
    QLabel* lblMotor = nullptr;
    QLabel* lblAlarma = nullptr;
    QLabel* lblTemperatura = nullptr;
    QLabel* lblFecha = nullptr;
    QLabel* lblHora = nullptr;
    QLineEdit* txtMot = nullptr;
    QLineEdit* txtTemp = nullptr;
    QLineEdit* txtTemperatura = nullptr;
    QLineEdit* txtFecha2 = nullptr;
    QLineEdit* txtHora2 = nullptr;
    QLabel* lblRegistros = nullptr;
    QLabel* lblEstacion = nullptr; // a server's: who sent the row shown
    QPushButton* cmdEliminar = nullptr;
    QPushButton* cmdPrimero = nullptr;
    QPushButton* cmdAnterior = nullptr;
    QPushButton* cmdSiguiente = nullptr;
    QPushButton* cmdUltimo = nullptr;
    QPushButton* cmdConfigura = nullptr;
    QPushButton* cmdImprime = nullptr;
    shell::dlgBase dlgBase;
    BarraEnlace* datControl = nullptr;

    // 1-based position of the shown row as the window counts it; 0 on no row.
    // 64 bits, as the binding counts: a log past 32 767 rows keeps its positions.
    qint64 Contador = 0;
    bool activada_ = false;
    // The window of this program that was active before (none: not known).
    QPointer<QWindow> anteriorActiva_;
};

} // namespace basestation
