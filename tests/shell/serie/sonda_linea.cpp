// Opens one device with the serial line of the programs and prints its state
// and reason: the test runs it as another user than itself.

#include "shell/serie/lineaserie.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    shell::LineaSerie linea;
    linea.abrir(QString::fromLocal8Bit(argv[1]));
    QTextStream salida(stdout);
    salida << shell::textoEstado(linea.estado()) << '\n' << linea.error() << '\n';
    return 0;
}
