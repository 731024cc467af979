// The import into a PostgreSQL server (a throw-away cluster made by the test):
// each row once with its key, the file's last row in the commit of its rows,
// what stops it half-way (cancel, a refused batch, kill -9 of the real
// `basestation --importar`, two imports at once), the table Importaciones made
// only when an import needs it, and the exit codes.
#include "apoyoimportacion.h"
#include "basestation/importacion/importacion.h"
#include "basestation/records/core/almacen.h"
#include "basestation/records/core/escriturapostgres.h"
#include "basestation/records/core/importaciones.h"
#include "escritorjet.h"
#include "tests/common/servidorprueba.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>
#include <signal.h>

using basestation::AlmacenRegistros;
using basestation::Importacion;
using pruebas::FilaJet;
using pruebas::importar;
using pruebas::OpcionesJet;

namespace {

const QString kSoloFilas = QStringLiteral("solofilas");

// The rows as the server's psql prints them: the five fields joined by '|'.
QStringList comoTexto(const QList<FilaJet>& filas)
{
    QStringList t;
    for (const FilaJet& f : filas) {
        QStringList campos;
        for (const std::optional<QString>& c : f)
            campos << c.value_or(QString());
        t << campos.join(QLatin1Char('|'));
    }
    return t;
}

QString huellaDe(const QString& archivo)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(
        QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
}

struct Salida {
    int codigo = -1;
    QString texto; // standard output and standard error
};

} // namespace

class TestImportacionServidor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void unaVez_data();
    void unaVez();
    void canceladaSigue();
    void marcaConSusFilas_data();
    void marcaConSusFilas();
    void muertaSigue();
    void loteRepetidoSeCuentaComoYaEstaba();
    void dosALaVez();
    void tablaSoloCuandoHaceFalta();
    void orden_data();
    void orden();

private:
    QString fijar(const QString& nombre, const OpcionesJet& o, const QList<FilaJet>& filas);
    // The rows of the file huella on the server, in Id order.
    QStringList importadas(const QString& huella);
    qint64 marca(const QString& huella);
    bool hayImportaciones();
    // Runs texto on the server; the rows, each a list of fields. An error fails
    // the calling test.
    QList<QStringList> sql(const QString& texto);
    // Registros on the server, as a station makes it.
    bool hacerTabla();
    // basestation --importar archivo into url, to its end.
    QProcess* lanzar(const QString& archivo, const QString& url);
    Salida correr(const QString& archivo, const QString& url);

    std::unique_ptr<pruebas::ServidorDePrueba> servidor_;
    QTemporaryDir dir_;
    QTemporaryDir datos_;
    std::vector<std::unique_ptr<QProcess>> procesos_;
};

void TestImportacionServidor::initTestCase()
{
    // The spill journal of a server's rows goes to the user's data folder.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(dir_.isValid());
    QVERIFY(datos_.isValid());
    servidor_ = std::make_unique<pruebas::ServidorDePrueba>();
    QVERIFY2(servidor_->listo(), qPrintable(servidor_->error()));
    servidor_->sql(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
                       .arg(kSoloFilas, pruebas::ServidorDePrueba::clave()));
}

void TestImportacionServidor::init()
{
    procesos_.clear();
    sql(QStringLiteral("DROP TABLE IF EXISTS registros, importaciones"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestImportacionServidor::cleanupTestCase()
{
    procesos_.clear();
    servidor_.reset();
}

QString TestImportacionServidor::fijar(const QString& nombre, const OpcionesJet& o,
                                       const QList<FilaJet>& filas)
{
    const QString ruta = dir_.filePath(nombre);
    return pruebas::guardarJet(ruta, pruebas::escribirJet(o, filas)) ? ruta : QString();
}

QStringList TestImportacionServidor::importadas(const QString& huella)
{
    QStringList filas;
    qint64 secuencia = 0;
    // Each with the key it was handed over with: the file and its place there.
    for (const QStringList& f :
         sql(QStringLiteral("SELECT Secuencia, Motor, Fecha, Temperatura, Alarma, Hora FROM "
                            "Registros WHERE Arranque = 'importacion:%1' ORDER BY Id")
                 .arg(huella))) {
        if (f.first().toLongLong() != ++secuencia)
            return {QStringLiteral("fila %1 con la secuencia %2").arg(secuencia).arg(f.first())};
        filas << f.mid(1).join(QLatin1Char('|'));
    }
    return filas;
}

qint64 TestImportacionServidor::marca(const QString& huella)
{
    if (!hayImportaciones())
        return 0;
    const QList<QStringList> filas
        = sql(QStringLiteral("SELECT Ultima FROM Importaciones WHERE Huella = '%1'").arg(huella));
    return filas.isEmpty() ? 0 : filas.first().first().toLongLong();
}

bool TestImportacionServidor::hayImportaciones()
{
    return sql(QStringLiteral("SELECT to_regclass('importaciones') IS NOT NULL"))
           == QList<QStringList>{{QStringLiteral("true")}};
}

bool TestImportacionServidor::hacerTabla()
{
    AlmacenRegistros almacen(servidor_->url());
    return almacen.listo();
}

QList<QStringList> TestImportacionServidor::sql(const QString& texto)
{
    // As the owner of the database, through a connection of the test's own.
    const QUrl url(servidor_->url());
    const QString nombre = QStringLiteral("prueba");
    QList<QStringList> filas;
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nombre);
        db.setHostName(url.host());
        db.setPort(url.port());
        db.setUserName(url.userName());
        db.setPassword(url.password());
        db.setDatabaseName(url.path().mid(1));
        QSqlQuery q(db);
        if (!db.open()) {
            error = db.lastError().text();
        } else if (!q.exec(texto)) {
            error = q.lastError().text();
        } else {
            while (q.next()) {
                QStringList campos;
                for (int c = 0; c < q.record().count(); ++c)
                    campos << q.value(c).toString();
                filas << campos;
            }
        }
    }
    QSqlDatabase::removeDatabase(nombre);
    if (!error.isEmpty())
        QTest::qFail(qPrintable(texto + QStringLiteral(": ") + error), __FILE__, __LINE__);
    return filas;
}

QProcess* TestImportacionServidor::lanzar(const QString& archivo, const QString& url)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    // The address with its password goes in the environment, not on the command line.
    entorno.insert(QStringLiteral("BASESTATION_DB"), url);
    entorno.insert(QStringLiteral("XDG_DATA_HOME"), datos_.path());
    p->setProcessEnvironment(entorno);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QStringLiteral(BASESTATION_EXE), {QStringLiteral("--importar"), archivo});
    procesos_.push_back(std::move(p));
    return procesos_.back().get();
}

Salida TestImportacionServidor::correr(const QString& archivo, const QString& url)
{
    QProcess* p = lanzar(archivo, url);
    Salida s;
    if (!p->waitForFinished(180000))
        return s;
    s.texto = QString::fromLocal8Bit(p->readAll());
    s.codigo = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    return s;
}

void TestImportacionServidor::unaVez_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("filas");
    QTest::newRow("jet3 3") << 3 << 3;
    QTest::newRow("jet4 10000") << 4 << 10000;
}

void TestImportacionServidor::unaVez()
{
    QFETCH(int, version);
    QFETCH(int, filas);
    QList<FilaJet> datos = pruebas::filasDePrueba(filas);
    datos[1] = FilaJet{QStringLiteral("Ñandú €"), std::nullopt, QString(), QStringLiteral(" "),
                       QStringLiteral("x")};
    OpcionesJet o;
    o.version = version;
    const QString archivo = fijar(QStringLiteral("una.mdb"), o, datos);
    const QString huella = huellaDe(archivo);
    // A row of the station's own first: the import goes after it.
    {
        AlmacenRegistros propio(servidor_->url());
        propio.agregar({QStringLiteral("Motor1"), QStringLiteral("01/01/2024"),
                        QStringLiteral("20"), QStringLiteral("Inactivo"),
                        QStringLiteral("09:00:00")});
        propio.esperar();
        QVERIFY(!propio.enFallo());
    }
    const Importacion::Resultado r = importar(archivo, servidor_->url());
    QCOMPARE(r.estado, Importacion::Estado::Completa);
    QCOMPARE(r.nuevas, qint64(filas));
    QCOMPARE(r.yaEstaban, qint64(0));
    QVERIFY2(r.texto.contains(QStringLiteral("Importadas %1 filas").arg(filas)),
             qPrintable(r.texto));
    QCOMPARE(importadas(huella), comoTexto(datos));
    QCOMPARE(sql(QStringLiteral("SELECT Motor FROM Registros ORDER BY Id LIMIT 1")),
             QList<QStringList>{{QStringLiteral("Motor1")}});
    QCOMPARE(marca(huella), qint64(filas));

    // The same bytes under another name: nothing is added.
    const QString copia = dir_.filePath(QStringLiteral("copia.mdb"));
    QFile::remove(copia);
    QVERIFY(QFile::copy(archivo, copia));
    const Importacion::Resultado otra = importar(copia, servidor_->url());
    QCOMPARE(otra.estado, Importacion::Estado::Completa);
    QCOMPARE(otra.antes, qint64(filas));
    QCOMPARE(otra.nuevas, qint64(0));
    QCOMPARE(sql(QStringLiteral("SELECT count(*) FROM Registros")),
             QList<QStringList>{{QString::number(filas + 1)}});
}

void TestImportacionServidor::canceladaSigue()
{
    const QList<FilaJet> datos = pruebas::filasDePrueba(20000);
    const QString archivo = fijar(QStringLiteral("cancelada.mdb"), OpcionesJet(), datos);
    const QString huella = huellaDe(archivo);
    const Importacion::Resultado cancelada = pruebas::importarCancelando(archivo, servidor_->url());
    QCOMPARE(cancelada.estado, Importacion::Estado::Cancelada);
    const qint64 hasta = cancelada.hasta;
    QVERIFY(hasta > 0 && hasta < 20000);
    QCOMPARE(importadas(huella), comoTexto(datos.mid(0, hasta)));
    QCOMPARE(marca(huella), hasta);

    const Importacion::Resultado r = importar(archivo, servidor_->url());
    QCOMPARE(r.estado, Importacion::Estado::Completa);
    QCOMPARE(r.antes, hasta);
    QCOMPARE(r.nuevas, 20000 - hasta);
    QCOMPARE(importadas(huella), comoTexto(datos));
    QCOMPARE(marca(huella), qint64(20000));
}

void TestImportacionServidor::marcaConSusFilas_data()
{
    QTest::addColumn<QString>("tabla");
    QTest::addColumn<QString>("condicion");
    // The commit that holds row 5000 fails at that row, or at its mark.
    QTest::newRow("una fila") << "Registros"
                              << "NEW.Secuencia = 5000 AND NEW.Arranque LIKE "
                                 "'importacion:%'";
    QTest::newRow("la marca") << "Importaciones"
                              << "NEW.Ultima >= 5000";
}

void TestImportacionServidor::marcaConSusFilas()
{
    QFETCH(QString, tabla);
    QFETCH(QString, condicion);
    const QList<FilaJet> datos = pruebas::filasDePrueba(12000);
    const QString archivo = fijar(QStringLiteral("rechazo.mdb"), OpcionesJet(), datos);
    const QString huella = huellaDe(archivo);
    QVERIFY(hacerTabla());
    sql(QString::fromUtf8(basestation::kCrearImportacionesServidor));
    sql(QStringLiteral("CREATE OR REPLACE FUNCTION rechazar() RETURNS trigger "
                       "LANGUAGE plpgsql AS $$ BEGIN IF %1 THEN RAISE EXCEPTION "
                       "'rechazada por la prueba'; END IF; RETURN NEW; END $$")
            .arg(condicion));
    sql(QStringLiteral("CREATE TRIGGER rechazo BEFORE INSERT OR UPDATE ON %1 FOR "
                       "EACH ROW EXECUTE FUNCTION rechazar()")
            .arg(tabla));

    // Without anyone to mend it the import ends; what waited goes to the journal.
    const Salida parada = correr(archivo, servidor_->url());
    QCOMPARE(parada.codigo, 1);
    QVERIFY2(parada.texto.contains(QStringLiteral("rechazada por la prueba")),
             qPrintable(parada.texto));
    const qint64 hecho = marca(huella);
    QVERIFY2(hecho > 0 && hecho < 5000, qPrintable(QString::number(hecho)));
    // The rows in the store are those the mark says: no more, no fewer.
    QCOMPARE(importadas(huella), comoTexto(datos.mid(0, hecho)));

    // The rows that waited go in from the journal as the next run starts; the
    // import adds none of them again.
    sql(QStringLiteral("DROP TRIGGER rechazo ON %1").arg(tabla));
    const Salida bien = correr(archivo, servidor_->url());
    QCOMPARE(bien.codigo, 0);
    QCOMPARE(importadas(huella), comoTexto(datos));
    QCOMPARE(marca(huella), qint64(datos.size()));
}

void TestImportacionServidor::muertaSigue()
{
    // kill -9 while it writes: what the server holds is a whole number of
    // commits, each with its mark, and the next run adds the rest.
    const QList<FilaJet> datos = pruebas::filasDePrueba(100000);
    const QString archivo = fijar(QStringLiteral("muerta.mdb"), OpcionesJet(), datos);
    const QString huella = huellaDe(archivo);
    QProcess* p = lanzar(archivo, servidor_->url());
    QVERIFY(p->waitForStarted());
    QString motivo;
    // The first commit is what is waited for, never a time.
    for (int i = 0; i < 60000 && p->state() == QProcess::Running
                    && basestation::ultimaImportada(servidor_->url(), huella, &motivo) <= 0;
         ++i)
        QTest::qWait(1);
    QCOMPARE(p->state(), QProcess::Running);
    ::kill(pid_t(p->processId()), SIGKILL);
    QVERIFY(p->waitForFinished());
    QCOMPARE(p->exitStatus(), QProcess::CrashExit);
    const qint64 hecho = marca(huella);
    QVERIFY(hecho > 0 && hecho < qint64(datos.size()));
    QCOMPARE(importadas(huella), comoTexto(datos.mid(0, hecho)));

    const Salida fin = correr(archivo, servidor_->url());
    QCOMPARE(fin.codigo, 0);
    QVERIFY2(fin.texto.contains(QStringLiteral("Importadas %1 filas").arg(datos.size() - hecho)),
             qPrintable(fin.texto));
    QCOMPARE(importadas(huella), comoTexto(datos));
    QCOMPARE(marca(huella), qint64(datos.size()));
}

void TestImportacionServidor::loteRepetidoSeCuentaComoYaEstaba()
{
    // What the writer does when a commit's answer was lost: the same batch again.
    // The imported rows it finds there are told as there already (id 0); the
    // station's own row with its id, since it was never told.
    basestation::EscrituraPostgres escritura(servidor_->url());
    const QString huella = QStringLiteral("ab12");
    const auto importada = [&](int i) {
        return basestation::FilaEntregada{quint64(i),
                                          {QStringLiteral("I%1").arg(i), {}, {}, {}, {}},
                                          QString(),
                                          0,
                                          basestation::claveImportada(huella, i)};
    };
    basestation::Lote lote;
    lote.filas = {importada(1),
                  importada(2),
                  {100, {QStringLiteral("propia"), {}, {}, {}, {}}, QString(), 0, {}}};
    const basestation::Escritos primera = escritura.escribir(lote);
    QVERIFY2(primera.bien, qPrintable(primera.motivo));
    QCOMPARE(primera.ids, (std::vector<qint64>{1, 2, 3}));
    escritura.cerrar();
    lote.filas.push_back(importada(3));
    const basestation::Escritos repetida = escritura.escribir(lote);
    QVERIFY2(repetida.bien, qPrintable(repetida.motivo));
    QCOMPARE(repetida.ids, (std::vector<qint64>{0, 0, 3, 4}));
    QCOMPARE(sql(QStringLiteral("SELECT Motor FROM Registros ORDER BY Id")),
             (QList<QStringList>{{QStringLiteral("I1")},
                                 {QStringLiteral("I2")},
                                 {QStringLiteral("propia")},
                                 {QStringLiteral("I3")}}));
    QCOMPARE(marca(huella), qint64(3));
}

void TestImportacionServidor::dosALaVez()
{
    // Two stations import the same file at once: each row goes in once, and
    // between them they count each as new once.
    const QList<FilaJet> datos = pruebas::filasDePrueba(60000);
    const QString archivo = fijar(QStringLiteral("dos.mdb"), OpcionesJet(), datos);
    const QString huella = huellaDe(archivo);
    QVERIFY(hacerTabla());
    QProcess* una = lanzar(archivo, servidor_->url());
    QProcess* otra = lanzar(archivo, servidor_->url());
    qint64 nuevas = 0;
    for (QProcess* p : {una, otra}) {
        QVERIFY(p->waitForFinished(180000));
        const QString texto = QString::fromLocal8Bit(p->readAll());
        QCOMPARE(p->exitCode(), 0);
        const QRegularExpression importadas(QStringLiteral("^Importadas (\\d+) filas"));
        const QRegularExpressionMatch m = importadas.match(texto);
        QVERIFY2(m.hasMatch() || texto.contains(QStringLiteral("ya estaban")), qPrintable(texto));
        nuevas += m.captured(1).toLongLong();
    }
    QCOMPARE(nuevas, qint64(datos.size()));
    QCOMPARE(importadas(huella), comoTexto(datos));
    QCOMPARE(marca(huella), qint64(datos.size()));
}

void TestImportacionServidor::tablaSoloCuandoHaceFalta()
{
    // A user who may only read and write rows: the station's rows go in and ask
    // for nothing more; an import says what it lacks before it reads a row, and
    // goes once an administrator made the table and let the user write it.
    QVERIFY(hacerTabla());
    sql(QStringLiteral("GRANT SELECT, INSERT ON Registros TO %1").arg(kSoloFilas));
    const QString url = servidor_->url(kSoloFilas, pruebas::ServidorDePrueba::clave(),
                                       QStringLiteral("registros"));
    {
        AlmacenRegistros almacen(url);
        almacen.agregar({QStringLiteral("Motor2"), {}, {}, {}, {}});
        almacen.esperar();
        QVERIFY2(!almacen.enFallo(), qPrintable(almacen.motivo()));
    }
    QVERIFY(!hayImportaciones());

    const QList<FilaJet> datos = pruebas::filasDePrueba(50);
    const QString archivo = fijar(QStringLiteral("permiso.mdb"), OpcionesJet(), datos);
    const Salida sin = correr(archivo, url);
    QCOMPARE(sin.codigo, 1);
    QVERIFY2(sin.texto.contains(QStringLiteral("no tiene la tabla Importaciones y el usuario no "
                                               "puede crearla")),
             qPrintable(sin.texto));
    QVERIFY(!sin.texto.contains(pruebas::ServidorDePrueba::clave()));
    QVERIFY(!hayImportaciones());

    sql(QString::fromUtf8(basestation::kCrearImportacionesServidor));
    const Salida solo = correr(archivo, url);
    QCOMPARE(solo.codigo, 1);
    QVERIFY2(solo.texto.contains(QStringLiteral("no tiene permiso de SELECT, INSERT y UPDATE "
                                                "sobre la tabla Importaciones")),
             qPrintable(solo.texto));

    sql(QStringLiteral("GRANT SELECT, INSERT, UPDATE ON Importaciones TO %1").arg(kSoloFilas));
    const Salida bien = correr(archivo, url);
    QCOMPARE(bien.codigo, 0);
    QCOMPARE(importadas(huellaDe(archivo)), comoTexto(datos));
}

void TestImportacionServidor::orden_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<int>("veces");
    QTest::addColumn<int>("salida");
    QTest::addColumn<QString>("dice");
    QTest::newRow("completa") << "bien" << 1 << 0 << "Importadas 300 filas";
    QTest::newRow("otra vez") << "bien" << 2 << 0 << "ya estaban";
    QTest::newRow("servidor parado")
        << "parado" << 1 << 1 << "no se puede conectar con el servidor";
    QTest::newRow("sin la base de datos") << "otra base" << 1 << 1 << "no tiene la base de datos";
}

void TestImportacionServidor::orden()
{
    QFETCH(QString, caso);
    QFETCH(int, veces);
    QFETCH(int, salida);
    QFETCH(QString, dice);
    static const QString archivo
        = fijar(QStringLiteral("orden.mdb"), OpcionesJet(), pruebas::filasDePrueba(300));
    const QString url
        = caso == QLatin1String("otra base")
              ? servidor_->url(QStringLiteral("estacion"), pruebas::ServidorDePrueba::clave(),
                               QStringLiteral("planta"))
              : servidor_->url();
    if (caso == QLatin1String("parado"))
        QVERIFY(servidor_->parar());
    Salida s;
    for (int vez = 0; vez < veces; ++vez)
        s = correr(archivo, url);
    if (caso == QLatin1String("parado"))
        QVERIFY(servidor_->arrancar());
    QCOMPARE(s.codigo, salida);
    QVERIFY2(s.texto.contains(dice), qPrintable(s.texto));
    QVERIFY2(s.texto.contains(archivo), qPrintable(s.texto));
    QVERIFY(!s.texto.contains(pruebas::ServidorDePrueba::clave()));
}

QTEST_GUILESS_MAIN(TestImportacionServidor)
#include "test_importacion_servidor.moc"
