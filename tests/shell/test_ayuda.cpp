/*
 * Works the help windows as a user would, with clicks and keys, and compares their texts, places
 * and behaviour with the tables kept here. Before each test, init closes what is open, registers
 * the windows again and zeroes the counters, so no test depends on another. Most topic tests go
 * through elegir, which puts a text into the chooser and accepts it; the topic window is then
 * looked up by name with shell::cargada. A counted frmControl and a counted end of program show
 * what the buttons set off. Expected places are written in twips and turned into pixels by
 * enPixeles.
 */
#include "shell/aplicacion.h"
#include "shell/ayuda/ayuda.h"
#include "shell/ayuda/cuadrotexto.h"
#include "shell/ayuda/dibujos.h"
#include "shell/twips.h"
#include "shell/ventanas.h"
#include "tests/common/avisosgrabados.h"
#include "tests/common/ventanasprueba.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSysInfo>
#include <QtTest>

using pruebas::AvisosGrabados;
using shell::CuadroTexto;

namespace {

// The topic and information texts, one entry a line.
const QHash<QString, QStringList> kLineas = {
    {QStringLiteral("frmAviaInt"),
     {QStringLiteral("Para entrar a sistema via internet, siga los siguiente pasos:"),
      QStringLiteral("1).-Posicionese en el Menu-->Ver"),
      QStringLiteral("2).-Dar en clic en el Menu-->Ver"),
      QStringLiteral("3).-Seleccionar Via Internet"),
      QStringLiteral("4).-Dar un clic en Ver--> Via Internet"),
      QStringLiteral("5).- Se mostrara la ventana para comunicarse Via Internet"),
      QStringLiteral("en donde se podra conectar a la Red.")}},
    {QStringLiteral("frmAvisserial"),
     {QStringLiteral("Para entrar a sistema via internet, siga los siguiente pasos:"),
      QStringLiteral("1).-Posicionese en el Menu-->Ver"),
      QStringLiteral("2).-Dar en clic en el Menu-->Ver"),
      QStringLiteral("3).-Seleccionar Via Internet"),
      QStringLiteral("4).-Dar un clic en Ver--> Via Serial"),
      QStringLiteral("5).- Se mostrara la ventana para comunicarse Via Serial"),
      QStringLiteral("en donde se podra conectar a la Red.")}},
    {QStringLiteral("frmGreg"),
     {QStringLiteral("Para entrar a sistema via internet, siga los siguiente pasos:"),
      QStringLiteral("1).-Posicionese en el Menu-->Ver"),
      QStringLiteral("2).-Dar en clic en el Menu-->Ver"),
      QStringLiteral("3).-Dar un clic en Ver--> Via Internet 0 Via Serial"),
      QStringLiteral("4).- Se mostrara la ventana que haya selecionado "),
      QStringLiteral("para guardar el registro, posisionese"),
      QStringLiteral("en el boton Guardar Registro"),
      QStringLiteral("5).- De un clic sobre el boton"),
      QStringLiteral("Nota: Si desea Guardar mas registros sigas los pasos apartir"),
      QStringLiteral("del paso 5 ")}},
    {QStringLiteral("frmVreg"),
     {QStringLiteral("Para entrar a sistema via internet, siga los siguiente pasos:"),
      QStringLiteral("1).-Posicionese en el Menu-->Ver"),
      QStringLiteral("2).-Dar en clic en el Menu-->Ver"),
      QStringLiteral("3).-Seleccionar Registros"),
      QStringLiteral("4).-Dar un clic en Ver--> Registros"),
      QStringLiteral("5).- Se mostrara la ventana que donde se encuentran los registros")}},
    {QStringLiteral("frmSS"),
     {QStringLiteral("Para entrar a sistema via internet, siga los siguiente pasos:"),
      QStringLiteral("1).-Posicionese en Menu-->Ver"),
      QStringLiteral("2).-Dar en clic en el Menu-->Ver"),
      QStringLiteral("3).-Seleccionar Via Internet o Via Serial"),
      QStringLiteral("4).-Dar un clic en Ver--> Via Internet o Via Serial"),
      QStringLiteral("5).-Se mostrara la ventana que haya seleccionado"),
      QStringLiteral("6).-Posicionese en el boton Salir ,"),
      QStringLiteral("7).-Dar un clic sobre el Boton Salir"),
      QStringLiteral("Nota: Si dese salir del Sistema en este momento, presione el boton"),
      QStringLiteral("Salir que se encuentra en esta Ventana")}},
    {QStringLiteral("frmEliminar"),
     {QStringLiteral("Para entrar a sistema via internet, siga los siguiente pasos:"),
      QStringLiteral("1).-Posicionese en el Menu-->Ver"),
      QStringLiteral("2).-Dar en clic en el Menu-->Ver"),
      QStringLiteral("3).-Seleccionar Registros"),
      QStringLiteral("4).-Dar un clic en Ver--> Registros"),
      QStringLiteral("5).- Se mostrara la ventana donde se encuntran los registros"),
      QStringLiteral("desplase la base de datos por medio de los botones de avance,"),
      QStringLiteral("hasta encontrar el registro que desea eliminar,"),
      QStringLiteral("6).- Al encontrar el registro solo de un clic sobre el boton "),
      QStringLiteral("Eliminar"),
      QStringLiteral("Nota: Si desea eliminar mas registros sigas los pasos apartir"),
      QStringLiteral("del paso 6 ")}},
    {QStringLiteral("frmInformacion"),
     {QStringLiteral("El sistema sirve para "),
      QStringLiteral("tener el control de las temperaturas, asi como de la alarma de seguridad, "),
      QStringLiteral("también se puede modificar la configuracion del sistema"),
      QStringLiteral("y mantener el acceso restringido a  esta."),
      QStringLiteral("Cuando se tiene temperaturas demasiado bajas o altas,"),
      QStringLiteral("se puede seleccionar"),
      QStringLiteral("el tipo de motor que se necesita par mantener una temperatura acorde a las "
                     "necesidades del usuario")}},
};

// elegirTema goes through this list to see that no topic but the expected one was loaded. A topic
// left out here would open by mistake unnoticed.
const QStringList kTopicos = {QStringLiteral("frmAviaInt"), QStringLiteral("frmAvisserial"),
                              QStringLiteral("frmGreg"),    QStringLiteral("frmVreg"),
                              QStringLiteral("frmSS"),      QStringLiteral("frmEliminar")};

// The third value is the width of frmVreg in twips, the 6810 or 6825 that diferencias expects. The
// two flags are on together or off together, and diferencias checks the icon and the Earth picture
// accordingly.
shell::ConfigAyuda configBase() { return {true, true, 6810}; }
shell::ConfigAyuda configCampo() { return {false, false, 6825}; }

// Each of the four numbers is converted alone, so the width is rounded by itself and not as the
// difference of two rounded edges.
QRect enPixeles(const QRect& t)
{
    return {shell::twips(t.x()), shell::twips(t.y()), shell::twips(t.width()),
            shell::twips(t.height())};
}

// Every line on a line of its own and all of them inside the label.
bool cabeEnEtiqueta(const QLabel* etiqueta)
{
    // Measured with the label's own font, so the answer follows the fonts of the system where the
    // test runs.
    const QFontMetrics medidas(etiqueta->font());
    const QStringList lineas = etiqueta->text().split(QStringLiteral("\r\n"));
    for (const QString& linea : lineas)
        if (medidas.horizontalAdvance(linea) > etiqueta->contentsRect().width())
            return false;
    // The height needed is the number of lines times the line spacing. This holds only because the
    // loop above has shown that no line is wide enough to wrap.
    return lineas.size() * medidas.lineSpacing() <= etiqueta->contentsRect().height();
}

// Nothing to scroll: the whole text is in sight (the box is disabled and cannot scroll).
bool cabeEnCuadro(CuadroTexto* cuadro) { return cuadro->verticalScrollBar()->maximum() == 0; }

} // namespace

class TestAyuda : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void selector();
    void elegirTema_data();
    void elegirTema();
    void elegirConEnter();
    void topicos_data();
    void topicos();
    void salirDelSistema();
    void informacion();
    void volverAControl_data();
    void volverAControl();
    void escapeCierra_data();
    void escapeCierra();
    void diferencias_data();
    void diferencias();
    void textosPropios_data();
    void textosPropios();
    void acercadeDiceLoCierto();
    void limiteDeEscritura();
    void dibujos();

private:
    QWidget* elegir(const QString& texto);
    void registrar(const shell::ConfigAyuda& config);

    // How many times frmControl was built, not how many times it was shown.
    int cargasControl = 0;
    // How many times the program was asked to end; the action put in by init counts and does not
    // quit.
    int terminado = 0;
};

// Runs once, before the first init, so the application is prepared before any window is built.
void TestAyuda::initTestCase() { shell::prepararAplicacion(*qApp, "test_ayuda"); }

// Sets up the registry for one of the two configurations. init calls it with configBase, and
// diferencias calls it again in the middle of a test to change over.
void TestAyuda::registrar(const shell::ConfigAyuda& config)
{
    // Windows left from the earlier configuration go first. A window that stayed loaded would be
    // shown again as it was, without the new settings.
    pruebas::cerrarVentanas();
    shell::registrarAyuda(config);
    auto& v = shell::Ventanas::instancia();
    // The function runs when frmControl is loaded, so the counter can tell a new load from a
    // second showing.
    v.registrar(QStringLiteral("frmControl"), [this] {
        ++cargasControl;
        return pruebas::ventanaVacia(QStringLiteral("frmControl"), QStringLiteral("Calimbra"));
    });
    // volverAControl needs this window open beside the help, but nothing looks at its contents, so
    // an empty one will do.
    pruebas::registrarVacias({QStringLiteral("frmInternet")});
}

void TestAyuda::init()
{
    cargasControl = 0;
    terminado = 0;
    registrar(configBase());
    // With this in place, pressing "&Salir" leaves the test program running and only raises the
    // counter.
    shell::instalarTerminar([this] { ++terminado; });
}

void TestAyuda::cleanup()
{
    pruebas::cerrarVentanas();
    // The action put in by init holds a pointer to this object, so it is taken out again after the
    // windows are closed.
    shell::instalarTerminar({});
}

// Shows the chooser, puts the text into its box and presses "&Aceptar".
QWidget* TestAyuda::elegir(const QString& texto)
{
    QWidget* selector = shell::mostrar(QStringLiteral("frmAyudasis"));
    // setEditText accepts any text, in the list or not, which lets the rows of elegirTema_data try
    // "0 " or an empty box. It does not go through the keyboard; elegirConEnter covers typing.
    selector->findChild<QComboBox*>(QStringLiteral("cboAyuda"))->setEditText(texto);
    selector->findChild<QPushButton*>(QStringLiteral("cmdAceptar"))->click();
    // The chooser is returned so that callers can check that it is still in sight behind the
    // topic.
    return selector;
}

void TestAyuda::selector()
{
    QWidget* w = shell::mostrar(QStringLiteral("frmAyudasis"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Ayuda??"));
    // pos is the opening place of the window and size its client area, so one rectangle in twips
    // describes both.
    QCOMPARE(QRect(w->pos(), w->size()), enPixeles({3090, 2880, 7200, 3900}));
    auto* lbl = w->findChild<QLabel*>(QStringLiteral("lblSeleccione"));
    QCOMPARE(lbl->text(), QStringLiteral("Sleccione tema de Ayuda:"));
    QCOMPARE(lbl->font().pointSizeF(), 12.0);
    QCOMPARE(lbl->pos(), QPoint(shell::twips(360), shell::twips(840)));
    // Only a lower bound: the label must be wide enough for its text in whatever font is in use.
    QVERIFY(lbl->width() >= lbl->sizeHint().width());
    auto* cbo = w->findChild<QComboBox*>(QStringLiteral("cboAyuda"));
    QVERIFY(cbo->isEditable());
    // The opening text is a prompt and not one of the six entries below.
    QCOMPARE(cbo->currentText(), QStringLiteral("[Seleccione un Tema]"));
    QStringList lista;
    for (int i = 0; i < cbo->count(); ++i)
        lista << cbo->itemText(i);
    // Comparing whole lists checks the order too, which is alphabetical.
    QCOMPARE(lista,
             QStringList({QStringLiteral("Comunicarse Via Internet"),
                          QStringLiteral("Comunicarse Via Serial"),
                          QStringLiteral("Eliminar Registros"), QStringLiteral("Guardar Registros"),
                          QStringLiteral("Salir del Sistema"), QStringLiteral("Ver Registros")}));
    QCOMPARE(cbo->geometry(), enPixeles({480, 1440, 6255, 315}));
    auto* aceptar = w->findChild<QPushButton*>(QStringLiteral("cmdAceptar"));
    QCOMPARE(aceptar->text(), QStringLiteral("&Aceptar"));
    QCOMPARE(aceptar->geometry(), enPixeles({2880, 2520, 1215, 495}));
    // Being the default button is what lets Enter in the text box accept the choice, as
    // elegirConEnter does.
    QVERIFY(aceptar->isDefault());
}

// An empty ventana means that no topic may load, and an empty aviso that nothing may be said. Rows
// with both empty are choices passed over in silence.
void TestAyuda::elegirTema_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("ventana");
    QTest::addColumn<QString>("aviso");
    QTest::newRow("internet") << "Comunicarse Via Internet"
                              << "frmAviaInt"
                              << "";
    QTest::newRow("serie") << "Comunicarse Via Serial"
                           << "frmAvisserial"
                           << "";
    QTest::newRow("guardar") << "Guardar Registros"
                             << "frmGreg"
                             << "";
    QTest::newRow("ver") << "Ver Registros"
                         << "frmVreg"
                         << "";
    QTest::newRow("salir") << "Salir del Sistema"
                           << "frmSS"
                           << "";
    QTest::newRow("eliminar") << "Eliminar Registros"
                              << "frmEliminar"
                              << "";
    // Accepting the untouched prompt does nothing, unlike accepting an empty box, which gives a
    // warning.
    QTest::newRow("sin cambiar") << "[Seleccione un Tema]"
                                 << ""
                                 << "";
    QTest::newRow("vacio") << ""
                           << ""
                           << "El tema de ayuda no existe";
    // The match is exact: another case, or a blank at the end as in the next row, opens nothing.
    QTest::newRow("minusculas") << "ver registros"
                                << ""
                                << "";
    QTest::newRow("blanco final") << "Ver Registros "
                                  << ""
                                  << "";
    // A lone "0" has a warning of its own, with a blank at its start that belongs to the text.
    // With a blank after the zero, the next row, there is no warning.
    QTest::newRow("cero") << "0"
                          << ""
                          << " No existe Tema de Ayuda";
    QTest::newRow("cero y blanco") << "0 "
                                   << ""
                                   << "";
}

void TestAyuda::elegirTema()
{
    QFETCH(QString, texto);
    QFETCH(QString, ventana);
    QFETCH(QString, aviso);
    // Made before the button is pressed, because the warnings it holds are read after the press.
    AvisosGrabados avisos;
    QWidget* selector = elegir(texto);

    for (const QString& topico : kTopicos) {
        QWidget* cargado = shell::cargada(topico);
        // Works in both directions: the expected topic must be loaded and the other five must not.
        // With an empty ventana no name matches, so all six must be absent.
        QCOMPARE(cargado != nullptr, topico == ventana);
        if (cargado)
            QVERIFY(cargado->isVisible());
    }
    // The count is settled first, so reading the first warning below cannot go past the end of the
    // list.
    QCOMPARE(avisos.avisos.size(), aviso.isEmpty() ? 0 : 1);
    if (!aviso.isEmpty()) {
        QCOMPARE(avisos.avisos[0].texto, aviso);
        QCOMPARE(avisos.avisos[0].icono, shell::Icono::Advertencia);
        QCOMPARE(avisos.avisos[0].titulo, QStringLiteral("No Existe"));
        QVERIFY(avisos.avisos[0].bloqueante);
    }
    // The chooser stays open and unchanged behind whatever it opened.
    QVERIFY(selector->isVisible());
    auto* cbo = selector->findChild<QComboBox*>(QStringLiteral("cboAyuda"));
    QCOMPARE(cbo->currentText(), texto);
    QCOMPARE(cbo->count(), 6);
}

void TestAyuda::elegirConEnter()
{
    QWidget* selector = shell::mostrar(QStringLiteral("frmAyudasis"));
    // Keys go to the active window, so the test waits for the chooser to become active before it
    // types.
    QVERIFY(QTest::qWaitForWindowActive(selector));
    auto* cbo = selector->findChild<QComboBox*>(QStringLiteral("cboAyuda"));
    // What is typed stays as typed: no completion to a topic, no change of case.
    for (const QString& escrito : {QStringLiteral("Ver"), QStringLiteral("ver registros")}) {
        // Typed key by key, because that is when a completer would act. Qt's usual one for an
        // editable box ignores case and would turn "Ver" into "Ver Registros", and Enter would
        // then open frmVreg.
        cbo->lineEdit()->clear();
        QTest::keyClicks(cbo->lineEdit(), escrito);
        QTest::keyClick(cbo->lineEdit(), Qt::Key_Return);
        QCOMPARE(cbo->currentText(), escrito);
        QVERIFY(!shell::cargada(QStringLiteral("frmVreg")));
    }
    cbo->lineEdit()->clear();
    QTest::keyClicks(cbo->lineEdit(), QStringLiteral("Ver Registros"));
    QTest::keyClick(cbo->lineEdit(), Qt::Key_Return);
    QVERIFY(shell::cargada(QStringLiteral("frmVreg")));
    QCOMPARE(cbo->count(), 6); // a typed topic is not added to the list

    // The topic is only hidden, so it stays loaded. The chooser has to be active again before it
    // can take the next key.
    shell::cargada(QStringLiteral("frmVreg"))->hide();
    shell::mostrar(QStringLiteral("frmAyudasis"));
    QVERIFY(QTest::qWaitForWindowActive(selector));
    cbo->setCurrentIndex(cbo->findText(QStringLiteral("Salir del Sistema")));
    // Key_Enter is the key of the number pad, while the presses above used Key_Return. It goes to
    // the window itself and not to the text box, and must still accept the choice.
    QTest::keyClick(selector, Qt::Key_Enter);
    QVERIFY(shell::cargada(QStringLiteral("frmSS")));
}

// The column topico is the text put into the chooser and nombre the window that it must open.
// texto and aceptar are places inside that window, in twips like the first rectangle.
void TestAyuda::topicos_data()
{
    QTest::addColumn<QString>("topico");
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QRect>("ventana"); // opening place and client area, twips
    QTest::addColumn<QRect>("texto");
    QTest::addColumn<QRect>("aceptar");
    QTest::newRow("frmAviaInt") << "Comunicarse Via Internet"
                                << "frmAviaInt"
                                << "Ayuda para Comunicarse via Internet"
                                << QRect(2670, 2715, 5280, 5160) << QRect(480, 720, 4335, 2895)
                                << QRect(1800, 3960, 1215, 495);
    QTest::newRow("frmAvisserial")
        << "Comunicarse Via Serial"
        << "frmAvisserial"
        << "Ayuda para Comunicarse via Serial" << QRect(4530, 4050, 5250, 5160)
        << QRect(480, 600, 4335, 2895) << QRect(1800, 3840, 1215, 495);
    QTest::newRow("frmGreg") << "Guardar Registros"
                             << "frmGreg"
                             << "Ayuda para Guardar Registros" << QRect(3300, 2745, 7200, 5085)
                             << QRect(1080, 600, 5175, 2895) << QRect(3120, 3720, 1215, 495);
    QTest::newRow("frmVreg") << "Ver Registros"
                             << "frmVreg"
                             << "Ayuda para Ver Registros" << QRect(4020, 3150, 6810, 4995)
                             << QRect(1080, 600, 5175, 2895) << QRect(3120, 3720, 1215, 495);
    QTest::newRow("frmSS") << "Salir del Sistema"
                           << "frmSS"
                           << "Ayuda para Salir del Sistema" << QRect(3375, 3105, 6270, 5205)
                           << QRect(600, 480, 5175, 2895) << QRect(2640, 3600, 1215, 495);
    QTest::newRow("frmEliminar") << "Eliminar Registros"
                                 << "frmEliminar"
                                 << "Ayuda para Eliminar Registros" << QRect(3375, 3120, 6240, 4245)
                                 << QRect(480, 240, 5175, 2895) << QRect(2520, 3360, 1215, 495);
}

void TestAyuda::topicos()
{
    QFETCH(QString, topico);
    QFETCH(QString, nombre);
    QFETCH(QString, titulo);
    QFETCH(QRect, ventana);
    QFETCH(QRect, texto);
    QFETCH(QRect, aceptar);
    QWidget* selector = elegir(topico);
    QWidget* w = shell::cargada(nombre);
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(w->windowTitle(), titulo);
    QCOMPARE(QRect(w->pos(), w->size()), enPixeles(ventana));

    auto* txt = w->findChild<CuadroTexto*>(QStringLiteral("txtAyudaint"));
    // kLineas is const, so looking up a name returns a copy and inserts nothing; the reference
    // keeps that copy alive to the end of the test. An unknown name would give an empty list.
    const QStringList& lineas = kLineas[nombre];
    QCOMPARE(txt->text(), lineas.join(QStringLiteral("\r\n")));
    // CR LF is one break: one paragraph a line, no empty ones between.
    QCOMPARE(txt->toPlainText(), lineas.join(QStringLiteral("\n")));
    // frmAviaInt has 7 lines and so 7 paragraphs. If CR and LF each made a break, its 6 line ends
    // would make 13.
    QCOMPARE(txt->document()->blockCount(), lineas.size());
    // Disabled as well as read-only, so it cannot be scrolled either; this is why the whole text
    // has to fit, as checked below.
    QVERIFY(!txt->isEnabled());
    QVERIFY(txt->isReadOnly());
    QCOMPARE(txt->geometry(), enPixeles(texto));
    QVERIFY(cabeEnCuadro(txt));

    auto* cmAcaptar = w->findChild<QPushButton*>(QStringLiteral("cmAcaptar"));
    QCOMPARE(cmAcaptar->text(), QStringLiteral("&Aceptar"));
    QCOMPARE(cmAcaptar->geometry(), enPixeles(aceptar));
    QVERIFY(cmAcaptar->isDefault());

    // Enter presses "&Aceptar": the topic hides and the chooser comes back.
    QTest::keyClick(w, Qt::Key_Return);
    QVERIFY(!w->isVisible());
    // Hidden is not unloaded: the registry still gives the same window.
    QCOMPARE(shell::cargada(nombre), w);
    QVERIFY(selector->isVisible());
    QCOMPARE(terminado, 0);

    // The next showing is the same instance with the text of its load.
    elegir(topico);
    QCOMPARE(shell::cargada(nombre), w);
    QVERIFY(w->isVisible());
    QCOMPARE(txt->text(), lineas.join(QStringLiteral("\r\n")));
    // The second round closes with a click, after Enter in the first; both ways must end the same.
    cmAcaptar->click();
    QVERIFY(!w->isVisible());
    QVERIFY(selector->isVisible());
}

void TestAyuda::salirDelSistema()
{
    elegir(QStringLiteral("Salir del Sistema"));
    QWidget* w = shell::cargada(QStringLiteral("frmSS"));
    auto* cmdSalir = w->findChild<QPushButton*>(QStringLiteral("cmdSalir"));
    QCOMPARE(cmdSalir->text(), QStringLiteral("&Salir"));
    // This button sits below "&Aceptar", which starts at 3600 and is 495 high. It ends at 4095, so
    // 105 twips are left before 4200.
    QCOMPARE(cmdSalir->geometry(), enPixeles({2640, 4200, 1215, 495}));
    cmdSalir->click();
    // One click asks for the end exactly once, and no confirmation stands in between.
    QCOMPARE(terminado, 1);
}

void TestAyuda::informacion()
{
    QWidget* w = shell::mostrar(QStringLiteral("frmInformacion"));
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->windowTitle(), QStringLiteral("Información "));
    QCOMPARE(QRect(w->pos(), w->size()), enPixeles({1950, 3420, 9225, 4515}));
    auto* lbl = w->findChild<QLabel*>(QStringLiteral("lblSistema"));
    QCOMPARE(lbl->text(), QStringLiteral("Información del Sistema"));
    QCOMPARE(lbl->pos(), QPoint(shell::twips(240), shell::twips(240)));
    auto* txt = w->findChild<CuadroTexto*>(QStringLiteral("txtInformacion"));
    const QStringList& lineas = kLineas[QStringLiteral("frmInformacion")];
    QCOMPARE(txt->text(), lineas.join(QStringLiteral("\r\n")));
    // One paragraph for each table entry: the last entry is written as two literals in the table
    // but is a single line.
    QCOMPARE(txt->document()->blockCount(), lineas.size());
    QCOMPARE(txt->font().pointSizeF(), 9.75);
    // The limit binds what the user types, not the text set by the program; limiteDeEscritura
    // shows the difference.
    QCOMPARE(txt->maxLength(), 400);
    QVERIFY(!txt->isEnabled());
    QCOMPARE(txt->geometry(), enPixeles({240, 600, 8655, 2535}));
    QVERIFY(cabeEnCuadro(txt));
    QCOMPARE(w->findChild<QPushButton*>(QStringLiteral("cmdAceptar"))->geometry(),
             enPixeles({3960, 3480, 1215, 495}));
}

// These windows return to frmControl when accepted, while the topic windows return to the chooser.
void TestAyuda::volverAControl_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QRect>("aceptar");
    QTest::newRow("información") << "frmInformacion" << QRect(3960, 3480, 1215, 495);
    QTest::newRow("integrantes") << "frmIntegrantes" << QRect(1200, 3240, 1215, 495);
    QTest::newRow("acerca de") << "frmAcercade" << QRect(5640, 3240, 1695, 375);
}

void TestAyuda::volverAControl()
{
    QFETCH(QString, nombre);
    QFETCH(QRect, aceptar);
    // Only the Internet station window is in use.
    QWidget* internet = shell::mostrar(QStringLiteral("frmInternet"));
    QWidget* w = shell::mostrar(nombre);
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto* cmdAceptar = w->findChild<QPushButton*>(QStringLiteral("cmdAceptar"));
    QCOMPARE(cmdAceptar->text(), QStringLiteral("&Aceptar"));
    QCOMPARE(cmdAceptar->geometry(), enPixeles(aceptar));
    // Not a default button: Enter leaves the window open.
    QTest::keyClick(w, Qt::Key_Return);
    // The topic windows behave the other way round: there Enter presses the button and hides the
    // window.
    QVERIFY(w->isVisible());
    // frmControl has not been loaded so far, so the load counted below can come only from the
    // click.
    QVERIFY(!shell::cargada(QStringLiteral("frmControl")));

    cmdAceptar->click();
    QVERIFY(!w->isVisible());
    QCOMPARE(shell::cargada(nombre), w);
    QWidget* control = shell::cargada(QStringLiteral("frmControl"));
    QVERIFY(control && control->isVisible());
    // The click had to build frmControl, since only frmInternet was open.
    QCOMPARE(cargasControl, 1);
    // Bringing up frmControl must not hide the station window that was in use.
    QVERIFY(internet->isVisible());

    // Once loaded, frmControl is only shown again.
    control->hide();
    shell::mostrar(nombre);
    cmdAceptar->click();
    QVERIFY(control->isVisible());
    // Still one: the second click showed the same instance, and the function given in registrar
    // did not run again.
    QCOMPARE(cargasControl, 1);
}

void TestAyuda::diferencias_data()
{
    QTest::addColumn<bool>("base");
    QTest::newRow("basestation") << true;
    QTest::newRow("fieldstation") << false;
}

void TestAyuda::diferencias()
{
    QFETCH(bool, base);
    // Replaces what init registered. It has to come before the first window is shown, because
    // registrar closes all windows and the next showing loads them anew.
    registrar(base ? configBase() : configCampo());

    elegir(QStringLiteral("Ver Registros"));
    QWidget* vreg = shell::cargada(QStringLiteral("frmVreg"));
    QVERIFY(vreg);
    QCOMPARE(vreg->width(), shell::twips(base ? 6810 : 6825));

    QWidget* info = shell::mostrar(QStringLiteral("frmInformacion"));
    const QList<QSize> tamanos = info->windowIcon().availableSizes();
    // The basestation icon must have both sizes. For fieldstation the test asks only that the two
    // are not both there.
    QCOMPARE(tamanos.contains(QSize(32, 32)) && tamanos.contains(QSize(16, 16)), base);
    // windowIcon falls back to the application's icon when a window has none, so sizes alone could
    // mislead. This attribute tells whether the window was given an icon of its own.
    QCOMPARE(info->testAttribute(Qt::WA_SetWindowIcon), base);

    // The Earth fills the top left corner in basestation; fieldstation's is plain.
    QWidget* acerca = shell::mostrar(QStringLiteral("frmAcercade"));
    // The area grabbed has the size of the Earth picture, which dibujos checks as 128 by 122.
    const QImage imagen = acerca->grab(QRect(0, 0, 128, 122)).toImage();
    const QColor llano = acerca->palette().color(QPalette::Window);
    // Counts the pixels that have exactly the window's background colour. Of 128 × 122 = 15616
    // pixels, basestation may leave fewer than 780 plain, while in fieldstation all of them must
    // be. The limits use the size of the grabbed image, which is larger on a scaled screen.
    int llanos = 0;
    for (int y = 0; y < imagen.height(); ++y)
        for (int x = 0; x < imagen.width(); ++x)
            llanos += imagen.pixelColor(x, y) == llano;
    if (base)
        QVERIFY(llanos < imagen.width() * imagen.height() / 20);
    else
        QCOMPARE(llanos, imagen.width() * imagen.height());
}

// lineas is the number of parts between CR LF pairs, so a label with a single line has 1.
void TestAyuda::textosPropios_data()
{
    QTest::addColumn<QString>("ventana");
    QTest::addColumn<QString>("etiqueta");
    QTest::addColumn<QRect>("lugar");
    QTest::addColumn<int>("lineas");
    QTest::newRow("integrantes") << "frmIntegrantes"
                                 << "lblIntegrantes" << QRect(360, 240, 2895, 2295) << 7;
    QTest::newRow("título") << "frmAcercade"
                            << "lblMicro" << QRect(2160, 120, 3615, 255) << 1;
    QTest::newRow("32 bits") << "frmAcercade"
                             << "lbl32" << QRect(2160, 360, 3615, 255) << 1;
    QTest::newRow("derechos") << "frmAcercade"
                              << "lblCopyright" << QRect(2040, 840, 3615, 255) << 1;
    QTest::newRow("autoriza") << "frmAcercade"
                              << "lblAutoriza" << QRect(2040, 1800, 3615, 255) << 1;
    QTest::newRow("usuario") << "frmAcercade"
                             << "lblUsuario" << QRect(2040, 2040, 5415, 855) << 4;
    QTest::newRow("leyes") << "frmAcercade"
                           << "lblLeyes" << QRect(120, 3120, 4575, 975) << 5;
}

void TestAyuda::textosPropios()
{
    QFETCH(QString, ventana);
    QFETCH(QString, etiqueta);
    QFETCH(QRect, lugar);
    QFETCH(int, lineas);
    QWidget* w = shell::mostrar(ventana);
    auto* lbl = w->findChild<QLabel*>(etiqueta);
    QVERIFY(lbl);
    QCOMPARE(lbl->geometry(), enPixeles(lugar));
    const QStringList partes = lbl->text().split(QStringLiteral("\r\n"));
    QCOMPARE(partes.size(), lineas);
    // A lone CR or LF would survive the split and hide an extra line inside one part, making the
    // count above wrong. Empty parts are refused too, so each line counted has something to read.
    for (const QString& parte : partes)
        QVERIFY2(!parte.trimmed().isEmpty() && !parte.contains(QLatin1Char('\n'))
                     && !parte.contains(QLatin1Char('\r')),
                 qPrintable(parte));
    // The place of the label is fixed, so its text has to fit the given rectangle with the font in
    // use; on failure the text is printed.
    QVERIFY2(cabeEnEtiqueta(lbl), qPrintable(lbl->text()));
}

void TestAyuda::acercadeDiceLoCierto()
{
    QWidget* w = shell::mostrar(QStringLiteral("frmAcercade"));
    // A label that is not found gives an empty text and not a crash, and the searches for required
    // words then fail.
    const auto texto = [w](const char* nombre) {
        auto* lbl = w->findChild<QLabel*>(QString::fromLatin1(nombre));
        return lbl ? lbl->text() : QString();
    };
    QVERIFY(texto("lblMicro").contains(QCoreApplication::applicationName()));
    // Only the first number is fixed; the digits after the point may change.
    QVERIFY(texto("lblMicro").contains(QStringLiteral(" 1.")));
    // The build's own system and word size, and the Qt it was built with.
    const QString sistema = texto("lbl32");
    // These are values of the build and not of the machine it runs on. On a 64-bit build WordSize
    // is 64, so the label must say "64 bits".
    QVERIFY2(sistema.contains(QSysInfo::buildCpuArchitecture())
                 && sistema.contains(QStringLiteral("%1 bits").arg(QSysInfo::WordSize))
                 && sistema.contains(QStringLiteral(QT_VERSION_STR)),
             qPrintable(sistema));
#ifdef Q_OS_LINUX
    QVERIFY2(sistema.contains(QStringLiteral("Linux")), qPrintable(sistema));
#endif
    // The licence of LICENSE, what it allows, and where the project lives.
    const QString todo
        = texto("lblCopyright") + texto("lblAutoriza") + texto("lblUsuario") + texto("lblLeyes");
    // The four labels are searched as one text, so each phrase may stand in any of them. The
    // strings are read as UTF-8 because of the accents, and the phrase that is missing is printed.
    for (const char* dice : {"MIT", "copiarlo", "modificarlo", "distribuirlo", "venderlo",
                             "sin garantía", "Proyecto: https://", "Código fuente: https://"})
        QVERIFY2(todo.contains(QString::fromUtf8(dice)), dice);
    // Claims that must not appear in any of the five labels, the one about the system included.
    for (const char* falso : {"reservados", "un solo equipo", "serie", "sanciones", "32 bits"})
        QVERIFY2(!(todo + sistema).contains(QString::fromUtf8(falso)), falso);
}

void TestAyuda::limiteDeEscritura()
{
    CuadroTexto cuadro;
    cuadro.setMaxLength(8);
    // The program's own text is never cut.
    cuadro.setText(QStringLiteral("uno\r\ndos\r\ntres"));
    // The text has 3 + 2 + 3 + 2 + 4 = 14 characters, well over the limit of 8, and comes back
    // whole.
    QCOMPARE(cuadro.text(), QStringLiteral("uno\r\ndos\r\ntres"));

    cuadro.setText(QStringLiteral("ab"));
    cuadro.show();
    QVERIFY(QTest::qWaitForWindowActive(&cuadro));
    // The cursor goes behind "ab", so that the break and the letters are added after it.
    cuadro.moveCursor(QTextCursor::End);
    QTest::keyClick(&cuadro, Qt::Key_Return); // CR LF counts two
    // "ab" and CR LF take 4 of the 8 places, so c, d, e and f go in while g and h are dropped.
    QTest::keyClicks(&cuadro, QStringLiteral("cdefgh"));
    QCOMPARE(cuadro.text(), QStringLiteral("ab\r\ncdef"));
    // Taking out the f leaves 7 characters and room for one. The paste of three is cut to its x
    // and not refused as a whole.
    QTest::keyClick(&cuadro, Qt::Key_Backspace);
    QGuiApplication::clipboard()->setText(QStringLiteral("xyz"));
    cuadro.paste();
    QCOMPARE(cuadro.text(), QStringLiteral("ab\r\ncdex"));
    // Typing over a selection replaces it within the limit.
    cuadro.selectAll();
    // The first key replaces all 8 selected characters, so the count starts again from 1. The
    // digits 0 to 7 fill the limit, and 8 and 9 are dropped.
    QTest::keyClicks(&cuadro, QStringLiteral("0123456789"));
    QCOMPARE(cuadro.text(), QStringLiteral("01234567"));
}

void TestAyuda::escapeCierra_data()
{
    // Every window of the help that has a close box, as a dialog would.
    QTest::addColumn<QString>("nombre");
    QTest::newRow("acerca de") << "frmAcercade";
    QTest::newRow("selector") << "frmAyudasis";
    QTest::newRow("información") << "frmInformacion";
    QTest::newRow("programadores") << "frmIntegrantes";
    QTest::newRow("tema") << "frmGreg";
}

void TestAyuda::escapeCierra()
{
    QFETCH(QString, nombre);
    // Closing destroys the window, perhaps only at a later turn of the event loop. QPointer turns
    // null when that happens, where a plain pointer would be left pointing at freed memory.
    QPointer<QWidget> w = shell::mostrar(nombre);
    QVERIFY(QTest::qWaitForWindowActive(w));
    // Where the focus is when the window opens (the chooser: its text box).
    QWidget* foco = QApplication::focusWidget() ? QApplication::focusWidget() : w.data();
    // Sent to the widget with the focus, since that is where a real key press lands: Escape must
    // close the window even when a child, such as the chooser's text box, gets it first.
    QTest::keyClick(foco, Qt::Key_Escape);
    // Closed as by its close box: unloaded, nothing else shown.
    QTRY_VERIFY(w.isNull());
    QVERIFY(!shell::cargada(nombre));
    // Escape differs here from "&Aceptar", which brings up frmControl from several of these
    // windows.
    QVERIFY(!shell::cargada(QStringLiteral("frmControl")));
}

void TestAyuda::dibujos()
{
    const QImage tierra = shell::imagenTierra().toImage();
    QCOMPARE(tierra.size(), QSize(128, 122));
    // Mostly a blue globe, with black space around it.
    int azules = 0, negros = 0;
    for (int y = 0; y < tierra.height(); ++y)
        for (int x = 0; x < tierra.width(); ++x) {
            const QColor c = tierra.pixelColor(x, y);
            // Each comparison adds 1 or 0. Blue has to pass red by more than 30, so greys and near
            // blacks do not count as blue, and it has to pass green as well.
            azules += c.blue() > c.red() + 30 && c.blue() > c.green();
            negros += c.lightness() < 20;
        }
    // Of the 15616 pixels more than 5205 must be blue and, by the next check, more than 1561
    // nearly black. These are proportions, so details of the drawing can change without breaking
    // the test.
    QVERIFY(azules > 128 * 122 / 3);
    QVERIFY(negros > 128 * 122 / 10);
    // The globe must not reach the corners. The limit of 100 is looser than the 20 used to count
    // black.
    for (const QPoint esquina : {QPoint(0, 0), QPoint(127, 0), QPoint(0, 121), QPoint(127, 121)})
        QVERIFY(tierra.pixelColor(esquina).lightness() < 100);

    const QIcon icono = shell::iconoInformacion();
    // The sixteen colours allowed in the icon, written without alpha; the check below masks the
    // alpha off before it looks a pixel up.
    const QSet<QRgb> paleta
        = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xc0c0c0,
           0x808080, 0xff0000, 0x00ff00, 0xffff00, 0x0000ff, 0xff00ff, 0x00ffff, 0xffffff};
    for (int lado : {32, 16}) {
        const QImage imagen = icono.pixmap(lado, lado).toImage();
        // QIcon scales down but not up, so an icon with no picture as large as the size asked for
        // would give a smaller image and fail here.
        QCOMPARE(imagen.size(), QSize(lado, lado));
        int pintados = 0;
        for (int y = 0; y < lado; ++y)
            for (int x = 0; x < lado; ++x) {
                const QRgb p = imagen.pixel(x, y);
                // The colour of a fully transparent pixel is not seen, so it is not checked. All
                // others must be fully opaque, which rules out the half-transparent edges of
                // smooth drawing.
                if (qAlpha(p) == 0)
                    continue;
                ++pintados;
                QVERIFY2(qAlpha(p) == 255 && paleta.contains(p & 0xffffff),
                         qPrintable(QString::number(p, 16)));
            }
        // More than half of the square must be painted: over 512 pixels at 32 and over 128 at 16.
        // An empty icon would pass the colour check, but not this one.
        QVERIFY(pintados > lado * lado / 2);
    }
}

// Unlike a test without windows, this one needs a full QApplication, the one that initTestCase
// reaches through qApp.
QTEST_MAIN(TestAyuda)
#include "test_ayuda.moc"
