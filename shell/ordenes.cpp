#include "ordenes.h"

#include "aplicacion.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace shell {

namespace {

// Options that QApplication takes for itself (and removes after this reading):
// accepted here, never listed.
const char* const kDeQtConValor[] = {"platform",
                                     "platformpluginpath",
                                     "platformtheme",
                                     "plugin",
                                     "qwindowgeometry",
                                     "qwindowicon",
                                     "qwindowtitle",
                                     "display",
                                     "geometry",
                                     "style",
                                     "stylesheet",
                                     "session",
                                     "name",
                                     "title"};
const char* const kDeQtSinValor[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

QCommandLineOption oculta(const char* nombre, bool conValor)
{
    QCommandLineOption opcion(QString::fromLatin1(nombre));
    if (conValor)
        opcion.setValueName(QStringLiteral("valor"));
    opcion.setFlags(QCommandLineOption::HiddenFromHelp);
    return opcion;
}

ResultadoOrdenes error(const QString& motivo)
{
    return {
        2,
        motivo
            + QStringLiteral("\nPruebe «%1 --help».\n").arg(QCoreApplication::applicationName())};
}

} // namespace

ResultadoOrdenes interpretarOrdenes(const QStringList& argumentos, const LineaDeOrdenes& linea)
{
    QCommandLineParser lector;
    // Qt's own options are written with one dash (-platform offscreen).
    lector.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    lector.setApplicationDescription(linea.descripcion);
    const QCommandLineOption ayuda({QStringLiteral("h"), QStringLiteral("help")},
                                   QStringLiteral("Muestra esta ayuda y termina."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Muestra la versión y termina."));
    lector.addOption(ayuda);
    lector.addOption(version);
    for (const OpcionOrden& o : linea.opciones)
        lector.addOption(QCommandLineOption(o.nombre, o.descripcion, o.valor));
    for (const char* nombre : kDeQtConValor)
        lector.addOption(oculta(nombre, true));
    for (const char* nombre : kDeQtSinValor)
        lector.addOption(oculta(nombre, false));

    if (!lector.parse(argumentos))
        return error(lector.errorText());
    if (lector.isSet(ayuda))
        return {0, lector.helpText()};
    if (lector.isSet(version))
        return {0, QCoreApplication::applicationName() + QLatin1Char(' ')
                       + QCoreApplication::applicationVersion() + QLatin1Char('\n')};
    if (!lector.positionalArguments().isEmpty())
        return error(QStringLiteral("Argumento no esperado: %1")
                         .arg(lector.positionalArguments().constFirst()));
    for (const OpcionOrden& o : linea.opciones) {
        if (lector.isSet(o.nombre) && lector.value(o.nombre).isEmpty())
            return error(QStringLiteral("La opción --%1 necesita un valor.").arg(o.nombre));
    }
    // Only once the whole line is right: a wrong line changes nothing.
    for (const OpcionOrden& o : linea.opciones) {
        if (lector.isSet(o.nombre))
            qputenv(o.variable, lector.value(o.nombre).toLocal8Bit());
    }
    return {};
}

std::optional<int> leerOrdenes(int argc, char* argv[], const char* programa,
                               const LineaDeOrdenes& linea)
{
    QStringList argumentos;
    for (int i = 0; i < argc; ++i)
        argumentos << QString::fromLocal8Bit(argv[i]);
    QCoreApplication::setApplicationName(QString::fromLatin1(programa));
    QCoreApplication::setApplicationVersion(QStringLiteral(ESTACIONES_VERSION));
    // Qt's Spanish texts need an application object; a plain one for the time of
    // the reading, so that --help works without a display.
    std::unique_ptr<QCoreApplication> nucleo;
    if (!QCoreApplication::instance())
        nucleo = std::make_unique<QCoreApplication>(argc, argv);
    cargarTraduccionQt(*QCoreApplication::instance());
    const ResultadoOrdenes r = interpretarOrdenes(argumentos, linea);
    if (r.salida) {
        const QByteArray texto = r.texto.toLocal8Bit();
        std::fputs(texto.constData(), *r.salida == 0 ? stdout : stderr);
    }
    return r.salida;
}

} // namespace shell
