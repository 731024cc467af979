/*
 * Builds and shows the programs' windows by name for the desktop tests. Names found in a table of
 * factories give a new window owned by the caller; other names go to the window registry, which
 * keeps what it loads. prepararVentanas has to run first, because it sets the environment and
 * registers the help windows.
 */
#include "ventanasprogramas.h"

#include "basestation/analisis/grafico/frmgrafico.h"
#include "basestation/internet/frminternet.h"
#include "basestation/records/frmregistros.h"
#include "basestation/serial/frmcontrol.h"
#include "basestation/tabla/frmtabla.h"
#include "fieldstation/internet/frminternet.h"
#include "fieldstation/serial/frmcontrol.h"
#include "shell/aplicacion.h"
#include "shell/ayuda/ayuda.h"
#include "shell/frmentrada.h"
#include "shell/ventanas.h"

#include <QApplication>
#include <QHash>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace pruebas {

namespace {

using Fabrica = std::function<QWidget*()>;

shell::frmEntrada* entrada(const QColor& color, int segundos)
{
    shell::ConfigEntrada config;
    config.colorRegresivo = color;
    config.segundos = segundos;
    return new shell::frmEntrada(config);
}

const QHash<QString, Fabrica>& fabricas()
{
    // The table stores functions, not windows, so nothing is constructed until a name is asked
    // for, and each request gives a new window.
    static const QHash<QString, Fabrica> todas{
        {QStringLiteral("base/frmEntrada"), [] { return entrada(QColor(255, 0, 0), 10); }},
        {QStringLiteral("base/frmControl"), [] { return new basestation::frmControl; }},
        {QStringLiteral("base/frmInternet"), [] { return new basestation::frmInternet; }},
        {QStringLiteral("base/frmRegistros"), [] { return new basestation::frmRegistros; }},
        {QStringLiteral("base/frmTabla"), [] { return new basestation::frmTabla; }},
        {QStringLiteral("base/frmGrafico"), [] { return new basestation::frmGrafico; }},
        {QStringLiteral("campo/frmEntrada"), [] { return entrada(QColor(), 15); }},
        {QStringLiteral("campo/frmControl"), [] { return new fieldstation::frmControl; }},
        {QStringLiteral("campo/frmInternet"), [] { return new fieldstation::frmInternet; }},
    };
    return todas;
}

} // namespace

QStringList nombresDeVentanas()
{
    QStringList nombres = fabricas().keys();
    // QHash returns its keys in no fixed order; sorting keeps the test rows the same from run to
    // run.
    nombres.sort();
    for (const char* ayuda :
         {"frmAyudasis", "frmAviaInt", "frmAvisserial", "frmGreg", "frmVreg", "frmSS",
          "frmEliminar", "frmInformacion", "frmIntegrantes", "frmAcercade"})
        nombres << QString::fromLatin1(ayuda);
    return nombres;
}

void prepararVentanas(const QTemporaryDir& carpeta)
{
    qputenv("BASESTATION_DB", carpeta.filePath(QStringLiteral("T.mdb")).toLocal8Bit());
    // The path lies in the temporary folder, where nothing here creates it, so opening the line
    // finds no device.
    const QByteArray sinCom1
        = carpeta
              .filePath(QStringLiteral("serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"))
              .toLocal8Bit();
    qputenv("BASESTATION_COM1", sinCom1);
    qputenv("FIELDSTATION_COM1", sinCom1);
    QTcpServer libre;
    // The system picks the port, and the listener is closed below so that a window can take it. If
    // listening fails, the variable keeps its earlier value.
    if (libre.listen(QHostAddress::LocalHost))
        qputenv("BASESTATION_PORT", QByteArray::number(libre.serverPort()));
    libre.close();
    shell::prepararAplicacion(*qApp, "basestation");
    shell::ConfigAyuda ayuda;
    ayuda.imagenTierra = true;
    ayuda.iconoInformacion = true;
    shell::registrarAyuda(ayuda);
}

QWidget* mostrarVentana(const QString& nombre, std::unique_ptr<QWidget>& propia)
{
    QWidget* w = nullptr;
    if (fabricas().contains(nombre)) {
        // A window already held by propia is deleted here.
        propia.reset(fabricas().value(nombre)());
        propia->show();
        w = propia.get();
    } else {
        w = shell::mostrar(nombre);
    }
    // A window that is not exposed in time also gives null, though propia or the registry still
    // owns it.
    return w && QTest::qWaitForWindowExposed(w) ? w : nullptr;
}

} // namespace pruebas
