#include "ordenes.h"

#include "aplicacion.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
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

// As QCommandLineParser lays out its options: terms in a column, descriptions
// wrapped beside them within 79 columns.
QString textoSeccion(const SeccionAyuda& seccion)
{
    // A term longer than this has its description on the lines below it.
    constexpr qsizetype kTerminoMaximo = 32;
    qsizetype columna = 0;
    for (const EntradaAyuda& e : seccion.entradas)
        if (e.termino.size() <= kTerminoMaximo)
            columna = std::max(columna, e.termino.size());
    columna += 4;
    const qsizetype ancho = 79 - columna;
    QString texto = QLatin1Char('\n') + seccion.titulo + QStringLiteral(":\n");
    for (const EntradaAyuda& e : seccion.entradas) {
        QString linea = QStringLiteral("  ") + e.termino;
        if (e.termino.size() > kTerminoMaximo) {
            texto += linea + QLatin1Char('\n');
            linea = QString(columna, QLatin1Char(' '));
        } else {
            linea = linea.leftJustified(columna);
        }
        qsizetype ocupado = 0;
        for (const QString& palabra : e.descripcion.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (ocupado > 0 && ocupado + 1 + palabra.size() > ancho) {
                texto += linea + QLatin1Char('\n');
                linea = QString(columna, QLatin1Char(' '));
                ocupado = 0;
            }
            if (ocupado > 0) {
                linea += QLatin1Char(' ');
                ++ocupado;
            }
            linea += palabra;
            ocupado += palabra.size();
        }
        texto += linea + QLatin1Char('\n');
    }
    return texto;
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
    if (lector.isSet(ayuda)) {
        QString texto = lector.helpText();
        for (const SeccionAyuda& seccion : linea.secciones)
            texto += textoSeccion(seccion);
        texto += textoSeccion(
            {QStringLiteral("Estado de salida"),
             {{QStringLiteral("0"), QStringLiteral("El programa terminó bien.")},
              {QStringLiteral("1"), QStringLiteral("No se pudo abrir la pantalla.")},
              {QStringLiteral("2"), QStringLiteral("La línea de órdenes no vale.")}}});
        return {0, texto};
    }
    if (lector.isSet(version))
        return {0, QCoreApplication::applicationName() + QLatin1Char(' ')
                       + QCoreApplication::applicationVersion() + QLatin1Char('\n')};
    if (!lector.positionalArguments().isEmpty())
        return error(QStringLiteral("Argumento no esperado: %1")
                         .arg(lector.positionalArguments().constFirst()));
    for (const OpcionOrden& o : linea.opciones) {
        if (lector.isSet(o.nombre) && lector.value(o.nombre).isEmpty())
            return error(QStringLiteral("La opción --%1 necesita un valor.").arg(o.nombre));
        if (lector.isSet(o.nombre) && o.comprobar) {
            const QString valor = lector.value(o.nombre);
            const QString motivo = o.comprobar(valor);
            if (!motivo.isEmpty())
                return error(QStringLiteral("La opción --%1 no admite «%2»: %3.")
                                 .arg(o.nombre, valor, motivo));
        }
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
