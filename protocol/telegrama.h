#pragma once
// Telegram vocabulary shared by both stations. Pure C++17: one byte per
// character, no state, no Qt.

#include <optional>
#include <string>
#include <string_view>

namespace protocolo {

using Telegrama = std::string;

enum class TipoTelegrama { Manual, Automatico, Desconocido };

struct Lectura {
    TipoTelegrama Tipo = TipoTelegrama::Desconocido;
    std::string Motor;
    std::string Alarma;
    std::string Temperatura;
    int Imagen = 0;
};

struct Banda {
    std::string_view inferior;
    std::string_view superior;
    std::string_view motor;
    int imagen;
};

struct Bandas {
    Banda banda[3];
};

extern const Bandas BandasEmisor;
extern const Bandas BandasReceptor;

struct Clasificacion {
    std::string Motor;
    int Imagen = 0;
};

struct Orden {
    std::string Motor;
    std::string Alarma;
};

// Byte-code order: bytes compare as 0..255, a prefix is smaller.
int CompararTexto(std::string_view a, std::string_view b);

std::optional<Telegrama> ComponerManual(std::string_view alarma, std::string_view motor,
                                        std::string_view temperatura);
Telegrama ComponerAutomatico(std::string_view temperatura);
std::optional<Clasificacion> ClasificarTemperatura(std::string_view temperatura,
                                                   const Bandas& bandas);
Lectura DecodificarTelegrama(std::string_view texto);
std::optional<Orden> DecodificarOrden(std::string_view texto);

} // namespace protocolo
