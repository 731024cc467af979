#pragma once
// Telegram vocabulary shared by both stations. Pure C++17: one byte per
// character, no state, no Qt.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Framing by the vocabulary. A whole telegram is a motor code followed by at
// most 2 characters, or "A" followed by 1 to 3: the characters the receiver
// decodes, none of them an "A" or an "M", which begin the next one.
//
// The telegrams of one read: where it holds two or more whole telegrams one
// after the other and nothing else, each of them, in order; otherwise the read
// whole, as one text (an unknown text, a fragment, a broken tail).
std::vector<std::string_view> SepararTelegramas(std::string_view leido);
// The read ends inside a telegram that is well formed so far: whole telegrams,
// then the start of one that more characters may still complete ("Mo1", "A",
// "A2", "Mo1aM2"). A reader of a line waits a little for the rest.
bool TelegramaSinTerminar(std::string_view leido);

} // namespace protocolo
