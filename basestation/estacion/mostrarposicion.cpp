#include "mostrarposicion.h"

#include "basestation/records/barraenlace.h"
#include "basestation/records/enlace.h"
#include "shell/reloj.h"

namespace basestation {

void MostrarPosicion(BarraEnlace* datControl)
{
    EnlaceRegistros& registros = datControl->Recordset();
    // AbsolutePosition is -1 without a current row, which shows as 0.
    const qint64 posicion = registros.AbsolutePosition() + 1;
    datControl->setCaption(shell::textoNumero(posicion) + QLatin1Char('/')
                           + shell::textoNumero(registros.RecordCount()));
}

} // namespace basestation
