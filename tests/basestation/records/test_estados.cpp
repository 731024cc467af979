// Record files in states the program did not make them in: read-only, in a
// read-only folder, locked, damaged, not a database, a table of another shape or
// other types. For each, what the browser and the grid show, what the operator
// is told, that the file stays byte for byte as it was while new reports wait,
// and that they are written once the file is put right.
//
// A read-only file or folder does not stop root: CTest runs this program as an
// unprivileged user when it is started as root (tests/sin_privilegios).

#include "apoyo.h"

#include "basestation/records/core/almacen.h"
#include "basestation/records/core/diario.h"
#include "basestation/records/frmregistros.h"
#include "basestation/tabla/frmtabla.h"
#include "tests/common/avisosgrabados.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <unistd.h>

using basestation::AlmacenRegistros;
using basestation::Registro;
using pruebas::filaNumero;

namespace {

const QString kCinco
    = QStringLiteral("Motor TEXT, Fecha TEXT, Temperatura TEXT, Alarma TEXT, Hora TEXT");

QStringList cabecera(const char* campos)
{
    return QString::fromLatin1(campos).split(QLatin1Char(' '));
}

// The file and its log, as another program would read them (read in a child:
// a descriptor of the file closed by this process would drop the locks its
// connections hold), and the names of what is beside them but the spill
// journal: a reader leaves nothing there.
QByteArray contenido(const QString& ruta)
{
    QStringList nombres = QFileInfo(ruta).dir().entryList(QDir::Files);
    nombres.removeIf([](const QString& n) { return n.endsWith(QLatin1String("-pendientes.txt")); });
    QByteArray todo = nombres.join(QLatin1Char('/')).toUtf8();
    for (const QString& parte : {ruta, ruta + QStringLiteral("-wal")}) {
        QProcess cat;
        cat.start(QStringLiteral("cat"), {parte});
        if (cat.waitForFinished(5000))
            todo += cat.readAllStandardOutput();
        todo += '|';
    }
    return todo;
}

bool hayProgramaSqlite()
{
    return !QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty();
}

// sqlite3 with arguments and input; its output, also when it ended in an error.
QByteArray ordenSqlite(const QStringList& argumentos, const QByteArray& entrada = QByteArray())
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), argumentos);
    if (!p.waitForStarted(5000))
        return QByteArray();
    p.write(entrada);
    p.closeWriteChannel();
    if (!p.waitForFinished(20000))
        return QByteArray();
    return p.readAllStandardOutput();
}

// Rows 1..n of filaNumero in a table made by sql (one statement per ';'), into
// the fields named (all five unless told).
void crearCon(const QString& ruta, const QString& sql, const QString& tabla, int n,
              int campos = basestation::kCampos)
{
    for (const QString& sentencia : sql.split(QLatin1Char(';')))
        QVERIFY2(pruebas::ejecutarEnArchivo(ruta, sentencia), qPrintable(sentencia));
    QStringList nombres, valores;
    for (int c = 0; c < campos; ++c)
        nombres << QLatin1String(basestation::kNombresCampos[size_t(c)]);
    for (int i = 1; i <= n; ++i) {
        const Registro r = filaNumero(i);
        QStringList fila;
        for (int c = 0; c < campos; ++c)
            fila << QLatin1Char('\'') + r.campo(static_cast<basestation::Campo>(c))
                        + QLatin1Char('\'');
        valores << QLatin1Char('(') + fila.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    QVERIFY(pruebas::ejecutarEnArchivo(ruta, QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                                 .arg(tabla, nombres.join(QStringLiteral(", ")),
                                                      valores.join(QStringLiteral(", ")))));
}

// 40 rows on pages of 512 bytes; the record header of row 20 (its length and its
// fields' types, just before its text) overwritten, so that the row cannot be
// read while its id, the rows around it and the count still can.
void crearPaginaDanada(const QString& ruta)
{
    crearCon(ruta,
             QStringLiteral("PRAGMA page_size = 512; CREATE TABLE Registros (%1)").arg(kCinco),
             QStringLiteral("Registros"), 40);
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const qsizetype fila = bytes.indexOf("M20F20T20A20H20");
    QVERIFY(fila > 8);
    for (qsizetype i = fila - 6; i < fila; ++i)
        bytes[i] = char(0xff);
    QVERIFY(f.seek(0));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Why a state cannot be made here, or nullptr.
const char* sinPrueba(const QString& estado)
{
    if ((estado.startsWith(QLatin1String("solo lectura"))
         || estado.startsWith(QLatin1String("carpeta")))
        && ::geteuid() == 0)
        return "como root un archivo o una carpeta de solo lectura no impide escribir: esta "
               "prueba corre como un usuario sin privilegios (tests/sin_privilegios)";
    if (estado == QLatin1String("bloqueado") && !hayProgramaSqlite())
        return "sin el programa sqlite3";
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Registro)

class TestEstados : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void estados_data();
    void estados();
    void alTerminarVanAlDiario_data() { estados_data(); }
    void alTerminarVanAlDiario();
    void paginaDanadaSeLeeAlrededor();

private:
    QString ruta() const { return ruta_; }
    void preparar(const QString& estado);
    void arreglar(const QString& estado);
    QString etiqueta(const basestation::frmRegistros& v) const;
    Registro enCajas(const basestation::frmRegistros& v) const;

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<pruebas::CerrojoProceso> cerrojo_;
    QString ruta_;
    QString carpeta_;
};

void TestEstados::initTestCase() { QStandardPaths::setTestModeEnabled(true); }

void TestEstados::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // A name a URI must encode: an immutable reader opens the file by its URI.
    carpeta_ = dir_->filePath(QStringLiteral("registros de más #1?"));
    QVERIFY(QDir().mkpath(carpeta_));
    ruta_ = QDir(carpeta_).filePath(QStringLiteral("TEMPERATURA.mdb"));
}

void TestEstados::cleanup()
{
    cerrojo_.reset();
    pruebas::soltarPendientes();
    QFile::setPermissions(carpeta_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    dir_.reset();
}

QString TestEstados::etiqueta(const basestation::frmRegistros& v) const
{
    return v.findChild<QLabel*>(QStringLiteral("lblRegistros"))->text();
}

Registro TestEstados::enCajas(const basestation::frmRegistros& v) const
{
    const auto t
        = [&v](const char* n) { return v.findChild<QLineEdit*>(QLatin1String(n))->text(); };
    return {t("txtMot"), t("txtFecha2"), t("txtTemperatura"), t("txtTemp"), t("txtHora2")};
}

void TestEstados::estados_data()
{
    QTest::addColumn<QString>("estado");
    QTest::addColumn<QString>("contador"); // the browser after ">I", or its refusal
    QTest::addColumn<Registro>("ultima");  // its boxes then
    QTest::addColumn<QStringList>("columnas");
    QTest::addColumn<int>("filas");
    QTest::addColumn<QString>("motivo");
    QTest::addColumn<QString>("titular");

    const QString escribir = QStringLiteral("No se puede escribir en el archivo de registros");
    const QString usar = QStringLiteral("No se puede usar el archivo de registros");
    const QString forma = QStringLiteral("El archivo de registros");
    const QStringList cinco = cabecera("Motor Fecha Temperatura Alarma Hora");
    const Registro tercera = filaNumero(3);
    const Registro sinHora{tercera.Motor, tercera.Fecha, tercera.Temperatura, tercera.Alarma, {}};
    const Registro numerica{tercera.Motor, tercera.Fecha, QStringLiteral("7"), tercera.Alarma,
                            tercera.Hora};

    // Each in the default journal mode and in WAL, the program's own, whose log
    // went with its last connection.
    for (const QString& wal : {QString(), QStringLiteral(" wal")}) {
        const QByteArray en = wal.isEmpty() ? QByteArray() : QByteArrayLiteral(" (WAL)");
        QTest::newRow(QByteArray("archivo de solo lectura" + en).constData())
            << QStringLiteral("solo lectura") + wal << " 3 De  3" << tercera << cinco << 3
            << "el archivo es de solo lectura" << escribir;
        QTest::newRow(QByteArray("carpeta de solo lectura" + en).constData())
            << QStringLiteral("carpeta") + wal << " 3 De  3" << tercera << cinco << 3
            << "la carpeta %carpeta% es de solo lectura" << escribir;
    }
    QTest::newRow("le falta un campo")
        << "falta"
        << " 3 De  3" << sinHora << cabecera("Motor Fecha Temperatura Alarma") << 3
        << "a la tabla Registros le falta el campo Hora" << forma;
    QTest::newRow("una vista") << "vista"
                               << " 3 De  3" << tercera << cinco << 3
                               << "Registros es una vista, no una tabla" << forma;
    QTest::newRow("bloqueado al empezar")
        << "bloqueado"
        << " 3 De  3" << tercera << cinco << 3 << "el archivo está bloqueado por otro programa"
        << escribir;
    QTest::newRow("no es una base de datos")
        << "basura"
        << "Nada que ver" << Registro() << QStringList() << 0
        << "el archivo no es una base de datos de registros" << usar;
    QTest::newRow("una pagina danada")
        << "danada"
        << " 40 De  40" << filaNumero(40) << cinco << 40 << "el archivo está dañado" << usar;
    QTest::newRow("sin numero de fila")
        << "sin rowid"
        << " 3 De  3" << tercera << cinco << 3
        << "la tabla Registros no tiene número de fila (WITHOUT ROWID)" << forma;
    QTest::newRow("tipos numericos")
        << "tipos"
        << " 3 De  3" << numerica << cinco << 3
        << "los campos Fecha DATE, Temperatura INTEGER y Hora REAL de la tabla Registros tienen "
           "tipos numéricos"
        << forma;
}

void TestEstados::preparar(const QString& estado)
{
    const QString tabla = QStringLiteral("CREATE TABLE Registros (%1)").arg(kCinco);
    if (estado.startsWith(QLatin1String("solo lectura"))
        || estado.startsWith(QLatin1String("carpeta"))) {
        if (estado.endsWith(QLatin1String(" wal"))) {
            crearCon(ruta(), QStringLiteral("PRAGMA journal_mode = WAL; ") + tabla,
                     QStringLiteral("Registros"), 3);
        } else {
            pruebas::crearArchivo(ruta(), 3, true, false);
        }
        if (estado.startsWith(QLatin1String("solo lectura")))
            QVERIFY(QFile::setPermissions(ruta(), QFile::ReadOwner | QFile::ReadGroup));
        else
            QVERIFY(QFile::setPermissions(carpeta_, QFile::ReadOwner | QFile::ExeOwner));
    } else if (estado == QLatin1String("falta")) {
        crearCon(ruta(),
                 QStringLiteral("CREATE TABLE Registros (Motor TEXT, Fecha TEXT, Temperatura TEXT, "
                                "Alarma TEXT)"),
                 QStringLiteral("Registros"), 3, 4);
    } else if (estado == QLatin1String("vista")) {
        crearCon(ruta(),
                 QStringLiteral("CREATE TABLE Datos (%1); CREATE VIEW Registros AS SELECT * FROM "
                                "Datos")
                     .arg(kCinco),
                 QStringLiteral("Datos"), 3);
    } else if (estado == QLatin1String("bloqueado")) {
        // The program's own kind of file, with another program in the middle of a write.
        crearCon(ruta(), QStringLiteral("PRAGMA journal_mode = WAL; ") + tabla,
                 QStringLiteral("Registros"), 3);
        cerrojo_ = std::make_unique<pruebas::CerrojoProceso>(ruta());
        QVERIFY(cerrojo_->cerrar());
    } else if (estado == QLatin1String("basura")) {
        QFile f(ruta());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("Esto no es una base de datos.\n").repeated(200));
    } else if (estado == QLatin1String("danada")) {
        crearPaginaDanada(ruta());
    } else if (estado == QLatin1String("sin rowid")) {
        crearCon(ruta(),
                 QStringLiteral("CREATE TABLE Registros (%1, PRIMARY KEY (Motor)) WITHOUT ROWID")
                     .arg(kCinco),
                 QStringLiteral("Registros"), 3);
    } else if (estado == QLatin1String("tipos")) {
        crearCon(ruta(),
                 QStringLiteral("CREATE TABLE Registros (Motor TEXT, Fecha DATE, Temperatura "
                                "INTEGER, Alarma TEXT, Hora REAL)"),
                 QStringLiteral("Registros"), 3);
        // The text a telegram carried, stored as a number.
        QVERIFY(pruebas::ejecutarEnArchivo(
            ruta(), QStringLiteral("UPDATE Registros SET Temperatura = '07'")));
    } else {
        QFAIL("estado desconocido");
    }
}

// What the operator would do about the state.
void TestEstados::arreglar(const QString& estado)
{
    if (estado.startsWith(QLatin1String("solo lectura"))) {
        QVERIFY(QFile::setPermissions(ruta(), QFile::ReadOwner | QFile::WriteOwner));
    } else if (estado.startsWith(QLatin1String("carpeta"))) {
        QVERIFY(QFile::setPermissions(carpeta_,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    } else if (estado == QLatin1String("bloqueado")) {
        cerrojo_->abrir();
    } else if (estado == QLatin1String("falta")) {
        QVERIFY(pruebas::ejecutarEnArchivo(ruta(),
                                           QStringLiteral("ALTER TABLE Registros ADD Hora TEXT")));
    } else if (estado == QLatin1String("danada") && hayProgramaSqlite()) {
        // As the box says: a copy recovered with sqlite3, put in the damaged file's
        // place. Without .recover (a build without sqlite_dbpage), .dump ending in
        // COMMIT instead of its ROLLBACK.
        const QString recuperado = ruta() + QStringLiteral(".recuperado");
        QByteArray volcado = ordenSqlite({ruta(), QStringLiteral(".recover")});
        if (!volcado.contains("INSERT")) {
            volcado = ordenSqlite({ruta(), QStringLiteral(".dump")});
            volcado.replace("ROLLBACK; -- due to errors", "COMMIT;");
        }
        QVERIFY(volcado.contains("INSERT"));
        ordenSqlite({recuperado}, volcado);
        QVERIFY(QFileInfo(recuperado).size() > 0);
        QCOMPARE(std::rename(QFile::encodeName(recuperado).constData(),
                             QFile::encodeName(ruta()).constData()),
                 0);
    } else {
        // The file is taken away: the program makes a new one.
        QVERIFY(QFile::rename(ruta(), ruta() + QStringLiteral(".aparte")));
    }
}

void TestEstados::estados()
{
    QFETCH(QString, estado);
    QFETCH(QString, contador);
    QFETCH(Registro, ultima);
    QFETCH(QStringList, columnas);
    QFETCH(int, filas);
    QFETCH(QString, motivo);
    QFETCH(QString, titular);
    motivo.replace(QStringLiteral("%carpeta%"), QDir::toNativeSeparators(carpeta_));
    if (const char* porQue = sinPrueba(estado))
        QSKIP(porQue);
    preparar(estado);
    if (QTest::currentTestFailed())
        return;
    const QByteArray antes = contenido(ruta());
    pruebas::AvisosGrabados avisos;

    // The browser, as the operator opens it and goes to the last row.
    auto navegador = std::make_unique<basestation::frmRegistros>(ruta());
    AlmacenRegistros* almacen = AlmacenRegistros::tomar(ruta());
    almacen->esperar();
    QVERIFY(QMetaObject::invokeMethod(navegador.get(), "Form_Activate"));
    const bool legible = contador != QLatin1String("Nada que ver");
    if (legible) {
        navegador->findChild<QPushButton*>(QStringLiteral("cmdUltimo"))->click();
        QCOMPARE(etiqueta(*navegador), contador);
    }
    QCOMPARE(enCajas(*navegador), ultima);

    // The grid.
    {
        basestation::frmTabla tabla(ruta());
        const QAbstractItemModel* modelo
            = tabla.findChild<QAbstractItemModel*>(QStringLiteral("modeloTabla"));
        QStringList vistas;
        for (int c = 0; c < modelo->columnCount(); ++c)
            vistas << modelo->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(vistas, columnas);
        QCOMPARE(modelo->rowCount(), filas);
        if (filas > 0)
            QCOMPARE(modelo->index(filas - 1, 0).data().toString(), ultima.Motor);
    }

    // Three reports come in, and the operator tries to delete the row shown.
    QList<Registro> nuevas;
    {
        pruebas::VentanaPrueba estacion(ruta());
        for (int i = 101; i <= 103; ++i) {
            nuevas << filaNumero(i);
            estacion.mostrar(filaNumero(i));
            pruebas::guardar(estacion);
        }
        estacion.enlace().reintentarPendientes();
        QCOMPARE(estacion.enlace().filasPendientes(), 3);
    }
    if (legible)
        navegador->findChild<QPushButton*>(QStringLiteral("cmdEliminar"))->click();
    QCOMPARE(enCajas(*navegador), ultima);
    almacen->reintentar();
    almacen->esperar();
    QCOMPARE(almacen->pendientes(), 3);
    QVERIFY2(contenido(ruta()) == antes, "el programa cambió el archivo");

    // Told once why, and that the reports are kept; once more for the refused delete.
    const QString archivo = QDir::toNativeSeparators(ruta());
    int fallos = 0, borrados = 0, nadaQueVer = 0;
    for (const pruebas::Aviso& aviso : avisos.avisos) {
        if (aviso.texto == QLatin1String("Nada que ver")) {
            ++nadaQueVer;
        } else if (aviso.texto.startsWith(QStringLiteral("No se pudo eliminar"))) {
            ++borrados;
            QVERIFY2(aviso.texto.contains(QStringLiteral("Motivo: %1.").arg(motivo)),
                     qPrintable(aviso.texto));
        } else {
            ++fallos;
            QCOMPARE(aviso.titulo, QStringLiteral("Registros"));
            QVERIFY2(
                aviso.texto.startsWith(titular + QLatin1Char('\n') + archivo + QLatin1Char('\n')),
                qPrintable(aviso.texto));
            QVERIFY2(aviso.texto.contains(motivo), qPrintable(aviso.texto));
            QVERIFY2(aviso.texto.contains(QStringLiteral("se guardan en memoria, en orden")),
                     qPrintable(aviso.texto));
            if (titular.startsWith(QStringLiteral("No se puede usar")))
                QVERIFY(aviso.texto.contains(QStringLiteral(".recover")));
            // A table of the right fields with other types is told as such.
            if (titular == QLatin1String("El archivo de registros")) {
                const QString tabla = estado == QLatin1String("tipos")
                                          ? QStringLiteral("tiene una tabla de otros tipos: ")
                                          : QStringLiteral("tiene una tabla de otra forma: ");
                QVERIFY2(
                    aviso.texto.contains(QLatin1Char('\n') + tabla + motivo + QLatin1Char('.')),
                    qPrintable(aviso.texto));
            }
        }
    }
    QCOMPARE(fallos, 1);
    QCOMPARE(borrados, legible ? 1 : 0);
    QCOMPARE(nadaQueVer, legible ? 0 : 1);

    // Put right, the file takes the kept reports, in order, once each.
    arreglar(estado);
    if (QTest::currentTestFailed())
        return;
    almacen->reintentar();
    almacen->esperar();
    almacen->reintentar();
    almacen->esperar();
    QVERIFY2(almacen->pendientes() == 0, qPrintable(almacen->motivo()));
    QVERIFY(!almacen->enFallo());
    const QList<Registro> enArchivo = pruebas::filasEnArchivo(ruta());
    QVERIFY(enArchivo.size() >= 3);
    QCOMPARE(enArchivo.mid(enArchivo.size() - 3), nuevas);
    QCOMPARE(enArchivo.count(filaNumero(101)), 1);
    // The browser reads what the file now holds.
    navegador->findChild<QPushButton*>(QStringLiteral("cmdUltimo"))->click();
    QCOMPARE(etiqueta(*navegador), QStringLiteral(" %1 De  %1").arg(enArchivo.size()));
    QCOMPARE(enCajas(*navegador), nuevas.last());
    navegador.reset();
    almacen->soltar();
}

// The program ends while the file still refuses the reports: they go to the
// spill journal, and the file stays as it was.
void TestEstados::alTerminarVanAlDiario()
{
    QFETCH(QString, estado);
    if (const char* porQue = sinPrueba(estado))
        QSKIP(porQue);
    preparar(estado);
    if (QTest::currentTestFailed())
        return;
    const QByteArray antes = contenido(ruta());
    pruebas::AvisosGrabados avisos;
    std::vector<Registro> nuevas;
    {
        AlmacenRegistros almacen(ruta());
        almacen.listo();
        for (int i = 101; i <= 103; ++i) {
            nuevas.push_back(filaNumero(i));
            almacen.agregar(filaNumero(i));
        }
        almacen.esperar();
        almacen.reintentar();
        almacen.esperar();
        QCOMPARE(almacen.pendientes(), 3);
        QCOMPARE(almacen.terminar(), 3);
    }
    QVERIFY2(contenido(ruta()) == antes, "el programa cambió el archivo");
    basestation::DiarioRegistros diario(ruta());
    std::vector<Registro> enDiario;
    for (const basestation::FilaEntregada& fila : diario.leer())
        enDiario.push_back(fila.registro);
    QCOMPARE(enDiario, nuevas);
    for (const basestation::DiarioRegistros::Leido& leido : diario.leidos())
        QVERIFY(basestation::DiarioRegistros::quitar(leido.ruta));
}

// Around a row that cannot be read the others are shown; a step onto it moves
// nothing and counts nothing, with the browser's beep.
void TestEstados::paginaDanadaSeLeeAlrededor()
{
    crearPaginaDanada(ruta());
    pruebas::AvisosGrabados avisos;
    basestation::frmRegistros navegador(ruta());
    QVERIFY(QMetaObject::invokeMethod(&navegador, "Form_Activate"));
    QCOMPARE(enCajas(navegador), filaNumero(1));
    auto* siguiente = navegador.findChild<QPushButton*>(QStringLiteral("cmdSiguiente"));
    auto* anterior = navegador.findChild<QPushButton*>(QStringLiteral("cmdAnterior"));
    navegador.findChild<QPushButton*>(QStringLiteral("cmdUltimo"))->click();
    for (int i = 40; i > 21; --i)
        anterior->click();
    QCOMPARE(etiqueta(navegador), QStringLiteral(" 21 De  40"));
    QCOMPARE(avisos.beeps, 0);
    anterior->click();
    QCOMPARE(avisos.beeps, 1);
    QCOMPARE(etiqueta(navegador), QStringLiteral(" 21 De  40"));
    QCOMPARE(enCajas(navegador), filaNumero(21));
    navegador.findChild<QPushButton*>(QStringLiteral("cmdPrimero"))->click();
    for (int i = 1; i < 19; ++i)
        siguiente->click();
    QCOMPARE(etiqueta(navegador), QStringLiteral(" 19 De  40"));
    siguiente->click();
    QCOMPARE(avisos.beeps, 2);
    QCOMPARE(etiqueta(navegador), QStringLiteral(" 19 De  40"));
    QCOMPARE(enCajas(navegador), filaNumero(19));

    basestation::frmTabla tabla(ruta());
    const QAbstractItemModel* modelo
        = tabla.findChild<QAbstractItemModel*>(QStringLiteral("modeloTabla"));
    QCOMPARE(modelo->rowCount(), 40);
    for (int fila : {0, 18, 20, 39})
        QCOMPARE(modelo->index(fila, 0).data().toString(), filaNumero(fila + 1).Motor);
    QCOMPARE(modelo->index(19, 0).data().toString(), QString());
    QCOMPARE(modelo->index(19, 4).data().toString(), QString());
    // The damage was told once, whoever found it first.
    AlmacenRegistros* almacen = AlmacenRegistros::tomar(ruta());
    almacen->esperar();
    almacen->soltar();
    QCOMPARE(avisos.avisos.size(), 1);
    QVERIFY(
        avisos.avisos.first().texto.contains(QStringLiteral("Motivo: el archivo está dañado.")));
}

QTEST_MAIN(TestEstados)
#include "test_estados.moc"
