// The reader of the earlier program's Access file, on files made here by the
// test writer: what it reads, and why it refuses what it cannot read.
#include "basestation/importacion/lectoraccess.h"
#include "escritorjet.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using basestation::LectorAccess;
using basestation::Registro;
using pruebas::ArchivoJet;
using pruebas::CampoJet;
using pruebas::FilaJet;
using pruebas::OpcionesJet;

Q_DECLARE_METATYPE(OpcionesJet)
Q_DECLARE_METATYPE(QList<FilaJet>)

namespace {

QList<QStringList> comoTexto(const QList<FilaJet>& filas)
{
    QList<QStringList> texto;
    for (const FilaJet& f : filas) {
        QStringList campos;
        for (const std::optional<QString>& v : f)
            campos << v.value_or(QString());
        texto << campos;
    }
    return texto;
}

QList<QStringList> leerTodo(LectorAccess& lector)
{
    QList<QStringList> filas;
    Registro r;
    while (lector.siguiente(&r))
        filas << QStringList{r.Motor, r.Fecha, r.Temperatura, r.Alarma, r.Hora};
    return filas;
}

OpcionesJet jet(int version, bool comprimir = true, quint16 pagina = 1252)
{
    OpcionesJet o;
    o.version = version;
    o.comprimir = comprimir;
    o.paginaCodigos = pagina;
    return o;
}

} // namespace

class TestLectorAccess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void lee_data();
    void lee();
    void rechaza_data();
    void rechaza();
    void paginaDanada_data();
    void paginaDanada();
    void mismosBytesMismaHuella();

private:
    QString guardar(const QString& nombre, const QByteArray& bytes);
    QTemporaryDir dir_;
};

void TestLectorAccess::initTestCase()
{
    QVERIFY(dir_.isValid());
    // What the user's environment says of libmdb's conversions changes nothing.
    qputenv("MDBICONV", "ISO-8859-1");
    qputenv("MDB_JET3_CHARSET", "CP437");
}

QString TestLectorAccess::guardar(const QString& nombre, const QByteArray& bytes)
{
    const QString ruta = dir_.filePath(nombre);
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return QString();
    return ruta;
}

void TestLectorAccess::lee_data()
{
    QTest::addColumn<OpcionesJet>("opciones");
    QTest::addColumn<QList<FilaJet>>("filas");
    const QList<FilaJet> especiales{
        {QStringLiteral("Ñandú €"), QStringLiteral("21/12/2003"), QStringLiteral("27"),
         QStringLiteral("Activada"), QStringLiteral("10:00:00")},
        // Empty and NULL fields both come out as empty text; blanks stay.
        {QString(), std::nullopt, QStringLiteral(" 07 "), std::nullopt, QStringLiteral("")},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (int version : {3, 4}) {
        const QByteArray v = QByteArray::number(version);
        QTest::newRow("jet" + v + " pocas") << jet(version) << pruebas::filasDePrueba(3);
        QTest::newRow("jet" + v + " 10000") << jet(version) << pruebas::filasDePrueba(10000);
        QTest::newRow("jet" + v + " Ñandú € y vacíos") << jet(version) << especiales;
        QTest::newRow("jet" + v + " vacía") << jet(version) << QList<FilaJet>();
    }
    QTest::newRow("jet4 sin comprimir") << jet(4, false) << especiales;
    // Text out of Latin-1: two bytes a character in a compressed field.
    QTest::newRow("jet4 mixto") << jet(4)
                                << QList<FilaJet>{{QStringLiteral("Мотор1 ok"),
                                                   QStringLiteral("Ωmega"), QStringLiteral("1"),
                                                   QStringLiteral("a€b"), QStringLiteral("x")}};
    // A Jet 3 file in another code page is read in the one its header names.
    QTest::newRow("jet3 cp1251") << jet(3, true, 1251)
                                 << QList<FilaJet>{{QStringLiteral("Мотор1"),
                                                    QStringLiteral("Дата"), QStringLiteral("27"),
                                                    QStringLiteral("Включено"),
                                                    QStringLiteral("10:00")}};
}

void TestLectorAccess::lee()
{
    QFETCH(OpcionesJet, opciones);
    QFETCH(QList<FilaJet>, filas);
    const QString ruta
        = guardar(QStringLiteral("lee.mdb"), pruebas::escribirJet(opciones, filas).bytes);
    LectorAccess lector;
    QVERIFY2(lector.abrir(ruta), qPrintable(lector.motivo()));
    QCOMPARE(lector.version(), opciones.version);
    QCOMPARE(lector.filas(), qint64(filas.size()));
    QCOMPARE(leerTodo(lector), comoTexto(filas));
    QCOMPARE(lector.leidas(), qint64(filas.size()));
    QCOMPARE(lector.faltan(), QString());
}

void TestLectorAccess::rechaza_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("dice");

    const auto archivo = [](const OpcionesJet& o, int filas = 3) {
        return pruebas::escribirJet(o, pruebas::filasDePrueba(filas)).bytes;
    };
    QTest::newRow("vacío") << QByteArray() << QStringList{QStringLiteral("está vacío")};
    QTest::newRow("texto") << QByteArray("Motor1;21/12/2003;27\n").repeated(200)
                           << QStringList{QStringLiteral("no es un archivo de Access")};
    QByteArray sqlite("SQLite format 3\0", 16);
    sqlite.resize(4096);
    QTest::newRow("sqlite") << sqlite << QStringList{QStringLiteral("no es un archivo de Access")};
    OpcionesJet ace = jet(4);
    ace.byteVersion = 0x03;
    QTest::newRow("access 2010") << archivo(ace)
                                 << QStringList{QStringLiteral("Access 2007 o posterior")};
    OpcionesJet rara = jet(4);
    rara.byteVersion = 0x0a;
    QTest::newRow("versión desconocida")
        << archivo(rara)
        << QStringList{QStringLiteral("versión de Access desconocida"),
                       QStringLiteral("versión 10")};
    for (int version : {3, 4}) {
        const QByteArray v = " jet" + QByteArray::number(version);
        OpcionesJet otras = jet(version);
        otras.tabla = QStringLiteral("Lecturas");
        otras.otrasTablas = {QStringLiteral("Clientes")};
        QTest::newRow("sin Registros" + v)
            << archivo(otras)
            << QStringList{QStringLiteral("no tiene la tabla Registros"),
                           QStringLiteral("Clientes y Lecturas")};
        OpcionesJet sinHora = jet(version);
        sinHora.campos.removeLast();
        QTest::newRow("sin Hora" + v)
            << archivo(sinHora) << QStringList{QStringLiteral("le falta el campo Hora")};
        OpcionesJet sinDos = jet(version);
        sinDos.campos.removeAt(1);
        sinDos.campos.removeLast();
        QTest::newRow("sin Fecha ni Hora" + v)
            << archivo(sinDos) << QStringList{QStringLiteral("le faltan los campos Fecha y Hora")};
        OpcionesJet numero = jet(version);
        numero.campos[2].tipo = 0x04;
        QTest::newRow("Temperatura numérica" + v)
            << archivo(numero)
            << QStringList{QStringLiteral("el campo Temperatura no es de texto")};
        OpcionesJet cifrado = jet(version);
        cifrado.claveCifrado = 0x12345678;
        QTest::newRow("cifrado" + v)
            << archivo(cifrado) << QStringList{QStringLiteral("está cifrado")};
        const QByteArray entero = archivo(jet(version), 400);
        QTest::newRow("cortado" + v)
            << entero.left(entero.size() - 1000) << QStringList{QStringLiteral("está cortado")};
        QTest::newRow("solo la cabecera" + v) << entero.left(version == 3 ? 2048 : 4096)
                                              << QStringList{QStringLiteral("está cortado")};
    }
}

void TestLectorAccess::rechaza()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, dice);
    const QString ruta = guardar(QStringLiteral("malo.mdb"), bytes);
    LectorAccess lector;
    QVERIFY(!lector.abrir(ruta));
    // Every message names the file.
    QVERIFY2(lector.motivo().contains(ruta), qPrintable(lector.motivo()));
    for (const QString& parte : dice)
        QVERIFY2(lector.motivo().contains(parte), qPrintable(lector.motivo()));
    Registro r;
    QVERIFY(!lector.siguiente(&r));
}

void TestLectorAccess::paginaDanada_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("cortar");
    for (int version : {3, 4}) {
        const QByteArray v = "jet" + QByteArray::number(version);
        QTest::newRow(v + " página dañada") << version << false;
        // Cut at a page's edge: its last pages are missing, and nothing says so but the count.
        QTest::newRow(v + " cortado en una página") << version << true;
    }
}

void TestLectorAccess::paginaDanada()
{
    QFETCH(int, version);
    QFETCH(bool, cortar);
    const QList<FilaJet> filas = pruebas::filasDePrueba(10000);
    ArchivoJet a = pruebas::escribirJet(jet(version), filas);
    QVERIFY(a.paginasDatos.size() > 10);
    if (cortar) {
        a.bytes.truncate(qsizetype(a.paginasDatos.at(a.paginasDatos.size() - 3)) * a.tamanoPagina);
    } else {
        // A data page overwritten (a sector gone bad): its rows cannot be read.
        const qsizetype donde = qsizetype(a.paginasDatos.at(5)) * a.tamanoPagina;
        a.bytes.replace(donde, a.tamanoPagina, QByteArray(a.tamanoPagina, '\xee'));
    }
    const QString ruta = guardar(QStringLiteral("danado.mdb"), a.bytes);
    LectorAccess lector;
    QVERIFY2(lector.abrir(ruta), qPrintable(lector.motivo()));
    QCOMPARE(lector.filas(), qint64(10000));
    const QList<QStringList> leidas = leerTodo(lector);
    QVERIFY(leidas.size() > 0);
    QVERIFY(leidas.size() < 10000);
    QCOMPARE(lector.leidas(), qint64(leidas.size()));
    // What was read is the file's rows, in their order, none made up.
    const QList<QStringList> todas = comoTexto(filas);
    qsizetype j = 0;
    for (const QStringList& f : leidas) {
        while (j < todas.size() && todas.at(j) != f)
            ++j;
        QVERIFY(j < todas.size());
        ++j;
    }
    const QString faltan = lector.faltan();
    QVERIFY2(faltan.contains(QStringLiteral("%1 de las 10000 filas").arg(10000 - leidas.size())),
             qPrintable(faltan));
    QVERIFY(faltan.contains(ruta));
}

void TestLectorAccess::mismosBytesMismaHuella()
{
    const QByteArray bytes = pruebas::escribirJet(jet(4), pruebas::filasDePrueba(20)).bytes;
    LectorAccess a;
    LectorAccess b;
    LectorAccess c;
    QVERIFY(a.abrir(guardar(QStringLiteral("a.mdb"), bytes)));
    QVERIFY(b.abrir(guardar(QStringLiteral("copia de a.mdb"), bytes)));
    QVERIFY(c.abrir(guardar(QStringLiteral("c.mdb"),
                            pruebas::escribirJet(jet(4), pruebas::filasDePrueba(21)).bytes)));
    QCOMPARE(a.huella(), b.huella());
    QVERIFY(a.huella() != c.huella());
    QCOMPARE(a.huella().size(), 64);
}

QTEST_GUILESS_MAIN(TestLectorAccess)
#include "test_lectoraccess.moc"
