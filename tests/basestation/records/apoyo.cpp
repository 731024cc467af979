/*
 * Stands in for a station window: mostrar() fills plain strings, registro() turns them into the
 * row to save, and the five boxes are read back on their own by enCajas(), so a test can compare
 * what was shown with what the binding displays.
 */
#include "apoyo.h"

namespace pruebas {

// ventana_ must stay the first of the pointer members: it is the parent given to the boxes, which
// it deletes with itself.
VentanaPrueba::VentanaPrueba(const QString& ruta)
    : ventana_(std::make_unique<QWidget>()), mot_(new QLineEdit(ventana_.get())),
      fecha2_(new QLineEdit(ventana_.get())), temp_(new QLineEdit(ventana_.get())),
      alarma_(new QLineEdit(ventana_.get())), hora2_(new QLineEdit(ventana_.get())),
      enlace_(new basestation::EnlaceRegistros(ruta, ventana_.get()))
{
    using basestation::Campo;
    enlace_->enlazar(Campo::Motor, mot_);
    enlace_->enlazar(Campo::Fecha, fecha2_);
    enlace_->enlazar(Campo::Temperatura, temp_);
    enlace_->enlazar(Campo::Alarma, alarma_);
    enlace_->enlazar(Campo::Hora, hora2_);
}

void VentanaPrueba::mostrar(const basestation::Registro& r)
{
    lista = r.Motor;
    fecha1 = r.Fecha;
    temperatura = r.Temperatura;
    alarma = r.Alarma;
    hora = r.Hora;
}

basestation::Registro VentanaPrueba::registro() const
{
    return basestation::registroMostrado(lista, fecha1, temperatura, alarma, hora);
}

void guardar(VentanaPrueba& v) { basestation::GuardarRegistro(v.enlace(), v.registro()); }

basestation::Registro VentanaPrueba::enCajas() const
{
    return {mot_->text(), fecha2_->text(), temp_->text(), alarma_->text(), hora2_->text()};
}

} // namespace pruebas
