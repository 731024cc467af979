#include "basestation/records/core/almacen.h"
#include "basestation/records/core/bitacora.h"
#include "basestation/records/core/compartidos.h"
#include "basestation/records/core/diario.h"
#include "basestation/records/core/escritor.h"
#include "basestation/records/core/escriturapostgres.h"
#include "basestation/records/core/escriturasqlite.h"
#include "basestation/records/core/sentencias.h"
#include "basestation/records/core/servidor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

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
      limite_(escritura->rechazoSinHuella() || !claveDeEnvio_.isEmpty() ? kFilasEnMemoria
                                                                        : SIZE_MAX),
      escritor_(std::make_unique<Escritor>(std::move(escritura))),
      diario_(std::make_unique<DiarioRegistros>(ruta_))
{
    conectarEscritor();
    reintento_.setInterval(kReintentoMs);
    connect(&reintento_, &QTimer::timeout, this, &AlmacenRegistros::reintentar);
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
    // Not while a batch of its own is still to be heard (a refused one's rows
    // come back ahead of every other), nor while rows are being placed here.
    return !terminado_ && probado_ && !enFallo_ && cola_.empty() && tras_.empty()
           && !escritor_->libresSinOir() && !acogiendo_ && diario_->sinCargar() == 0
           && !loteEnVuelo_ && !danado_.existe && (servidor_ || identidad_.existe)
           && ConexionRegistros::fijasAbiertas() == 0;
}

void AlmacenRegistros::actualizarLibre()
{
    const bool libre = puedeIrLibre();
    escritor_->ponerLibre(libre, identidad_);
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
        if (!(enFallo_ && derramarEnFallo(&filas))) {
            for (FilaEntregada& fila : filas)
                acoger(std::move(fila));
        }
    }
    acogiendo_ = false;
    // While the file refuses rows they wait for the timer, behind the others.
    if (!enFallo_)
        enviar();
    escritor_->ponerLibre(puedeIrLibre(), identidad_);
}

bool AlmacenRegistros::derramarEnFallo(std::vector<FilaEntregada>* nuevas)
{
    // A store whose refusal may leave a trace and whose rows carry no key
    // keeps them in memory: written again from a journal they could be twice.
    if (limite_ == SIZE_MAX)
        return false;
    // The rows of memory get their place in the journal, which a batch with
    // the writer must not have, unmarked, at the same time.
    const bool sinMarca = std::any_of(cola_.begin(), cola_.end(),
                                      [](const FilaEntregada& f) { return f.diario.isEmpty(); });
    if (loteEnVuelo_ && filasEnVuelo_ > 0 && (sinMarca || (nuevas && !nuevas->empty())))
        escritor_->esperar(loteEnVuelo_);
    if (!enFallo_)
        return false;
    if (!nuevas || nuevas->empty() || !detrasDelDiario()) {
        // Behind the rows of memory: memory keeps them within its bound, with
        // their places in the journal, and lets go of the others.
        if (nuevas) {
            cola_.insert(cola_.end(), std::make_move_iterator(nuevas->begin()),
                         std::make_move_iterator(nuevas->end()));
            nuevas->clear();
        }
        derramar({});
        return true;
    }
    return derramar(*nuevas);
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

bool AlmacenRegistros::listo()
{
    cargarDiario();
    // While a server does not answer the writer, the window's thread does not
    // wait for it too: the writer says when it answers again.
    if (servidor_ && enFallo_)
        return lectura_.abierta();
    const bool primeraVez = !probado_;
    if (abrirLectura()) {
        if (primeraVez && !loteEnVuelo_ && cola_.empty())
            comprobarArchivo();
        actualizarLibre();
        return true;
    }
    if (primeraVez && !enFallo_)
        empezarFallo();
    return false;
}

bool AlmacenRegistros::abrirLectura()
{
    if (lectura_.abierta())
        return true;
    probado_ = true;
    if (identidad_.existe && IdentidadArchivo::de(ruta_) != identidad_) {
        // Another file at the path: not opened before every connection has let
        // go of the old one, which the writer starts with its next batch.
        motivo_ = QStringLiteral("el archivo fue borrado o reemplazado");
        clase_ = ClaseFallo::Pasajero;
        comprobarArchivo();
        return false;
    }
    if (servidor_) {
        // The table is made here when missing, as the file is.
        if (!lectura_.prepararArchivo(ruta_, Preparacion::Crear)
            || !lectura_.consulta(consultaVersion_)) {
            motivo_ = lectura_.motivo();
            clase_ = lectura_.clase();
            lectura_.cerrar();
            return false;
        }
        cuenta_ = -1;
        version_datos_ = -1;
        ++generacion_;
        return true;
    }
    // The file, its folder and its table are made here when missing, before
    // the writer opens it too: two connections making one file would wait on
    // each other. A file that was there is set up for writing by the writer,
    // once it has looked at all of it; one that takes no rows is left as it
    // is, and read all the same.
    ConexionRegistros creadora(QStringLiteral("registros-creacion"));
    const bool escribe = creadora.prepararArchivo(ruta_, Preparacion::Crear);
    creadora.cerrar();
    if (!escribe && creadora.clase() == ClaseFallo::Danado) {
        danado_ = IdentidadArchivo::de(ruta_);
        motivo_ = creadora.motivo();
        clase_ = creadora.clase();
        return false;
    }
    if (!QFileInfo(ruta_).isFile() || !lectura_.abrirLectura(ruta_)
        || !lectura_.consulta(consultaVersion_) || !lectura_.forma().existe) {
        // Where the making failed, that says why; else the reading does.
        const ConexionRegistros& porQue = escribe ? lectura_ : creadora;
        motivo_ = porQue.motivo().isEmpty() ? QStringLiteral("no se puede abrir el archivo")
                                            : porQue.motivo();
        clase_ = porQue.clase();
        if (clase_ == ClaseFallo::Danado)
            danado_ = IdentidadArchivo::de(ruta_);
        lectura_.cerrar();
        return false;
    }
    identidad_ = IdentidadArchivo::de(ruta_);
    cuenta_ = -1;
    version_datos_ = -1;
    mirada_.invalidate();
    ++generacion_;
    if (!escribe)
        fallar(creadora.motivo(), creadora.clase());
    return true;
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
    const bool otraClase = clase != clase_;
    motivo_ = motivo;
    clase_ = clase;
    if (!enFallo_) {
        empezarFallo();
        // What waits now goes to the journal at once.
        derramarEnFallo(nullptr);
    } else if (otraClase && clase == ClaseFallo::Danado)
        emit falloEmpezado(motivo_, pendientes());
}

FilaEntregada AlmacenRegistros::nuevaFila(const Registro& registro)
{
    const quint64 numero = escritor_->reservar(1);
    FilaEntregada fila{numero, registro, QString(), 0, {}};
    if (!claveDeEnvio_.isEmpty())
        fila.clave = {claveDeEnvio_, qint64(numero)};
    return fila;
}

quint64 AlmacenRegistros::agregar(const Registro& registro)
{
    const bool aqui = QThread::currentThread() == thread();
    if (terminado_) {
        // The writer is gone: the row goes where the ones left went.
        std::lock_guard<std::mutex> cerrado(terminadoCandado_);
        const FilaEntregada fila = nuevaFila(registro);
        guardarEnDiario({fila});
        return fila.entrega;
    }
    // A journal's rows come ahead of every row handed over from now on.
    if (aqui)
        cargarDiario();
    const quint64 numero = escritor_->entregar(registro, claveDeEnvio_);
    if (aqui)
        acogerEntregadas();
    return numero;
}

void AlmacenRegistros::acoger(FilaEntregada fila)
{
    // Memory is full: the rows of memory get their place in the journal,
    // which a batch with the writer must not have, unmarked, at the same time.
    while (enFallo_ && loteEnVuelo_ && cola_.size() >= limite_ && !detrasDelDiario())
        escritor_->esperar(loteEnVuelo_);
    const bool lleno = enFallo_ && cola_.size() >= limite_;
    if ((lleno || detrasDelDiario()) && derramar({fila}))
        return;
    if (detrasDelDiario()) {
        tras_.push_back(std::move(fila));
        return;
    }
    cola_.push_back(std::move(fila));
}

int AlmacenRegistros::pendientes() const
{
    return static_cast<int>(cola_.size() + tras_.size()) + enDiario()
           + escritor_->filasSinResolver();
}

int AlmacenRegistros::enMemoria() const
{
    return static_cast<int>(cola_.size() + tras_.size()) + escritor_->filasSinResolver();
}

int AlmacenRegistros::enDiario() const
{
    // Once the program ends, what the journal holds is the next start's.
    return terminado_ ? 0 : static_cast<int>(diario_->sinCargar());
}

QString AlmacenRegistros::lugarDiario() const
{
    return diario_->leidos().empty() ? QString() : diario_->leidos().back().ruta;
}

bool AlmacenRegistros::detrasDelDiario() const
{
    return !tras_.empty() || diario_->sinCargar() > 0;
}

bool AlmacenRegistros::derramar(const std::vector<FilaEntregada>& nuevas)
{
    if (diarioRehusado_.isValid() && !diarioRehusado_.hasExpired(kReintentoMs))
        return false;
    const bool detras = detrasDelDiario();
    // Memory holds the journal's rows first, then the others (sin).
    std::vector<Registro> filas;
    std::vector<ClaveEnvio> claves;
    const auto tomar = [&](const FilaEntregada& f) {
        filas.push_back(f.registro);
        claves.push_back(f.clave);
    };
    size_t sin = 0;
    size_t quedan = 0;
    if (!detras) {
        const auto primera = std::find_if(
            cola_.begin(), cola_.end(), [](const FilaEntregada& f) { return f.diario.isEmpty(); });
        const size_t con = size_t(primera - cola_.begin());
        sin = cola_.size() - con;
        quedan = std::min(sin, limite_ > con ? limite_ - con : 0);
        for (auto it = primera; it != cola_.end(); ++it)
            tomar(*it);
    }
    for (const FilaEntregada& detrasDe : tras_)
        tomar(detrasDe);
    for (const FilaEntregada& nueva : nuevas)
        tomar(nueva);
    if (filas.empty())
        return true;
    const bool vacio = diario_->sinCargar() == 0;
    QString id;
    qint64 linea = 0;
    if (diario_->agregar(filas, quedan, &id, &linea, claves).isEmpty()) {
        diarioRehusado_.start();
        if (sinDiario_.isEmpty()) {
            qCWarning(lcRegistros).noquote()
                << QStringLiteral("ningún diario de pendientes toma los registros (%1): esperan "
                                  "en memoria")
                       .arg(diario_->motivo());
        }
        sinDiario_ = diario_->motivo();
        return false;
    }
    diarioRehusado_.invalidate();
    sinDiario_.clear();
    // Those memory keeps have their place in the journal; the others are only there.
    const size_t desde = cola_.size() - sin;
    for (size_t i = 0; i < quedan; ++i) {
        cola_[desde + i].diario = id;
        cola_[desde + i].linea = linea + qint64(i);
    }
    reposiciones_[id].faltan += int(quedan);
    // The first row that is only in the journal now, when none was before.
    if (vacio && filas.size() > quedan) {
        siguienteEnDiario_ = quedan < sin     ? cola_[desde + quedan].entrega
                             : !tras_.empty() ? tras_.front().entrega
                                              : nuevas.front().entrega;
    }
    cola_.erase(cola_.begin() + std::ptrdiff_t(desde + quedan), cola_.end());
    tras_.clear();
    return true;
}

void AlmacenRegistros::cargarMas()
{
    if (cola_.size() < limite_ && diario_->sinCargar() > 0) {
        for (FilaEntregada& fila : diario_->siguientes(limite_ - cola_.size())) {
            fila.entrega = siguienteEnDiario_++;
            ++reposiciones_[fila.diario].faltan;
            cola_.push_back(std::move(fila));
        }
    }
    if (diario_->sinCargar() == 0 && !tras_.empty()) {
        std::move(tras_.begin(), tras_.end(), std::back_inserter(cola_));
        tras_.clear();
    }
}

void AlmacenRegistros::enviar()
{
    // A batch the writer took itself comes first: its answer is heard before.
    if (loteEnVuelo_ || cola_.empty() || escritor_->libresSinOir() || !escritorPuede())
        return;
    // The first time, the file and its table are made here, before the writer
    // opens it too: two connections making one file would wait on each other.
    if (!probado_)
        abrirLectura();
    Lote lote;
    lote.esperada = identidad_;
    filasEnVuelo_ = std::min(cola_.size(), size_t(kFilasPorLote));
    lote.filas.assign(cola_.begin(), cola_.begin() + std::ptrdiff_t(filasEnVuelo_));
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
    loteEnVuelo_ = escritor_->encargar([esperada = identidad_](Escritura& e) {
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
    if (!identidad_.existe)
        identidad_ = escritos.identidad;
    // Another program changed the file: counts and positions worked out before no longer hold.
    if (escritos.ajenos) {
        ++generacion_;
        cuenta_ = -1;
    }
}

void AlmacenRegistros::responderLibres(const EscritosLibres& libres)
{
    const Escritos& escritos = libres.escritos;
    if (escritos.cambiado || !escritos.bien) {
        // Back ahead of every row that came after them.
        cola_.insert(cola_.begin(), libres.filas.begin(), libres.filas.end());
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
        const bool avisar = identidad_.existe;
        cambiarDeArchivo();
        if (avisar)
            emit archivoCambiado(!IdentidadArchivo::de(ruta_).existe);
        enviar();
        return;
    }
    if (!escritos.bien) {
        // A look at the file that met a lock (one of this process's readers,
        // say) says nothing yet: the rows that came meanwhile tell.
        if (filas == 0 && !enFallo_ && escritos.clase == ClaseFallo::Pasajero) {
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
    notarDiarios(filas, escritos.ids);
    std::vector<FilaEntregada> escritas(
        std::make_move_iterator(cola_.begin()),
        std::make_move_iterator(cola_.begin() + std::ptrdiff_t(filas)));
    cola_.erase(cola_.begin(), cola_.begin() + std::ptrdiff_t(filas));
    cargarMas();
    // The writer goes on with the rows that came meanwhile while these are told.
    if (!enFallo_ || !cola_.empty())
        enviar();
    contarEscritos(escritas, escritos);
    if (cola_.empty() && !loteEnVuelo_ && enFallo_ && !detrasDelDiario())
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
    if (servidor_)
        hastaId(escritos.ultimoId);
    else if (cuenta_ >= 0)
        cuenta_ += nuevas;
    if (nuevas > 0)
        propiasSinVer_ = true;
    if (enFallo_)
        escritosEnFallo_ += nuevas;
    for (size_t i = 0; i < escritas.size() && i < escritos.ids.size(); ++i) {
        const qint64 id = escritos.ids[i];
        if (id <= 0)
            continue;
        emit filaAgregada(id);
        emit registroAgregado(id, escritas[i].registro);
    }
    if (filas > 0)
        emit filasEscritas(primera, ids);
}

void AlmacenRegistros::cambiarDeArchivo()
{
    if (!identidad_.existe)
        return;
    // Every connection of this process lets go of the old file first: one
    // opened on the new file while the old one is open would take its log.
    ConexionRegistros::cerrarTodas(ruta_);
    identidad_ = {};
    cuenta_ = -1;
    version_datos_ = -1;
    ++generacion_;
}

void AlmacenRegistros::reintentar()
{
    cargarMas();
    if (!cola_.empty()) {
        enviar();
        return;
    }
    // The writer's answer to the empty batch ends the fault, or not; a server is
    // asked by the writer alone, off the window's thread.
    if (enFallo_ && !loteEnVuelo_ && (servidor_ || listo()))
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
    enFallo_ = true;
    escritosEnFallo_ = 0;
    reintento_.start();
    emit falloEmpezado(motivo(), pendientes());
}

void AlmacenRegistros::terminarFallo()
{
    // A table that had another shape has been changed: every reader of this
    // thread reads it afresh, through the store, which reads its shape again.
    if (clase_ != ClaseFallo::Pasajero)
        ConexionRegistros::cerrarTodas(ruta_);
    clase_ = ClaseFallo::Pasajero;
    enFallo_ = false;
    reintento_.stop();
    const int escritos = escritosEnFallo_;
    escritosEnFallo_ = 0;
    emit falloTerminado(escritos);
    liberarSiLibre();
}

void AlmacenRegistros::cargarDiario()
{
    if (diarioCargado_)
        return;
    diarioCargado_ = true;
    diario_->explorar();
    if (diario_->leidos().empty())
        return;
    // Ahead of every row that comes from now on, in the journal's order; they
    // come into memory a bound's worth at a time.
    std::vector<QString> vacios;
    for (const DiarioRegistros::Leido& leido : diario_->leidos()) {
        reposiciones_[leido.id];
        // A journal without rows is done at once; told once someone listens.
        if (leido.filas == 0)
            vacios.push_back(leido.id);
    }
    siguienteEnDiario_ = escritor_->reservar(quint64(diario_->sinCargar()));
    cargarMas();
    if (!vacios.empty()) {
        QTimer::singleShot(0, this, [this, vacios] {
            for (const QString& id : vacios)
                cerrarDiario(id);
        });
    }
    enviar();
}

void AlmacenRegistros::notarDiarios(size_t filas, const std::vector<qint64>& ids)
{
    std::vector<QString> hechos;
    for (size_t i = 0; i < filas && i < cola_.size(); ++i) {
        const QString& id = cola_[i].diario;
        if (id.isEmpty())
            continue;
        Reposicion& r = reposiciones_[id];
        --r.faltan;
        if (i < ids.size() && ids[i] > 0)
            ++r.escritas;
        // Not while some of its rows are still only in it.
        const DiarioRegistros::Leido* leido = diario_->leido(id);
        if (r.faltan == 0 && (!leido || leido->cargadas >= leido->filas))
            hechos.push_back(id);
    }
    for (const QString& id : hechos)
        cerrarDiario(id);
}

void AlmacenRegistros::cerrarDiario(const QString& id)
{
    const auto it = reposiciones_.find(id);
    if (it == reposiciones_.end())
        return;
    const Reposicion reposicion = it->second;
    reposiciones_.erase(it);
    const DiarioRegistros::Leido* leido = diario_->leido(id);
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

int AlmacenRegistros::guardarEnDiario(const std::vector<FilaEntregada>& filas, QStringList* donde)
{
    // Rows of a journal that is still there are in it already.
    std::vector<Registro> nuevas;
    std::vector<ClaveEnvio> claves;
    QStringList lugares;
    for (const FilaEntregada& fila : filas) {
        const DiarioRegistros::Leido* suyo
            = fila.diario.isEmpty() ? nullptr : diario_->leido(fila.diario);
        if (suyo) {
            if (!lugares.contains(suyo->ruta))
                lugares << suyo->ruta;
        } else {
            nuevas.push_back(fila.registro);
            claves.push_back(fila.clave);
        }
    }
    const int enDiario = int(filas.size() - nuevas.size());
    if (donde)
        *donde = lugares;
    if (nuevas.empty())
        return enDiario;
    const QString ruta = diario_->agregar(nuevas, 0, nullptr, nullptr, claves);
    if (ruta.isEmpty()) {
        qCCritical(lcRegistros).noquote()
            << QStringLiteral("%1 registros no se pudieron escribir en %2 ni en un "
                              "diario de pendientes (%3): se pierden")
                   .arg(nuevas.size())
                   .arg(almacenVisible(ruta_), diario_->motivo());
        return enDiario;
    }
    if (donde && !donde->contains(ruta))
        *donde << ruta;
    return int(filas.size());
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
    reintento_.stop();
    if (cola_.empty() && tras_.empty() && !loteEnVuelo_) {
        escritor_->detener();
        lectura_.cerrar();
        return 0;
    }
    // A last attempt: what is with the writer, then what waits.
    esperar();
    if (!cola_.empty()) {
        enviar();
        esperar();
    }
    escritor_->detener();
    lectura_.cerrar();
    // The rows kept behind the journal's come after them there.
    std::vector<FilaEntregada> resto(cola_.begin(), cola_.end());
    resto.insert(resto.end(), tras_.begin(), tras_.end());
    cola_.clear();
    tras_.clear();
    loteEnVuelo_ = 0;
    filasEnVuelo_ = 0;
    const int yaEnDiario = int(diario_->sinCargar());
    if (resto.empty() && yaEnDiario == 0)
        return 0;
    QStringList lugares;
    int guardadas = guardarEnDiario(resto, &lugares);
    if (yaEnDiario > 0) {
        guardadas += yaEnDiario;
        for (const DiarioRegistros::Leido& leido : diario_->leidos()) {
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
    const quint64 trabajo = escritor_->encargar([id, esperada = identidad_](Escritura& e) {
        return Escritor::Respuesta(e.borrar(id, esperada));
    });
    borrado_ = Borrado();
    escritor_->esperar(trabajo);
    const Borrado borrado = borrado_;
    if (borrado.cambiado) {
        // The row was in the old file; the one at the path now is another.
        cambiarDeArchivo();
        motivo_ = QStringLiteral("el archivo fue borrado o reemplazado");
        return rechazarBorrado(id);
    }
    if (!borrado.bien) {
        motivo_ = borrado.motivo;
        if (borrado.clase == ClaseFallo::Danado) {
            danado_ = IdentidadArchivo::de(ruta_);
            fallar(borrado.motivo, borrado.clase);
        }
        return rechazarBorrado(id);
    }
    // A server gives a deleted last id to the next row: counted again then.
    if (borrado.una && cuenta_ >= 0 && !(servidor_ && id >= ultimoId_))
        --cuenta_;
    else
        cuenta_ = -1;
    propiasSinVer_ = true;
    emit filaBorrada(id);
    return true;
}

bool AlmacenRegistros::rechazarBorrado(qint64 id)
{
    emit borradoRechazado(id, motivo());
    return false;
}

void AlmacenRegistros::hastaId(qint64 ultimo)
{
    // Ids on a server follow the commits without gaps: the rows between the
    // last id known and this one are new, whoever wrote them. A last id below
    // the known one means rows at the end were deleted: count again.
    if (ultimo < 0)
        return;
    if (ultimo < ultimoId_) {
        ++generacion_;
        cuenta_ = -1;
    } else if (cuenta_ >= 0 && ultimoId_ >= 0) {
        cuenta_ += ultimo - ultimoId_;
    }
    ultimoId_ = cuenta_ >= 0 ? ultimo : -1;
}

quint64 AlmacenRegistros::generacionServidor(bool ahora)
{
    // Not on every save: the window's thread would wait for the server each time.
    if (filasEnVuelo_ > 0 || escritor_->filasSinResolver() > 0 || !lectura_.abierta()
        || (!ahora && vistazo_.isValid() && vistazo_.elapsed() < kVistazoServidorMs))
        return generacion_;
    vistazo_.start();
    QSqlQuery* q = lectura_.consulta(consultaVersion_);
    if (!q)
        return generacion_;
    if (!q->exec()) {
        lectura_.fallarConsulta(q->lastError());
        return generacion_;
    }
    if (q->next())
        hastaId(q->value(0).toLongLong());
    q->finish();
    return generacion_;
}

quint64 AlmacenRegistros::generacion(bool ahora)
{
    if (servidor_)
        return generacionServidor(ahora);
    // While rows are with the writer a change may be their commit, not yet
    // answered: it is looked at once it is.
    if (filasEnVuelo_ > 0 || escritor_->filasSinResolver() > 0)
        return generacion_;
    if (!ahora && mirada_.isValid() && !mirada_.hasExpired(kMiradaMs))
        return generacion_;
    QSqlQuery* q = lectura_.abierta() ? lectura_.consulta(consultaVersion_) : nullptr;
    if (!q)
        return generacion_;
    mirada_.start();
    if (!q->exec()) {
        lectura_.fallarConsulta(q->lastError());
        return generacion_;
    }
    if (q->next()) {
        const qint64 v = q->value(0).toLongLong();
        if (v != version_datos_) {
            // A change after a commit of the writer's is taken for that commit;
            // another program's commit before it the writer has told apart.
            if (version_datos_ >= 0 && !propiasSinVer_) {
                ++generacion_;
                cuenta_ = -1;
            }
            version_datos_ = v;
            propiasSinVer_ = false;
        }
    }
    q->finish();
    return generacion_;
}

qint64 AlmacenRegistros::cuenta()
{
    generacion();
    if (cuenta_ >= 0 || !listo())
        return qMax<qint64>(cuenta_, 0);
    QSqlError error;
    // Rows with the writer may be in the count or not, and their answer adds
    // them: such a count is not kept.
    const bool conEscritor = filasEnVuelo_ > 0 || escritor_->filasSinResolver() > 0;
    qint64 contadas = -1;
    if (servidor_) {
        QSqlQuery q(lectura_.db());
        q.setForwardOnly(true);
        // On a server the count goes with the last id of the same snapshot.
        if (q.exec(QLatin1String(kContarYUltimaServidor)) && q.next()) {
            contadas = q.value(0).toLongLong();
            if (!conEscritor)
                ultimoId_ = q.value(1).toLongLong();
        } else {
            error = q.lastError();
        }
    } else {
        contadas = lectura_.contarFilas(&error);
    }
    if (error.isValid()) {
        lectura_.fallar(error);
        lecturaFallida(lectura_);
    }
    if (contadas >= 0 && !conEscritor)
        cuenta_ = contadas;
    return qMax<qint64>(contadas >= 0 ? contadas : cuenta_, 0);
}

qint64 AlmacenRegistros::contarAntes(qint64 id)
{
    if (!listo())
        return 0;
    // Without row ids a row's key is its place, counted from 1.
    if (!forma().conRowid)
        return qMax<qint64>(id - 1, 0);
    QSqlQuery q(lectura_.db());
    q.setForwardOnly(true);
    // Without gaps in the ids (no row ever deleted) the place follows from the id.
    if (!q.exec(QLatin1String(kExtremos.en(servidor_))) || !q.next())
        return 0;
    const qint64 menor = q.value(0).toLongLong();
    const qint64 mayor = q.value(1).toLongLong();
    q.finish();
    const qint64 total = cuenta();
    if (id <= menor)
        return 0;
    if (id > mayor)
        return total;
    if (mayor - menor + 1 == total)
        return id - menor;
    // Count the shorter side.
    const bool desdeAbajo = id - menor <= mayor - id;
    q.prepare(QLatin1String((desdeAbajo ? kContarAntes : kContarDesde).en(servidor_)));
    q.bindValue(0, id);
    if (!q.exec() || !q.next())
        return 0;
    const qint64 n = q.value(0).toLongLong();
    return desdeAbajo ? n : total - n;
}

} // namespace basestation
