#pragma once
// The five texts of a record read as a day, a second of the day, a temperature
// and two codes, never guessing: a date or a time is read only when it is exactly
// what the system's short date or time form writes for some date or time, a
// temperature only when it is a plain decimal number. Texts come as UTF-8 bytes,
// as the record file holds them.

#include <QLocale>
#include <QString>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace basestation {

// Series of the chart: the three motors of the vocabulary, and any other text.
enum : quint8 { kMotorOtro = 0, kMotor1 = 1, kMotor2 = 2, kMotor3 = 3 };
enum : quint8 { kAlarmaOtra = 0, kAlarmaActivada = 1, kAlarmaInactivo = 2 };

struct FilaLeida {
    static constexpr qint32 kSinDia = std::numeric_limits<qint32>::min();
    qint32 dia = kSinDia; // Julian day of Fecha
    qint32 segundo = -1;  // second of the day of Hora
    double grados = std::numeric_limits<double>::quiet_NaN();
    quint8 motor = kMotorOtro;
    quint8 alarma = kAlarmaOtra;

    bool conInstante() const { return dia != kSinDia && segundo >= 0; }
    bool conGrados() const { return !std::isnan(grados); }
};

class LectorFilas {
public:
    // formatoFecha and formatoHora in QLocale's notation, as the writer used them.
    LectorFilas(const QString& formatoFecha, const QString& formatoHora, const QLocale& locale);
    // With the forms the station windows write now (shell/reloj).
    static LectorFilas delSistema();

    std::optional<qint32> leerDia(std::string_view fecha);
    std::optional<qint32> leerSegundo(std::string_view hora);
    FilaLeida leer(std::string_view motor, std::string_view fecha, std::string_view temperatura,
                   std::string_view alarma, std::string_view hora);

    const QString& formatoFecha() const { return formatoFecha_; }
    const QString& formatoHora() const { return formatoHora_; }
    const QLocale& locale() const { return locale_; }

private:
    struct Pieza {
        enum Tipo { Literal, Hora24, Hora12, Minuto, Segundo, AmPm } tipo;
        int digitos = 0;
        std::string texto; // the literal's bytes
    };
    bool prepararPiezas();
    std::optional<qint32> leerSegundoRapido(std::string_view hora) const;
    std::optional<qint32> leerSegundoQt(std::string_view hora);

    QString formatoFecha_;
    QString formatoHora_;
    QLocale locale_;
    std::vector<Pieza> piezas_;
    bool rapido_ = false;
    std::string am_, pm_;

    // What each distinct text was read as.
    std::unordered_map<std::string, qint32> dias_;
    std::unordered_map<std::string, qint32> segundos_;
    std::string ultimaFecha_;
    qint32 ultimoDia_ = FilaLeida::kSinDia;
};

// A plain decimal number: an optional sign, digits, and a point or a comma with
// more digits; nothing else, no blank. "21." (a temperature cut short) is 21.
std::optional<double> leerGrados(std::string_view texto);
quint8 codigoMotor(std::string_view motor);
quint8 codigoAlarma(std::string_view alarma);

} // namespace basestation
