#include "fieldstation/internet/frminternet.h"
#include "fieldstation/serial/frmcontrol.h"
#include "shell/aplicacion.h"
#include "shell/ayuda/ayuda.h"
#include "shell/frmentrada.h"
#include "shell/ventanas.h"

#include <QApplication>

namespace {

void registrarVentanas()
{
    auto& v = shell::Ventanas::instancia();
    v.registrar(QStringLiteral("frmEntrada"), [] {
        shell::ConfigEntrada config;
        config.segundos = 15;
        config.alineacion = Qt::AlignLeft;
        return new shell::frmEntrada(config);
    });
    v.registrar(QStringLiteral("frmControl"), [] { return new fieldstation::frmControl; });
    v.registrar(QStringLiteral("frmInternet"), [] { return new fieldstation::frmInternet; });
    shell::ConfigAyuda ayuda;
    ayuda.anchoVreg = 6825;
    shell::registrarAyuda(ayuda);
}

} // namespace

int main(int argc, char* argv[])
{
    shell::prepararEntorno();
    QApplication app(argc, argv);
    shell::prepararAplicacion(app, "fieldstation");
    registrarVentanas();
    shell::mostrar(QStringLiteral("frmEntrada"));
    return app.exec();
}
