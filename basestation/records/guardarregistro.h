#pragma once
// Appending one row from what a station window shows.

#include <QString>

class QLineEdit;

namespace basestation {

class EnlaceRegistros;

// Implemented by the base-station windows that record rows.
class VentanaRegistro {
public:
    virtual ~VentanaRegistro() = default;
    virtual QString textoLista() const = 0;       // cboLista
    virtual QString textoFecha1() const = 0;      // lblFecha1
    virtual QString textoTemperatura() const = 0; // lblTemperatura
    virtual QString textoAlarma() const = 0;      // cboAlarma
    virtual QString textoHora() const = 0;        // lblHora
    virtual EnlaceRegistros& enlace() = 0;        // datControl
    // The hidden bound text boxes txtMot, txtFecha2, txtTemperatura, txtTemp, txtHora2.
    virtual QLineEdit* txtMot() = 0;
    virtual QLineEdit* txtFecha2() = 0;
    virtual QLineEdit* txtTemperatura() = 0;
    virtual QLineEdit* txtTemp() = 0;
    virtual QLineEdit* txtHora2() = 0;
};

void GuardarRegistro(VentanaRegistro& ventana);

} // namespace basestation
