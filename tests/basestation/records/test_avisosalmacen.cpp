// What the operator is told about the record file: once per fault and store,
// without waiting for the operator, and once more when the file takes rows again.

#include "apoyo.h"

#include "basestation/records/avisosalmacen.h"
#include "basestation/records/core/almacen.h"
#include "basestation/records/core/diario.h"
#include "tests/common/avisosgrabados.h"
#include "tests/common/bitacoragrabada.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using pruebas::filaNumero;
using pruebas::VentanaPrueba;

namespace {

QString textoFallo(const QString& ruta, const QString& motivo, const QString& esperan)
{
    return QStringLiteral("No se puede escribir en el archivo de registros\n%1\n\nMotivo: %2.\n\n"
                          "Los datos recibidos se guardan en memoria, en orden, y se escribirán "
                          "en el archivo en cuanto lo permita. %3 El programa sigue funcionando.")
        .arg(QDir::toNativeSeparators(ruta), motivo, esperan);
}

QString esperan(int n)
{
    return n == 0   ? QStringLiteral("Ningún registro espera todavía.")
           : n == 1 ? QStringLiteral("Espera 1 registro.")
                    : QStringLiteral("Esperan %1 registros.").arg(n);
}

// The store's warnings that are on the screen now.
QList<QMessageBox*> cajasVisibles()
{
    QList<QMessageBox*> visibles;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* caja = qobject_cast<QMessageBox*>(w); caja && caja->isVisible())
            visibles << caja;
    }
    return visibles;
}

QString textoVuelta(const QString& ruta, int escritos)
{
    const QString archivo = QDir::toNativeSeparators(ruta);
    if (escritos == 0)
        return QStringLiteral("El archivo de registros\n%1\nvuelve a estar disponible.")
            .arg(archivo);
    if (escritos == 1)
        return QStringLiteral("Se escribió en el archivo de registros\n%1\nel registro que estaba "
                              "pendiente.")
            .arg(archivo);
    return QStringLiteral("Se escribieron en el archivo de registros\n%1\nlos %2 registros que "
                          "estaban pendientes, en el orden en que llegaron.")
        .arg(archivo)
        .arg(escritos);
}

void compararAviso(const pruebas::Aviso& aviso, const QString& texto)
{
    QCOMPARE(aviso.texto, texto);
    QCOMPARE(aviso.titulo, QStringLiteral("Registros"));
    QVERIFY(!aviso.bloqueante);
}

} // namespace

class TestAvisosAlmacen : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void falloYVuelta_data();
    void falloYVuelta();
    void cuentaConDiario();
    void unAvisoPorAlmacen();
    void unaCajaALaVez();
    void borradoRechazado();
    void archivoCambiado_data();
    void archivoCambiado();
    void diarioRecuperado_data();
    void diarioRecuperado();

private:
    QString ruta() const { return dir_->filePath(QStringLiteral("TEMPERATURA.mdb")); }
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestAvisosAlmacen::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestAvisosAlmacen::cleanup()
{
    pruebas::soltarPendientes();
    dir_.reset();
}

void TestAvisosAlmacen::falloYVuelta_data()
{
    QTest::addColumn<bool>("alAbrir");
    QTest::addColumn<int>("guardados");
    QTest::newRow("bloqueado con tres pendientes") << false << 3;
    QTest::newRow("bloqueado con uno pendiente") << false << 1;
    QTest::newRow("no se abre y vuelve sin pendientes") << true << 0;
    QTest::newRow("no se abre, dos pendientes") << true << 2;
}

// Locked while the windows were open, or unusable from the start (a folder
// stands at the file's place): one box when the fault begins, one at its end.
void TestAvisosAlmacen::falloYVuelta()
{
    QFETCH(bool, alAbrir);
    QFETCH(int, guardados);
    pruebas::AvisosGrabados avisos;
    pruebas::BitacoraGrabada bitacora;
    pruebas::CerrojoConexion cerrojo(ruta());
    if (alAbrir)
        QVERIFY(QDir().mkpath(ruta()));
    else
        pruebas::crearArchivo(ruta(), 1);
    VentanaPrueba v(ruta());
    // Locked once the program has set the file up, not in the middle of it.
    pruebas::esperarEscritor(v.enlace());
    if (!alAbrir)
        QVERIFY(cerrojo.cerrar());
    QCOMPARE(avisos.avisos.size(), alAbrir ? 1 : 0);

    // Each row answered by the writer before the next: the first one meets the fault alone.
    for (int i = 1; i <= guardados; ++i) {
        v.mostrar(filaNumero(10 + i));
        pruebas::guardar(v);
        v.enlace().almacen()->esperar();
    }
    v.enlace().reintentarPendientes();
    QCOMPARE(avisos.avisos.size(), 1);
    const QString motivo = alAbrir ? QStringLiteral("en ese lugar hay una carpeta, no un archivo")
                                   : QStringLiteral("el archivo está bloqueado por otro programa");
    // Told when the first row waits (or before any, when the file cannot be opened).
    compararAviso(avisos.avisos.first(),
                  textoFallo(ruta(), motivo, esperan(alAbrir || guardados == 0 ? 0 : 1)));
    // The store's box is logged in the store's category.
    QCOMPARE(bitacora.categoriasDe(QStringLiteral("Registros: ")).value(0),
             QStringLiteral("basestation.store"));
    // The count in the box follows the rows that wait, without another box.
    auto* vigia = v.enlace().almacen()->findChild<basestation::AvisosAlmacen*>();
    QVERIFY(vigia);
    QVERIFY(QMetaObject::invokeMethod(vigia, "tmrCuenta_timeout"));
    QCOMPARE(avisos.avisos.size(), 1);
    if (guardados > (alAbrir ? 0 : 1))
        QCOMPARE(avisos.actualizados.value(QStringLiteral("Registros")),
                 textoFallo(ruta(), motivo, esperan(guardados)));
    else
        QVERIFY(avisos.actualizados.isEmpty());

    if (alAbrir)
        QVERIFY(QDir(ruta()).removeRecursively());
    else
        cerrojo.abrir();
    v.enlace().reintentarPendientes();
    QCOMPARE(v.enlace().filasPendientes(), 0);
    QCOMPARE(avisos.avisos.size(), 2);
    compararAviso(avisos.avisos.last(), textoVuelta(ruta(), guardados));

    // Nothing more to say while the file takes every row.
    v.mostrar(filaNumero(20));
    pruebas::guardar(v);
    v.enlace().Delete();
    QCOMPARE(avisos.avisos.size(), 2);
}

// Rows beyond what memory keeps during a fault are in the spill journal: the
// box's count still counts them, and it says how many are there and where.
void TestAvisosAlmacen::cuentaConDiario()
{
    pruebas::AvisosGrabados avisos;
    pruebas::crearArchivo(ruta(), 1);
    VentanaPrueba v(ruta());
    pruebas::esperarEscritor(v.enlace());
    basestation::AlmacenRegistros* almacen = v.enlace().almacen();
    almacen->limitarMemoria(2);
    pruebas::CerrojoConexion cerrojo(ruta());
    QVERIFY(cerrojo.cerrar());
    for (int i = 1; i <= 5; ++i) {
        v.mostrar(filaNumero(10 + i));
        pruebas::guardar(v);
        almacen->esperar();
    }
    auto* vigia = almacen->findChild<basestation::AvisosAlmacen*>();
    QVERIFY(vigia);
    QVERIFY(QMetaObject::invokeMethod(vigia, "tmrCuenta_timeout"));
    QCOMPARE(avisos.avisos.size(), 1);
    const QString diario = QDir::toNativeSeparators(ruta() + QStringLiteral("-pendientes.txt"));
    QCOMPARE(avisos.actualizados.value(QStringLiteral("Registros")),
             textoFallo(ruta(), QStringLiteral("el archivo está bloqueado por otro programa"),
                        esperan(5)
                            + QStringLiteral(" De ellos, 3 están guardados en disco, en el "
                                             "archivo de pendientes %1.")
                                  .arg(diario)));

    cerrojo.abrir();
    v.enlace().reintentarPendientes();
    QCOMPARE(v.enlace().filasPendientes(), 0);
    QCOMPARE(pruebas::filasEnArchivo(ruta()).size(), 6);
    compararAviso(avisos.avisos.last(), textoVuelta(ruta(), 5));
}

// Every binding of a file listens to its one store: a fault is told once, also
// to a window opened while it goes on.
void TestAvisosAlmacen::unAvisoPorAlmacen()
{
    pruebas::AvisosGrabados avisos;
    QVERIFY(QDir().mkpath(ruta()));
    VentanaPrueba serie(ruta());
    VentanaPrueba internet(ruta());
    serie.mostrar(filaNumero(1));
    pruebas::guardar(serie);
    internet.mostrar(filaNumero(2));
    pruebas::guardar(internet);
    QCOMPARE(avisos.avisos.size(), 1);
    QCOMPARE(avisos.avisos.first().texto,
             textoFallo(ruta(), QStringLiteral("en ese lugar hay una carpeta, no un archivo"),
                        esperan(0)));

    QVERIFY(QDir(ruta()).removeRecursively());
    internet.enlace().reintentarPendientes();
    QCOMPARE(avisos.avisos.size(), 2);
    compararAviso(avisos.avisos.last(), textoVuelta(ruta(), 2));
    QCOMPARE(pruebas::filasEnArchivo(ruta()),
             (QList<basestation::Registro>{filaNumero(1), filaNumero(2)}));
}

// A long lock that now and then lets a row through begins and ends a fault again
// and again: with the real boxes, one box stays on the screen with the latest
// text (before, a new box for each, six in 12 s).
void TestAvisosAlmacen::unaCajaALaVez()
{
    pruebas::crearArchivo(ruta(), 0);
    VentanaPrueba v(ruta());
    pruebas::CerrojoConexion cerrojo(ruta());
    for (int vuelta = 0; vuelta < 4; ++vuelta) {
        QVERIFY(cerrojo.cerrar());
        v.mostrar(filaNumero(vuelta));
        pruebas::guardar(v);
        v.enlace().almacen()->esperar();
        QCOMPARE(cajasVisibles().size(), 1);
        QVERIFY(cajasVisibles().first()->text().contains(esperan(1)));
        cerrojo.abrir();
        v.enlace().reintentarPendientes();
        QCOMPARE(v.enlace().filasPendientes(), 0);
        QCOMPARE(cajasVisibles().size(), 1);
        QCOMPARE(cajasVisibles().first()->text(), textoVuelta(ruta(), 1));
    }
    // Once the operator closed it, the next message has a box of its own.
    cajasVisibles().first()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(cajasVisibles().isEmpty());
    QVERIFY(cerrojo.cerrar());
    v.mostrar(filaNumero(9));
    pruebas::guardar(v);
    v.enlace().almacen()->esperar();
    QCOMPARE(cajasVisibles().size(), 1);
    cerrojo.abrir();
    v.enlace().reintentarPendientes();
    for (QMessageBox* caja : cajasVisibles())
        caja->close();
}

void TestAvisosAlmacen::borradoRechazado()
{
    pruebas::AvisosGrabados avisos;
    pruebas::crearArchivo(ruta(), 2);
    VentanaPrueba v(ruta());
    pruebas::esperarEscritor(v.enlace());
    pruebas::CerrojoConexion cerrojo(ruta());
    QVERIFY(cerrojo.cerrar());
    v.enlace().Delete();
    QCOMPARE(avisos.avisos.size(), 1);
    compararAviso(avisos.avisos.first(),
                  QStringLiteral("No se pudo eliminar el registro del archivo\n%1\n\nMotivo: el "
                                 "archivo está bloqueado por otro programa.\n\nEl registro sigue "
                                 "en la tabla.")
                      .arg(QDir::toNativeSeparators(ruta())));
    QCOMPARE(v.enCajas(), filaNumero(1));

    cerrojo.abrir();
    v.enlace().Delete();
    QVERIFY(!v.enlace().hayActual());
    QCOMPARE(v.enCajas(), basestation::Registro());
    QCOMPARE(avisos.avisos.size(), 1);
}

void TestAvisosAlmacen::archivoCambiado_data()
{
    QTest::addColumn<bool>("borrar");
    QTest::addColumn<QString>("como");
    QTest::newRow("borrado") << true << QStringLiteral("fue borrado");
    QTest::newRow("reemplazado") << false << QStringLiteral("fue reemplazado por otro archivo");
}

// The file deleted or replaced under the windows: told once, however many rows
// come afterwards.
void TestAvisosAlmacen::archivoCambiado()
{
    QFETCH(bool, borrar);
    QFETCH(QString, como);
    pruebas::AvisosGrabados avisos;
    pruebas::crearArchivo(ruta(), 1);
    VentanaPrueba v(ruta());
    // The writer's first open done, and the other file made aside and moved in
    // at once, as a copy would be: the store never meets a file half made.
    pruebas::esperarEscritor(v.enlace());
    if (borrar) {
        QVERIFY(QFile::remove(ruta()));
    } else {
        const QString otro = ruta() + QStringLiteral(".otro");
        pruebas::crearArchivo(otro, 2);
        QVERIFY(::rename(qPrintable(otro), qPrintable(ruta())) == 0);
    }
    for (int i = 1; i <= 3; ++i) {
        v.mostrar(filaNumero(10 + i));
        pruebas::guardar(v);
        pruebas::esperarEscritor(v.enlace());
    }
    QCOMPARE(avisos.avisos.size(), 1);
    compararAviso(avisos.avisos.first(),
                  QStringLiteral("El archivo de registros\n%1\n%2 mientras el programa lo "
                                 "usaba.\n\nLos registros siguientes se escriben en el archivo "
                                 "que hay ahora en ese lugar%3.")
                      .arg(QDir::toNativeSeparators(ruta()), como,
                           borrar ? QStringLiteral(", creado de nuevo") : QString()));
    QCOMPARE(pruebas::filasEnArchivo(ruta()).size(), (borrar ? 0 : 2) + 3);
    QCOMPARE(v.enCajas(), filaNumero(13));
}

void TestAvisosAlmacen::diarioRecuperado_data()
{
    QTest::addColumn<int>("filas");
    QTest::addColumn<int>("ilegibles");
    QTest::addColumn<QString>("texto");
    const QString varias = QStringLiteral("Se recuperaron %1 registros que quedaron pendientes al "
                                          "cerrar el programa la última vez; ya están en el "
                                          "archivo de registros\n%2");
    QTest::newRow("3 filas") << 3 << 0 << varias.arg(3);
    QTest::newRow("1 fila, 1 línea ilegible")
        << 1 << 1
        << QStringLiteral("Se recuperó 1 registro que quedó pendiente al cerrar el programa la "
                          "última vez; ya está en el archivo de registros\n%2\n\n1 línea del "
                          "archivo de pendientes no se pudo leer; se conserva como\n");
    QTest::newRow("2 filas, 2 líneas ilegibles")
        << 2 << 2
        << varias.arg(2)
               + QStringLiteral("\n\n2 líneas del archivo de pendientes no se pudieron leer; "
                                "se conserva como\n");
}

// Rows an earlier run left in the journal: the operator hears how many are in
// the file now, and where a journal with broken lines is kept.
void TestAvisosAlmacen::diarioRecuperado()
{
    QFETCH(int, filas);
    QFETCH(int, ilegibles);
    QFETCH(QString, texto);
    pruebas::AvisosGrabados avisos;
    pruebas::crearArchivo(ruta(), 1);
    std::vector<basestation::Registro> pendientes;
    for (int i = 0; i < filas; ++i)
        pendientes.push_back(filaNumero(2 + i));
    const QString diario = basestation::DiarioRegistros(ruta()).agregar(pendientes);
    QVERIFY(!diario.isEmpty());
    {
        QFile f(diario);
        QVERIFY(f.open(QIODevice::Append));
        for (int i = 0; i < ilegibles; ++i)
            f.write("esto no es un registro\n");
    }
    VentanaPrueba v(ruta());
    pruebas::esperarEscritor(v.enlace());
    QCOMPARE(avisos.avisos.size(), 1);
    const QString esperado
        = QString(texto).replace(QStringLiteral("%2"), QDir::toNativeSeparators(ruta()));
    const QString dicho = avisos.avisos.first().texto;
    if (ilegibles == 0) {
        compararAviso(avisos.avisos.first(), esperado);
    } else {
        // The kept journal's name carries the time it was set aside.
        QCOMPARE(dicho.left(esperado.size()), esperado);
        const QString apartado = QDir::fromNativeSeparators(dicho.mid(esperado.size()));
        QVERIFY2(apartado.contains(QStringLiteral("-no-leido-")), qPrintable(apartado));
        QVERIFY(QFile::exists(apartado));
    }
    QCOMPARE(pruebas::filasEnArchivo(ruta()).size(), 1 + filas);
    QCOMPARE(v.enlace().RecordCount(), 1 + filas);
}

QTEST_MAIN(TestAvisosAlmacen)
#include "test_avisosalmacen.moc"
