#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

namespace shell {

// What differs between the two programs' start-up windows.
struct ConfigEntrada {
    qint16 segundos = 10;
    QColor colorRegresivo; // invalid: the default window text colour
    Qt::Alignment alineacion = Qt::AlignLeft;
};

// Start-up window: choose the path, then open that station window.
class frmEntrada : public QWidget {
    Q_OBJECT
public:
    explicit frmEntrada(const ConfigEntrada& config, QWidget* parent = nullptr);

private slots:
    void cmdAceptar_clicked();
    void tmrControl_timeout();

private:
    void crearControles(const ConfigEntrada& config);
    void Form_Load(const ConfigEntrada& config);

    QLabel* lblCodigo = nullptr;
    QRadioButton* optSerial = nullptr;
    QRadioButton* optInternet = nullptr;
    QLabel* lblRegresivo = nullptr;
    QPushButton* cmdAceptar = nullptr;
    QTimer* tmrControl = nullptr;
    qint16 Segundos_ = 0;
};

} // namespace shell
