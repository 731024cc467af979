/*
 * Pins down the telegram protocol with tables of exact bytes: how temperatures compare and fall
 * into bands, how telegrams and motor orders are decoded and composed, and how one read is cut
 * into telegrams. Slots ending in _data fill a table, and Qt Test then runs the slot of the same
 * name once per row. Inputs travel as QByteArray, so that NUL and high bytes survive, and become
 * std::string just before each call. One test feeds composed telegrams back to the decoder, so a
 * change to the codes on one side alone shows up.
 */
#include "protocol/telegrama.h"

#include <QtTest>

using namespace protocolo;

namespace {

// The length is passed explicitly in both helpers, because building from a bare pointer would stop
// at the first NUL.
QByteArray qb(const std::string& s) { return QByteArray(s.data(), int(s.size())); }
std::string sv(const QByteArray& b) { return std::string(b.constData(), size_t(b.size())); }

// Lets the tables hold the expected type as plain text, which also makes a mismatch readable in
// the test output.
const char* nombreTipo(TipoTelegrama t)
{
    switch (t) {
    case TipoTelegrama::Manual:
        return "Manual";
    case TipoTelegrama::Automatico:
        return "Automatico";
    default:
        return "Desconocido";
    }
}

} // namespace

// Qt Test finds the private slots through the meta-object and pairs them by name, so renaming a
// test without its _data partner leaves it without rows.
class TestTelegrama : public QObject {
    Q_OBJECT
private slots:
    void comparacion_data();
    void comparacion();
    void bandas_data();
    void bandas();
    void decodificar_data();
    void decodificar();
    void componerManual_data();
    void componerManual();
    void componerAutomatico();
    void orden_data();
    void orden();
    void componerYDecodificar();
    void separar_data();
    void separar();
    void sinTerminar_data();
    void sinTerminar();
};

void TestTelegrama::comparacion_data()
{
    // Columns must be declared before the first row, and each row must stream its values in the
    // same order and with the same types.
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("signo");
    QTest::newRow("igual") << QByteArray("25") << QByteArray("25") << 0;
    QTest::newRow("prefijo menor") << QByteArray("25") << QByteArray("250") << -1;
    QTest::newRow("vacio menor") << QByteArray("") << QByteArray(" ") << -1;
    // The first differing byte decides before length or numeric value: '3' is above '2', so "3"
    // ranks above "26".
    QTest::newRow("por codigo") << QByteArray("3") << QByteArray("26") << 1;
    QTest::newRow("mayusculas antes") << QByteArray("Z") << QByteArray("a") << -1;
    // Bytes compare as unsigned: 0xE9 is 233, above 'z' at 122. As a signed char it would be
    // negative and the result would flip.
    QTest::newRow("byte alto sin signo") << QByteArray("\xE9") << QByteArray("z") << 1;
    // The explicit length 2 keeps the NUL. Without it the value would shrink to "2", and the row
    // would still pass, but merely as a shorter prefix.
    QTest::newRow("NUL menor") << QByteArray("2\0", 2) << QByteArray("2 ") << -1;
}

void TestTelegrama::comparacion()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, signo);
    QCOMPARE(CompararTexto(sv(a), sv(b)), signo);
    // Swapping the arguments must negate the result, so the function has to return exactly -1, 0
    // or 1 and not just some value of the right sign.
    QCOMPARE(CompararTexto(sv(b), sv(a)), -signo);
}

void TestTelegrama::bandas_data()
{
    QTest::addColumn<QByteArray>("temperatura");
    QTest::addColumn<QString>("emisor"); // motor, or empty for none
    QTest::addColumn<QString>("receptor");

    const QString m1 = QStringLiteral("Motor1"), m2 = QStringLiteral("Motor2"),
                  m3 = QStringLiteral("Motor3"), nada;
    struct Fila {
        const char* t;
        QString e, r;
    };
    // Bands are ranges of text, not of numbers. "210" sorts between "21" and "25" and gets Motor1,
    // while "250" sorts after "25" but before "26" and falls in a gap. "3" lies between "29x" and
    // "30", hence Motor2, and "5" sorts after "35", hence none. A leading space, plus or minus
    // sorts before the digits. The two tables differ at the low end: "20", "20.5" and "200" have a
    // motor for the sender and none for the receiver.
    const Fila filas[] = {
        {"20", m1, nada},    {"20.5", m1, nada},   {"200", m1, nada},    {"21", m1, m1},
        {"22", m1, m1},      {"25", m1, m1},       {"210", m1, m1},      {"24.9", m1, m1},
        {"2100", m1, m1},    {"21 ", m1, m1},      {"26", m2, m2},       {"27", m2, m2},
        {"30", m2, m2},      {"3", m2, m2},        {"29x", m2, m2},      {"2a", m2, m2},
        {"31", m3, m3},      {"35", m3, m3},       {"250", nada, nada},  {"25.5", nada, nada},
        {"300", nada, nada}, {"30.0", nada, nada}, {"35.0", nada, nada}, {"19", nada, nada},
        {"36", nada, nada},  {"40", nada, nada},   {"100", nada, nada},  {"5", nada, nada},
        {"2", nada, nada},   {"1", nada, nada},    {"0", nada, nada},    {"", nada, nada},
        {" 25", nada, nada}, {"-5", nada, nada},   {"+25", nada, nada},
    };
    // The empty temperature gets a visible label, since its own text would give the row a blank
    // name.
    for (const auto& f : filas)
        QTest::newRow(f.t[0] ? f.t : "(vacio)") << QByteArray(f.t) << f.e << f.r;
}

void TestTelegrama::bandas()
{
    QFETCH(QByteArray, temperatura);
    QFETCH(QString, emisor);
    QFETCH(QString, receptor);

    const auto e = ClasificarTemperatura(sv(temperatura), BandasEmisor);
    const auto r = ClasificarTemperatura(sv(temperatura), BandasReceptor);
    // No band becomes an empty QString, which compares equal to the empty expectation in the
    // table.
    QCOMPARE(e ? QString::fromStdString(e->Motor) : QString(), emisor);
    QCOMPARE(r ? QString::fromStdString(r->Motor) : QString(), receptor);
    // Indexed by the motor's final digit, with slot 0 as filler: Motor2 gives '2' - '0' = 2, so
    // image 4.
    const int imagenes[] = {0, 1, 4, 3};
    if (e)
        QCOMPARE(e->Imagen, imagenes[e->Motor.back() - '0']);
    if (r)
        QCOMPARE(r->Imagen, imagenes[r->Motor.back() - '0']);
}

void TestTelegrama::decodificar_data()
{
    QTest::addColumn<QByteArray>("texto");
    // A string literal streamed into a row is stored as a QString, so this column must be declared
    // as QString for literals like "Manual" to fit.
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("motor");
    QTest::addColumn<QString>("alarma");
    QTest::addColumn<QByteArray>("temperatura");
    QTest::addColumn<int>("imagen");

    const QString act = QStringLiteral("Activada"), ina = QStringLiteral("Inactivo");
    // The six codes of the code table.
    QTest::newRow("Mo1aM25") << QByteArray("Mo1aM25") << "Manual"
                             << "Motor1" << act << QByteArray("25") << 1;
    // The image depends on motor and alarm together: the same Motor1 that shows 1 when Activada
    // shows 6 here.
    QTest::newRow("Mo1iM25") << QByteArray("Mo1iM25") << "Manual"
                             << "Motor1" << ina << QByteArray("25") << 6;
    QTest::newRow("Mo2aM28") << QByteArray("Mo2aM28") << "Manual"
                             << "Motor2" << act << QByteArray("28") << 4;
    QTest::newRow("Mo2iM27") << QByteArray("Mo2iM27") << "Manual"
                             << "Motor2" << ina << QByteArray("27") << 5;
    QTest::newRow("Mo3aM33") << QByteArray("Mo3aM33") << "Manual"
                             << "Motor3" << act << QByteArray("33") << 3;
    // Manual telegrams name their motor, so the bands play no part: 30 would fall to Motor2 by
    // band, yet the result stays Motor3.
    QTest::newRow("Mo3iM30") << QByteArray("Mo3iM30") << "Manual"
                             << "Motor3" << ina << QByteArray("30") << 2;
    // The manual temperature is positions 6 and 7 only.
    QTest::newRow("Mo1aM") << QByteArray("Mo1aM") << "Manual"
                           << "Motor1" << act << QByteArray() << 1;
    QTest::newRow("Mo1aM5") << QByteArray("Mo1aM5") << "Manual"
                            << "Motor1" << act << QByteArray("5") << 1;
    // The third digit is dropped without rejecting the telegram, so 100 is read as "10".
    QTest::newRow("Mo1aM100") << QByteArray("Mo1aM100") << "Manual"
                              << "Motor1" << act << QByteArray("10") << 1;
    // The temperature is carried as raw text; a sign takes up one of its two positions.
    QTest::newRow("Mo3iM-5") << QByteArray("Mo3iM-5") << "Manual"
                             << "Motor3" << ina << QByteArray("-5") << 2;
    // The length 7 is five code bytes plus the NUL and 0xFF, both of which must come through
    // unchanged.
    QTest::newRow("Mo1aM NUL y alto") << QByteArray("Mo1aM\0\xFF", 7) << "Manual"
                                      << "Motor1" << act << QByteArray("\0\xFF", 2) << 1;
    // Codes are matched whole and exactly.
    for (const char* t : {"mo1aM25", "MO1AM25", "Mot1act", "Mo4aM25", "a25", "", "Mo1a", "hello"})
        QTest::newRow(t[0] ? t : "(vacio)")
            << QByteArray(t) << "Desconocido" << QString() << QString() << QByteArray() << 0;
    // Automatic: positions 2 to 4 against the receiver's bands.
    QTest::newRow("A27") << QByteArray("A27") << "Automatico"
                         << "Motor2" << act << QByteArray("27") << 4;
    QTest::newRow("A21") << QByteArray("A21") << "Automatico"
                         << "Motor1" << act << QByteArray("21") << 1;
    QTest::newRow("A35") << QByteArray("A35") << "Automatico"
                         << "Motor3" << act << QByteArray("35") << 3;
    // The text comparison shows here too: "3" sorts between "26" and "30", so it selects Motor2.
    QTest::newRow("A3") << QByteArray("A3") << "Automatico"
                        << "Motor2" << act << QByteArray("3") << 4;
    // Three bytes are kept, "21.", which sort after "21" and before "25" and therefore still
    // select Motor1.
    QTest::newRow("A21.5") << QByteArray("A21.5") << "Automatico"
                           << "Motor1" << act << QByteArray("21.") << 1;
    QTest::newRow("A2100") << QByteArray("A2100") << "Automatico"
                           << "Motor1" << act << QByteArray("210") << 1;
    // An automatic telegram outside every receiver band is wholly unknown, and even its
    // temperature is dropped. "A20" is one of them although the sender's table gives 20 to Motor1,
    // and "A25.5" is cut to "25.", just past the end of the first band.
    for (const char* t : {"A20", "A19", "A36", "A100", "A5", "A2", "A", "A25.5"})
        QTest::newRow(t) << QByteArray(t) << "Desconocido" << QString() << QString() << QByteArray()
                         << 0;
    // A leading "A" is never looked up as a code.
    QTest::newRow("AMo1aM25") << QByteArray("AMo1aM25") << "Desconocido" << QString() << QString()
                              << QByteArray() << 0;
    // Framing: fragments and telegrams read together.
    QTest::newRow("fragmento Mo1")
        << QByteArray("Mo1") << "Desconocido" << QString() << QString() << QByteArray() << 0;
    // A code counts only at the start of the text, so the tail of a split telegram is not
    // recovered.
    QTest::newRow("fragmento aM25")
        << QByteArray("aM25") << "Desconocido" << QString() << QString() << QByteArray() << 0;
    QTest::newRow("fragmento 7") << QByteArray("7") << "Desconocido" << QString() << QString()
                                 << QByteArray() << 0;
    // The decoder reads one telegram and ignores what follows the temperature; the second one is
    // reached only by splitting the read first.
    QTest::newRow("dos manuales") << QByteArray("Mo1aM25Mo2iM30") << "Manual"
                                  << "Motor1" << act << QByteArray("25") << 1;
    // Undivided, the three temperature bytes swallow the next marker: "21A" still sorts within
    // Motor1's band.
    QTest::newRow("A21A30") << QByteArray("A21A30") << "Automatico"
                            << "Motor1" << act << QByteArray("21A") << 1;
    // Here the swallowed marker changes the outcome: "25A" sorts after "25" and before "26", so no
    // band matches. Split first, the same read gives "A25" and "A30".
    QTest::newRow("A25A30") << QByteArray("A25A30") << "Desconocido" << QString() << QString()
                            << QByteArray() << 0;
}

void TestTelegrama::decodificar()
{
    QFETCH(QByteArray, texto);
    QFETCH(QString, tipo);
    QFETCH(QString, motor);
    QFETCH(QString, alarma);
    QFETCH(QByteArray, temperatura);
    QFETCH(int, imagen);

    const Lectura l = DecodificarTelegrama(sv(texto));
    QCOMPARE(QString::fromLatin1(nombreTipo(l.Tipo)), tipo);
    QCOMPARE(QString::fromStdString(l.Motor), motor);
    QCOMPARE(QString::fromStdString(l.Alarma), alarma);
    // Compared as bytes, since a conversion to QString would alter values such as 0xFF that are
    // not valid UTF-8.
    QCOMPARE(qb(l.Temperatura), temperatura);
    QCOMPARE(l.Imagen, imagen);
}

void TestTelegrama::componerManual_data()
{
    QTest::addColumn<QByteArray>("alarma");
    QTest::addColumn<QByteArray>("motor");
    QTest::addColumn<QByteArray>("temperatura");
    // When this is false the telegram column is not compared, so those rows leave it empty.
    QTest::addColumn<bool>("hay");
    QTest::addColumn<QByteArray>("telegrama");

    // Each entry holds alarm, motor and the resulting code; the code also serves as row name and
    // as the start of the expected telegram.
    const char* codigos[][3] = {{"Activada", "Motor1", "Mo1aM"}, {"Inactivo", "Motor1", "Mo1iM"},
                                {"Activada", "Motor2", "Mo2aM"}, {"Inactivo", "Motor2", "Mo2iM"},
                                {"Activada", "Motor3", "Mo3aM"}, {"Inactivo", "Motor3", "Mo3iM"}};
    for (auto& c : codigos)
        QTest::newRow(c[2]) << QByteArray(c[0]) << QByteArray(c[1]) << QByteArray("28") << true
                            << QByteArray(c[2]) + "28";
    // A missing temperature is no error when composing: the bare code is sent.
    QTest::newRow("sin temperatura") << QByteArray("Inactivo") << QByteArray("Motor3")
                                     << QByteArray() << true << QByteArray("Mo3iM");
    // Nothing is trimmed, cut or converted: five code bytes plus these four make the nine
    // expected, although the decoder would read back only the first two of the four.
    QTest::newRow("temperatura sin tocar")
        << QByteArray("Activada") << QByteArray("Motor2") << QByteArray(" 2\xE9\0", 4) << true
        << QByteArray("Mo2aM 2\xE9\0", 9);
    QTest::newRow("minusculas") << QByteArray("activada") << QByteArray("Motor2")
                                << QByteArray("28") << false << QByteArray();
    // An empty alarm leaves "Motor1" alone as the key, which matches no code.
    QTest::newRow("alarma vacia") << QByteArray() << QByteArray("Motor1") << QByteArray("28")
                                  << false << QByteArray();
    QTest::newRow("motor con blanco") << QByteArray("Activada") << QByteArray("Motor 2")
                                      << QByteArray("28") << false << QByteArray();
    // The key is the two texts joined: the split point does not matter.
    QTest::newRow("clave partida") << QByteArray("ActivadaMo") << QByteArray("tor1")
                                   << QByteArray("2") << true << QByteArray("Mo1aM2");
}

void TestTelegrama::componerManual()
{
    QFETCH(QByteArray, alarma);
    QFETCH(QByteArray, motor);
    QFETCH(QByteArray, temperatura);
    QFETCH(bool, hay);
    QFETCH(QByteArray, telegrama);

    const auto t = ComponerManual(sv(alarma), sv(motor), sv(temperatura));
    // Checked first because a failed QCOMPARE returns from the slot; past this point an empty t is
    // one the row expected.
    QCOMPARE(t.has_value(), hay);
    if (t)
        QCOMPARE(qb(*t), telegrama);
}

void TestTelegrama::componerAutomatico()
{
    // Composing does not consult the bands and has no failure result: even an empty temperature
    // yields "A", which the decoder reports as Desconocido.
    QCOMPARE(qb(ComponerAutomatico("")), QByteArray("A"));
    QCOMPARE(qb(ComponerAutomatico("27")), QByteArray("A27"));
    // The escape "\0x" is a NUL followed by the letter x, because x is not an octal digit; hence
    // lengths 2 and 3.
    QCOMPARE(qb(ComponerAutomatico(std::string("\0x", 2))), QByteArray("A\0x", 3));
}

void TestTelegrama::orden_data()
{
    QTest::addColumn<QByteArray>("texto");
    // An empty motor in a row means that the text must not decode as an order.
    QTest::addColumn<QString>("motor");
    QTest::addColumn<QString>("alarma");
    QTest::newRow("Mot1act") << QByteArray("Mot1act") << "Motor1"
                             << "Activada";
    QTest::newRow("Mot1inac") << QByteArray("Mot1inac") << "Motor1"
                              << "Inactivo";
    QTest::newRow("Mot2act") << QByteArray("Mot2act") << "Motor2"
                             << "Activada";
    QTest::newRow("Mot2inac") << QByteArray("Mot2inac") << "Motor2"
                              << "Inactivo";
    QTest::newRow("Mot3act") << QByteArray("Mot3act") << "Motor3"
                             << "Activada";
    QTest::newRow("Mot3inac") << QByteArray("Mot3inac") << "Motor3"
                              << "Inactivo";
    // An order must fill the whole text, so even a trailing line end makes it no order.
    QTest::newRow("con fin de linea") << QByteArray("Mot2inac\r\n") << QString() << QString();
    QTest::newRow("minusculas") << QByteArray("mot2inac") << QString() << QString();
    QTest::newRow("parcial") << QByteArray("Mot2") << QString() << QString();
    // Orders that arrive joined are not separated, and the first one is not picked out either.
    QTest::newRow("dos juntas") << QByteArray("Mot1actMot2act") << QString() << QString();
    QTest::newRow("vacio") << QByteArray() << QString() << QString();
    // Orders start with "Mot" and telegrams with "Mo" and a digit; neither decoder accepts the
    // other's form.
    QTest::newRow("telegrama") << QByteArray("Mo1aM25") << QString() << QString();
}

void TestTelegrama::orden()
{
    QFETCH(QByteArray, texto);
    QFETCH(QString, motor);
    QFETCH(QString, alarma);
    const auto o = DecodificarOrden(sv(texto));
    QCOMPARE(o.has_value(), !motor.isEmpty());
    if (o) {
        QCOMPARE(QString::fromStdString(o->Motor), motor);
        QCOMPARE(QString::fromStdString(o->Alarma), alarma);
    }
}

void TestTelegrama::componerYDecodificar()
{
    // What the sender composes, the receiver decodes to the same motor and alarm.
    for (const char* alarma : {"Activada", "Inactivo"})
        for (const char* motor : {"Motor1", "Motor2", "Motor3"}) {
            // The same 27 works for all three motors because manual telegrams skip the bands. Its
            // two bytes also fit the decoder's limit, so it returns whole; "100" would come back
            // as "10".
            const auto t = ComponerManual(alarma, motor, "27");
            // Must come before the dereference below: on failure it leaves the slot, ending the
            // remaining combinations too.
            QVERIFY(t);
            const Lectura l = DecodificarTelegrama(*t);
            QCOMPARE(l.Tipo, TipoTelegrama::Manual);
            QCOMPARE(l.Motor, std::string(motor));
            QCOMPARE(l.Alarma, std::string(alarma));
            QCOMPARE(l.Temperatura, std::string("27"));
        }
}

void TestTelegrama::separar_data()
{
    QTest::addColumn<QByteArray>("leido");
    QTest::addColumn<QList<QByteArray>>("telegramas");
    // Builds the one-piece list for reads that stay whole. It takes a C string, so a row with an
    // embedded NUL has to spell out its list with lengths.
    const auto uno = [](const char* t) { return QList<QByteArray>{QByteArray(t)}; };
    QTest::newRow("uno") << QByteArray("Mo1aM25") << uno("Mo1aM25");
    QTest::newRow("dos manuales") << QByteArray("Mo1aM25Mo2iM30")
                                  << QList<QByteArray>{"Mo1aM25", "Mo2iM30"};
    QTest::newRow("A21A30") << QByteArray("A21A30") << QList<QByteArray>{"A21", "A30"};
    QTest::newRow("A25A30, antes desconocido")
        << QByteArray("A25A30") << QList<QByteArray>{"A25", "A30"};
    // A marker wins over temperature bytes: after "Mo1aM" the "A3" could pass for two temperature
    // bytes, but it is cut as a telegram of its own.
    QTest::newRow("mezclados, cortos y sin temperatura")
        << QByteArray("Mo1aMA3Mo3iM-5A210Mo2aM7")
        << QList<QByteArray>{"Mo1aM", "A3", "Mo3iM-5", "A210", "Mo2aM7"};
    // Splitting looks at form and not at bands: 20 and 19 match no receiver band, yet both
    // telegrams are separated.
    QTest::newRow("desconocidos del vocabulario")
        << QByteArray("A20A19") << QList<QByteArray>{"A20", "A19"};
    // The literal is broken before the A because a hex escape takes every hex digit that follows,
    // and "\xFFA" would be a single oversized escape. The nine bytes are seven for the first
    // telegram and two for the second.
    QTest::newRow("bytes cualesquiera en la temperatura")
        << QByteArray("Mo1aM\0\xFF"
                      "A\xE9",
                      9)
        << QList<QByteArray>{QByteArray("Mo1aM\0\xFF", 7), QByteArray("A\xE9")};
    // Anything else is one read, as decoded today.
    QTest::newRow("vacía") << QByteArray() << uno("");
    QTest::newRow("blanco") << QByteArray(" ") << uno(" ");
    QTest::newRow("texto desconocido") << QByteArray("hola") << uno("hola");
    // One stray byte in front keeps the whole read together, even though two good telegrams follow
    // it.
    QTest::newRow("delante algo más") << QByteArray("xMo1aM25Mo2iM30") << uno("xMo1aM25Mo2iM30");
    // The same holds at the end: an incomplete last telegram prevents the cut between the pieces
    // before it.
    QTest::newRow("cola rota") << QByteArray("Mo1aM25Mo2") << uno("Mo1aM25Mo2");
    QTest::newRow("A sin temperatura al final") << QByteArray("Mo1aM25A") << uno("Mo1aM25A");
    QTest::newRow("A sin temperatura delante") << QByteArray("AMo1aM25") << uno("AMo1aM25");
    // After "Mo1aM10" a "0" is left over that starts no telegram, so the read does not consist of
    // whole telegrams.
    QTest::newRow("temperatura más larga de lo que se lee")
        << QByteArray("Mo1aM100Mo2aM28") << uno("Mo1aM100Mo2aM28");
    // An automatic telegram takes three temperature bytes at most, so "A210" again leaves a stray
    // "0".
    QTest::newRow("automática de cuatro") << QByteArray("A2100A27") << uno("A2100A27");
    QTest::newRow("minúsculas") << QByteArray("mo1aM25Mo2iM30") << uno("mo1aM25Mo2iM30");
    QTest::newRow("orden de motor") << QByteArray("Mot1actMot2act") << uno("Mot1actMot2act");
}

// Each telegram of a read that holds whole telegrams only, in order; the read
// whole otherwise. Together the pieces are the read, byte for byte.
void TestTelegrama::separar()
{
    QFETCH(QByteArray, leido);
    QFETCH(QList<QByteArray>, telegramas);
    QList<QByteArray> piezas;
    // The pieces are views into this string, so it needs a name: a temporary inside the loop
    // header could be gone before the body reads them.
    const std::string texto = sv(leido);
    for (std::string_view p : SepararTelegramas(texto))
        piezas << QByteArray(p.data(), qsizetype(p.size()));
    QCOMPARE(piezas, telegramas);
    // Checks the expected table as well: a row whose pieces do not add up to its input fails here.
    QCOMPARE(piezas.join(), leido);
}

void TestTelegrama::sinTerminar_data()
{
    QTest::addColumn<QByteArray>("leido");
    QTest::addColumn<bool>("sinTerminar");
    QTest::newRow("media marca") << QByteArray("Mo1") << true;
    QTest::newRow("M") << QByteArray("M") << true;
    QTest::newRow("A sola") << QByteArray("A") << true;
    // True although "A27" already decodes, because a third temperature byte could still arrive.
    QTest::newRow("automática corta") << QByteArray("A27") << true;
    QTest::newRow("manual sin temperatura") << QByteArray("Mo2iM") << true;
    QTest::newRow("manual con una") << QByteArray("Mo2iM3") << true;
    // Only the last telegram matters here: the whole one in front does not hide the unfinished
    // "Mo2".
    QTest::newRow("enteras y media") << QByteArray("Mo1aM25Mo2") << true;
    // Seven bytes fill a manual telegram, so nothing more can belong to it.
    QTest::newRow("manual completa") << QByteArray("Mo1aM25") << false;
    QTest::newRow("automática de tres") << QByteArray("A21.") << false;
    QTest::newRow("dos completas") << QByteArray("Mo1aM25A210") << false;
    QTest::newRow("vacía") << QByteArray() << false;
    QTest::newRow("desconocido") << QByteArray("xyz") << false;
    // False because no code begins with "Mo4": further bytes could not complete it.
    QTest::newRow("código que no existe") << QByteArray("Mo4") << false;
    QTest::newRow("A en medio sin temperatura") << QByteArray("AMo1") << false;
    QTest::newRow("demasiado larga") << QByteArray("Mo1aM100") << false;
}

void TestTelegrama::sinTerminar()
{
    QFETCH(QByteArray, leido);
    QFETCH(bool, sinTerminar);
    QCOMPARE(TelegramaSinTerminar(sv(leido)), sinTerminar);
}

// Runs the slots without creating an application object. The moc output is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(TestTelegrama)
#include "test_telegrama.moc"
