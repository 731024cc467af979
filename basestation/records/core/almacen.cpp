#include "basestation/records/core/almacen.h"
#include "basestation/records/core/bitacora.h"
#include "basestation/records/core/compartidos.h"
#include "basestation/records/core/diario.h"
#include "basestation/records/core/escritor.h"
#include "basestation/records/core/escriturapostgres.h"
#include "basestation/records/core/escriturasqlite.h"
#include "basestation/records/core/importaciones.h"
#include "basestation/records/core/sentencias.h"
#include "basestation/records/core/servidor.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace basestation {

namespace {

Compartidos<AlmacenRegistros>& almacenes()
{
    static Compartidos<AlmacenRegistros> todos;
    return todos;
}

std::unique_ptr<Escritura> escrituraDe(const QString& ruta, ViaSqlite via)
{
    if (esServidor(ruta))
        return std::make_unique<EscrituraPostgres>(ruta);
    return std::make_unique<EscrituraSqlite>(ruta, via);
}

} // namespace

AlmacenRegistros* AlmacenRegistros::tomar(const QString& ruta)
{
    return almacenes().tomar(ruta, [](const QString& clave) {
        auto* almacen = new AlmacenRegistros(clave);
        almacen->compartido_ = true;
        return almacen;
    });
}

void AlmacenRegistros::soltar()
{
    almacenes().soltar(this);
    liberarSiLibre();
}

AlmacenRegistros::AlmacenRegistros(const QString& ruta, QObject* parent, ViaSqlite via)
    : AlmacenRegistros(ruta, escrituraDe(claveRuta(ruta), via), parent)
{ }

AlmacenRegistros::AlmacenRegistros(const QString& ruta, std::unique_ptr<Escritura> escritura,
                                   QObject* parent)
    : QObject(parent), ruta_(claveRuta(ruta)), servidor_(esServidor(ruta)),
      consultaVersion_(QLatin1String(kVersionRegistros.en(esServidor(ruta)))),
      lectura_(QStringLiteral("registros-almacen")), claveDeEnvio_(escritura->claveDeEnvio()),
      pendientes_(ruta_, escritura->rechazoSinHuella() || !claveDeEnvio_.isEmpty() ? kFilasEnMemoria
                                                                                   : SIZE_MAX),
      escritor_(std::make_unique<Escritor>(std::move(escritura))), episodio_(kReintentoMs),
      vigia_(servidor_)
{
    conectarEscritor();
    connect(&episodio_, &EpisodioFallo::reintentar, this, &AlmacenRegistros::reintentar);
    // Every way of ending that leaves the event loop passes here.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AlmacenRegistros::terminar);
}

AlmacenRegistros::~AlmacenRegistros() { almacenes().quitar(this); }

void AlmacenRegistros::conectarEscritor()
{
    escritor_->alResponder([this](quint64 numero, const Escritor::Respuesta& respuesta) {
        if (const auto* escritos = std::get_if<Escritos>(&respuesta))
            responder(numero, *escritos);
        else if (const auto* libres = std::get_if<EscritosLibres>(&respuesta))
            responderLibres(*libres);
        else if (const auto* borrado = std::get_if<Borrado>(&respuesta))
            borrado_ = *borrado;
        actualizarLibre();
    });
    // Rows handed over while the writer does not take them: this thread does.
    escritor_->alHaberFilas([this] {
        QMetaObject::invokeMethod(this, &AlmacenRegistros::acogerEntregadas, Qt::QueuedConnection);
    });
    // A reader that sees no change (immutable) must let go before the file is
    // written: that is done on this thread, before a batch of its own.
    escritor_->alTomarLote([] { return ConexionRegistros::fijasAbiertas() == 0; });
}

bool AlmacenRegistros::puedeIrLibre()
{
    // Not while rows are being placed here. A batch of its own that is not
    // heard yet does not stop it: the writer itself takes no more rows once the
    // file refused one, until that answer is heard (its rows come back ahead of
    // every other); the others would otherwise wait a frame for their answers.
    return !terminado_ && probado_ && !enFallo() && pendientes_.vacia() && !acogiendo_
           && pendientes_.enDiario() == 0 && !loteEnVuelo_ && !danado_.existe
           && (servidor_ || vigia_.identidad().existe) && ConexionRegistros::fijasAbiertas() == 0;
}

void AlmacenRegistros::actualizarLibre()
{
    const bool libre = puedeIrLibre();
    escritor_->ponerLibre(libre, vigia_.identidad());
    if (!libre)
        acogerEntregadas();
}

void AlmacenRegistros::acogerEntregadas()
{
    // Placing rows may wait for the writer, whose answers may come here again:
    // the rows that came meanwhile wait for the outer call, behind these.
    if (acogiendo_)
        return;
    acogiendo_ = true;
    for (;;) {
        if (escritor_->libre() || escritor_->libresSinOir() || terminado_)
            break;
        std::vector<FilaEntregada> filas = escritor_->tomarFilas();
        if (filas.empty())
            break;
        // During a fault a row counts as kept once it is in the journal: those
        // that came together share one flush.
        if (!(enFallo() && derramarEnFallo(&filas))) {
            for (FilaEntregada& fila : filas)
                acoger(std::move(fila));
        }
    }
    acogiendo_ = false;
    // While the file refuses rows they wait for the timer, behind the others.
    if (!enFallo())
        enviar();
    escritor_->ponerLibre(puedeIrLibre(), vigia_.identidad());
}

bool AlmacenRegistros::derramarEnFallo(std::vector<FilaEntregada>* nuevas)
{
    if (!pendientes_.conLimite())
        return false;
    // The rows of memory get their place in the journal, which a batch with
    // the writer must not have, unmarked, at the same time.
    if (loteEnVuelo_ && filasEnVuelo_ > 0
        && (pendientes_.conFilasSinMarca() || (nuevas && !nuevas->empty())))
        escritor_->esperar(loteEnVuelo_);
    if (!enFallo())
        return false;
    return pendientes_.derramarEnFallo(nuevas);
}

void AlmacenRegistros::liberarSiLibre()
{
    // Rows still waiting keep the store alive after the last window has gone;
    // a look at the file (an empty batch) does not.
    if (!compartido_ || almacenes().usuarios(this) > 0 || pendientes() > 0
        || (loteEnVuelo_ && filasEnVuelo_ > 0) || escritor_->filasSinResolver() > 0)
        return;
    almacenes().quitar(this);
    // Later: this may run inside one of the store's own signals.
    deleteLater();
}

void AlmacenRegistros::lecturaFallida(const ConexionRegistros& conexion)
{
    if (conexion.clase() != ClaseFallo::Danado || danadoSigue())
        return;
    danado_ = IdentidadArchivo::de(ruta_);
    fallar(conexion.motivo(), ClaseFallo::Danado);
}

bool AlmacenRegistros::danadoSigue()
{
    if (!danado_.existe)
        return false;
    if (IdentidadArchivo::de(ruta_) == danado_)
        return true;
    // Another file at the path now (a recovered copy, say): that one is looked at.
    danado_ = {};
    cambiarDeArchivo();
    return false;
}

bool AlmacenRegistros::escritorPuede()
{
    if (danadoSigue())
        return false;
    ConexionRegistros::soltarFijas(ruta_);
    return true;
}

void AlmacenRegistros::fallar(const QString& motivo, ClaseFallo clase)
{
    switch (episodio_.fallar(motivo, clase)) {
    case EpisodioFallo::Aviso::Empieza:
        emit falloEmpezado(motivo, pendientes());
        // What waits now goes to the journal at once.
        derramarEnFallo(nullptr);
        break;
    case EpisodioFallo::Aviso::OtraVez:
        emit falloEmpezado(motivo, pendientes());
        break;
    case EpisodioFallo::Aviso::Ninguno:
        break;
    }
}

FilaEntregada AlmacenRegistros::nuevaFila(const Registro& registro, const ClaveEnvio& clave)
{
    const quint64 numero = escritor_->reservar(1);
    FilaEntregada fila{numero, registro, QString(), 0, clave};
    if (clave.vacia() && !claveDeEnvio_.isEmpty())
        fila.clave = {claveDeEnvio_, qint64(numero)};
    return fila;
}

quint64 AlmacenRegistros::agregar(const Registro& registro, const ClaveEnvio& clave)
{
    const bool aqui = QThread::currentThread() == thread();
    if (terminado_) {
        // The writer is gone: the row goes where the ones left went.
        std::lock_guard<std::mutex> cerrado(terminadoCandado_);
        const FilaEntregada fila = nuevaFila(registro, clave);
        pendientes_.guardarEnDiario({fila}, almacenVisible(ruta_), nullptr);
        return fila.entrega;
    }
    // A journal's rows come ahead of every row handed over from now on.
    if (aqui)
        cargarDiario();
    const quint64 numero = escritor_->entregar(registro, claveDeEnvio_, clave);
    if (aqui)
        acogerEntregadas();
    return numero;
}

void AlmacenRegistros::acoger(FilaEntregada fila)
{
    // Memory is full: the rows of memory get their place in the journal,
    // which a batch with the writer must not have, unmarked, at the same time.
    while (enFallo() && loteEnVuelo_ && pendientes_.llena() && !pendientes_.detrasDelDiario())
        escritor_->esperar(loteEnVuelo_);
    pendientes_.acoger(std::move(fila), enFallo());
}

int AlmacenRegistros::pendientes() const
{
    return static_cast<int>(pendientes_.enMemoria()) + enDiario() + escritor_->filasSinResolver();
}

int AlmacenRegistros::enMemoria() const
{
    return static_cast<int>(pendientes_.enMemoria()) + escritor_->filasSinResolver();
}

int AlmacenRegistros::enDiario() const
{
    // Once the program ends, what the journal holds is the next start's.
    return terminado_ ? 0 : pendientes_.enDiario();
}

QString AlmacenRegistros::lugarDiario() const { return pendientes_.lugarDiario(); }

void AlmacenRegistros::enviar()
{
    // A batch the writer took itself comes first: its answer is heard before.
    const std::deque<FilaEntregada>& cola = pendientes_.filas();
    if (loteEnVuelo_ || cola.empty() || escritor_->libresSinOir() || !escritorPuede())
        return;
    // The first time, the file and its table are made here, before the writer
    // opens it too: two connections making one file would wait on each other.
    if (!probado_)
        abrirLectura();
    Lote lote;
    lote.esperada = vigia_.identidad();
    filasEnVuelo_ = std::min(cola.size(), size_t(kFilasPorLote));
    lote.filas.assign(cola.begin(), cola.begin() + std::ptrdiff_t(filasEnVuelo_));
    loteEnVuelo_ = escritor_->encargar(
        [lote = std::move(lote)](Escritura& e) { return Escritor::Respuesta(e.escribir(lote)); });
}

void AlmacenRegistros::comprobarArchivo()
{
    // An empty batch: the writer looks whether the path still names the file,
    // and whether rows could go in.
    if (loteEnVuelo_ || !escritorPuede())
        return;
    filasEnVuelo_ = 0;
    loteEnVuelo_ = escritor_->encargar([esperada = vigia_.identidad()](Escritura& e) {
        Lote vacio;
        vacio.esperada = esperada;
        return Escritor::Respuesta(e.escribir(vacio));
    });
}

void AlmacenRegistros::responder(quint64 numero, const Escritos& escritos)
{
    if (numero != loteEnVuelo_)
        return;
    const size_t filas = filasEnVuelo_;
    loteEnVuelo_ = 0;
    filasEnVuelo_ = 0;
    if (escritos.cambiado || !escritos.bien) {
        rechazado(escritos, filas);
        return;
    }
    notarArchivo(escritos);
    anotarEscritos(escritos, filas);
}

void AlmacenRegistros::notarArchivo(const Escritos& escritos)
{
    vigia_.conocer(escritos.identidad);
    // Another program changed the file: counts and positions worked out before no longer hold.
    if (escritos.ajenos)
        vigia_.ajenos();
}

void AlmacenRegistros::responderLibres(const EscritosLibres& libres)
{
    const Escritos& escritos = libres.escritos;
    if (escritos.cambiado || !escritos.bien) {
        // Back ahead of every row that came after them.
        pendientes_.devolver(libres.filas);
        rechazado(escritos, libres.filas.size());
        acogerEntregadas();
        return;
    }
    notarArchivo(escritos);
    contarEscritos(libres.filas, escritos);
    liberarSiLibre();
}

void AlmacenRegistros::rechazado(const Escritos& escritos, size_t filas)
{
    if (escritos.cambiado) {
        const bool avisar = vigia_.identidad().existe;
        cambiarDeArchivo();
        if (avisar)
            emit archivoCambiado(!IdentidadArchivo::de(ruta_).existe);
        enviar();
        return;
    }
    if (!escritos.bien) {
        // A look at the file that met a lock (one of this process's readers,
        // say) says nothing yet: the rows that came meanwhile tell.
        if (filas == 0 && !enFallo() && escritos.clase == ClaseFallo::Pasajero) {
            enviar();
            return;
        }
        if (escritos.clase == ClaseFallo::Danado && !danado_.existe)
            danado_ = IdentidadArchivo::de(ruta_);
        fallar(escritos.motivo, escritos.clase);
        // The rows that waited when the file refused them go to the journal at once.
        derramarEnFallo(nullptr);
        return;
    }
}

void AlmacenRegistros::anotarEscritos(const Escritos& escritos, size_t filas)
{
    for (const QString& id : pendientes_.notarEscritas(filas, escritos.ids))
        cerrarDiario(id);
    const std::vector<FilaEntregada> escritas = pendientes_.quitarPrimeras(filas);
    pendientes_.cargarMas();
    // The writer goes on with the rows that came meanwhile while these are told.
    if (!enFallo() || !pendientes_.filas().empty())
        enviar();
    contarEscritos(escritas, escritos);
    if (pendientes_.filas().empty() && !loteEnVuelo_ && enFallo() && !pendientes_.detrasDelDiario())
        terminarFallo();
    else
        liberarSiLibre();
}

void AlmacenRegistros::contarEscritos(const std::vector<FilaEntregada>& escritas,
                                      const Escritos& escritos)
{
    const size_t filas = escritas.size();
    const quint64 primera = filas ? escritas.front().entrega : 0;
    const QList<qint64> ids(escritos.ids.begin(), escritos.ids.end());
    const int nuevas = int(std::count_if(ids.begin(), ids.end(), [](qint64 id) { return id > 0; }));
    vigia_.escritas(nuevas, escritos.ultimoId);
    episodio_.contarEscritas(nuevas);
    for (size_t i = 0; i < escritas.size() && i < escritos.ids.size(); ++i) {
        const qint64 id = escritos.ids[i];
        if (id <= 0)
            continue;
        emit filaAgregada(id);
        // An imported row is an old report: stored, not received now.
        if (huellaImportada(escritas[i].clave).isEmpty())
            emit registroAgregado(id, escritas[i].registro);
    }
    if (filas > 0)
        emit filasEscritas(primera, ids);
}

void AlmacenRegistros::cambiarDeArchivo()
{
    if (!vigia_.identidad().existe)
        return;
    // Every connection of this process lets go of the old file first: one
    // opened on the new file while the old one is open would take its log.
    ConexionRegistros::cerrarTodas(ruta_);
    vigia_.olvidar();
}

void AlmacenRegistros::reintentar()
{
    pendientes_.cargarMas();
    if (!pendientes_.filas().empty()) {
        enviar();
        return;
    }
    // The writer's answer to the empty batch ends the fault, or not; a server is
    // asked by the writer alone, off the window's thread.
    if (enFallo() && !loteEnVuelo_ && (servidor_ || listo()))
        comprobarArchivo();
}

void AlmacenRegistros::esperar()
{
    // An answer may hand the writer more work (the rows that came meanwhile).
    for (;;) {
        const quint64 hasta = escritor_->ultimoEncargado();
        escritor_->esperar(hasta);
        acogerEntregadas();
        if (escritor_->ultimoEncargado() == hasta)
            return;
    }
}

void AlmacenRegistros::empezarFallo()
{
    episodio_.empezar();
    emit falloEmpezado(motivo(), pendientes());
}

void AlmacenRegistros::terminarFallo()
{
    // A table that had another shape has been changed: every reader of this
    // thread reads it afresh, through the store, which reads its shape again.
    if (clase() != ClaseFallo::Pasajero)
        ConexionRegistros::cerrarTodas(ruta_);
    emit falloTerminado(episodio_.terminar());
    liberarSiLibre();
}

void AlmacenRegistros::cargarDiario()
{
    if (diarioCargado_)
        return;
    diarioCargado_ = true;
    // A journal without rows is done at once; told once someone listens.
    std::vector<QString> vacios;
    if (!pendientes_.cargarDiarios([this](quint64 n) { return escritor_->reservar(n); }, &vacios))
        return;
    if (!vacios.empty()) {
        QTimer::singleShot(0, this, [this, vacios] {
            for (const QString& id : vacios)
                cerrarDiario(id);
        });
    }
    enviar();
}

void AlmacenRegistros::cerrarDiario(const QString& id)
{
    ColaPendientes::Reposicion reposicion;
    if (!pendientes_.cerrarReposicion(id, &reposicion))
        return;
    const DiarioRegistros::Leido* leido = pendientes_.diario().leido(id);
    if (!leido)
        return;
    const QString ruta = leido->ruta;
    const int ilegibles = leido->ilegibles;
    const bool propio = leido->propio;
    QString apartado;
    bool fuera = false;
    if (ilegibles > 0) {
        apartado = DiarioRegistros::nombreApartado(ruta);
        fuera = DiarioRegistros::apartar(ruta, apartado);
    } else {
        fuera = DiarioRegistros::quitar(ruta);
    }
    if (!fuera) {
        // Still there: its marks stay, so that a later replay writes nothing twice.
        qCWarning(lcRegistros).noquote()
            << QStringLiteral("no se pudo quitar el diario %1").arg(QDir::toNativeSeparators(ruta));
        apartado = ruta;
    } else {
        // Only once the journal is gone: its marks kept its rows from going in twice.
        escritor_->encargar([id](Escritura& e) {
            e.olvidarDiario(id);
            return Escritor::Respuesta();
        });
    }
    // A journal of this run held rows of a fault that is told as it ends.
    if (propio && ilegibles == 0)
        return;
    qCInfo(lcRegistros).noquote() << QStringLiteral("%1 registros recuperados del diario %2 en %3")
                                         .arg(reposicion.escritas)
                                         .arg(QDir::toNativeSeparators(ruta),
                                              almacenVisible(ruta_));
    emit diarioRecuperado(reposicion.escritas, ilegibles, apartado);
}

int AlmacenRegistros::terminar()
{
    if (terminado_)
        return 0;
    // The writer's own batches are heard, and what it has not taken comes here.
    escritor_->ponerLibre(false);
    esperar();
    acogerEntregadas();
    terminado_ = true;
    episodio_.callar();
    if (pendientes_.vacia() && !loteEnVuelo_) {
        escritor_->detener();
        lectura_.cerrar();
        return 0;
    }
    // A last attempt: what is with the writer, then what waits.
    esperar();
    if (!pendientes_.filas().empty()) {
        enviar();
        esperar();
    }
    escritor_->detener();
    lectura_.cerrar();
    // The rows kept behind the journal's come after them there.
    const std::vector<FilaEntregada> resto = pendientes_.tomarTodas();
    loteEnVuelo_ = 0;
    filasEnVuelo_ = 0;
    const int yaEnDiario = pendientes_.enDiario();
    if (resto.empty() && yaEnDiario == 0)
        return 0;
    QStringList lugares;
    int guardadas = pendientes_.guardarEnDiario(resto, almacenVisible(ruta_), &lugares);
    if (yaEnDiario > 0) {
        guardadas += yaEnDiario;
        for (const DiarioRegistros::Leido& leido : pendientes_.diario().leidos()) {
            if (leido.cargadas < leido.filas && !lugares.contains(leido.ruta))
                lugares << leido.ruta;
        }
    }
    if (guardadas > 0) {
        for (QString& lugar : lugares)
            lugar = QDir::toNativeSeparators(lugar);
        qCWarning(lcRegistros).noquote()
            << QStringLiteral("%1 registros no se pudieron escribir en %2: quedan en "
                              "%3 y se escribirán en %4 al volver a arrancar el programa")
                   .arg(guardadas)
                   .arg(almacenVisible(ruta_), lugares.join(QStringLiteral(", ")),
                        servidor_ ? QStringLiteral("ella") : QStringLiteral("él"));
    }
    return guardadas;
}

void AlmacenRegistros::terminarTodos()
{
    const QList<AlmacenRegistros*> todos = almacenes().todos();
    for (AlmacenRegistros* almacen : todos)
        almacen->terminar();
}

bool AlmacenRegistros::borrar(qint64 id)
{
    if (!escritorPuede())
        return rechazarBorrado(id);
    // Through the writer, after the rows handed to it: one connection writes.
    const quint64 trabajo = escritor_->encargar([id, esperada = vigia_.identidad()](Escritura& e) {
        return Escritor::Respuesta(e.borrar(id, esperada));
    });
    borrado_ = Borrado();
    escritor_->esperar(trabajo);
    const Borrado borrado = borrado_;
    if (borrado.cambiado) {
        // The row was in the old file; the one at the path now is another.
        cambiarDeArchivo();
        episodio_.ponerMotivo(QStringLiteral("el archivo fue borrado o reemplazado"), clase());
        return rechazarBorrado(id);
    }
    if (!borrado.bien) {
        episodio_.ponerMotivo(borrado.motivo, clase());
        if (borrado.clase == ClaseFallo::Danado) {
            danado_ = IdentidadArchivo::de(ruta_);
            fallar(borrado.motivo, borrado.clase);
        }
        return rechazarBorrado(id);
    }
    vigia_.borrada(id, borrado.una);
    emit filaBorrada(id);
    return true;
}

bool AlmacenRegistros::rechazarBorrado(qint64 id)
{
    emit borradoRechazado(id, motivo());
    return false;
}

} // namespace basestation
