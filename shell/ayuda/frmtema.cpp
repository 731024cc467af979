/*
 * Implements the six help topic windows as one class, frmTema, fed with different data. Each tema
 * function returns a window's name, caption, size, place, control positions and lines; the small
 * subclasses pass that to the base constructor, which builds the controls and then loads the text.
 * Aceptar leads back to the topic chooser. frmSS alone adds a control of its own, a button that
 * ends the program.
 */
#include "frmtema.h"

#include "comun.h"
#include "cuadrotexto.h"

#include "shell/aplicacion.h"
#include "shell/controles.h"
#include "shell/twips.h"
#include "shell/ventanas.h"

#include <QPushButton>

namespace shell {

namespace {

// Every topic opens with these lines, the record topics included.
const QString kEntrada
    = QStringLiteral("Para entrar a sistema via internet, siga los siguiente pasos:");
// These shared lines are set up before main starts, so a topic window must not be built from
// another file's static initialiser, which may run earlier. A change here shows in each topic that
// uses the constant.
const QString kPaso1 = QStringLiteral("1).-Posicionese en el Menu-->Ver");
const QString kPaso2 = QStringLiteral("2).-Dar en clic en el Menu-->Ver");

// The values are positional. After name and caption come width 5280, height 5160, left 2670 and
// top 2715, then the text box and the button, each as left, top, width and height, and last the
// lines. Swapping two numbers still compiles and only shows on screen.
DatosTema temaAviaInt()
{
    return {QStringLiteral("frmAviaInt"),
            QStringLiteral("Ayuda para Comunicarse via Internet"),
            5280,
            5160,
            2670,
            2715,
            {480, 720, 4335, 2895},
            {1800, 3960, 1215, 495},
            {kEntrada, kPaso1, kPaso2, QStringLiteral("3).-Seleccionar Via Internet"),
             QStringLiteral("4).-Dar un clic en Ver--> Via Internet"),
             QStringLiteral("5).- Se mostrara la ventana para comunicarse Via Internet"),
             QStringLiteral("en donde se podra conectar a la Red.")}};
}

// The text box sits 120 twips higher than in temaAviaInt, and so does the button: 600 against 720,
// and 3840 against 3960.
DatosTema temaAvisserial()
{
    return {QStringLiteral("frmAvisserial"),
            QStringLiteral("Ayuda para Comunicarse via Serial"),
            5250,
            5160,
            4530,
            4050,
            {480, 600, 4335, 2895},
            {1800, 3840, 1215, 495},
            {kEntrada, kPaso1, kPaso2, QStringLiteral("3).-Seleccionar Via Internet"),
             QStringLiteral("4).-Dar un clic en Ver--> Via Serial"),
             QStringLiteral("5).- Se mostrara la ventana para comunicarse Via Serial"),
             QStringLiteral("en donde se podra conectar a la Red.")}};
}

// One string is one line of the box, so a sentence that runs on is split by hand to suit the 5175
// twips of width.
DatosTema temaGreg()
{
    return {QStringLiteral("frmGreg"),
            QStringLiteral("Ayuda para Guardar Registros"),
            7200,
            5085,
            3300,
            2745,
            {1080, 600, 5175, 2895},
            {3120, 3720, 1215, 495},
            {kEntrada, kPaso1, kPaso2,
             QStringLiteral("3).-Dar un clic en Ver--> Via Internet 0 Via Serial"),
             QStringLiteral("4).- Se mostrara la ventana que haya selecionado "),
             QStringLiteral("para guardar el registro, posisionese"),
             QStringLiteral("en el boton Guardar Registro"),
             QStringLiteral("5).- De un clic sobre el boton"),
             QStringLiteral("Nota: Si desea Guardar mas registros sigas los pasos apartir"),
             QStringLiteral("del paso 5 ")}};
}

// Only the width comes from the caller. It should stay above 1080 + 5175 = 6255, where the text
// box ends, or the window cuts the box off; the default of 6810 in ConfigAyuda leaves 555 to
// spare.
DatosTema temaVreg(int anchoCliente)
{
    return {QStringLiteral("frmVreg"),
            QStringLiteral("Ayuda para Ver Registros"),
            anchoCliente,
            4995,
            4020,
            3150,
            {1080, 600, 5175, 2895},
            {3120, 3720, 1215, 495},
            {kEntrada, kPaso1, kPaso2, QStringLiteral("3).-Seleccionar Registros"),
             QStringLiteral("4).-Dar un clic en Ver--> Registros"),
             QStringLiteral("5).- Se mostrara la ventana que donde se encuentran los registros")}};
}

// The height of 5205 leaves room for the second button that frmSS adds below Aceptar.
DatosTema temaSS()
{
    // The first step is spelled out because its wording differs from kPaso1, so an edit to that
    // constant does not reach this window.
    return {QStringLiteral("frmSS"),
            QStringLiteral("Ayuda para Salir del Sistema"),
            6270,
            5205,
            3375,
            3105,
            {600, 480, 5175, 2895},
            {2640, 3600, 1215, 495},
            {kEntrada, QStringLiteral("1).-Posicionese en Menu-->Ver"), kPaso2,
             QStringLiteral("3).-Seleccionar Via Internet o Via Serial"),
             QStringLiteral("4).-Dar un clic en Ver--> Via Internet o Via Serial"),
             QStringLiteral("5).-Se mostrara la ventana que haya seleccionado"),
             QStringLiteral("6).-Posicionese en el boton Salir ,"),
             QStringLiteral("7).-Dar un clic sobre el Boton Salir"),
             QStringLiteral("Nota: Si dese salir del Sistema en este momento, presione el boton"),
             QStringLiteral("Salir que se encuentra en esta Ventana")}};
}

// The lowest of the six windows: the text box ends at 240 + 2895 = 3135, the button runs from 3360
// to 3855, and the client area stops at 4245.
DatosTema temaEliminar()
{
    return {QStringLiteral("frmEliminar"),
            QStringLiteral("Ayuda para Eliminar Registros"),
            6240,
            4245,
            3375,
            3120,
            {480, 240, 5175, 2895},
            {2520, 3360, 1215, 495},
            {kEntrada, kPaso1, kPaso2, QStringLiteral("3).-Seleccionar Registros"),
             QStringLiteral("4).-Dar un clic en Ver--> Registros"),
             QStringLiteral("5).- Se mostrara la ventana donde se encuntran los registros"),
             QStringLiteral("desplase la base de datos por medio de los botones de avance,"),
             QStringLiteral("hasta encontrar el registro que desea eliminar,"),
             QStringLiteral("6).- Al encontrar el registro solo de un clic sobre el boton "),
             QStringLiteral("Eliminar"),
             QStringLiteral("Nota: Si desea eliminar mas registros sigas los pasos apartir"),
             QStringLiteral("del paso 6 ")}};
}

} // namespace

// datos is usually a temporary that dies when this constructor returns. Both calls use it before
// then, and nothing may keep a reference to it for later.
frmTema::frmTema(const DatosTema& datos, QWidget* parent) : QWidget(parent)
{
    crearControles(datos);
    Form_Load(datos);
}

void frmTema::crearControles(const DatosTema& datos)
{
    // The name matters beyond display: it is the one the chooser's table uses for this topic.
    ayuda::prepararVentana(this, datos.nombre, datos.titulo, datos.ancho, datos.alto, datos.left,
                           datos.top);

    txtAyudaint = crear<CuadroTexto>(this, "txtAyudaint");
    txtAyudaint->setReadOnly(true);
    // A disabled box takes no focus, which leaves it to the buttons.
    txtAyudaint->setEnabled(false);
    colocar(txtAyudaint, datos.texto);
    // No label stands beside the box, so screen readers get its name from here.
    txtAyudaint->setAccessibleName(QStringLiteral("Texto de la ayuda"));

    cmAcaptar = crear<QPushButton>(this, "cmAcaptar", QStringLiteral("&Aceptar"));
    colocar(cmAcaptar, datos.aceptar);
    botonPredeterminado(this, cmAcaptar);
    // Escape only closes the window; it does not pass through cmAcaptar_clicked, which asks for
    // the chooser.
    cerrarConEscape(this);
    connect(cmAcaptar, &QPushButton::clicked, this, &frmTema::cmAcaptar_clicked);
}

void frmTema::Form_Load(const DatosTema& datos)
{
    txtAyudaint->setText(ayuda::unirLineas(datos.lineas));
}

// The text must match the name frmAyudasis gives itself, letter for letter; the compiler cannot
// check it.
void frmTema::cmAcaptar_clicked() { ocultarYMostrar(this, QStringLiteral("frmAyudasis")); }

// The subclasses differ only in their data, and the temporary lives until the base constructor has
// finished.
frmAviaInt::frmAviaInt(QWidget* parent) : frmTema(temaAviaInt(), parent) { }
frmAvisserial::frmAvisserial(QWidget* parent) : frmTema(temaAvisserial(), parent) { }
frmGreg::frmGreg(QWidget* parent) : frmTema(temaGreg(), parent) { }
frmVreg::frmVreg(int anchoCliente, QWidget* parent) : frmTema(temaVreg(anchoCliente), parent) { }
frmEliminar::frmEliminar(QWidget* parent) : frmTema(temaEliminar(), parent) { }

// The base constructor has already built and filled the window here, so Salir comes after Aceptar
// in the tab order, and Aceptar keeps the Enter key.
frmSS::frmSS(QWidget* parent) : frmTema(temaSS(), parent)
{
    cmdSalir = crear<QPushButton>(this, "cmdSalir", QStringLiteral("&Salir"));
    // Same left edge and size as Aceptar, which ends at 3600 + 495 = 4095, so 105 twips separate
    // the two.
    colocar(cmdSalir, {2640, 4200, 1215, 495});
    connect(cmdSalir, &QPushButton::clicked, this, &frmSS::cmdSalir_clicked);
}

// Ends the whole program, not just this help window, as the topic's closing note tells the reader.
void frmSS::cmdSalir_clicked() { terminarPrograma(); }

} // namespace shell
