#include "eleccionpuerto.h"

#include "shell/bitacora.h"
#include "shell/sistema/plataforma.h"

#include <QCoreApplication>
#include <QSettings>

namespace shell {

namespace {

const QString kDispositivo = QStringLiteral("puertoSerie/dispositivo");
const QString kBaudios = QStringLiteral("puertoSerie/baudios");
const QString kSilencio = QStringLiteral("puertoSerie/silencioMs");
constexpr int kSilencioMaximo = 1000;
constexpr int kReintentoMinimo = 10;
constexpr int kReintentoMaximo = 3600 * 1000;

// The platform's usual place, per program: ~/.config/Calimbra/basestation.conf
// on Linux, the registry on Windows.
QSettings configuracion()
{
    const QString organizacion = QCoreApplication::organizationName().isEmpty()
                                     ? QStringLiteral("Calimbra")
                                     : QCoreApplication::organizationName();
    return QSettings(organizacion, QCoreApplication::applicationName());
}

} // namespace

EleccionPuerto::EleccionPuerto(const QString& variable) : variable_(variable) { }

QString EleccionPuerto::valorVariable() const
{
    return qEnvironmentVariable(qPrintable(variable_));
}

QString EleccionPuerto::predeterminado() { return sistema::primerPuertoSerie(); }

int EleccionPuerto::reintentoMs(const QLoggingCategory& categoria) const
{
    const QString nombre = variable_ + QStringLiteral("_RETRY_MS");
    const QString texto = qEnvironmentVariable(qPrintable(nombre));
    if (texto.isEmpty())
        return LineaSerie::reintentoPredeterminadoMs;
    bool bien = false;
    const int ms = texto.trimmed().toInt(&bien);
    if (bien && ms >= kReintentoMinimo && ms <= kReintentoMaximo)
        return ms;
    bitacora::fallo(categoria, QStringLiteral("%1=%2 no es válido (de %3 a %4 milisegundos): se "
                                              "reintenta abrir el puerto cada %5 ms.")
                                   .arg(nombre, texto)
                                   .arg(kReintentoMinimo)
                                   .arg(kReintentoMaximo)
                                   .arg(LineaSerie::reintentoPredeterminadoMs));
    return LineaSerie::reintentoPredeterminadoMs;
}

EleccionPuerto::Origen EleccionPuerto::origen() const
{
    if (!valorVariable().isEmpty())
        return Origen::Variable;
    return recordados().dispositivo.isEmpty() ? Origen::Predeterminado : Origen::Recordado;
}

AjustesPuerto EleccionPuerto::recordados() const
{
    const QSettings s = configuracion();
    AjustesPuerto a;
    a.dispositivo = s.value(kDispositivo).toString().trimmed();
    // A value edited by hand that makes no sense falls back to the default.
    const int baudios = s.value(kBaudios, a.baudios).toInt();
    if (LineaSerie::velocidades().contains(baudios))
        a.baudios = baudios;
    const int silencio = s.value(kSilencio, 0).toInt();
    if (silencio > 0 && silencio <= kSilencioMaximo)
        a.silencioMs = silencio;
    return a;
}

AjustesPuerto EleccionPuerto::ajustes() const
{
    AjustesPuerto a = recordados();
    const QString variable = valorVariable();
    if (!variable.isEmpty())
        a.dispositivo = variable;
    else if (a.dispositivo.isEmpty())
        a.dispositivo = predeterminado();
    return a;
}

void EleccionPuerto::recordar(const AjustesPuerto& ajustes) const
{
    QSettings s = configuracion();
    if (!ajustes.dispositivo.trimmed().isEmpty())
        s.setValue(kDispositivo, ajustes.dispositivo.trimmed());
    s.setValue(kBaudios, ajustes.baudios);
    s.setValue(kSilencio, qBound(0, ajustes.silencioMs, kSilencioMaximo));
    s.sync();
}

} // namespace shell
