/*
 * Turns telegrams and motor commands into text and back by lookup in fixed tables. The Componer
 * functions build what the field station sends, DecodificarTelegrama() reads it on the receiving
 * side, and DecodificarOrden() reads the commands that come back. SepararTelegramas() and
 * TelegramaSinTerminar() both cut a read with cortarPieza(), so they agree on where a telegram
 * ends. Nothing is kept between calls.
 */
#include "telegrama.h"

#include <algorithm>

namespace protocolo {

namespace {

// One motor state: codigo travels on the line, clave is alarma followed by motor. Each codigo has
// five characters, a length that cortarPieza(), SepararTelegramas() and DecodificarTelegrama()
// count on.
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
    // substr() throws when it starts past the end, so a short text is answered here. For
    // "Mo1aM22", 6 to 7 becomes substr(5, 2), which is "22".
    if (texto.size() < desde)
        return {};
    return texto.substr(desde - 1, hasta - desde + 1);
}

// A telegram cut from the start of a text: its length, and whether characters
// that follow could still belong to it.
struct Pieza {
    std::size_t largo = 0;
    bool abierta = false;
};

bool iniciaTelegrama(char c) { return c == 'A' || c == 'M'; }

// The telegram at the start of texto, as far as it goes; none when the text
// does not begin as one. A piece whose characters go past what the receiver
// reads is none either: the read holds something else.
std::optional<Pieza> cortarPieza(std::string_view texto)
{
    std::size_t cabeza = 0;
    std::size_t minimo = 0;
    std::size_t maximo = 0;
    if (!texto.empty() && texto.front() == 'A') {
        cabeza = 1;
        minimo = 1;
        maximo = 3;
    } else {
        // Compares only the length both have, so "Mo1" passes as the beginning of "Mo1aM", and
        // "Mo1aM22" as a text that goes on after it.
        const auto prefijo = [&](const Codigo& c) {
            return c.codigo.substr(0, std::min(texto.size(), c.codigo.size()))
                   == texto.substr(0, std::min(texto.size(), c.codigo.size()));
        };
        if (texto.empty() || std::none_of(std::begin(kCodigos), std::end(kCodigos), prefijo))
            return std::nullopt;
        if (texto.size() < 5)
            return Pieza{texto.size(), true};
        cabeza = 5;
        maximo = 2;
    }
    std::size_t fin = cabeza;
    // Starts after the head because the motor codes contain an M themselves. In "Mo1aM22A25" it
    // runs from 5 to 7 and stops at the A.
    while (fin < texto.size() && !iniciaTelegrama(texto[fin]))
        ++fin;
    const std::size_t resto = fin - cabeza;
    if (resto > maximo)
        return std::nullopt;
    // Room left means more could follow: "A25" has two of three characters and is open, "A250" is
    // full.
    return Pieza{fin, resto < maximo || resto < minimo};
}

} // namespace

// The image numbers are those of the Activada rows in kCodigos, so both kinds of telegram give the
// same image for an active motor.
const Bandas BandasEmisor
    = {{{"20", "25", "Motor1", 1}, {"26", "30", "Motor2", 4}, {"31", "35", "Motor3", 3}}};
const Bandas BandasReceptor
    = {{{"21", "25", "Motor1", 1}, {"26", "30", "Motor2", 4}, {"31", "35", "Motor3", 3}}};

int CompararTexto(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Plain char may be signed, and bytes from 128 up would then sort before the ASCII
        // letters.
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
    // "Activada" and "Motor2" form the key of "Mo2aM"; with temperature "28" the telegram is
    // "Mo2aM28".
    const std::string clave = std::string(alarma) + std::string(motor);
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

// Both limits belong to the band and are compared as text, not as numbers: "25" is still Motor1,
// but "250" sorts after "25" and before "26" and lies in no band.
std::optional<Clasificacion> ClasificarTemperatura(std::string_view temperatura,
                                                   const Bandas& bandas)
{
    for (const auto& b : bandas.banda) {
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
        // "A28" gives Motor2, Activada, "28" and image 4. Without a band the reading keeps its
        // defaults, with type Desconocido.
        if (auto banda = ClasificarTemperatura(tempAutomatica, BandasReceptor)) {
            l.Tipo = TipoTelegrama::Automatico;
            l.Motor = banda->Motor;
            l.Alarma = std::string(kActivada);
            l.Temperatura = std::string(tempAutomatica);
            l.Imagen = banda->Imagen;
        }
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

// The views returned point into the text behind leido, which has to outlive them. "Mo1aM22A25"
// gives "Mo1aM22" and "A25"; an empty read gives one empty element, so the result is never an
// empty vector.
std::vector<std::string_view> SepararTelegramas(std::string_view leido)
{
    std::vector<std::string_view> piezas;
    for (std::string_view resto = leido; !resto.empty();) {
        const std::optional<Pieza> p = cortarPieza(resto);
        // Too short to be whole ("Mo1", "A"): the read is not telegrams only.
        const bool entera = p && p->largo >= (resto.front() == 'A' ? 2u : 5u);
        if (!entera)
            return {leido};
        piezas.push_back(resto.substr(0, p->largo));
        resto.remove_prefix(p->largo);
    }
    if (piezas.size() < 2)
        return {leido};
    return piezas;
}

bool TelegramaSinTerminar(std::string_view leido)
{
    for (std::string_view resto = leido; !resto.empty();) {
        const std::optional<Pieza> p = cortarPieza(resto);
        if (!p)
            return false;
        // The piece reaches the end of the read: for "Mo1aM22Mo1" the second round finds "Mo1",
        // still open, and the answer is true.
        if (p->largo == resto.size())
            return p->abierta;
        // Only the last one may be unfinished.
        if (p->largo < (resto.front() == 'A' ? 2u : 5u))
            return false;
        resto.remove_prefix(p->largo);
    }
    return false;
}

std::optional<Orden> DecodificarOrden(std::string_view texto)
{
    for (const auto& o : kOrdenes) {
        if (texto == o.texto)
            return Orden{std::string(o.motor), std::string(o.alarma)};
    }
    return std::nullopt;
}

} // namespace protocolo
