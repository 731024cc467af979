// The record store on a real PostgreSQL server (a throw-away cluster made by
// the test): the table it makes, rows in commit order with their key, a batch
// sent again after its answer was lost, several writers on one table as the
// cursor and the grid see them, and the server's refusals in the operator's words.

#include "apoyo.h"

#include "basestation/records/core/almacen.h"
#include "basestation/records/core/cursor.h"
#include "basestation/records/core/diario.h"
#include "basestation/records/core/escriturapostgres.h"
#include "basestation/records/core/modelotabla.h"
#include "basestation/records/core/servidor.h"
#include "tests/common/servidorprueba.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>
#include <QUrl>

#include <memory>

using basestation::AlmacenRegistros;
using basestation::CursorRegistros;
using basestation::DiarioRegistros;
using basestation::EscrituraPostgres;
using basestation::FilaEntregada;
using basestation::Lote;
using basestation::ModeloTabla;
using basestation::Registro;
using pruebas::filaNumero;

Q_DECLARE_METATYPE(std::function<void(pruebas::ServidorDePrueba&)>)

namespace {

using Arreglo = std::function<void(pruebas::ServidorDePrueba&)>;

// The server's writer with the answer to every batch lost on the way: the rows
// are committed, and the store is told the connection went.
class RespuestaPerdida final : public basestation::Escritura {
public:
    explicit RespuestaPerdida(const QString& url) : real_(url) { }
    basestation::Escritos escribir(const Lote& lote) override
    {
        basestation::Escritos r = real_.escribir(lote);
        if (r.bien && !lote.filas.empty()) {
            r = basestation::Escritos();
            r.motivo = QStringLiteral("se perdió la conexión con el servidor");
        }
        return r;
    }
    basestation::Borrado borrar(qint64 id, const basestation::IdentidadArchivo& esperada) override
    {
        return real_.borrar(id, esperada);
    }
    void olvidarDiario(const QString& diario) override { real_.olvidarDiario(diario); }
    QString claveDeEnvio() const override { return real_.claveDeEnvio(); }
    void cerrar() override { real_.cerrar(); }

private:
    EscrituraPostgres real_;
};

Lote lote(std::initializer_list<int> numeros, const QString& diario = QString())
{
    Lote l;
    for (int n : numeros)
        l.filas.push_back({quint64(n), filaNumero(n), diario, diario.isEmpty() ? 0 : n, {}});
    return l;
}

QStringList textos(std::initializer_list<const char*> lista)
{
    QStringList t;
    for (const char* texto : lista)
        t << QString::fromUtf8(texto);
    return t;
}

// Hands the rows over and waits for the writer's answers.
void agregar(AlmacenRegistros& almacen, int desde, int hasta)
{
    for (int i = desde; i <= hasta; ++i)
        almacen.agregar(filaNumero(i));
    almacen.esperar();
}

} // namespace

class TestAlmacenServidor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void tablaConLosCincoCamposPrimero();
    void filasEnOrdenConSuClave();
    void loteRepetidoNoSeEscribeDosVeces();
    void variasEstacionesUnaTabla();
    void tablaAnteriorGanaRegistrado();
    void rechazos_data();
    void rechazos();
    void claveDesdePgpassOPgpassword_data();
    void claveDesdePgpassOPgpassword();
    void servidorParadoYVuelto();
    void pendientesAlDiarioSinLaClave();
    void respuestasPerdidasYDiario();

private:
    QStringList filasEnServidor();
    QStringList motoresEnServidor();

    std::unique_ptr<pruebas::ServidorDePrueba> servidor_;
};

void TestAlmacenServidor::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    servidor_ = std::make_unique<pruebas::ServidorDePrueba>();
    QVERIFY2(servidor_->listo(), qPrintable(servidor_->error()));
}

void TestAlmacenServidor::init()
{
    servidor_->sql(QStringLiteral("DROP TABLE IF EXISTS registros"));
    pruebas::soltarPendientes();
    // Rows refused during a fault go to a journal at once, which a store of a
    // case before left behind: no case replays another's.
    QDir datos(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    for (const QString& diario : datos.entryList({QStringLiteral("*-pendientes.txt")}, QDir::Files))
        datos.remove(diario);
}

void TestAlmacenServidor::cleanupTestCase() { servidor_.reset(); }

QStringList TestAlmacenServidor::motoresEnServidor()
{
    QStringList motores;
    for (const QStringList& f :
         servidor_->sql(QStringLiteral("SELECT Motor FROM Registros ORDER BY Id")))
        motores << f.first();
    return motores;
}

QStringList TestAlmacenServidor::filasEnServidor()
{
    QStringList filas;
    for (const QStringList& f : servidor_->sql(QStringLiteral(
             "SELECT Motor, Fecha, Temperatura, Alarma, Hora FROM Registros ORDER BY Id")))
        filas << f.join(QLatin1Char(','));
    return filas;
}

void TestAlmacenServidor::tablaConLosCincoCamposPrimero()
{
    AlmacenRegistros almacen(servidor_->url());
    QVERIFY(almacen.listo());
    const QList<QStringList> columnas = servidor_->sql(
        QStringLiteral("SELECT column_name, data_type FROM information_schema.columns "
                       "WHERE table_name = 'registros' ORDER BY ordinal_position"));
    const QStringList nombres = textos({"motor", "fecha", "temperatura", "alarma", "hora", "id",
                                        "estacion", "arranque", "secuencia", "registrado"});
    const QStringList tipos = textos({"text", "text", "text", "text", "text", "bigint", "text",
                                      "text", "bigint", "timestamp with time zone"});
    QList<QStringList> esperadas;
    for (int i = 0; i < nombres.size(); ++i)
        esperadas << QStringList{nombres.at(i), tipos.at(i)};
    QCOMPARE(columnas, esperadas);
    // A second store finds it made and leaves it.
    AlmacenRegistros otro(servidor_->url());
    QVERIFY(otro.listo());
    QVERIFY(!otro.enFallo());
}

void TestAlmacenServidor::filasEnOrdenConSuClave()
{
    qputenv("BASESTATION_NAME", "estación norte");
    AlmacenRegistros almacen(servidor_->url());
    QSignalSpy escritas(&almacen, &AlmacenRegistros::filasEscritas);
    Registro conNul = filaNumero(0);
    conNul.Temperatura = QString::fromLatin1("2\0\xe9", 3);
    almacen.agregar(conNul);
    agregar(almacen, 1, 300);
    qunsetenv("BASESTATION_NAME");
    QVERIFY(!almacen.enFallo());
    QCOMPARE(almacen.pendientes(), 0);
    QList<qint64> ids;
    for (const QList<QVariant>& senal : escritas)
        ids += senal.at(1).value<QList<qint64>>();
    QCOMPARE(ids.size(), 301);
    for (int i = 0; i < ids.size(); ++i)
        QCOMPARE(ids.at(i), qint64(i + 1));
    QCOMPARE(almacen.cuenta(), qint64(301));

    const QStringList filas = filasEnServidor();
    QCOMPARE(filas.size(), 301);
    // NUL has no place in server text: it is kept as the sign that stands for it.
    QCOMPARE(filas.first(), QStringLiteral("M0,F0,2\u2400é,A0,H0"));
    for (int i = 1; i <= 300; ++i)
        QCOMPARE(filas.at(i), QStringLiteral("M%1,F%1,T%1,A%1,H%1").arg(i));
    const QList<QStringList> claves = servidor_->sql(QStringLiteral(
        "SELECT count(DISTINCT Arranque), min(Secuencia), max(Secuencia), min(Estacion) "
        "FROM Registros"));
    QCOMPARE(claves, QList<QStringList>{textos({"1", "1", "301", "estación norte"})});
}

void TestAlmacenServidor::loteRepetidoNoSeEscribeDosVeces()
{
    // What the writer does when a commit's answer was lost: the same batch again.
    EscrituraPostgres escritura(servidor_->url());
    const basestation::Escritos primera = escritura.escribir(lote({1, 2, 3}));
    QVERIFY2(primera.bien, qPrintable(primera.motivo));
    escritura.cerrar();
    const basestation::Escritos otra = escritura.escribir(lote({1, 2, 3, 4}));
    QVERIFY2(otra.bien, qPrintable(otra.motivo));
    QCOMPARE(otra.ids, (std::vector<qint64>{1, 2, 3, 4}));
    // A spill journal's lines are keyed by the journal: those already in say 0.
    QVERIFY(escritura.escribir(lote({7, 8}, QStringLiteral("diario-a"))).bien);
    const basestation::Escritos diario
        = escritura.escribir(lote({7, 8, 9}, QStringLiteral("diario-a")));
    QVERIFY(diario.bien);
    QCOMPARE(diario.ids, (std::vector<qint64>{0, 0, 7}));
    QCOMPARE(filasEnServidor(),
             textos({"M1,F1,T1,A1,H1", "M2,F2,T2,A2,H2", "M3,F3,T3,A3,H3", "M4,F4,T4,A4,H4",
                     "M7,F7,T7,A7,H7", "M8,F8,T8,A8,H8", "M9,F9,T9,A9,H9"}));
}

void TestAlmacenServidor::variasEstacionesUnaTabla()
{
    // Two stations (writers of their own) and this process's binding and grid.
    AlmacenRegistros norte(servidor_->url());
    AlmacenRegistros sur(servidor_->url());
    CursorRegistros cursor(servidor_->url());
    QSignalSpy surAgregados(&sur, &AlmacenRegistros::registroAgregado);
    agregar(norte, 1, 3);
    agregar(sur, 11, 12);
    agregar(norte, 4, 4);
    // Each row is told with the server's key, the one every station sees (and
    // the one the plant integration publishes), not a count of its own.
    QCOMPARE(surAgregados.size(), 2);
    for (const QList<QVariant>& senal : surAgregados) {
        const QString motor = senal.at(1).value<Registro>().Motor;
        QCOMPARE(servidor_->sql(
                     QStringLiteral("SELECT Id FROM Registros WHERE Motor = '%1'").arg(motor)),
                 QList<QStringList>{{senal.at(0).toString()}});
    }
    QCOMPARE(surAgregados.first().at(0).toLongLong(), qint64(4));
    cursor.MoveFirst();
    QStringList vistas;
    for (int i = 0; i < 10 && cursor.hayActual(); ++i, cursor.MoveNext())
        vistas << cursor.actual().Motor;
    QCOMPARE(vistas, textos({"M1", "M2", "M3", "M11", "M12", "M4"}));
    QCOMPARE(cursor.RecordCount(), qint64(6));
    cursor.MoveLast();
    QCOMPARE(cursor.actual().Motor, QStringLiteral("M4"));
    QCOMPARE(cursor.AbsolutePosition(), qint64(5));
    // A row the other station writes now counts soon (the window's thread asks
    // the server a few times a second).
    agregar(sur, 13, 13);
    QTRY_COMPARE_WITH_TIMEOUT(cursor.RecordCount(), qint64(7), 2000);
    cursor.MovePrevious();
    QCOMPARE(cursor.actual().Motor, QStringLiteral("M12"));
    QCOMPARE(cursor.AbsolutePosition(), qint64(4));

    ModeloTabla modelo(servidor_->url());
    QVERIFY(modelo.cargar());
    // The five fields, then who sent the row.
    QCOMPARE(modelo.columnCount(), 6);
    QCOMPARE(modelo.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Motor"));
    QCOMPARE(modelo.headerData(4, Qt::Horizontal).toString(), QStringLiteral("Hora"));
    QCOMPARE(modelo.headerData(5, Qt::Horizontal).toString(), QStringLiteral("Estación"));
    QCOMPARE(modelo.rowCount(), 7);
    QCOMPARE(modelo.data(modelo.index(3, 0)).toString(), QStringLiteral("M11"));
    QCOMPARE(modelo.data(modelo.index(6, 2)).toString(), QStringLiteral("T13"));
    QCOMPARE(modelo.data(modelo.index(6, 5)).toString(), basestation::nombreEstacion());
    servidor_->sql(QStringLiteral("UPDATE Registros SET Estacion = 'sur' WHERE Motor = 'M13'"));
    QVERIFY(modelo.cargar());
    QCOMPARE(modelo.data(modelo.index(6, 5)).toString(), QStringLiteral("sur"));
    QCOMPARE(modelo.data(modelo.index(5, 5)).toString(), basestation::nombreEstacion());

    // A deleted row leaves a gap the grid walks around.
    cursor.MoveFirst();
    cursor.MoveNext();
    QVERIFY(cursor.Delete());
    QVERIFY(modelo.cargar());
    QCOMPARE(modelo.rowCount(), 6);
    QCOMPARE(modelo.data(modelo.index(1, 0)).toString(), QStringLiteral("M3"));
}

// A table made before the commit time was kept gains the column when its owner
// starts a station: the rows already there keep NULL, new rows get the time of
// their transaction.
void TestAlmacenServidor::tablaAnteriorGanaRegistrado()
{
    servidor_->sql(QStringLiteral(
        "CREATE TABLE Registros (Motor TEXT, Fecha TEXT, Temperatura TEXT, Alarma TEXT, "
        "Hora TEXT, Id BIGINT PRIMARY KEY, Estacion TEXT NOT NULL, Arranque TEXT NOT NULL, "
        "Secuencia BIGINT NOT NULL, UNIQUE (Arranque, Secuencia))"));
    servidor_->sql(QStringLiteral("ALTER TABLE Registros OWNER TO estacion"));
    servidor_->sql(QStringLiteral("INSERT INTO Registros VALUES "
                                  "('M0', 'F0', 'T0', 'A0', 'H0', 1, 'vieja', 'x', 1)"));
    AlmacenRegistros almacen(servidor_->url());
    QVERIFY(almacen.listo());
    agregar(almacen, 1, 1);
    const QList<QStringList> filas = servidor_->sql(QStringLiteral(
        "SELECT Motor, Registrado IS NULL, Registrado > now() - interval '1 hour' FROM "
        "Registros ORDER BY Id"));
    QCOMPARE(filas, (QList<QStringList>{textos({"M0", "t", ""}), textos({"M1", "f", "t"})}));
}

void TestAlmacenServidor::rechazos_data()
{
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("clave");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("motivo");
    QTest::addColumn<Arreglo>("preparar");
    QTest::addColumn<Arreglo>("arreglar");
    QTest::addColumn<Arreglo>("deshacer");

    const Arreglo nada = [](pruebas::ServidorDePrueba&) {};
    const QString otra = QStringLiteral("Otra-Clave-Mal-9");
    QTest::newRow("servidor parado al empezar")
        << QStringLiteral("estacion") << pruebas::ServidorDePrueba::clave()
        << QStringLiteral("registros")
        << QStringLiteral("no se puede conectar con el servidor 127.0.0.1:%1")
               .arg(QUrl(servidor_->url()).port())
        << Arreglo([](pruebas::ServidorDePrueba& s) { QVERIFY(s.parar()); })
        << Arreglo([](pruebas::ServidorDePrueba& s) { QVERIFY(s.arrancar()); }) << nada;
    QTest::newRow("contraseña equivocada")
        << QStringLiteral("estacion") << otra << QStringLiteral("registros")
        << QStringLiteral("el servidor rechazó el usuario o la contraseña") << nada
        << Arreglo([otra](pruebas::ServidorDePrueba& s) {
               s.sql(QStringLiteral("ALTER ROLE estacion PASSWORD '%1'").arg(otra));
           })
        << Arreglo([](pruebas::ServidorDePrueba& s) {
               s.sql(QStringLiteral("ALTER ROLE estacion PASSWORD '%1'")
                         .arg(pruebas::ServidorDePrueba::clave()));
           });
    QTest::newRow("sin la base de datos")
        << QStringLiteral("estacion") << pruebas::ServidorDePrueba::clave()
        << QStringLiteral("planta")
        << QStringLiteral("el servidor no tiene la base de datos «planta»") << nada
        << Arreglo([](pruebas::ServidorDePrueba& s) {
               s.sql(QStringLiteral("CREATE DATABASE planta OWNER estacion"),
                     QStringLiteral("postgres"));
           })
        << Arreglo([](pruebas::ServidorDePrueba& s) {
               s.sql(QStringLiteral("DROP DATABASE planta WITH (FORCE)"),
                     QStringLiteral("postgres"));
           });
    QTest::newRow("sin permiso sobre la tabla")
        << QStringLiteral("estacion") << pruebas::ServidorDePrueba::clave()
        << QStringLiteral("registros")
        << QStringLiteral("el usuario no tiene permiso para usar la tabla Registros del servidor")
        // A table made by someone else, that this user may not touch.
        << Arreglo([](pruebas::ServidorDePrueba& s) {
               s.sql(QStringLiteral(
                   "CREATE TABLE Registros (Motor TEXT, Fecha TEXT, Temperatura TEXT, "
                   "Alarma TEXT, Hora TEXT, Id BIGINT PRIMARY KEY, Estacion TEXT NOT NULL, "
                   "Arranque TEXT NOT NULL, Secuencia BIGINT NOT NULL, "
                   "UNIQUE (Arranque, Secuencia))"));
           })
        << Arreglo([](pruebas::ServidorDePrueba& s) {
               s.sql(QStringLiteral("GRANT SELECT, INSERT, DELETE ON registros TO estacion"));
           })
        << nada;
}

void TestAlmacenServidor::rechazos()
{
    QFETCH(QString, usuario);
    QFETCH(QString, clave);
    QFETCH(QString, base);
    QFETCH(QString, motivo);
    QFETCH(Arreglo, preparar);
    QFETCH(Arreglo, arreglar);
    QFETCH(Arreglo, deshacer);
    preparar(*servidor_);
    const QString url = servidor_->url(usuario, clave, base);
    {
        AlmacenRegistros almacen(url);
        QSignalSpy fallos(&almacen, &AlmacenRegistros::falloEmpezado);
        QSignalSpy fin(&almacen, &AlmacenRegistros::falloTerminado);
        agregar(almacen, 1, 5);
        QVERIFY(almacen.enFallo());
        QCOMPARE(fallos.size(), 1);
        QCOMPARE(almacen.motivo(), motivo);
        QVERIFY(!almacen.motivo().contains(clave));
        QCOMPARE(almacen.pendientes(), 5);
        // More rows while it refuses: told once, kept behind the others.
        agregar(almacen, 6, 8);
        almacen.reintentar();
        almacen.esperar();
        QCOMPARE(fallos.size(), 1);
        QCOMPARE(almacen.pendientes(), 8);

        arreglar(*servidor_);
        QTRY_COMPARE_WITH_TIMEOUT(fin.size(), 1, 15000);
        QCOMPARE(fin.first().at(0).toInt(), 8);
        QCOMPARE(almacen.pendientes(), 0);
        QVERIFY(!almacen.enFallo());
    }
    QStringList motores;
    for (const QStringList& f :
         servidor_->sql(QStringLiteral("SELECT Motor FROM Registros ORDER BY Id"), base))
        motores << f.first();
    QCOMPARE(motores, textos({"M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8"}));
    deshacer(*servidor_);
}

void TestAlmacenServidor::claveDesdePgpassOPgpassword_data()
{
    QTest::addColumn<bool>("pgpass");
    QTest::newRow("~/.pgpass") << true;
    QTest::newRow("PGPASSWORD") << false;
}

void TestAlmacenServidor::claveDesdePgpassOPgpassword()
{
    QFETCH(bool, pgpass);
    QTemporaryFile archivo;
    if (pgpass) {
        QVERIFY(archivo.open());
        archivo.write(QStringLiteral("127.0.0.1:*:registros:estacion:%1\n")
                          .arg(pruebas::ServidorDePrueba::clave())
                          .toUtf8());
        archivo.close();
        archivo.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        qputenv("PGPASSFILE", QFile::encodeName(archivo.fileName()));
    } else {
        qputenv("PGPASSWORD", pruebas::ServidorDePrueba::clave().toUtf8());
    }
    {
        AlmacenRegistros almacen(
            servidor_->url(QStringLiteral("estacion"), QString(), QStringLiteral("registros")));
        agregar(almacen, 1, 2);
        QVERIFY2(!almacen.enFallo(), qPrintable(almacen.motivo()));
        QCOMPARE(almacen.cuenta(), qint64(2));
    }
    qunsetenv("PGPASSFILE");
    qunsetenv("PGPASSWORD");
    // Without either, the message says where a password may come from.
    AlmacenRegistros sin(
        servidor_->url(QStringLiteral("estacion"), QString(), QStringLiteral("registros")));
    agregar(sin, 3, 3);
    QVERIFY(sin.enFallo());
    QVERIFY2(sin.motivo().contains(QStringLiteral("PGPASSWORD")), qPrintable(sin.motivo()));
    QCOMPARE(sin.pendientes(), 1);
}

void TestAlmacenServidor::servidorParadoYVuelto()
{
    AlmacenRegistros almacen(servidor_->url());
    QSignalSpy fallos(&almacen, &AlmacenRegistros::falloEmpezado);
    QSignalSpy fin(&almacen, &AlmacenRegistros::falloTerminado);
    agregar(almacen, 1, 10);
    QVERIFY(servidor_->parar());
    agregar(almacen, 11, 20);
    QVERIFY(almacen.enFallo());
    QCOMPARE(fallos.size(), 1);
    QVERIFY2(almacen.motivo().startsWith(QStringLiteral("no se puede conectar con el servidor"))
                 || almacen.motivo().startsWith(QStringLiteral("se perdió la conexión")),
             qPrintable(almacen.motivo()));
    QCOMPARE(almacen.pendientes(), 10);
    QVERIFY(servidor_->arrancar());
    QTRY_COMPARE_WITH_TIMEOUT(fin.size(), 1, 15000);
    QCOMPARE(fin.first().at(0).toInt(), 10);
    QStringList motores;
    for (const QStringList& f :
         servidor_->sql(QStringLiteral("SELECT Motor FROM Registros ORDER BY Id")))
        motores << f.first();
    QCOMPARE(motores.size(), 20);
    for (int i = 0; i < 20; ++i)
        QCOMPARE(motores.at(i), QStringLiteral("M%1").arg(i + 1));
}

// The program ends while the server is stopped: the rows that waited go to a
// journal in the user's data folder, not to a folder named after the URL, with
// the password neither in its name nor in its text. At the next start they go
// into the server once, and once only when the journal is found again (a start
// that wrote them and stopped before removing it).
void TestAlmacenServidor::pendientesAlDiarioSinLaClave()
{
    const QString url = servidor_->url();
    const QString clave = pruebas::ServidorDePrueba::clave();
    const QStringList lugares = DiarioRegistros(url).lugares();
    for (const QString& lugar : lugares) {
        QVERIFY(!lugar.contains(clave));
        QVERIFY(!lugar.contains(QLatin1String("postgresql:")));
        QFile::remove(lugar);
    }
    {
        AlmacenRegistros almacen(url);
        agregar(almacen, 1, 2);
        QVERIFY(servidor_->parar());
        agregar(almacen, 3, 7);
        QVERIFY(almacen.enFallo());
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(QStringLiteral(
                "^5 registros no se pudieron escribir en la base de datos postgresql://[^ ]*: "
                "quedan en .* y se escribirán en ella al volver a arrancar el programa$")));
        QCOMPARE(almacen.terminar(), 5);
    }
    QString diario;
    for (const QString& lugar : lugares) {
        if (QFileInfo::exists(lugar))
            diario = lugar;
    }
    QVERIFY2(!diario.isEmpty(), qPrintable(lugares.join(QLatin1Char(' '))));
    QFile f(diario);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray texto = f.readAll();
    f.close();
    QVERIFY(texto.contains("# archivo: " + basestation::rutaVisible(url).toUtf8() + '\n'));
    QVERIFY(!texto.contains(clave.toUtf8()));
    QVERIFY(!QFileInfo::exists(QDir::current().filePath(QStringLiteral("postgresql:"))));
    const QString copia = diario + QStringLiteral(".copia");
    QFile::remove(copia);
    QVERIFY(QFile::copy(diario, copia));

    QVERIFY(servidor_->arrancar());
    const QStringList todas = textos({"M1", "M2", "M3", "M4", "M5", "M6", "M7"});
    for (int vez = 0; vez < 2; ++vez) {
        AlmacenRegistros siguiente(url);
        QSignalSpy recuperados(&siguiente, &AlmacenRegistros::diarioRecuperado);
        QTRY_VERIFY_WITH_TIMEOUT(siguiente.listo(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(recuperados.count(), 1, 10000);
        QCOMPARE(recuperados.first().at(0).toInt(), vez == 0 ? 5 : 0);
        QCOMPARE(motoresEnServidor(), todas);
        QVERIFY(!QFileInfo::exists(diario));
        if (vez == 0)
            QVERIFY(QFile::rename(copia, diario));
    }
}

// Commits whose answers were lost, then rows beyond the memory bound in the
// journal, then the end: every row keeps the key it was handed over with, in
// memory and in the journal, so that the next start writes none of them twice.
void TestAlmacenServidor::respuestasPerdidasYDiario()
{
    const QString url = servidor_->url();
    const QStringList lugares = DiarioRegistros(url).lugares();
    for (const QString& lugar : lugares)
        QFile::remove(lugar);
    {
        AlmacenRegistros almacen(url, std::make_unique<RespuestaPerdida>(url));
        almacen.limitarMemoria(3);
        agregar(almacen, 1, 8);
        QVERIFY(almacen.enFallo());
        // The store retries what it holds: more rows in, each answer lost again.
        QTRY_VERIFY_WITH_TIMEOUT(motoresEnServidor().size() >= 3, 10000);
        // A refused batch on its way back from the writer is in neither count for
        // that moment: wait until it is back among the rows kept.
        QTRY_COMPARE_WITH_TIMEOUT(almacen.pendientes(), 8, 10000);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^8 registros no se pudieron")));
        QCOMPARE(almacen.terminar(), 8);
    }
    const QString diario = *std::find_if(lugares.begin(), lugares.end(),
                                         [](const QString& l) { return QFileInfo::exists(l); });
    QFile f(diario);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll().count("\n1\t"), 1);

    AlmacenRegistros siguiente(url);
    QSignalSpy recuperados(&siguiente, &AlmacenRegistros::diarioRecuperado);
    QTRY_VERIFY_WITH_TIMEOUT(siguiente.listo(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(recuperados.count(), 1, 10000);
    QCOMPARE(motoresEnServidor(), textos({"M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8"}));
}

QTEST_GUILESS_MAIN(TestAlmacenServidor)
#include "test_almacen_servidor.moc"
