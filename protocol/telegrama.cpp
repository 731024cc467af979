/*
 * Turns motor alarms and temperatures into short text telegrams and back by looking them up in
 * constant tables. A manual telegram is a five-character code followed by the temperature; an
 * automatic one is "A" plus the temperature, and the reader works out the motor from the band that
 * the temperature falls in. Decoding cuts fixed positions out of the text and copies the results
 * into strings, so a reading does not depend on the buffer it came from. Input that matches no
 * table gives nullopt or a reading of type Desconocido.
 */
#include "telegrama.h"

#include <algorithm>

namespace protocolo {

namespace {

// The same row serves both directions: clave, the alarm followed by the motor, finds the code when
// composing, and codigo finds the other fields when decoding.
struct Codigo {
    std::string_view codigo;
    std::string_view clave;
    std::string_view motor;
    std::string_view alarma;
    int imagen;
};

constexpr Codigo kCodigos[] = {
    {"Mo1aM", "ActivadaMotor1", "Motor1", "Activada", 1},
    {"Mo1iM", "InactivoMotor1", "Motor1", "Inactivo", 6},
    {"Mo2aM", "ActivadaMotor2", "Motor2", "Activada", 4},
    {"Mo2iM", "InactivoMotor2", "Motor2", "Inactivo", 5},
    {"Mo3aM", "ActivadaMotor3", "Motor3", "Activada", 3},
    {"Mo3iM", "InactivoMotor3", "Motor3", "Inactivo", 2},
};

struct OrdenMotor {
    std::string_view texto;
    std::string_view motor;
    std::string_view alarma;
};

constexpr OrdenMotor kOrdenes[] = {
    {"Mot1act", "Motor1", "Activada"}, {"Mot1inac", "Motor1", "Inactivo"},
    {"Mot2act", "Motor2", "Activada"}, {"Mot2inac", "Motor2", "Inactivo"},
    {"Mot3act", "Motor3", "Activada"}, {"Mot3inac", "Motor3", "Inactivo"},
};

constexpr std::string_view kActivada = "Activada";

// Characters from..to (1-based, inclusive), shorter where the text ends.
std::string_view cortar(std::string_view texto, std::size_t desde, std::size_t hasta)
{
    // substr throws when it starts past the end, so a short or empty text gives an empty piece
    // here instead.
    if (texto.size() < desde)
        return {};
    return texto.substr(desde - 1, hasta - desde + 1);
}

} // namespace

const Bandas BandasEmisor
    = {{{"20", "25", "Motor1", 1}, {"26", "30", "Motor2", 4}, {"31", "35", "Motor3", 3}}};
const Bandas BandasReceptor
    = {{{"21", "25", "Motor1", 1}, {"26", "30", "Motor2", 4}, {"31", "35", "Motor3", 3}}};

// Bands are compared as text, not as numbers: "100" sorts before "20" because '1' is less than
// '2', so it lies below the bands.
int CompararTexto(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // char may be signed, which would put bytes from 128 up before the ASCII ones.
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::optional<Telegrama> ComponerManual(std::string_view alarma, std::string_view motor,
                                        std::string_view temperatura)
{
    const std::string clave = std::string(alarma) + std::string(motor);
    // "Activada" and "Motor1" form "ActivadaMotor1", which gives "Mo1aM"; with temperature "23"
    // the telegram is "Mo1aM23".
    for (const auto& c : kCodigos) {
        if (clave == c.clave)
            return std::string(c.codigo) + std::string(temperatura);
    }
    return std::nullopt;
}

Telegrama ComponerAutomatico(std::string_view temperatura)
{
    return "A" + std::string(temperatura);
}

std::optional<Clasificacion> ClasificarTemperatura(std::string_view temperatura,
                                                   const Bandas& bandas)
{
    for (const auto& b : bandas.banda) {
        // Both limits belong to the band, so "26" and "30" are both Motor2.
        if (CompararTexto(b.inferior, temperatura) <= 0
            && CompararTexto(temperatura, b.superior) <= 0)
            return Clasificacion{std::string(b.motor), b.imagen};
    }
    return std::nullopt;
}

Lectura DecodificarTelegrama(std::string_view texto)
{
    const std::string_view marca = cortar(texto, 1, 1);
    const std::string_view codigo = cortar(texto, 1, 5);
    const std::string_view tempManual = cortar(texto, 6, 7);
    const std::string_view tempAutomatica = cortar(texto, 2, 4);

    Lectura l;
    if (marca == "A") {
        if (auto banda = ClasificarTemperatura(tempAutomatica, BandasReceptor)) {
            l.Tipo = TipoTelegrama::Automatico;
            l.Motor = banda->Motor;
            l.Alarma = std::string(kActivada);
            l.Temperatura = std::string(tempAutomatica);
            l.Imagen = banda->Imagen;
        }
        // A text marked "A" ends here even without a band; it is not tried against the manual
        // codes.
        return l;
    }
    for (const auto& c : kCodigos) {
        if (codigo == c.codigo) {
            l.Tipo = TipoTelegrama::Manual;
            l.Motor = std::string(c.motor);
            l.Alarma = std::string(c.alarma);
            l.Temperatura = std::string(tempManual);
            l.Imagen = c.imagen;
            break;
        }
    }
    return l;
}

std::optional<Orden> DecodificarOrden(std::string_view texto)
{
    for (const auto& o : kOrdenes) {
        // The whole text has to match; an extra trailing character gives nullopt.
        if (texto == o.texto)
            return Orden{std::string(o.motor), std::string(o.alarma)};
    }
    return std::nullopt;
}

} // namespace protocolo
