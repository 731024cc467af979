// The row of each reading, built from data: what the window showed before, the
// decoded telegram, the row's date and the clock's time. Byte for byte what the
// window stores, for the telegrams of the vocabulary's tables and for runs of
// them where a field carries over from the telegram before.

#include "basestation/estacion/filalectura.h"
#include "basestation/estacion/recepcion.h"

#include "tests/common/archivoregistros.h"

#include <QtTest>

using basestation::Mostrado;
using basestation::Recepcion;
using basestation::Registro;

Q_DECLARE_METATYPE(Mostrado)

namespace {

const QString kFecha = QStringLiteral("21/12/2003");
const QString kHora = QStringLiteral("10:11:12");

std::string bytes(const QByteArray& b) { return std::string(b.constData(), size_t(b.size())); }

// One row per telegram, each read alone, from what the one before left.
QList<Registro> filasDe(const QList<QByteArray>& telegramas, Mostrado antes)
{
    QList<Registro> filas;
    for (const QByteArray& t : telegramas) {
        const protocolo::Lectura l = protocolo::DecodificarTelegrama(bytes(t));
        filas << basestation::filaDeLectura(l, antes, kFecha, kHora);
        antes = basestation::mostradoTras(l, antes);
    }
    return filas;
}

Registro fila(const char* motor, const QByteArray& temperatura, const char* alarma)
{
    return {QString::fromLatin1(motor), kFecha, QString::fromLatin1(temperatura),
            QString::fromLatin1(alarma), kHora};
}

} // namespace

class TestFilaLectura : public QObject {
    Q_OBJECT
private slots:
    void filas_data();
    void filas();
    void unaLecturaVariasFilas();
    void loQueTecleaElOperador();
};

void TestFilaLectura::filas_data()
{
    QTest::addColumn<Mostrado>("antes");
    QTest::addColumn<QList<QByteArray>>("telegramas");
    QTest::addColumn<QList<Registro>>("esperadas");
    const Mostrado nada;
    const Mostrado tecleado{QStringLiteral("Motor3"), QStringLiteral("cualquiera"),
                            QStringLiteral("x")};
    QTest::newRow("manual") << nada << QList<QByteArray>{"Mo2iM27"}
                            << QList<Registro>{fila("Motor2", "27", "Inactivo")};
    QTest::newRow("cada código")
        << nada
        << QList<QByteArray>{"Mo1aM25", "Mo1iM25", "Mo2aM28", "Mo2iM27", "Mo3aM33", "Mo3iM30"}
        << QList<Registro>{fila("Motor1", "25", "Activada"), fila("Motor1", "25", "Inactivo"),
                           fila("Motor2", "28", "Activada"), fila("Motor2", "27", "Inactivo"),
                           fila("Motor3", "33", "Activada"), fila("Motor3", "30", "Inactivo")};
    QTest::newRow("temperaturas cortadas")
        << nada << QList<QByteArray>{"Mo1aM", "Mo1aM5", "Mo1aM100", "Mo3iM-5"}
        << QList<Registro>{fila("Motor1", "", "Activada"), fila("Motor1", "5", "Activada"),
                           fila("Motor1", "10", "Activada"), fila("Motor3", "-5", "Inactivo")};
    QTest::newRow("automáticas: la alarma es Activada")
        << Mostrado{QString(), QStringLiteral("Inactivo"), QString()}
        << QList<QByteArray>{"A27", "A21", "A35", "A3", "A21.5", "A2100"}
        << QList<Registro>{fila("Motor2", "27", "Activada"),  fila("Motor1", "21", "Activada"),
                           fila("Motor3", "35", "Activada"),  fila("Motor2", "3", "Activada"),
                           fila("Motor1", "21.", "Activada"), fila("Motor1", "210", "Activada")};
    QTest::newRow("desconocido antes de todo: vacíos")
        << nada << QList<QByteArray>{"Mot1act"} << QList<Registro>{fila("", "", "")};
    QTest::newRow("desconocido repite lo que se ve")
        << tecleado << QList<QByteArray>{"A20", ""}
        << QList<Registro>{fila("Motor3", "x", "cualquiera"), fila("Motor3", "x", "cualquiera")};
    QTest::newRow("lo de antes sigue tras un desconocido")
        << nada << QList<QByteArray>{"Mo2aM28", "A20", "mo1aM25", "A27", "Mo1", "aM25", "Mo3iM31"}
        << QList<Registro>{fila("Motor2", "28", "Activada"), fila("Motor2", "28", "Activada"),
                           fila("Motor2", "28", "Activada"), fila("Motor2", "27", "Activada"),
                           fila("Motor2", "27", "Activada"), fila("Motor2", "27", "Activada"),
                           fila("Motor3", "31", "Inactivo")};
    QTest::newRow("bytes altos y NUL")
        << nada << QList<QByteArray>{QByteArray("Mo1aM\0\xFF", 7)}
        << QList<Registro>{fila("Motor1", QByteArray("\0\xFF", 2), "Activada")};
}

void TestFilaLectura::filas()
{
    QFETCH(Mostrado, antes);
    QFETCH(QList<QByteArray>, telegramas);
    QFETCH(QList<Registro>, esperadas);
    QCOMPARE(filasDe(telegramas, antes), esperadas);
}

// A read of two whole telegrams is two rows, in order, the second one's state
// carried on to the next read; a broken tail keeps the read whole.
void TestFilaLectura::unaLecturaVariasFilas()
{
    QList<Registro> entregadas;
    Recepcion r(
        [&](const std::vector<Registro>& filas) {
            entregadas.append(QList<Registro>(filas.begin(), filas.end()));
        },
        true);
    r.ponerFecha(kFecha);
    r.ponerHora(kHora);
    r.recibir("Mo1aM25A30");
    r.recibir("Mo2");
    r.recibir("A21Mo3");
    QCOMPARE(entregadas, (QList<Registro>{
                             fila("Motor1", "25", "Activada"), fila("Motor2", "30", "Activada"),
                             fila("Motor2", "30", "Activada"), fila("Motor1", "21M", "Activada")}));
    const Recepcion::Novedades n = r.tomar();
    QCOMPARE(n.lecturas, 4);
    QCOMPARE(n.lineas,
             (QStringList{QStringLiteral("Recibiendo:Mo1aM25"), QStringLiteral("Recibiendo:A30"),
                          QStringLiteral("Recibiendo:Mo2"), QStringLiteral("Recibiendo:A21Mo3")}));
    QCOMPARE(n.ultima, QByteArray("A21Mo3"));
    QVERIFY(n.reconocida);
    QCOMPARE(n.imagen, 1);
    QCOMPARE(n.mostrado, (Mostrado{QStringLiteral("Motor1"), QStringLiteral("Activada"),
                                   QStringLiteral("21M")}));
    QVERIFY(!r.rearmar());
}

// What the operator types into the two boxes is what an unknown reading's row
// and a save by hand repeat; the date of the row is the window's, read back.
void TestFilaLectura::loQueTecleaElOperador()
{
    QList<Registro> entregadas;
    Recepcion r(
        [&](const std::vector<Registro>& filas) {
            entregadas.append(QList<Registro>(filas.begin(), filas.end()));
        },
        false);
    r.ponerFecha(QStringLiteral("no es fecha"));
    r.ponerHora(kHora);
    r.recibir("A27");
    r.ponerMotor(QStringLiteral("Motor3"));
    r.ponerAlarma(QStringLiteral(" "));
    r.recibir("x");
    const Registro tecleada{QStringLiteral("Motor3"), QStringLiteral("no es fecha"),
                            QStringLiteral("27"), QStringLiteral(" "), kHora};
    QCOMPARE(entregadas.size(), 2);
    QCOMPARE(entregadas.last(), tecleada);
    QCOMPARE(r.registroMostrado(), tecleada);
    QVERIFY(r.tomar().lineas.isEmpty());
}

QTEST_GUILESS_MAIN(TestFilaLectura)
#include "test_filalectura.moc"
