/*
 * Turns raw reads into rows for the disk and into one batch of news for the window, with a single
 * mutex over all shared state. recibir decodes, hands the rows over and raises a notice; tomar
 * empties the batch, and rearmar lets the next notice through once nothing waits. The two notices
 * are called after the lock is released, so that a listener may call back in.
 */
#include "recepcion.h"

#include "basestation/records/guardarregistro.h"
#include "shell/latin1.h"

namespace basestation {

Recepcion::Recepcion(Entrega entrega, bool lineas, int esperanMaximo, qint64 bytesMaximo)
    : entrega_(std::move(entrega)), lineas_(lineas), esperanMaximo_(esperanMaximo),
      bytesMaximo_(bytesMaximo)
{ }

void Recepcion::ponerFecha(const QString& fecha1)
{
    // Converted before locking, so that a reading thread waits only for the assignment.
    const QString fecha = fechaDeRegistro(fecha1);
    std::lock_guard<std::mutex> cerrado(candado_);
    fecha_ = fecha;
}

void Recepcion::ponerHora(const QString& hora)
{
    std::lock_guard<std::mutex> cerrado(candado_);
    hora_ = hora;
}

void Recepcion::ponerMotor(const QString& motor)
{
    std::lock_guard<std::mutex> cerrado(candado_);
    mostrado_.motor = motor;
}

void Recepcion::ponerAlarma(const QString& alarma)
{
    std::lock_guard<std::mutex> cerrado(candado_);
    mostrado_.alarma = alarma;
}

Mostrado Recepcion::mostrado() const
{
    std::lock_guard<std::mutex> cerrado(candado_);
    return mostrado_;
}

Registro Recepcion::registroMostrado() const
{
    std::lock_guard<std::mutex> cerrado(candado_);
    return {mostrado_.motor, fecha_, mostrado_.temperatura, mostrado_.alarma, hora_};
}

void Recepcion::recibir(const QByteArray& leido)
{
    std::function<void()> avisar;
    {
        // One lock for the whole read: rows are handed over in the order their
        // readings changed what the window shows, whichever thread reads.
        std::lock_guard<std::mutex> cerrado(candado_);
        const std::string_view texto(leido.constData(), size_t(leido.size()));
        std::vector<Registro> filas;
        for (const std::string_view telegrama : protocolo::SepararTelegramas(texto)) {
            const protocolo::Lectura lectura = protocolo::DecodificarTelegrama(telegrama);
            // The row already includes this reading's own effect; an unrecognised telegram repeats
            // what the one before it left, even within the same read.
            filas.push_back(filaDeLectura(lectura, mostrado_, fecha_, hora_));
            mostrado_ = mostradoTras(lectura, mostrado_);
            if (lectura.Tipo != protocolo::TipoTelegrama::Desconocido) {
                novedades_.reconocida = true;
                novedades_.imagen = lectura.Imagen;
            }
            // A copy, since telegrama is a view that does not own its bytes.
            novedades_.ultima = QByteArray(telegrama.data(), qsizetype(telegrama.size()));
            if (lineas_)
                novedades_.lineas << QStringLiteral("Recibiendo:") + shell::textoLatin1(telegrama);
            ++novedades_.lecturas;
        }
        novedades_.mostrado = mostrado_;
        bytes_ += leido.size();
        // Runs under the lock, which is not recursive: entrega_ must not call back into this
        // object.
        entrega_(filas);
        if (!avisado_) {
            avisado_ = true;
            avisar = avisoNovedades_;
        }
    }
    if (avisar)
        avisar();
}

Recepcion::Novedades Recepcion::tomar()
{
    Novedades tomadas;
    std::function<void()> avisar;
    {
        std::lock_guard<std::mutex> cerrado(candado_);
        tomadas = std::move(novedades_);
        novedades_ = Novedades();
        bytes_ = 0;
        // Told only if lleno() has answered true since the last take.
        if (estabaLleno_) {
            estabaLleno_ = false;
            avisar = avisoLugar_;
        }
    }
    if (avisar)
        avisar();
    return tomadas;
}

void Recepcion::alHaberNovedades(std::function<void()> aviso)
{
    std::lock_guard<std::mutex> cerrado(candado_);
    avisoNovedades_ = std::move(aviso);
}

void Recepcion::alHaberLugar(std::function<void()> aviso, const void* dueno)
{
    std::lock_guard<std::mutex> cerrado(candado_);
    avisoLugar_ = std::move(aviso);
    duenoLugar_ = dueno;
}

void Recepcion::soltarLugar(const void* dueno)
{
    std::lock_guard<std::mutex> cerrado(candado_);
    // A listener that has been replaced must not remove its successor's notice.
    if (duenoLugar_ != dueno)
        return;
    avisoLugar_ = nullptr;
    duenoLugar_ = nullptr;
}

bool Recepcion::rearmar()
{
    std::lock_guard<std::mutex> cerrado(candado_);
    // Checked and cleared under recibir's lock, so no read can slip in between and wait without a
    // notice.
    if (novedades_.lecturas > 0)
        return true;
    avisado_ = false;
    return false;
}

bool Recepcion::lleno()
{
    std::lock_guard<std::mutex> cerrado(candado_);
    // Either limit is enough: by default 1000 telegrams or 4194304 bytes. recibir itself refuses
    // nothing; the reader has to ask.
    const bool lleno = novedades_.lecturas >= esperanMaximo_ || bytes_ >= bytesMaximo_;
    if (lleno)
        estabaLleno_ = true;
    return lleno;
}

} // namespace basestation

namespace basestation {

void Recepcion::soltar()
{
    std::lock_guard<std::mutex> cerrado(candado_);
    // An empty function instead of nullptr, because recibir calls entrega_ without testing it.
    entrega_ = [](const std::vector<Registro>&) {};
    avisoNovedades_ = nullptr;
    avisoLugar_ = nullptr;
}

} // namespace basestation
