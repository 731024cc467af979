/*
 * Carries the rows of an Access file into the record store with two threads and a count of turns
 * between them. On the reading thread, leer opens the file, passes over what an earlier import
 * stored and posts batches to the object's own thread, where entregar gives each row to the store.
 * The store's filasEscritas comes back to escritas, which counts results, retires finished batches
 * and returns their turns. comprobarFin decides whether the import is over and acabar publishes
 * the result. candado_ guards turnos_ and cancelado_; the other progress fields belong to the
 * object's thread.
 */
#include "basestation/importacion/importacion.h"
#include "basestation/importacion/lectoraccess.h"
#include "basestation/records/core/almacen.h"
#include "basestation/records/core/archivoaccess.h"
#include "basestation/records/core/compartidos.h"
#include "basestation/records/core/importaciones.h"
#include "basestation/records/core/servidor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

namespace basestation {

Importacion::Importacion(const QString& archivo, const QString& almacen, QObject* parent)
    : QObject(parent), archivo_(archivo), almacenRuta_(claveRuta(almacen))
{ }

Importacion::~Importacion()
{
    {
        // Set under the lock: a reader that has just tested the condition and is about to sleep
        // would otherwise miss both the flag and the notice.
        std::lock_guard<std::mutex> l(candado_);
        cancelado_ = true;
    }
    turno_.notify_all();
    // The thread uses this object's members, so it has to end before they go. It sees the cancel
    // only in esperarTurno, so the wait can last while a batch is being filled.
    if (hilo_)
        hilo_->wait();
    if (almacen_)
        almacen_->soltar();
}

// A refusal emits terminada before empezar returns, so callers connect to the signals first.
void Importacion::empezar()
{
    // The earlier program's file where the record file goes is never written into.
    if (!esServidor(almacenRuta_) && esArchivoAccess(almacenRuta_)) {
        fallar(QStringLiteral("El archivo de registros %1 %2: no se importa nada en él. Para "
                              "importar sus registros en un archivo de registros nuevo a su "
                              "lado: %3")
                   .arg(rutaVisible(almacenRuta_), motivoArchivoAccess(),
                        importarJunto(almacenRuta_)));
        return;
    }
    almacen_ = AlmacenRegistros::tomar(almacenRuta_);
    // A store that fails only for now (Pasajero) does not end the import: its batches wait in
    // tandas_ for their commits.
    if (!almacen_->listo() && almacen_->clase() != ClaseFallo::Pasajero) {
        noSePuede(almacen_->motivo());
        return;
    }
    connect(almacen_, &AlmacenRegistros::filasEscritas, this, &Importacion::escritas);
    // A cancelled import that was waiting for its last commits can end now. A handler of esperando
    // may itself call cancelar; if that ended the import, the comprobarFin here returns at once.
    connect(almacen_, &AlmacenRegistros::falloEmpezado, this, [this](const QString& motivo) {
        emit esperando(motivo);
        comprobarFin();
    });
    connect(almacen_, &AlmacenRegistros::falloTerminado, this,
            [this] { emit esperando(QString()); });
    hilo_.reset(QThread::create([this] { leer(); }));
    hilo_->start();
}

void Importacion::cancelar()
{
    {
        std::lock_guard<std::mutex> l(candado_);
        cancelado_ = true;
    }
    turno_.notify_all();
    comprobarFin();
}

// Blocks the reading thread while two batches are on their way. A cancel wins over a free turn.
// The turn taken here comes back from escritas, once the whole batch is committed.
bool Importacion::esperarTurno()
{
    std::unique_lock<std::mutex> l(candado_);
    turno_.wait(l, [this] { return cancelado_ || turnos_ > 0; });
    if (cancelado_)
        return false;
    --turnos_;
    return true;
}

void Importacion::devolverTurno()
{
    {
        std::lock_guard<std::mutex> l(candado_);
        ++turnos_;
    }
    turno_.notify_one();
}

void Importacion::leer()
{
    LectorAccess lector;
    // Queued calls run on the object's thread in the order posted: abiertoArchivo sets huella_
    // before the first entregar builds keys with it, and leido follows the last batch.
    const auto aqui = [this](auto funcion) {
        QMetaObject::invokeMethod(this, std::move(funcion), Qt::QueuedConnection);
    };
    if (!lector.abrir(archivo_)) {
        aqui([this, motivo = lector.motivo()] { fallar(motivo); });
        return;
    }
    QString motivo;
    const qint64 antes = ultimaImportada(almacenRuta_, lector.huella(), &motivo);
    if (antes < 0) {
        aqui([this, motivo] { noSePuede(motivo); });
        return;
    }
    aqui([this, huella = lector.huella(), total = lector.filas(), antes] {
        abiertoArchivo(huella, total, antes);
    });
    Registro fila;
    // Counts the file's rows dealt with so far. With antes = 5000, the loop below passes 5000
    // rows, the first full batch gets primera 5001 and numero becomes 9096. The keys are built
    // from these positions, so a row passed over must still be counted.
    qint64 numero = 0;
    // What an earlier import put in the store is passed over.
    while (numero < antes && lector.siguiente(&fila))
        ++numero;
    std::vector<Registro> tanda;
    tanda.reserve(kFilasPorTanda);
    bool sigue = true;
    while (sigue) {
        sigue = lector.siguiente(&fila);
        if (sigue)
            tanda.push_back(fila);
        // A short last batch is handed over too; when the rows fill the batches exactly, the final
        // pass finds tanda empty and posts nothing.
        if (tanda.size() < size_t(kFilasPorTanda) && sigue)
            continue;
        if (!tanda.empty()) {
            // Leaving here skips leido, so leidoTodo_ stays false and a cancelled import cannot
            // pass for a complete one.
            if (!esperarTurno())
                return;
            const qint64 primera = numero + 1;
            numero += qint64(tanda.size());
            aqui([this, filas = std::move(tanda), primera] { entregar(filas, primera); });
            tanda = {};
            tanda.reserve(kFilasPorTanda);
        }
    }
    aqui([this, leidas = lector.leidas(), faltan = lector.faltan()] { leido(leidas, faltan); });
}

void Importacion::abiertoArchivo(const QString& huella, qint64 total, qint64 antes)
{
    huella_ = huella;
    resultado_.total = total;
    resultado_.antes = antes;
    resultado_.hasta = antes;
    emit abierta(total, antes);
    emit avance(antes, total);
}

void Importacion::entregar(const std::vector<Registro>& filas, qint64 primera)
{
    {
        // A batch still queued when the cancel came is dropped whole, before any of its rows
        // reaches the store.
        std::lock_guard<std::mutex> l(candado_);
        if (cancelado_)
            return;
    }
    Tanda t;
    t.primeraFila = primera;
    t.filas = qint64(filas.size());
    for (size_t i = 0; i < filas.size(); ++i) {
        const quint64 entrega
            = almacen_->agregar(filas[i], claveImportada(huella_, primera + qint64(i)));
        // Only the first delivery number is kept: escritas counts on a batch's rows having
        // consecutive ones.
        if (i == 0)
            t.primeraEntrega = entrega;
    }
    tandas_.push_back(t);
}

// Matches a commit with the waiting batches by overlapping delivery ranges, as one may cover part
// of a batch or several. For a batch of 4096 from delivery 101, a commit of 1000 ids from 101
// leaves escritas at 1000; the next, 5000 ids from 1101, gives desde 1101 and hasta 4197, finishes
// the batch and goes on with the following one.
void Importacion::escritas(quint64 primera, const QList<qint64>& ids)
{
    const quint64 fin = primera + quint64(ids.size());
    while (!tandas_.empty()) {
        Tanda& t = tandas_.front();
        const quint64 desde = std::max(primera, t.primeraEntrega + quint64(t.escritas));
        const quint64 hasta = std::min(fin, t.primeraEntrega + quint64(t.filas));
        if (desde >= hasta)
            break;
        for (quint64 e = desde; e < hasta; ++e) {
            if (ids[qsizetype(e - primera)] > 0)
                ++resultado_.nuevas;
            else
                ++resultado_.yaEstaban;
        }
        t.escritas += qint64(hasta - desde);
        if (t.escritas < t.filas)
            break;
        // Advances by whole batches from the front of the deque, so rows 1 to hasta have no gap.
        resultado_.hasta = t.primeraFila + t.filas - 1;
        tandas_.pop_front();
        devolverTurno();
        emit avance(resultado_.hasta, resultado_.total);
    }
    comprobarFin();
}

void Importacion::leido(qint64 leidas, const QString& faltan)
{
    Q_UNUSED(leidas);
    leidoTodo_ = true;
    faltan_ = faltan;
    comprobarFin();
}

void Importacion::fallar(const QString& texto) { acabar(Estado::Fallida, texto); }

void Importacion::noSePuede(const QString& motivo)
{
    fallar(QStringLiteral("No se puede importar %1 en %2: %3.")
               .arg(archivoVisible(), registrosVisibles(almacenRuta_), motivo));
}

QString Importacion::archivoVisible() const
{
    return QDir::toNativeSeparators(QFileInfo(archivo_).absoluteFilePath());
}

void Importacion::comprobarFin()
{
    if (resultado_.estado != Estado::EnCurso)
        return;
    bool cancelado = false;
    {
        std::lock_guard<std::mutex> l(candado_);
        cancelado = cancelado_;
    }
    const QString archivo = archivoVisible();
    const QString destino = registrosVisibles(almacenRuta_);
    // almacen_ is still null when cancelar comes before empezar has taken the store.
    const bool esperan = almacen_ && almacen_->enFallo() && !tandas_.empty();
    if (cancelado && (tandas_.empty() || esperan)) {
        qint64 enCamino = 0;
        for (const Tanda& t : tandas_)
            enCamino += t.filas - t.escritas;
        QString texto = QStringLiteral("Importación cancelada: de las %1 filas de %2 están en %3 "
                                       "las %4 primeras.")
                            .arg(resultado_.total)
                            .arg(archivo, destino)
                            .arg(resultado_.hasta);
        if (enCamino > 0)
            texto += QStringLiteral(" Otras %1 esperan a que %2 acepte filas, y se escribirán "
                                    "entonces.")
                         .arg(enCamino)
                         .arg(destino);
        texto += QStringLiteral(" Al importar de nuevo este archivo se sigue donde quedó, sin "
                                "repetir ninguna fila.");
        acabar(Estado::Cancelada, texto);
        return;
    }
    // Both are needed: the reader finishes while batches still wait for commits, and tandas_ can
    // be empty while the reader fills the next one.
    if (!leidoTodo_ || !tandas_.empty())
        return;
    // With antes 5000, yaEstaban 100 and nuevas 4900, the text reports 4900 imported and 5100
    // already there.
    const qint64 estaban = resultado_.antes + resultado_.yaEstaban;
    if (!faltan_.isEmpty()) {
        acabar(Estado::Incompleta,
               faltan_
                   + QStringLiteral(" Las %1 filas que se leyeron están en %2 (%3 de ellas ya "
                                    "estaban); la importación no está completa.")
                         .arg(resultado_.hasta)
                         .arg(destino)
                         .arg(estaban));
        return;
    }
    if (resultado_.nuevas == 0)
        acabar(Estado::Completa,
               QStringLiteral("Las %1 filas de %2 ya estaban en %3: no se añadió ninguna.")
                   .arg(resultado_.total)
                   .arg(archivo, destino));
    else
        acabar(Estado::Completa,
               QStringLiteral("Importadas %1 filas de %2 en %3 (ya estaban %4); la tabla "
                              "Registros del archivo tiene %5.")
                   .arg(resultado_.nuevas)
                   .arg(archivo, destino)
                   .arg(estaban)
                   .arg(resultado_.total));
}

void Importacion::acabar(Estado estado, const QString& texto)
{
    resultado_.estado = estado;
    resultado_.texto = texto;
    {
        // Set after a good end as well, so that a waiting reader leaves and late batches are
        // ignored.
        std::lock_guard<std::mutex> l(candado_);
        cancelado_ = true;
    }
    turno_.notify_all();
    emit terminada();
}

int importarDesdeOrdenes(int argc, char* argv[], const QString& archivo)
{
    QCoreApplication app(argc, argv);
    // Stays 1 unless terminada reports Completa, so a cancelled or incomplete import also gives 1.
    int salida = 1;
    {
        Importacion importacion(archivo);
        QObject::connect(&importacion, &Importacion::terminada, &app, [&] {
            const Importacion::Resultado& r = importacion.resultado();
            salida = r.estado == Importacion::Estado::Completa ? 0 : 1;
            const QByteArray texto = (r.texto + QLatin1Char('\n')).toLocal8Bit();
            std::fputs(texto.constData(), salida == 0 ? stdout : stderr);
            QCoreApplication::quit();
        });
        // Without anyone to mend it, a store that refuses rows ends the import;
        // what waits goes to its spill journal as the program ends.
        QObject::connect(&importacion, &Importacion::esperando, &app, [&](const QString& motivo) {
            if (motivo.isEmpty())
                return;
            std::fputs((QStringLiteral("El almacén no acepta filas: %1.\n").arg(motivo))
                           .toLocal8Bit()
                           .constData(),
                       stderr);
            importacion.cancelar();
        });
        // Queued so that empezar runs inside exec: a refusal there calls quit, which has no effect
        // before the event loop runs.
        QMetaObject::invokeMethod(&importacion, &Importacion::empezar, Qt::QueuedConnection);
        app.exec();
    }
    return salida;
}

} // namespace basestation
