#include "shell/avisolinea.h"
#include "shell/avisos.h"
#include "shell/listaestado.h"
#include "shell/registro.h"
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

class TestRegistro : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cajas_data();
    void cajas();
    void listaDeEstado_data();
    void listaDeEstado();
    void puertoSerie_data();
    void puertoSerie();
    void reglasApagan();
    void textoDeUnaLinea_data();
    void textoDeUnaLinea();

private:
    QList<Entrada> entradas_;
    QtMessageHandler anterior_ = nullptr;
};

void TestRegistro::init()
{
    entradas_.clear();
    gEntradas = &entradas_;
    anterior_ = qInstallMessageHandler(grabar);
    QLoggingCategory::setFilterRules(QString());
    QCoreApplication::setApplicationName(QStringLiteral("basestation"));
}

void TestRegistro::cleanup()
{
    qInstallMessageHandler(anterior_);
    gEntradas = nullptr;
    QLoggingCategory::setFilterRules(QString());
}

void TestRegistro::cajas_data()
{
    QTest::addColumn<bool>("espera"); // mensaje (waits for OK) or avisar
    QTest::addColumn<int>("icono");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("categoria");
    QTest::addColumn<QString>("linea");
    QTest::newRow("archivo de registros")
        << false << int(shell::Icono::Advertencia) << "Registros"
        << "No se puede escribir en el archivo de registros\n/tmp/T.mdb\n\nMotivo: disco lleno."
        << int(QtWarningMsg) << "basestation.store"
        << "Registros: No se puede escribir en el archivo de registros | /tmp/T.mdb | Motivo: "
           "disco lleno.";
    QTest::newRow("advertencia") << true << int(shell::Icono::Advertencia) << "Falta de Datos"
                                 << "No ha ingresado datos en Alarma y/o Motor,\r\nRevise por favor"
                                 << int(QtWarningMsg) << "estaciones.ui"
                                 << "Falta de Datos: No ha ingresado datos en Alarma y/o Motor, | "
                                    "Revise por favor";
    QTest::newRow("sin icono ni título") << true << int(shell::Icono::Ninguno) << ""
                                         << "Nada que ver" << int(QtInfoMsg) << "estaciones.ui"
                                         << "Nada que ver";
}

void TestRegistro::cajas()
{
    QFETCH(bool, espera);
    QFETCH(int, icono);
    QFETCH(QString, titulo);
    QFETCH(QString, texto);
    QFETCH(int, tipo);
    QFETCH(QString, categoria);
    QFETCH(QString, linea);
    pruebas::AvisosGrabados avisos;
    if (espera)
        shell::mensaje(nullptr, texto, shell::Icono(icono), titulo);
    else
        shell::avisar(nullptr, texto, titulo);
    QCOMPARE(entradas_.size(), 1);
    QCOMPARE(int(entradas_[0].tipo), tipo);
    QCOMPARE(entradas_[0].categoria, categoria);
    QCOMPARE(entradas_[0].texto, linea);
    // The operator still gets the box, with the text unchanged.
    QCOMPARE(avisos.avisos.size(), 1);
    QCOMPARE(avisos.avisos[0].texto, texto);
}

void TestRegistro::listaDeEstado_data()
{
    QTest::addColumn<QString>("programa");
    QTest::addColumn<QString>("categoria");
    QTest::newRow("base") << "basestation"
                          << "basestation.net";
    QTest::newRow("campo") << "fieldstation"
                           << "fieldstation.net";
}

void TestRegistro::listaDeEstado()
{
    QFETCH(QString, programa);
    QFETCH(QString, categoria);
    QCoreApplication::setApplicationName(programa);
    shell::ListaEstado lista;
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
    QCOMPARE(entradas_[1].texto, QStringLiteral("Recibiendo:\\x1b[2J\\x00"));
    QCOMPARE(lista.count(), 3);
    QCOMPARE(lista.linea(2), QStringLiteral("Recibiendo:\x1b[2J") + QChar(0));
}

void TestRegistro::puertoSerie_data() { listaDeEstado_data(); }

void TestRegistro::puertoSerie()
{
    QFETCH(QString, programa);
    QFETCH(QString, categoria);
    categoria.replace(QLatin1String(".net"), QLatin1String(".serial"));
    QCoreApplication::setApplicationName(programa);
    QTemporaryDir carpeta;
    QVERIFY(carpeta.isValid());
    pruebas::CableEnlazado cable(carpeta.filePath(QStringLiteral("ttyUSB0")));
    cable.desenchufar();
    QWidget ventana;
    shell::LineaSerie linea;
    linea.fijarReintento(50);
    shell::AvisoLinea aviso(&linea, QStringLiteral("No se recibirán datos"), &ventana);
    QVERIFY(!linea.abrir(cable.enlace()));
    // The loss is a warning, once, with what it means for the window.
    QCOMPARE(entradas_.size(), 1);
    QCOMPARE(int(entradas_[0].tipo), int(QtWarningMsg));
    QCOMPARE(entradas_[0].categoria, categoria);
    QVERIFY2(entradas_[0].texto.startsWith(linea.error()), qPrintable(entradas_[0].texto));
    QVERIFY2(entradas_[0].texto.contains(
                 QStringLiteral(" | No se recibirán datos por la vía serial mientras tanto")),
             qPrintable(entradas_[0].texto));

    // Its return is a notice.
    QVERIFY(cable.enchufar());
    QTRY_VERIFY(linea.abierta());
    QCOMPARE(entradas_.size(), 2);
    QCOMPARE(int(entradas_[1].tipo), int(QtInfoMsg));
    QCOMPARE(entradas_[1].categoria, categoria);
    QVERIFY2(entradas_[1].texto.contains(QStringLiteral(" está abierto de nuevo desde las ")),
             qPrintable(entradas_[1].texto));
}

void TestRegistro::reglasApagan()
{
    // What QT_LOGGING_RULES sets at start: one category silenced, the others go on.
    QLoggingCategory::setFilterRules(QStringLiteral("basestation.store.warning=false\n"
                                                    "estaciones.ui.info=false"));
    pruebas::AvisosGrabados avisos;
    shell::avisar(nullptr, QStringLiteral("x"), QStringLiteral("Registros"));
    shell::mensaje(nullptr, QStringLiteral("informa"));
    shell::mensaje(nullptr, QStringLiteral("advierte"), shell::Icono::Advertencia);
    QCOMPARE(entradas_.size(), 1);
    QCOMPARE(entradas_[0].texto, QStringLiteral("advierte"));
    QCOMPARE(avisos.avisos.size(), 3);
}

void TestRegistro::textoDeUnaLinea_data()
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

void TestRegistro::textoDeUnaLinea()
{
    QFETCH(QString, texto);
    QFETCH(QString, linea);
    QCOMPARE(shell::registro::textoRegistro(texto), linea);
}

QTEST_MAIN(TestRegistro)
#include "test_registro.moc"
