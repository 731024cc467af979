/*
 * Tells the user what happens to a record store, by turning the signals of an AlmacenRegistros
 * into notices. One object hangs from each watched store as its child and lives as long as it
 * does. When a failure starts, it shows a notice and starts a timer; on each tick the text is
 * worked out again and the notice is updated if the text changed, until the failure ends. The
 * failure text joins the reason and count kept here with the class and journal state asked of the
 * store at that moment, so reason and count must be set before it is built.
 */
#include "basestation/records/avisosalmacen.h"
#include "basestation/records/core/almacen.h"
#include "basestation/records/core/archivoaccess.h"
#include "basestation/records/core/bitacora.h"
#include "basestation/records/core/servidor.h"

#include "shell/avisos.h"

#include <QDir>

namespace basestation {

namespace {

// The title is also what identifies the notice: actualizarAviso receives no other handle, so it
// must be given the same title as avisar.
const QString kTitulo = QStringLiteral("Registros");

} // namespace

// Can be called again for the same store: a direct child of this type means it is already watched,
// and a second one would show every notice twice. The store must not be null.
void AvisosAlmacen::vigilar(AlmacenRegistros* almacen)
{
    if (almacen->findChild<AvisosAlmacen*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto* avisos = new AvisosAlmacen(almacen);
    // A failure that began before the connections were made sent its signal to nobody here, so it
    // is announced by hand with the store's current reason.
    if (almacen->enFallo())
        avisos->falloEmpezado(almacen->motivo());
}

// The store is both parent and source of the signals, so no one else has to delete this object.
// The timer is only prepared here; it runs from falloEmpezado on.
AvisosAlmacen::AvisosAlmacen(AlmacenRegistros* almacen) : QObject(almacen), almacen_(almacen)
{
    tmrCuenta.setInterval(kCuentaMs);
    connect(&tmrCuenta, &QTimer::timeout, this, &AvisosAlmacen::tmrCuenta_timeout);
    connect(almacen, &AlmacenRegistros::falloEmpezado, this, &AvisosAlmacen::falloEmpezado);
    connect(almacen, &AlmacenRegistros::falloTerminado, this, &AvisosAlmacen::falloTerminado);
    connect(almacen, &AlmacenRegistros::borradoRechazado, this, &AvisosAlmacen::borradoRechazado);
    connect(almacen, &AlmacenRegistros::archivoCambiado, this, &AvisosAlmacen::archivoCambiado);
    connect(almacen, &AlmacenRegistros::diarioRecuperado, this, &AvisosAlmacen::diarioRecuperado);
}

void AvisosAlmacen::falloEmpezado(const QString& motivo)
{
    // Reason and count come first because textoFallo reads both. The text is kept in mostrado_ so
    // that the timer can tell whether anything changed since it was shown.
    motivo_ = motivo;
    contados_ = almacen_->pendientes();
    mostrado_ = textoFallo();
    shell::avisar(nullptr, mostrado_, kTitulo, lcRegistros());
    tmrCuenta.start();
}

// Builds the whole notice for the store's current class of failure. Texts are put in with one arg
// call of several strings, which fills the places in a single pass: a path or reason containing
// something like "%2" stays as it is.
QString AvisosAlmacen::textoFallo() const
{
    const QString archivo = rutaVisible(almacen_->ruta());
    const QString& motivo = motivo_;
    // Zero has its own sentence, since a failure can be announced before any row has to wait. With
    // 3 rows waiting and 2 of them in the journal it reads "Esperan 3 registros. De ellos, 2 están
    // guardados en disco...".
    const QString esperan
        = (contados_ == 0   ? QStringLiteral("Ningún registro espera todavía.")
           : contados_ == 1 ? QStringLiteral("Espera 1 registro.")
                            : QStringLiteral("Esperan %1 registros.").arg(contados_))
          + textoDiario();
    const QString guardados
        = QStringLiteral("Los datos recibidos se guardan en memoria, en orden, y se escribirán "
                         "%1. %2 El programa sigue funcionando.")
              .arg(esServidor(almacen_->ruta())
                       ? QStringLiteral("en el servidor en cuanto responda")
                       : QStringLiteral("en el archivo en cuanto lo permita"),
                   esperan);
    QString texto;
    // There is no default: a new ClaseFallo value needs its own case, or the text stays empty.
    switch (almacen_->clase()) {
    // The one class whose text promises that the rows will be written with nothing for the user to
    // do; the others say what has to change first.
    case ClaseFallo::Pasajero:
        texto = QStringLiteral("No se puede escribir en %1\n%2\n\nMotivo: %3.\n\n%4")
                    .arg(lugar(), archivo, motivo, guardados);
        break;
    case ClaseFallo::Danado:
        // An Access file comes under the same class as a damaged one and is told apart by its
        // reason, compared as text. The reason must therefore reach this point exactly as
        // motivoArchivoAccess gives it. The advice differs too: import into a new file rather than
        // recover this one.
        if (motivo == motivoArchivoAccess()) {
            texto = QStringLiteral("No se puede usar el archivo de registros\n%1\n\nMotivo: %2.\n\n"
                                   "El programa no escribirá nada en él. Los datos recibidos se "
                                   "guardan en memoria, en orden. %3 El programa sigue "
                                   "funcionando.\n\n"
                                   "Qué hacer: traiga sus registros a un archivo de registros "
                                   "nuevo a su lado con\n%4\ny arranque después el programa "
                                   "con ese archivo (--registros o BASESTATION_DB).")
                        .arg(archivo, motivo, esperan, importarJunto(almacen_->ruta()));
            break;
        }
        // %1 stands in several places and arg fills them all, so the commands can be copied as
        // shown: for /datos/r.db the second one writes /datos/r.db.recuperado and the damaged file
        // is only read.
        texto = QStringLiteral(
                    "No se puede usar el archivo de registros\n%1\n\nMotivo: %2.\n\n"
                    "El programa no escribirá nada en él; lo que se pueda leer se sigue viendo. "
                    "Los datos recibidos se guardan en memoria, en orden. %3 El programa sigue "
                    "funcionando.\n\n"
                    "Qué hacer: guarde una copia del archivo y recupere lo que contiene con la "
                    "orden .recover del programa sqlite3, por ejemplo\n"
                    "sqlite3 \"%1\" .recover | sqlite3 \"%1.recuperado\"\n"
                    "(si su sqlite3 no tiene .recover, use .dump y cambie el ROLLBACK del final "
                    "por COMMIT). Luego ponga el archivo recuperado en el lugar del dañado: los "
                    "datos guardados en memoria se escribirán en él.")
                    .arg(archivo, motivo, esperan);
        break;
    case ClaseFallo::OtraForma:
    case ClaseFallo::TiposNumericos: {
        // Both classes share one text and differ in %3, the explanation, and %4, the kind of
        // table. The numbers follow the order of the arguments, not of the sentence, where %4
        // comes before %2. SQLite turns "07" into the number 7 in a column of numeric affinity and
        // keeps it unchanged in a TEXT one.
        const bool tipos = almacen_->clase() == ClaseFallo::TiposNumericos;
        texto
            = QStringLiteral(
                  "El archivo de registros\n%1\ntiene una tabla de %4: %2.\n\n"
                  "%3\n\n"
                  "El programa no escribirá nada en ella; sus registros se pueden ver.\n\n"
                  "Los datos recibidos se guardan en memoria, en orden. %5 Se escribirán en cuanto "
                  "la tabla sea Registros (Motor TEXT, Fecha TEXT, Temperatura TEXT, Alarma "
                  "TEXT, Hora TEXT), o en un archivo nuevo si este se quita de su lugar. El "
                  "programa sigue funcionando.")
                  .arg(archivo, motivo,
                       tipos ? QStringLiteral("Con esos tipos el texto de cada telegrama "
                                              "cambiaría al guardarse (por ejemplo, «07» "
                                              "quedaría como 7).")
                             : QStringLiteral("Sin los cinco campos Motor, Fecha, Temperatura, "
                                              "Alarma y Hora, con número de fila, no se puede "
                                              "guardar un registro en ella."),
                       tipos ? QStringLiteral("otros tipos") : QStringLiteral("otra forma"),
                       esperan);
        break;
    }
    }
    return texto;
}

void AvisosAlmacen::tmrCuenta_timeout()
{
    // A tick may find the failure already over; the timer then stops and the notice keeps its last
    // text.
    if (!almacen_->enFallo()) {
        tmrCuenta.stop();
        return;
    }
    // Taken again before the text is built. The reason is not: motivo_ stays as falloEmpezado last
    // gave it.
    contados_ = almacen_->pendientes();
    // Rows may move from memory to the journal without a change of the count.
    const QString texto = textoFallo();
    if (texto == mostrado_)
        return;
    mostrado_ = texto;
    shell::actualizarAviso(kTitulo, mostrado_);
}

// Gives a sentence to put after the count, hence the space it starts with, or nothing when no row
// is in the journal. A reason for having no journal goes before any count.
QString AvisosAlmacen::textoDiario() const
{
    if (!almacen_->sinDiario().isEmpty()) {
        return QStringLiteral(" No se pueden guardar en un archivo de pendientes (%1): todos "
                              "quedan en memoria.")
            .arg(almacen_->sinDiario());
    }
    const int enDiario = almacen_->enDiario();
    if (enDiario == 0)
        return QString();
    const QString diario = QDir::toNativeSeparators(almacen_->lugarDiario());
    // The number goes in before the path, so a "%" in the path is not taken for a place still to
    // fill.
    return enDiario == 1 ? QStringLiteral(" De ellos, 1 está guardado en disco, en el archivo de "
                                          "pendientes %1.")
                               .arg(diario)
                         : QStringLiteral(" De ellos, %1 están guardados en disco, en el archivo "
                                          "de pendientes %2.")
                               .arg(enDiario)
                               .arg(diario);
}

// Receives how many waiting rows were written. None means that the store failed and came back with
// nothing to write, so the text speaks of the store instead of rows.
void AvisosAlmacen::falloTerminado(int escritos)
{
    tmrCuenta.stop();
    const QString archivo = rutaVisible(almacen_->ruta());
    QString texto;
    if (escritos == 0) {
        QString sujeto = lugar();
        // lugar begins in lower case to fit inside a sentence and here it opens one: "el archivo"
        // becomes "El archivo". It is never empty, so there is a first letter to change.
        sujeto[0] = sujeto[0].toUpper();
        texto = QStringLiteral("%1\n%2\nvuelve a estar disponible.").arg(sujeto, archivo);
    } else if (escritos == 1)
        texto = QStringLiteral("Se escribió en %1\n%2\nel registro que estaba pendiente.")
                    .arg(lugar(), archivo);
    else
        texto = QStringLiteral("Se escribieron en %1\n%2\nlos %3 registros "
                               "que estaban pendientes, en el orden en que llegaron.")
                    .arg(lugar(), archivo)
                    .arg(escritos);
    shell::avisar(nullptr, texto, kTitulo, lcRegistros());
}

// Includes the article, so callers can put it after "en" or use it as a subject. It does not fit
// after "de", which Spanish joins with "el" into "del"; borradoRechazado writes out its own forms
// for that reason.
QString AvisosAlmacen::lugar() const
{
    return esServidor(almacen_->ruta()) ? QStringLiteral("la base de datos de registros")
                                        : QStringLiteral("el archivo de registros");
}

// Stands apart from the failure notices: neither the timer nor mostrado_ is touched. The row's id
// is not used in the text.
void AvisosAlmacen::borradoRechazado(qint64, const QString& motivo)
{
    shell::avisar(nullptr,
                  QStringLiteral("No se pudo eliminar el registro %1\n%2\n\n"
                                 "Motivo: %3.\n\nEl registro sigue en la tabla.")
                      .arg(esServidor(almacen_->ruta()) ? QStringLiteral("de la base de datos")
                                                        : QStringLiteral("del archivo"),
                           rutaVisible(almacen_->ruta()), motivo),
                  kTitulo, lcRegistros());
}

// borrado picks both the verb and the ending: a deleted file is said to have been created anew,
// while for a replaced one %3 is empty and the sentence simply ends.
void AvisosAlmacen::archivoCambiado(bool borrado)
{
    shell::avisar(nullptr,
                  QStringLiteral("El archivo de registros\n%1\n%2 mientras el programa lo "
                                 "usaba.\n\nLos registros siguientes se escriben en el archivo "
                                 "que hay ahora en ese lugar%3.")
                      .arg(QDir::toNativeSeparators(almacen_->ruta()),
                           borrado ? QStringLiteral("fue borrado")
                                   : QStringLiteral("fue reemplazado por otro archivo"),
                           borrado ? QStringLiteral(", creado de nuevo") : QString()),
                  kTitulo, lcRegistros());
}

// The text grows in pieces. The first ends in "ya está" or "ya están" so that the place can follow
// as " en el archivo de registros" and the path. The part on unreadable lines is added only when
// there are some, and apartado is used only then.
void AvisosAlmacen::diarioRecuperado(int filas, int ilegibles, const QString& apartado)
{
    QString texto = filas == 1
                        ? QStringLiteral("Se recuperó 1 registro que quedó pendiente al cerrar el "
                                         "programa la última vez; ya está")
                        : QStringLiteral("Se recuperaron %1 registros que quedaron pendientes al "
                                         "cerrar el programa la última vez; ya están")
                              .arg(filas);
    texto += QStringLiteral(" en %1\n%2").arg(lugar(), rutaVisible(almacen_->ruta()));
    if (ilegibles > 0) {
        texto += (ilegibles == 1
                      ? QStringLiteral("\n\n1 línea del archivo de pendientes no se pudo leer; "
                                       "se conserva como\n%1")
                            .arg(QDir::toNativeSeparators(apartado))
                      : QStringLiteral("\n\n%1 líneas del archivo de pendientes no se pudieron "
                                       "leer; se conserva como\n%2")
                            .arg(ilegibles)
                            .arg(QDir::toNativeSeparators(apartado)));
    }
    shell::avisar(nullptr, texto, kTitulo, lcRegistros());
}

} // namespace basestation
