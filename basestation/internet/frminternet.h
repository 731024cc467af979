#pragma once
// The Internet station window of the base station: listens on one TCP port,
// takes one client at a time, and decodes, shows and records every read.

#include "basestation/estacion/ventanaestacion.h"
#include "basestation/internet/keepalive.h"

#include <QPointer>

#include <optional>

class QTcpServer;
class QTimer;

namespace shell {
class ListaEstado;
}

namespace basestation {

class LectorConexion;

// BASESTATION_PORT, or 1007 when it is not set or empty; none when it is not a port.
std::optional<quint16> puertoEscucha();
// A TCP port, 1 to 65535, from its text (blanks around it allowed); none otherwise.
std::optional<quint16> leerPuerto(const QString& texto);
// The machine's IPv4 address for display: one of an interface that is up,
// 127.0.0.1 only when there is no other.
QString direccionLocal();

class frmInternet : public VentanaEstacion {
    Q_OBJECT
public:
    explicit frmInternet(QWidget* parent = nullptr);
    ~frmInternet() override;

    static DisenoEstacion diseno();
    // How often listening is tried again after it failed.
    static constexpr int kReintentoMs = 5000;

protected:
    void closeEvent(QCloseEvent* evento) override;
    // Each telegram's status line, the caption, "RECIBIENDO DATOS".
    void mostrarRecibidos(const Recepcion::Novedades& novedades) override;

private slots:
    void Winsock1_ConnectionRequest();
    // The peer closed or the connection failed: listening again.
    void Winsock1_Close();
    void tmrTitulo_timeout();
    void tmrEscucha_timeout();
    void mnuSerial_triggered() override;

private:
    void crearControles();
    void conectarEventos();
    void Form_Load();
    // Listen on LocalPort; a failure is listed once and tried again by tmrEscucha.
    void Listen();
    void Close();
    // BASESTATION_PORT is no port: said in the list and a box, and nothing listens.
    void puertoNoValido();
    void agregar(const QString& linea);

    QLabel* Label1 = nullptr;
    QLineEdit* txtIPservidor = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtPuerto = nullptr;
    shell::ListaEstado* lstDatos = nullptr;
    QTimer* tmrTitulo = nullptr;
    QTimer* tmrEscucha = nullptr;
    // Winsock1 is the listener; the one accepted connection is its client.
    QTcpServer* Winsock1 = nullptr;
    QPointer<LectorConexion> cliente_;
    quint16 LocalPort = 0;
    Keepalive keepalive_;
    QString ultimoFallo_;
};

} // namespace basestation
