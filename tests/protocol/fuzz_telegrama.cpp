// libFuzzer target: decoding never fails and keeps its field limits.
#include "protocol/telegrama.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n)
{
    const std::string_view texto(reinterpret_cast<const char*>(datos), n);
    const protocolo::Lectura l = protocolo::DecodificarTelegrama(texto);
    switch (l.Tipo) {
    case protocolo::TipoTelegrama::Manual:
        // A manual reading carries at most two temperature bytes and may carry none, so emptiness
        // is not checked here, unlike in the automatic case.
        if (l.Temperatura.size() > 2 || l.Imagen < 1 || l.Imagen > 6)
            std::abort();
        break;
    case protocolo::TipoTelegrama::Automatico:
        if (l.Temperatura.empty() || l.Temperatura.size() > 3 || l.Alarma != "Activada")
            std::abort();
        break;
    case protocolo::TipoTelegrama::Desconocido:
        // An unrecognised text must leave no half-filled field behind.
        if (!l.Motor.empty() || !l.Alarma.empty() || !l.Temperatura.empty() || l.Imagen != 0)
            std::abort();
        break;
    }
    // The telegrams of a read are the read, byte for byte, each decoded alone.
    std::size_t desde = 0;
    const auto piezas = protocolo::SepararTelegramas(texto);
    for (std::string_view pieza : piezas) {
        // Compares addresses, not contents: each piece must be a view into texto that starts where
        // the previous one ended.
        if (pieza.data() != texto.data() + desde)
            std::abort();
        desde += pieza.size();
        if (piezas.size() > 1 && pieza.size() > 8)
            std::abort();
    }
    // Catches a lost tail, which the loop alone would miss.
    if (desde != n)
        std::abort();
    (void)protocolo::TelegramaSinTerminar(texto);
    // The shortest order, such as Mot1act, has 7 bytes and the longest, such as Mot1inac, has 8.
    if (auto orden = protocolo::DecodificarOrden(texto); orden && (n < 7 || n > 8))
        std::abort();
    return 0;
}
