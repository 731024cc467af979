#pragma once

#include "fieldstation/estacion/ventanacampo.h"

#include <QAbstractSocket>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTcpSocket;
class QTimer;

namespace shell {
class ListaEstado;
}

namespace fieldstation {

// FIELDSTATION_SERVER, or the address proposed when it is not set.
QString servidorPredeterminado();

// Internet station window of the field station: a TCP client that sends the
// activation telegrams to the base station.
class frmInternet : public VentanaCampo {
    Q_OBJECT
public:
    // Socket states the window tells apart; every other value counts as neither.
    enum Estado : qint16 {
        sckClosed = 0,
        sckResolvingHost = 4,
        sckConnecting = 6,
        sckConnected = 7,
        sckClosing = 8,
        sckError = 9
    };

    // A refused attempt is tried again this often, this many times, before it
    // is listed as failed: the base listens again a moment after a client leaves.
    static constexpr int kReintentoMs = 300;
    static constexpr int kReintentos = 5;

    explicit frmInternet(QWidget* parent = nullptr);
    ~frmInternet() override;

    // Where the window and its shared controls lie.
    static DisenoCampo diseno();

    // The socket state as this window reads it: closed only after Close().
    qint16 State() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void cmdConectar_clicked();
    void cmdEnviar_clicked();
    void cmdAuto_clicked();
    void tmrTitulo_timeout();
    void tmrReintento_timeout();
    void Winsock2_connected();
    void Winsock2_disconnected();
    void Winsock2_errorOccurred(QAbstractSocket::SocketError error);
    void mnuSerial_triggered() override;

private:
    void crearControles();
    void conectarEventos();
    void Form_Load();
    void Close();
    // Sends one telegram in its own segment; false when it could not go out.
    bool SendData(const protocolo::Telegrama& telegrama);
    void enviado(const protocolo::Telegrama& telegrama);
    void perdidaConexion();
    void agregar(const QString& linea);

    QLabel* Label1 = nullptr;
    QLineEdit* txtIPservidor = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtPuerto = nullptr;
    shell::ListaEstado* lstDatos = nullptr;
    QPushButton* cmdConectar = nullptr;
    QTimer* tmrTitulo = nullptr;
    QTimer* tmrReintento = nullptr;
    QTcpSocket* Winsock2 = nullptr;

    protocolo::Telegrama UltimoTelegrama_;
    QString RemoteHost;
    quint16 RemotePort = 0;
    bool cerrado_ = true;    // Close() ran and no attempt started since
    bool conectado_ = false; // the current attempt reached the connected state
    bool perdida_ = false;   // that connection has ended without Close()
    int reintentos_ = 0;     // refused tries of the current attempt
};

} // namespace fieldstation
