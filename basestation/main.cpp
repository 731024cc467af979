#include "basestation/internet/frminternet.h"
#include "basestation/records/frmregistros.h"
#include "basestation/records/frmtabla.h"
#include "basestation/serial/frmcontrol.h"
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
        config.segundos = 10;
        config.colorRegresivo = QColor(255, 0, 0);
        config.alineacion = Qt::AlignHCenter;
        return new shell::frmEntrada(config);
    });
    v.registrar(QStringLiteral("frmControl"), [] { return new basestation::frmControl; });
    v.registrar(QStringLiteral("frmInternet"), [] { return new basestation::frmInternet; });
    v.registrar(QStringLiteral("frmRegistros"), [] { return new basestation::frmRegistros; });
    v.registrar(QStringLiteral("frmTabla"), [] { return new basestation::frmTabla; });
    shell::ConfigAyuda ayuda;
    ayuda.imagenTierra = true;
    ayuda.iconoInformacion = true;
    ayuda.anchoVreg = 6810;
    shell::registrarAyuda(ayuda);
}

} // namespace

int main(int argc, char* argv[])
{
    shell::prepararEntorno();
    QApplication app(argc, argv);
    shell::prepararAplicacion(app, "basestation");
    registrarVentanas();
    shell::mostrar(QStringLiteral("frmEntrada"));
    return app.exec();
}
