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

// What a base-station window hands to GuardarRegistro.
class VentanaPrueba final : public basestation::VentanaRegistro {
public:
    explicit VentanaPrueba(const QString& ruta);

    QString lista, fecha1, temperatura, alarma, hora;

    void mostrar(const basestation::Registro& r);

    QString textoLista() const override { return lista; }
    QString textoFecha1() const override { return fecha1; }
    QString textoTemperatura() const override { return temperatura; }
    QString textoAlarma() const override { return alarma; }
    QString textoHora() const override { return hora; }
    basestation::EnlaceRegistros& enlace() override { return *enlace_; }
    QLineEdit* txtMot() override { return mot_; }
    QLineEdit* txtFecha2() override { return fecha2_; }
    QLineEdit* txtTemperatura() override { return temp_; }
    QLineEdit* txtTemp() override { return alarma_; }
    QLineEdit* txtHora2() override { return hora2_; }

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

} // namespace pruebas
