#pragma once

#include <QWidget>

class QLabel;
class QTableWidget;
class QTimer;

namespace basestation::integracion {

class Planta;
struct VistaPlanta;

// "Planta": every station that records into the shared server, with its state and
// how long it has been silent (marked past BASESTATION_PLANT_SILENCE). Read only;
// the list follows each read of the server, the silences count on between reads.
class frmPlanta : public QWidget {
    Q_OBJECT
public:
    explicit frmPlanta(Planta* planta, QWidget* parent = nullptr);

    // The columns of fgrPlanta.
    enum Columna { Estacion, Situacion, Motor, Alarma, Temperatura, Serie, Escucha, Registro };

private slots:
    void planta_cambiada(const basestation::integracion::VistaPlanta& vista);
    void tmrSilencio_timeout();

private:
    void crearControles();
    void mostrar();

    Planta* planta_;
    QLabel* lblAviso = nullptr;
    QTableWidget* fgrPlanta = nullptr;
    QTimer* tmrSilencio = nullptr;
    qint64 recibidaMs_ = 0; // when the list shown was read
};

} // namespace basestation::integracion
