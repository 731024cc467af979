#include "shell/avisos.h"
#include "shell/bitacora.h"
#include "shell/listaestado.h"
#include "shell/serie/avisolinea.h"
#include "tests/common/avisosgrabados.h"
#include "tests/common/cableenlazado.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Entrada {
    QtMsgType tipo;
    QString categoria;
    QString texto;
};

QList<Entrada>* gEntradas = nullptr;

// A part's own category, as a program's windows or the store define theirs.
Q_LOGGING_CATEGORY(lcParte, "estaciones.parte", QtInfoMsg)

void grabar(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto)
{
    const QString categoria = QString::fromLatin1(contexto.category);
    // Only ours: Qt's own (the offscreen plugin's) are not under test.
    if (gEntradas
        && (categoria.startsWith(QLatin1String("basestation."))
            || categoria.startsWith(QLatin1String("fieldstation."))
            || categoria.startsWith(QLatin1String("estaciones."))))
        gEntradas->append({tipo, categoria, texto});
}

} // namespace

class TestBitacora : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cajas_data();
    void cajas();
    void listaDeEstado_data();
    void listaDeEstado();
    void puertoSerie();
    void reglasApagan();
    void textoDeUnaLinea_data();
    void textoDeUnaLinea();

private:
    QList<Entrada> entradas_;
    QtMessageHandler anterior_ = nullptr;
};

void TestBitacora::init()
{
    entradas_.clear();
    gEntradas = &entradas_;
    anterior_ = qInstallMessageHandler(grabar);
    QLoggingCategory::setFilterRules(QString());
}

void TestBitacora::cleanup()
{
    qInstallMessageHandler(anterior_);
    gEntradas = nullptr;
    QLoggingCategory::setFilterRules(QString());
}

void TestBitacora::cajas_data()
{
    QTest::addColumn<bool>("espera");   // mensaje (waits for OK) or avisar
    QTest::addColumn<bool>("dePartes"); // shown with lcParte, or the default
    QTest::addColumn<int>("icono");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("categoria");
    QTest::addColumn<QString>("linea");
    QTest::newRow("de una parte")
        << false << true << int(shell::Icono::Advertencia) << "Registros"
        << "No se puede escribir en el archivo de registros\n/tmp/T.mdb\n\nMotivo: disco lleno."
        << int(QtWarningMsg) << "estaciones.parte"
        << "Registros: No se puede escribir en el archivo de registros | /tmp/T.mdb | Motivo: "
           "disco lleno.";
    // The title says nothing of where a box is logged: only who shows it does.
    QTest::newRow("el título no elige")
        << false << false << int(shell::Icono::Advertencia) << "Registros"
        << "x" << int(QtWarningMsg) << "estaciones.ui"
        << "Registros: x";
    QTest::newRow("advertencia") << true << false << int(shell::Icono::Advertencia)
                                 << "Falta de Datos"
                                 << "No ha ingresado datos en Alarma y/o Motor,\r\nRevise por favor"
                                 << int(QtWarningMsg) << "estaciones.ui"
                                 << "Falta de Datos: No ha ingresado datos en Alarma y/o Motor, | "
                                    "Revise por favor";
    QTest::newRow("sin icono ni título") << true << true << int(shell::Icono::Ninguno) << ""
                                         << "Nada que ver" << int(QtInfoMsg) << "estaciones.parte"
                                         << "Nada que ver";
}

void TestBitacora::cajas()
{
    QFETCH(bool, espera);
    QFETCH(bool, dePartes);
    QFETCH(int, icono);
    QFETCH(QString, titulo);
    QFETCH(QString, texto);
    QFETCH(int, tipo);
    QFETCH(QString, categoria);
    QFETCH(QString, linea);
    pruebas::AvisosGrabados avisos;
    const QLoggingCategory& donde = dePartes ? lcParte() : shell::lcVentanas();
    if (espera)
        shell::mensaje(nullptr, texto, shell::Icono(icono), titulo, donde);
    else
        shell::avisar(nullptr, texto, titulo, donde);
    QCOMPARE(entradas_.size(), 1);
    QCOMPARE(int(entradas_[0].tipo), tipo);
    QCOMPARE(entradas_[0].categoria, categoria);
    QCOMPARE(entradas_[0].texto, linea);
    // The operator still gets the box, with the text unchanged.
    QCOMPARE(avisos.avisos.size(), 1);
    QCOMPARE(avisos.avisos[0].texto, texto);
}

void TestBitacora::listaDeEstado_data()
{
    QTest::addColumn<bool>("dePartes");
    QTest::addColumn<QString>("categoria");
    QTest::newRow("de su ventana") << true << "estaciones.parte";
    QTest::newRow("sin ventana") << false << "estaciones.ui";
}

void TestBitacora::listaDeEstado()
{
    QFETCH(bool, dePartes);
    QFETCH(QString, categoria);
    shell::ListaEstado lista;
    if (dePartes)
        lista.registrarEn(lcParte());
    lista.agregar(QStringLiteral("[No se puede escuchar en el puerto 1007: en uso]"));
    // Traffic is debug: off unless asked for, so a flood of telegrams costs no log.
    lista.agregar(QStringLiteral("Recibiendo:A27"));
    QCOMPARE(entradas_.size(), 1);
    QCOMPARE(int(entradas_[0].tipo), int(QtInfoMsg));
    QCOMPARE(entradas_[0].categoria, categoria);
    QCOMPARE(entradas_[0].texto,
             QStringLiteral("[No se puede escuchar en el puerto 1007: en uso]"));

    QLoggingCategory::setFilterRules(categoria + QStringLiteral(".debug=true"));
    lista.agregar(QStringLiteral("Recibiendo:\x1b[2J") + QChar(0));
    QCOMPARE(entradas_.size(), 2);
    QCOMPARE(int(entradas_[1].tipo), int(QtDebugMsg));
    QCOMPARE(entradas_[1].categoria, categoria);
    QCOMPARE(entradas_[1].texto, QStringLiteral("Recibiendo:\\x1b[2J\\x00"));
    QCOMPARE(lista.count(), 3);
    QCOMPARE(lista.linea(2), QStringLiteral("Recibiendo:\x1b[2J") + QChar(0));
}

void TestBitacora::puertoSerie()
{
    QTemporaryDir carpeta;
    QVERIFY(carpeta.isValid());
    pruebas::CableEnlazado cable(carpeta.filePath(QStringLiteral("ttyUSB0")));
    cable.desenchufar();
    QWidget ventana;
    shell::LineaSerie linea;
    linea.fijarReintento(50);
    shell::AvisoLinea aviso(&linea, QStringLiteral("No se recibirán datos"), lcParte(), &ventana);
    QVERIFY(!linea.abrir(cable.enlace()));
    // The loss is a warning, once, with what it means for the window, in the window's category.
    QCOMPARE(entradas_.size(), 1);
    QCOMPARE(int(entradas_[0].tipo), int(QtWarningMsg));
    QCOMPARE(entradas_[0].categoria, QStringLiteral("estaciones.parte"));
    QVERIFY2(entradas_[0].texto.startsWith(linea.error()), qPrintable(entradas_[0].texto));
    QVERIFY2(entradas_[0].texto.contains(
                 QStringLiteral(" | No se recibirán datos por la vía serial mientras tanto")),
             qPrintable(entradas_[0].texto));

    // Its return is a notice.
    QVERIFY(cable.enchufar());
    QTRY_VERIFY(linea.abierta());
    QCOMPARE(entradas_.size(), 2);
    QCOMPARE(int(entradas_[1].tipo), int(QtInfoMsg));
    QCOMPARE(entradas_[1].categoria, QStringLiteral("estaciones.parte"));
    QVERIFY2(entradas_[1].texto.contains(QStringLiteral(" está abierto de nuevo desde las ")),
             qPrintable(entradas_[1].texto));
}

void TestBitacora::reglasApagan()
{
    // What QT_LOGGING_RULES sets at start: one category silenced, the others go on.
    QLoggingCategory::setFilterRules(QStringLiteral("estaciones.parte.warning=false\n"
                                                    "estaciones.ui.info=false"));
    pruebas::AvisosGrabados avisos;
    shell::avisar(nullptr, QStringLiteral("x"), QStringLiteral("Registros"), lcParte());
    shell::mensaje(nullptr, QStringLiteral("informa"));
    shell::mensaje(nullptr, QStringLiteral("advierte"), shell::Icono::Advertencia);
    QCOMPARE(entradas_.size(), 1);
    QCOMPARE(entradas_[0].texto, QStringLiteral("advierte"));
    QCOMPARE(avisos.avisos.size(), 3);
}

void TestBitacora::textoDeUnaLinea_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("linea");
    QTest::newRow("saltos") << "a\r\n\r\nb\nc\r"
                            << "a | b | c";
    QTest::newRow("acentos y Latin-1")
        << QString::fromLatin1("Conexi\xf3n \xff") << QString::fromLatin1("Conexi\xf3n \xff");
    QTest::newRow("controles") << QStringLiteral("\t\x7f") + QChar(0x85) << "\\x09\\x7f\\x85";
    QTest::newRow("clave en dirección")
        << "No se pudo abrir postgresql://operador:s3cr3t@db.local/estaciones: rechazado"
        << "No se pudo abrir postgresql://operador:***@db.local/estaciones: rechazado";
    QTest::newRow("clave en pares") << "host=db password='a b' user=x PASSWORD=zz"
                                    << "host=db password=*** user=x PASSWORD=***";
    QTest::newRow("dirección sin clave") << "postgresql://operador@db/x"
                                         << "postgresql://operador@db/x";
    QTest::newRow("largo") << QString(1500, QLatin1Char('x'))
                           << QString(1000, QLatin1Char('x'))
                                  + QStringLiteral("… (500 caracteres más)");
}

void TestBitacora::textoDeUnaLinea()
{
    QFETCH(QString, texto);
    QFETCH(QString, linea);
    QCOMPARE(shell::bitacora::enUnaLinea(texto), linea);
}

QTEST_MAIN(TestBitacora)
#include "test_bitacora.moc"
