#pragma once
// The command line of both programs, read before any window exists. Each option
// stands for one environment variable of the settings: given, it sets that
// variable (so it wins over a value set outside), and every place that reads
// the setting sees it.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace shell {

struct OpcionOrden {
    QString nombre;       // --nombre VALOR
    QString valor;        // the value's name in the help, e.g. "ARCHIVO"
    QString descripcion;  // one line of the help
    const char* variable; // what the option sets, e.g. "BASESTATION_DB"
    // Why the value is wrong ("debe ser ..."), empty when it is right; none: any value.
    QString (*comprobar)(const QString& valor) = nullptr;
};

// A part of the help after the options: a heading and its terms, one a line.
struct EntradaAyuda {
    QString termino; // e.g. "BASESTATION_DB"
    QString descripcion;
};
struct SeccionAyuda {
    QString titulo; // e.g. "Variables de entorno"
    QList<EntradaAyuda> entradas;
};

struct LineaDeOrdenes {
    QString descripcion; // the help's first line
    QList<OpcionOrden> opciones;
    QList<SeccionAyuda> secciones = {};
};

struct ResultadoOrdenes {
    std::optional<int> salida; // set: the program prints texto and ends with this code
    QString texto;             // standard output when salida is 0, standard error otherwise
};

// Reads argumentos (the program's path first) with the running application's
// translator; sets the variables of the options given unless it ends the program.
ResultadoOrdenes interpretarOrdenes(const QStringList& argumentos, const LineaDeOrdenes& linea);

// For main, before QApplication: --help and --version print and give 0, a wrong
// command line prints why and gives 2; otherwise the options given are in the
// environment and nothing is returned. Needs no display.
std::optional<int> leerOrdenes(int argc, char* argv[], const char* programa,
                               const LineaDeOrdenes& linea);

} // namespace shell
