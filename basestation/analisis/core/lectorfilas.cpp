/*
 * Turns the texts of a row into a day, a second of the day, a temperature and small codes for
 * motor and alarm. The constructor splits the time form into pieces once; if that works, times are
 * matched against the pieces, and otherwise Qt parses them. Dates go through Qt, with the last
 * good date and a table of earlier answers in front of it. Reading changes these memories, so two
 * threads must not share one reader; each needs its own copy.
 */
#include "basestation/analisis/core/lectorfilas.h"

#include "shell/reloj.h"

#include <QDate>
#include <QTime>

#include <charconv>

namespace basestation {

namespace {

// Distinct texts a memory may hold before it is emptied.
constexpr size_t kMaximoEnCache = 100000;

bool esDigito(char c) { return c >= '0' && c <= '9'; }

QString deUtf8(std::string_view texto)
{
    return QString::fromUtf8(texto.data(), qsizetype(texto.size()));
}

std::string aUtf8(const QString& texto)
{
    const QByteArray b = texto.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

// A number as the writer puts it: exactly two digits for a doubled letter;
// for a single letter one digit, or two without a leading zero.
bool leerNumero(std::string_view texto, size_t& pos, int digitos, int& valor)
{
    // pos moves only on success. With digitos 1, "7" and "12" are read and "07" is refused; with
    // digitos 2, "07" is read and "7" refused. The result may be as high as 99, so the caller
    // checks the range.
    if (pos >= texto.size() || !esDigito(texto[pos]))
        return false;
    const bool segundo = pos + 1 < texto.size() && esDigito(texto[pos + 1]);
    if (digitos == 2 && !segundo)
        return false;
    if (digitos == 1 && segundo && texto[pos] == '0')
        return false;
    valor = texto[pos] - '0';
    ++pos;
    if (segundo) {
        valor = valor * 10 + (texto[pos] - '0');
        ++pos;
    }
    return true;
}

// What leer makes of a text, read once per distinct text. Texts repeat (a window
// writes one date for as long as it is open); the memory is bounded, so that a
// file of garbage costs none.
template <typename Leer>
qint32 recordado(std::unordered_map<std::string, qint32>& memoria, std::string_view texto,
                 Leer leer)
{
    const std::string clave(texto);
    auto it = memoria.find(clave);
    if (it == memoria.end()) {
        // The whole table goes at once, with no order of use to keep. The iterator is set again by
        // the emplace below, so clearing leaves no stale one in use.
        if (memoria.size() >= kMaximoEnCache)
            memoria.clear();
        it = memoria.emplace(clave, leer(deUtf8(texto))).first;
    }
    return it->second;
}

// An empty prefix never matches. pos may equal the size of the text, which gives an empty piece,
// but must not pass it, or substr throws.
bool empiezaCon(std::string_view texto, size_t pos, const std::string& prefijo)
{
    return !prefijo.empty() && texto.substr(pos, prefijo.size()) == prefijo;
}

} // namespace

LectorFilas::LectorFilas(const QString& formatoFecha, const QString& formatoHora,
                         const QLocale& locale)
    : formatoFecha_(formatoFecha), formatoHora_(formatoHora), locale_(locale)
{
    // Runs in the body because it reads formatoHora_ and locale_, which must be set by then.
    rapido_ = prepararPiezas();
}

LectorFilas LectorFilas::delSistema()
{
    return LectorFilas(shell::formatoFecha(), shell::formatoHora(), QLocale::system());
}

// The time form split into pieces that can be read back without Qt's parser,
// which costs microseconds a text. False for a form with anything else in it
// (fractions of a second, quoted text, digits other than 0-9): Qt reads those.
bool LectorFilas::prepararPiezas()
{
    piezas_.clear();
    if (locale_.zeroDigit() != QLatin1String("0"))
        return false;
    const QString& f = formatoHora_;
    // An "a" anywhere in the form makes "h" a 12-hour number, even when the mark comes after it,
    // so this is settled before the loop. "H" stays 24-hour.
    const bool doce = f.contains(QLatin1Char('a'), Qt::CaseInsensitive);
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f.at(i);
        qsizetype n = 1;
        while (i + n < f.size() && f.at(i + n) == c)
            ++n;
        if (c == QLatin1Char('H') || c == QLatin1Char('h') || c == QLatin1Char('m')
            || c == QLatin1Char('s')) {
            if (n > 2)
                return false;
            Pieza::Tipo tipo = c == QLatin1Char('m')           ? Pieza::Minuto
                               : c == QLatin1Char('s')         ? Pieza::Segundo
                               : c == QLatin1Char('h') && doce ? Pieza::Hora12
                                                               : Pieza::Hora24;
            piezas_.push_back({tipo, int(n), {}});
            i += n;
        } else if (c == QLatin1Char('a') || c == QLatin1Char('A')) {
            // "AP", "ap", "A" or "a": the texts are whatever the locale writes for them.
            qsizetype largo = 1;
            if (i + 1 < f.size() && f.at(i + 1).toLower() == QLatin1Char('p'))
                largo = 2;
            const QString marca = f.mid(i, largo);
            // One in the morning and one in the afternoon are written out to learn the two marks.
            // If they are empty or equal they cannot tell the halves of the day apart, and the
            // form is left to Qt.
            am_ = aUtf8(locale_.toString(QTime(1, 0), marca));
            pm_ = aUtf8(locale_.toString(QTime(13, 0), marca));
            if (am_.empty() || pm_.empty() || am_ == pm_)
                return false;
            piezas_.push_back({Pieza::AmPm, 0, {}});
            i += largo;
        } else if (c.isLetter() || c == QLatin1Char('\'')) {
            return false;
        } else {
            const std::string literal = aUtf8(f.mid(i, n));
            // Neighbouring separators are joined, so that ". " is compared as one piece.
            if (!piezas_.empty() && piezas_.back().tipo == Pieza::Literal)
                piezas_.back().texto += literal;
            else
                piezas_.push_back({Pieza::Literal, 0, literal});
            i += n;
        }
    }
    return !piezas_.empty();
}

std::optional<qint32> LectorFilas::leerDia(std::string_view fecha)
{
    // Rows in a run mostly share their date, and this spares them the table lookup. Only good
    // dates are kept here, so a bad text between two equal dates does not disturb the shortcut.
    if (ultimoDia_ != FilaLeida::kSinDia && fecha == ultimaFecha_)
        return ultimoDia_;
    const qint32 dia = recordado(dias_, fecha, [this](const QString& texto) {
        const QDate d = locale_.toDate(texto, formatoFecha_);
        // Only what the writer's form gives back exactly: no other spelling of it.
        const bool bien = d.isValid() && locale_.toString(d, formatoFecha_) == texto;
        // A refusal is remembered too, so a repeated bad date is not parsed again.
        return bien ? qint32(d.toJulianDay()) : FilaLeida::kSinDia;
    });
    if (dia == FilaLeida::kSinDia)
        return std::nullopt;
    ultimaFecha_ = std::string(fecha);
    ultimoDia_ = dia;
    return dia;
}

// Walks the pieces and the text side by side; each piece must match at pos and moves it on. With
// "hh:mm:ss AP", "01:05:09 PM" gives 13 * 3600 + 5 * 60 + 9 = 47109.
std::optional<qint32> LectorFilas::leerSegundoRapido(std::string_view hora) const
{
    size_t pos = 0;
    // -1 marks that no hour was met, which is refused at the end; minutes and seconds missing from
    // the form count as 0.
    int horas = -1, minutos = 0, segundos = 0;
    bool tarde = false, conMarca = false;
    for (const Pieza& p : piezas_) {
        int valor = 0;
        switch (p.tipo) {
        case Pieza::Literal:
            if (hora.substr(pos, p.texto.size()) != p.texto)
                return std::nullopt;
            pos += p.texto.size();
            break;
        case Pieza::Hora24:
            if (!leerNumero(hora, pos, p.digitos, valor) || valor > 23)
                return std::nullopt;
            horas = valor;
            break;
        case Pieza::Hora12:
            if (!leerNumero(hora, pos, p.digitos, valor) || valor < 1 || valor > 12)
                return std::nullopt;
            // 12 becomes 0, so that the 12 added for the afternoon comes out right: 12:30 AM is
            // 0:30 and 12:30 PM is 12:30.
            horas = valor % 12;
            break;
        case Pieza::Minuto:
            if (!leerNumero(hora, pos, p.digitos, valor) || valor > 59)
                return std::nullopt;
            minutos = valor;
            break;
        case Pieza::Segundo:
            if (!leerNumero(hora, pos, p.digitos, valor) || valor > 59)
                return std::nullopt;
            segundos = valor;
            break;
        case Pieza::AmPm: {
            // The longer text first, in case one begins with the other.
            const bool amPrimero = am_.size() >= pm_.size();
            const std::string& a = amPrimero ? am_ : pm_;
            const std::string& b = amPrimero ? pm_ : am_;
            if (empiezaCon(hora, pos, a)) {
                // a holds the longer mark, which is the morning's only when amPrimero is set; the
                // flag turns the match back into a half of the day.
                tarde = !amPrimero;
                pos += a.size();
            } else if (empiezaCon(hora, pos, b)) {
                tarde = amPrimero;
                pos += b.size();
            } else {
                return std::nullopt;
            }
            conMarca = true;
            break;
        }
        }
    }
    // Text left over after the last piece makes the whole time unreadable.
    if (pos != hora.size() || horas < 0)
        return std::nullopt;
    if (conMarca && tarde)
        horas += 12;
    return horas * 3600 + minutos * 60 + segundos;
}

std::optional<qint32> LectorFilas::leerSegundoQt(std::string_view hora)
{
    const qint32 segundo = recordado(segundos_, hora, [this](const QString& texto) {
        const QTime t = locale_.toTime(texto, formatoHora_);
        const bool bien = t.isValid() && locale_.toString(t, formatoHora_) == texto;
        // -1 cannot be a real second, as those run from 0 to 86399, so it stands for an unreadable
        // text in the table. Fractions are cut off.
        return bien ? qint32(t.msecsSinceStartOfDay() / 1000) : -1;
    });
    if (segundo < 0)
        return std::nullopt;
    return segundo;
}

std::optional<qint32> LectorFilas::leerSegundo(std::string_view hora)
{
    // The form alone decides the path: a text the pieces refuse is not tried again with Qt.
    return rapido_ ? leerSegundoRapido(hora) : leerSegundoQt(hora);
}

FilaLeida LectorFilas::leer(std::string_view motor, std::string_view fecha,
                            std::string_view temperatura, std::string_view alarma,
                            std::string_view hora)
{
    FilaLeida f;
    const std::optional<qint32> dia = leerDia(fecha);
    // Day and second are set together or not at all, so a good date with a bad time leaves both at
    // their defaults. The time is not even read when the date fails.
    const std::optional<qint32> segundo = dia ? leerSegundo(hora) : std::nullopt;
    if (dia && segundo) {
        f.dia = *dia;
        f.segundo = *segundo;
    }
    if (const std::optional<double> g = leerGrados(temperatura))
        f.grados = *g;
    f.motor = codigoMotor(motor);
    f.alarma = codigoAlarma(alarma);
    return f;
}

// Takes an optional sign, digits and at most one point or comma: "+21,5" gives 21.5, and ",5" and
// "5." are read too. "1.234,5" is refused for its second separator, and blanks, letters and
// exponents are refused as well, so callers trim first if they want blanks allowed.
std::optional<double> leerGrados(std::string_view texto)
{
    constexpr size_t kLargoMaximo = 32;
    if (texto.empty() || texto.size() > kLargoMaximo)
        return std::nullopt;
    char copia[kLargoMaximo + 1];
    size_t n = 0, pos = 0;
    if (texto[0] == '+' || texto[0] == '-') {
        // A plus is left out of the copy because from_chars does not accept one.
        if (texto[0] == '-')
            copia[n++] = '-';
        pos = 1;
    }
    int enteros = 0, decimales = 0;
    bool separador = false;
    for (; pos < texto.size(); ++pos) {
        const char c = texto[pos];
        if (esDigito(c)) {
            (separador ? decimales : enteros) += 1;
            copia[n++] = c;
        } else if ((c == '.' || c == ',') && !separador) {
            separador = true;
            copia[n++] = '.';
        } else {
            return std::nullopt;
        }
    }
    if (enteros == 0 && decimales == 0)
        return std::nullopt;
    double valor = 0;
    // from_chars reads the C form whatever the process's locale says.
    const auto r = std::from_chars(copia, copia + n, valor);
    // The whole copy must have been used and the value be finite, or the text is no temperature.
    if (r.ec != std::errc() || r.ptr != copia + n || !std::isfinite(valor))
        return std::nullopt;
    return valor;
}

// The match is exact, case and blanks included; anything else, an empty text too, is kMotorOtro.
quint8 codigoMotor(std::string_view motor)
{
    if (motor == "Motor1")
        return kMotor1;
    if (motor == "Motor2")
        return kMotor2;
    if (motor == "Motor3")
        return kMotor3;
    return kMotorOtro;
}

// Exact as well: any other spelling, or none, falls to kAlarmaOtra instead of being taken for
// inactive.
quint8 codigoAlarma(std::string_view alarma)
{
    if (alarma == "Activada")
        return kAlarmaActivada;
    if (alarma == "Inactivo")
        return kAlarmaInactivo;
    return kAlarmaOtra;
}

} // namespace basestation
