#pragma once
// Fixtures shared by the record tests: a stand-in station window, and direct
// access to a record file that goes around the store.

#include "basestation/records/enlace.h"
#include "basestation/records/guardarregistro.h"

#include <QLineEdit>
#include <QList>
#include <QString>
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

// Row i of a made-up table: Motor "M<i>", the others derived from it.
basestation::Registro filaNumero(int i);

// Creates the file with the table and rows 1..n (plain rollback journal, as
// another program could have left it).
void crearArchivo(const QString& ruta, int n, bool conTabla = true);
// Rows of the file in append order, read through a connection of their own.
QList<basestation::Registro> filasEnArchivo(const QString& ruta);
// Runs one statement on the file through a connection of its own.
bool ejecutarEnArchivo(const QString& ruta, const QString& sql);

// Drops every store and binding connection whose deletion is pending.
void soltarPendientes();

} // namespace pruebas

namespace basestation {
// For QCOMPARE, which also prints both sides.
bool operator==(const Registro& a, const Registro& b);
char* toString(const Registro& r);
} // namespace basestation
