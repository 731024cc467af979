// Reading a record's texts as an instant and numbers, never guessing; and the
// table of instants: the day count after midnight, the time order, the counts
// of rows left out.

#include "basestation/analisis/core/lectorfilas.h"
#include "basestation/analisis/core/tablainstantes.h"

#include <QDate>
#include <QTest>

#include <cmath>

using basestation::FilaLeida;
using basestation::LectorFilas;
using basestation::TablaInstantes;

namespace {

std::string_view v(const QByteArray& b)
{
    return std::string_view(b.constData(), size_t(b.size()));
}

qint64 dia(int a, int m, int d) { return QDate(a, m, d).toJulianDay(); }

// A row of the given date and time texts, motor 1, 25 degrees.
FilaLeida fila(LectorFilas& lector, const char* fecha, const char* hora,
               const char* temperatura = "25")
{
    return lector.leer("Motor1", fecha, temperatura, "Activada", hora);
}

} // namespace

class TestLectorFilas : public QObject {
    Q_OBJECT

private slots:
    void fechas_data();
    void fechas();
    void horas_data();
    void horas();
    void temperaturas_data();
    void temperaturas();
    void motorYAlarma();
    void mediaNoche();
    void ordenYFueraDeOrden();
    void quitarYContar();
};

void TestLectorFilas::fechas_data()
{
    QTest::addColumn<QString>("formato");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("texto");
    QTest::addColumn<qint64>("esperado"); // -1: none
    const qint64 no = -1;
    // The program's form under the C locale.
    QTest::newRow("dd/MM/yyyy") << "dd/MM/yyyy"
                                << "C" << QByteArray("21/12/2003") << dia(2003, 12, 21);
    QTest::newRow("29 de febrero bisiesto") << "dd/MM/yyyy"
                                            << "C" << QByteArray("29/02/2004") << dia(2004, 2, 29);
    QTest::newRow("29 de febrero no bisiesto") << "dd/MM/yyyy"
                                               << "C" << QByteArray("29/02/2003") << no;
    QTest::newRow("31 de febrero") << "dd/MM/yyyy"
                                   << "C" << QByteArray("31/02/2003") << no;
    QTest::newRow("mes 13") << "dd/MM/yyyy"
                            << "C" << QByteArray("01/13/2003") << no;
    QTest::newRow("sin ceros") << "dd/MM/yyyy"
                               << "C" << QByteArray("1/2/2003") << no;
    QTest::newRow("año de dos cifras") << "dd/MM/yyyy"
                                       << "C" << QByteArray("21/12/03") << no;
    QTest::newRow("blanco delante") << "dd/MM/yyyy"
                                    << "C" << QByteArray(" 21/12/2003") << no;
    QTest::newRow("blanco detrás") << "dd/MM/yyyy"
                                   << "C" << QByteArray("21/12/2003 ") << no;
    QTest::newRow("otra forma") << "dd/MM/yyyy"
                                << "C" << QByteArray("2003-12-21") << no;
    QTest::newRow("vacía") << "dd/MM/yyyy"
                           << "C" << QByteArray() << no;
    QTest::newRow("texto") << "dd/MM/yyyy"
                           << "C" << QByteArray("ayer") << no;
    // Spain's short form, with the year widened as the station windows write it.
    QTest::newRow("d/M/yyyy") << "d/M/yyyy"
                              << "es_ES" << QByteArray("5/3/2004") << dia(2004, 3, 5);
    QTest::newRow("d/M/yyyy con ceros") << "d/M/yyyy"
                                        << "es_ES" << QByteArray("05/03/2004") << no;
    // Month before day: the same text is another day, read as the form says.
    QTest::newRow("M/d/yyyy") << "M/d/yyyy"
                              << "en_US" << QByteArray("5/3/2004") << dia(2004, 5, 3);
    QTest::newRow("dd.MM.yyyy") << "dd.MM.yyyy"
                                << "de_DE" << QByteArray("21.12.2003") << dia(2003, 12, 21);
}

void TestLectorFilas::fechas()
{
    QFETCH(QString, formato);
    QFETCH(QString, locale);
    QFETCH(QByteArray, texto);
    QFETCH(qint64, esperado);
    LectorFilas lector(formato, QStringLiteral("HH:mm:ss"), QLocale(locale));
    // Twice: the second answer comes from what was remembered of the first.
    for (int vez = 0; vez < 2; ++vez) {
        const std::optional<qint32> d = lector.leerDia(v(texto));
        QCOMPARE(d.has_value(), esperado >= 0);
        if (d)
            QCOMPARE(qint64(*d), esperado);
    }
}

void TestLectorFilas::horas_data()
{
    QTest::addColumn<QString>("formato");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("texto");
    QTest::addColumn<int>("esperado"); // second of the day; -1: none
    const auto s = [](int h, int m, int sec) { return h * 3600 + m * 60 + sec; };
    QTest::newRow("HH:mm:ss") << "HH:mm:ss"
                              << "C" << QByteArray("10:11:12") << s(10, 11, 12);
    QTest::newRow("medianoche") << "HH:mm:ss"
                                << "C" << QByteArray("00:00:00") << 0;
    QTest::newRow("último segundo") << "HH:mm:ss"
                                    << "C" << QByteArray("23:59:59") << s(23, 59, 59);
    QTest::newRow("hora 24") << "HH:mm:ss"
                             << "C" << QByteArray("24:00:00") << -1;
    QTest::newRow("minuto 60") << "HH:mm:ss"
                               << "C" << QByteArray("10:60:00") << -1;
    QTest::newRow("segundo 60") << "HH:mm:ss"
                                << "C" << QByteArray("10:00:60") << -1;
    QTest::newRow("sin segundos") << "HH:mm:ss"
                                  << "C" << QByteArray("10:11") << -1;
    QTest::newRow("una cifra") << "HH:mm:ss"
                               << "C" << QByteArray("1:02:03") << -1;
    QTest::newRow("blanco detrás") << "HH:mm:ss"
                                   << "C" << QByteArray("10:11:12 ") << -1;
    QTest::newRow("de más") << "HH:mm:ss"
                            << "C" << QByteArray("10:11:12:13") << -1;
    QTest::newRow("vacía") << "HH:mm:ss"
                           << "C" << QByteArray() << -1;
    QTest::newRow("letras") << "HH:mm:ss"
                            << "C" << QByteArray("1a:11:12") << -1;
    // Spain: the hour without a leading zero.
    QTest::newRow("H:mm:ss") << "H:mm:ss"
                             << "es_ES" << QByteArray("9:05:03") << s(9, 5, 3);
    QTest::newRow("H:mm:ss dos cifras") << "H:mm:ss"
                                        << "es_ES" << QByteArray("19:05:03") << s(19, 5, 3);
    QTest::newRow("H:mm:ss con cero") << "H:mm:ss"
                                      << "es_ES" << QByteArray("09:05:03") << -1;
    // Twelve hours and the locale's own marks.
    QTest::newRow("h:mm:ss AP tarde") << "h:mm:ss AP"
                                      << "en_US" << QByteArray("1:05:07 PM") << s(13, 5, 7);
    QTest::newRow("h:mm:ss AP mañana") << "h:mm:ss AP"
                                       << "en_US" << QByteArray("12:00:01 AM") << 1;
    QTest::newRow("h:mm:ss AP mediodía") << "h:mm:ss AP"
                                         << "en_US" << QByteArray("12:00:01 PM") << s(12, 0, 1);
    QTest::newRow("h:mm:ss AP hora 13") << "h:mm:ss AP"
                                        << "en_US" << QByteArray("13:05:07 PM") << -1;
    QTest::newRow("h:mm:ss AP sin marca") << "h:mm:ss AP"
                                          << "en_US" << QByteArray("1:05:07") << -1;
    QTest::newRow("h:mm:ss ap español")
        << "h:mm:ss ap"
        << "es_ES"
        << QLocale(QStringLiteral("es_ES"))
               .toString(QTime(22, 0, 5), QStringLiteral("h:mm:ss ap"))
               .toUtf8()
        << s(22, 0, 5);
    // A form the quick reader does not know: Qt reads it, as strictly.
    QTest::newRow("con milésimas") << "HH:mm:ss.zzz"
                                   << "C" << QByteArray("10:11:12.345") << s(10, 11, 12);
    QTest::newRow("con milésimas mal") << "HH:mm:ss.zzz"
                                       << "C" << QByteArray("10:11:12") << -1;
}

void TestLectorFilas::horas()
{
    QFETCH(QString, formato);
    QFETCH(QString, locale);
    QFETCH(QByteArray, texto);
    QFETCH(int, esperado);
    LectorFilas lector(QStringLiteral("dd/MM/yyyy"), formato, QLocale(locale));
    for (int vez = 0; vez < 2; ++vez) {
        const std::optional<qint32> s = lector.leerSegundo(v(texto));
        QCOMPARE(s.has_value(), esperado >= 0);
        if (s)
            QCOMPARE(*s, esperado);
    }
}

void TestLectorFilas::temperaturas_data()
{
    QTest::addColumn<QByteArray>("texto");
    QTest::addColumn<bool>("numero");
    QTest::addColumn<double>("valor");
    QTest::newRow("entero") << QByteArray("27") << true << 27.0;
    QTest::newRow("cero") << QByteArray("0") << true << 0.0;
    QTest::newRow("negativo") << QByteArray("-5") << true << -5.0;
    QTest::newRow("con signo") << QByteArray("+25") << true << 25.0;
    QTest::newRow("punto") << QByteArray("24.9") << true << 24.9;
    QTest::newRow("coma") << QByteArray("25,5") << true << 25.5;
    // What an automatic telegram keeps of 21.5: the point without its decimals.
    QTest::newRow("cortada") << QByteArray("21.") << true << 21.0;
    QTest::newRow("solo decimales") << QByteArray(".5") << true << 0.5;
    QTest::newRow("vacía") << QByteArray() << false << 0.0;
    QTest::newRow("blanco detrás") << QByteArray("21 ") << false << 0.0;
    QTest::newRow("blanco delante") << QByteArray(" 25") << false << 0.0;
    QTest::newRow("letra") << QByteArray("2a") << false << 0.0;
    QTest::newRow("letra detrás") << QByteArray("29x") << false << 0.0;
    QTest::newRow("dos signos") << QByteArray("--5") << false << 0.0;
    QTest::newRow("solo signo") << QByteArray("-") << false << 0.0;
    QTest::newRow("solo punto") << QByteArray(".") << false << 0.0;
    QTest::newRow("dos puntos") << QByteArray("1.2.3") << false << 0.0;
    QTest::newRow("exponente") << QByteArray("1e3") << false << 0.0;
    QTest::newRow("infinito") << QByteArray("inf") << false << 0.0;
    QTest::newRow("nul") << QByteArray("2\0005", 3) << false << 0.0;
    QTest::newRow("muy largo") << QByteArray(40, '9') << false << 0.0;
}

void TestLectorFilas::temperaturas()
{
    QFETCH(QByteArray, texto);
    QFETCH(bool, numero);
    QFETCH(double, valor);
    const std::optional<double> g = basestation::leerGrados(v(texto));
    QCOMPARE(g.has_value(), numero);
    if (g)
        QCOMPARE(*g, valor);
}

void TestLectorFilas::motorYAlarma()
{
    QCOMPARE(basestation::codigoMotor("Motor1"), basestation::kMotor1);
    QCOMPARE(basestation::codigoMotor("Motor3"), basestation::kMotor3);
    // Compared exactly, as everywhere in the vocabulary.
    for (const char* otro : {"motor1", "Motor4", "Motor1 ", "", "Motor"})
        QCOMPARE(basestation::codigoMotor(otro), basestation::kMotorOtro);
    QCOMPARE(basestation::codigoAlarma("Inactivo"), basestation::kAlarmaInactivo);
    QCOMPARE(basestation::codigoAlarma("Activada"), basestation::kAlarmaActivada);
    QCOMPARE(basestation::codigoAlarma("inactivo"), basestation::kAlarmaOtra);
}

// A window opened on the 21st writes that date all night long; its clock goes
// on. Another window opened on the 22nd writes its own date among those rows.
void TestLectorFilas::mediaNoche()
{
    LectorFilas lector(QStringLiteral("dd/MM/yyyy"), QStringLiteral("HH:mm:ss"), QLocale::c());
    TablaInstantes t;
    const qint64 d21 = dia(2003, 12, 21) * 86400;
    const qint64 d22 = d21 + 86400;
    const struct {
        const char* fecha;
        const char* hora;
        qint64 instante;
    } filas[] = {
        {"21/12/2003", "23:59:58", d21 + 86398},
        {"21/12/2003", "00:00:30", d22 + 30},  // midnight passed
        {"22/12/2003", "00:01:00", d22 + 60},  // the other window
        {"21/12/2003", "00:02:00", d22 + 120}, // still the 22nd
        {"21/12/2003", "01:30:00", d22 + 5400},
        {"21/12/2003", "00:45:00", d22 + 2700}, // clock set back 45 min: same day
        {"22/12/2003", "23:00:00", d22 + 82800},
        {"21/12/2003", "23:30:00", d22 + 84600},
        {"21/12/2003", "00:00:10", d22 + 86400 + 10} // a second midnight
    };
    qint64 id = 0;
    for (const auto& f : filas)
        QVERIFY(t.agregar(++id, fila(lector, f.fecha, f.hora)));
    id = 0;
    for (const auto& f : filas)
        QCOMPARE(t.instanteDe(++id).value_or(-1), f.instante);
}

void TestLectorFilas::ordenYFueraDeOrden()
{
    LectorFilas lector(QStringLiteral("dd/MM/yyyy"), QStringLiteral("HH:mm:ss"), QLocale::c());
    const qint64 d21 = dia(2003, 12, 21) * 86400;
    for (bool carga : {false, true}) {
        TablaInstantes t;
        if (carga)
            t.empezarCarga(5);
        t.agregar(1, fila(lector, "21/12/2003", "10:00:00"));
        t.agregar(2, fila(lector, "22/12/2003", "09:00:00"));
        t.agregar(3, fila(lector, "20/12/2003", "09:00:00")); // a window opened days before
        t.agregar(4, fila(lector, "21/12/2003", "10:00:00")); // the same second as row 1
        t.agregar(5, fila(lector, "mal", "10:00:00"));
        if (carga)
            t.terminarCarga();
        std::vector<qint64> ids;
        for (quint32 p : t.orden())
            ids.push_back(t.idEn(p));
        QCOMPARE(ids, (std::vector<qint64>{3, 1, 4, 2}));
        QCOMPARE(t.primerInstante().value_or(0), d21 - 86400 + 9 * 3600);
        QCOMPARE(t.ultimoInstante().value_or(0), d21 + 86400 + 9 * 3600);
        QCOMPARE(t.contarEntre(double(d21), double(d21 + 86399)), size_t(2));
        const auto ids21 = t.idsEntre(double(d21), double(d21 + 86399));
        QVERIFY(ids21);
        QCOMPARE(*ids21, (std::pair<qint64, qint64>(1, 4)));
        QVERIFY(!t.idsEntre(double(d21 + 86400 * 5), double(d21 + 86400 * 6)));
        // An id that does not come after the last one held is refused.
        QVERIFY(!t.agregar(5, fila(lector, "21/12/2003", "11:00:00")));
        QVERIFY(!t.agregar(2, fila(lector, "21/12/2003", "11:00:00")));
    }
}

void TestLectorFilas::quitarYContar()
{
    LectorFilas lector(QStringLiteral("dd/MM/yyyy"), QStringLiteral("HH:mm:ss"), QLocale::c());
    TablaInstantes t;
    t.agregar(10, fila(lector, "21/12/2003", "10:00:00", "25"));
    t.agregar(11, fila(lector, "21/12/2003", "25:00:00", "25")); // no time
    t.agregar(12, fila(lector, "21/12/2003", "10:00:02", "caliente"));
    t.agregar(15, fila(lector, "21/12/2003", "10:00:03", "26"));
    QCOMPARE(t.filas(), size_t(4));
    QCOMPARE(t.sinInstante(), qint64(1));
    QCOMPARE(t.sinGrados(), qint64(1));
    QCOMPARE(t.orden().size(), size_t(3));
    QVERIFY(!t.instanteDe(11));
    QVERIFY(!t.gradosDe(12));
    QCOMPARE(t.gradosDe(15).value_or(0), 26.0);
    QVERIFY(!t.instanteDe(13)); // never held

    const quint64 antes = t.version();
    QVERIFY(t.quitar(12));
    QVERIFY(t.version() != antes);
    QVERIFY(!t.quitar(12));
    QCOMPARE(t.sinGrados(), qint64(0));
    QVERIFY(t.quitar(11));
    QCOMPARE(t.sinInstante(), qint64(0));
    QCOMPARE(t.filas(), size_t(2));
    std::vector<qint64> ids;
    for (quint32 p : t.orden())
        ids.push_back(t.idEn(p));
    QCOMPARE(ids, (std::vector<qint64>{10, 15}));
    QCOMPARE(t.gradosDe(15).value_or(0), 26.0);
    QCOMPARE(t.ultimoId(), qint64(15));
}

QTEST_GUILESS_MAIN(TestLectorFilas)
#include "test_lectorfilas.moc"
