#pragma once
// Fixtures shared by the tests of the records' widgets face: a stand-in station
// window, besides the file fixtures of the core's tests.

#include "tests/basestation/records/core/apoyo.h"

#include "basestation/records/enlace.h"
#include "basestation/records/guardarregistro.h"

#include <QLineEdit>
#include <QWidget>

#include <memory>

namespace pruebas {

// What a base-station window shows (cboLista, lblFecha1, lblTemperatura,
// cboAlarma, lblHora) and its binding with the five bound boxes.
class VentanaPrueba final {
public:
    explicit VentanaPrueba(const QString& ruta);

    QString lista, fecha1, temperatura, alarma, hora;

    void mostrar(const basestation::Registro& r);
    // The row a save takes from what it shows.
    basestation::Registro registro() const;

    basestation::EnlaceRegistros& enlace() { return *enlace_; }
    // The bound boxes txtMot, txtFecha2, txtTemperatura, txtTemp, txtHora2.
    QLineEdit* txtMot() { return mot_; }
    QLineEdit* txtFecha2() { return fecha2_; }
    QLineEdit* txtTemperatura() { return temp_; }
    QLineEdit* txtTemp() { return alarma_; }
    QLineEdit* txtHora2() { return hora2_; }

    // What the five bound boxes show now.
    basestation::Registro enCajas() const;

private:
    std::unique_ptr<QWidget> ventana_;
    QLineEdit* mot_;
    QLineEdit* fecha2_;
    QLineEdit* temp_;
    QLineEdit* alarma_;
    QLineEdit* hora2_;
    basestation::EnlaceRegistros* enlace_;
};

// GuardarRegistro of what v shows, on its binding.
void guardar(VentanaPrueba& v);

} // namespace pruebas
