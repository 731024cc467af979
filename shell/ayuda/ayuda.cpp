/*
 * Registers a factory under each help window's name, so that the window registry can create the
 * windows by name. The factories that depend on the program's configuration carry their own copy
 * of the value they need.
 */
#include "ayuda.h"

#include "dibujos.h"
#include "frmacercade.h"
#include "frmayudasis.h"
#include "frminformacion.h"
#include "frmintegrantes.h"
#include "frmtema.h"

#include "shell/ventanas.h"

namespace shell {

namespace {
template <class Ventana> Ventana* nueva() { return new Ventana; }
} // namespace

void registrarAyuda(const ConfigAyuda& config)
{
    auto& v = Ventanas::instancia();
    v.registrar(QStringLiteral("frmAyudasis"), nueva<frmAyudasis>);
    v.registrar(QStringLiteral("frmAviaInt"), nueva<frmAviaInt>);
    v.registrar(QStringLiteral("frmAvisserial"), nueva<frmAvisserial>);
    v.registrar(QStringLiteral("frmGreg"), nueva<frmGreg>);
    // The width is copied into the lambda, because config is only a reference and may be gone when
    // the factory runs.
    v.registrar(QStringLiteral("frmVreg"),
                [ancho = config.anchoVreg] { return new frmVreg(ancho); });
    v.registrar(QStringLiteral("frmSS"), nueva<frmSS>);
    v.registrar(QStringLiteral("frmEliminar"), nueva<frmEliminar>);
    v.registrar(QStringLiteral("frmIntegrantes"), nueva<frmIntegrantes>);
    // The icon is drawn when the factory runs, not at registration; without the option the window
    // gets a null icon.
    v.registrar(QStringLiteral("frmInformacion"), [con = config.iconoInformacion] {
        return new frmInformacion(con ? iconoInformacion() : QIcon());
    });
    v.registrar(QStringLiteral("frmAcercade"), [con = config.imagenTierra] {
        return new frmAcercade(con ? imagenTierra() : QPixmap());
    });
}

} // namespace shell
