/*
 * Offers the choice between the serial and the Internet station window and opens one of them.
 * Either the button does so at once, or tmrControl counts down second by second and opens
 * whichever option is checked at the end. The controls are built before Form_Load() sets the start
 * values and starts the timer. The window is hidden, not closed, once a choice is made.
 */
#include "frmentrada.h"

#include "aplicacion.h"
#include "controles.h"
#include "twips.h"
#include "ventanas.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace shell {

frmEntrada::frmEntrada(const ConfigEntrada& config, QWidget* parent) : QWidget(parent)
{
    crearControles(config);
    Form_Load(config);
}

void frmEntrada::crearControles(const ConfigEntrada& config)
{
    setObjectName(QStringLiteral("frmEntrada"));
    setWindowTitle(QStringLiteral("Entrada al Sistema"));
    tamanoCliente(this, 4950, 2730);
    situar(this, 4830, 3510);

    lblCodigo = crear<QLabel>(this, "lblCodigo", QStringLiteral("Seleccione la opcion a entrar"));
    lblCodigo->setFont(fuente(QStringLiteral("MS Sans Serif"), 9.75));
    colocarAjustado(lblCodigo, 1080, 240);

    optSerial = crear<QRadioButton>(this, "optSerial", QStringLiteral("Via Serial"));
    colocar(optSerial, 1800, 480, 1215, 495);
    optInternet = crear<QRadioButton>(this, "optInternet", QStringLiteral("Via Internet"));
    colocar(optInternet, 1800, 960, 1215, 495);

    lblRegresivo = crear<QLabel>(this, "lblRegresivo");
    lblRegresivo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblRegresivo->setAlignment(config.alineacion | Qt::AlignVCenter);
    if (config.colorRegresivo.isValid())
        colorTexto(lblRegresivo, config.colorRegresivo);
    colocar(lblRegresivo, 1560, 1560, 1815, 255);

    cmdAceptar = crear<QPushButton>(this, "cmdAceptar", QStringLiteral("&Aceptar"));
    colocar(cmdAceptar, 1800, 2040, 1215, 375);
    botonPredeterminado(this, cmdAceptar);
    connect(cmdAceptar, &QPushButton::clicked, this, &frmEntrada::cmdAceptar_clicked);

    tmrControl = crear<QTimer>(this, "tmrControl");
    tmrControl->setInterval(1000);
    connect(tmrControl, &QTimer::timeout, this, &frmEntrada::tmrControl_timeout);
}

void frmEntrada::Form_Load(const ConfigEntrada& config)
{
    // The two radio buttons share a parent and so exclude each other; with one checked from the
    // start there is always a choice.
    optSerial->setChecked(true);
    Segundos_ = config.segundos;
    // Padded to two digits, so 5 shows as 00:00:05. The tick writes the same form and compares it.
    lblRegresivo->setText(QStringLiteral("00:00:%1").arg(Segundos_, 2, 10, QLatin1Char('0')));
    tmrControl->start();
}

void frmEntrada::tmrControl_timeout()
{
    --Segundos_;
    lblRegresivo->setText(QStringLiteral("00:00:%1").arg(Segundos_, 2, 10, QLatin1Char('0')));
    // From 10 seconds, the tenth tick shows 00:00:00 and opens the window. The count is lowered
    // before this test, so it has to start at 1 or more.
    if (lblRegresivo->text() == QLatin1String("00:00:00")) {
        if (optSerial->isChecked())
            mostrar(QStringLiteral("frmControl"));
        if (optInternet->isChecked())
            mostrar(QStringLiteral("frmInternet"));
        hide();
    }
    // The countdown ends at any tick that finds the window hidden, whether by the lines above or
    // because it has not been shown yet.
    if (!isVisible())
        tmrControl->stop();
}

void frmEntrada::cmdAceptar_clicked()
{
    if (optSerial->isChecked()) {
        hide();
        mostrar(QStringLiteral("frmControl"));
    } else if (optInternet->isChecked()) {
        hide();
        mostrar(QStringLiteral("frmInternet"));
    }
}

} // namespace shell
