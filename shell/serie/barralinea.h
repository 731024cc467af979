#pragma once
// The status line of a serial station window: the device, its settings, the
// state of the line and the time of the last byte received. Placed below the
// window's own controls, which it never covers: the window grows by its height.

#include "shell/serie/lineaserie.h"

#include <QPointer>
#include <QStatusBar>

class QLabel;
class QMainWindow;
class QTimer;

namespace shell {

class BarraLinea : public QStatusBar {
    Q_OBJECT
public:
    explicit BarraLinea(LineaSerie* linea, QWidget* parent = nullptr);

    // Height of the line, in twips.
    static constexpr int altoTwips = 330;

    // The texts as shown, for those who read them (the device may be elided).
    QString textoLinea() const;
    QString textoEstadoLinea() const;
    QString textoUltimoByte() const;

    // Puts the status line below the window's client area; the window grows.
    static BarraLinea* agregarA(QMainWindow* ventana, LineaSerie* linea);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private slots:
    void linea_estadoCambiado();
    void tmrRefresco_timeout();

private:
    void crearControles();
    void conectarEventos();
    void mostrarLinea();

    QPointer<LineaSerie> linea_;
    QLabel* lblLinea = nullptr;
    QLabel* lblEstadoLinea = nullptr;
    QLabel* lblUltimoByte = nullptr;
    QTimer* tmrRefresco = nullptr;
    QString lineaCompleta_;
};

} // namespace shell
