#pragma once
// The six help topic windows: one text and a button back to the chooser.

#include "shell/twips.h"

#include <QStringList>
#include <QWidget>

class QPushButton;

namespace shell {

class CuadroTexto;

// What tells one topic window from another.
struct DatosTema {
    QString nombre;
    QString titulo;
    int ancho, alto, left, top; // client area and opening place, twips
    Lugar texto;
    Lugar aceptar;
    QStringList lineas;
};

class frmTema : public QWidget {
    Q_OBJECT
protected:
    explicit frmTema(const DatosTema& datos, QWidget* parent = nullptr);

private slots:
    void cmAcaptar_clicked();

private:
    void crearControles(const DatosTema& datos);
    void Form_Load(const DatosTema& datos);

    CuadroTexto* txtAyudaint = nullptr;
    QPushButton* cmAcaptar = nullptr;
};

class frmAviaInt : public frmTema {
    Q_OBJECT
public:
    explicit frmAviaInt(QWidget* parent = nullptr);
};

class frmAvisserial : public frmTema {
    Q_OBJECT
public:
    explicit frmAvisserial(QWidget* parent = nullptr);
};

class frmGreg : public frmTema {
    Q_OBJECT
public:
    explicit frmGreg(QWidget* parent = nullptr);
};

class frmVreg : public frmTema {
    Q_OBJECT
public:
    // The client width differs between the two programs.
    explicit frmVreg(int anchoCliente, QWidget* parent = nullptr);
};

class frmSS : public frmTema {
    Q_OBJECT
public:
    explicit frmSS(QWidget* parent = nullptr);

private slots:
    void cmdSalir_clicked();

private:
    QPushButton* cmdSalir = nullptr;
};

class frmEliminar : public frmTema {
    Q_OBJECT
public:
    explicit frmEliminar(QWidget* parent = nullptr);
};

} // namespace shell
