#include "basestation/records/core/colapendientes.h"
#include "basestation/records/core/bitacora.h"
#include "basestation/records/core/diario.h"

#include <algorithm>
#include <iterator>

namespace basestation {

ColaPendientes::ColaPendientes(const QString& ruta, size_t limite)
    : diario_(std::make_unique<DiarioRegistros>(ruta)), limite_(limite)
{ }

ColaPendientes::~ColaPendientes() = default;

int ColaPendientes::enDiario() const { return static_cast<int>(diario_->sinCargar()); }

bool ColaPendientes::detrasDelDiario() const { return !tras_.empty() || diario_->sinCargar() > 0; }

bool ColaPendientes::conFilasSinMarca() const
{
    return std::any_of(cola_.begin(), cola_.end(),
                       [](const FilaEntregada& f) { return f.diario.isEmpty(); });
}

QString ColaPendientes::lugarDiario() const
{
    return diario_->leidos().empty() ? QString() : diario_->leidos().back().ruta;
}

void ColaPendientes::acoger(FilaEntregada fila, bool enFallo)
{
    const bool lleno = enFallo && llena();
    if ((lleno || detrasDelDiario()) && derramar({fila}))
        return;
    if (detrasDelDiario()) {
        tras_.push_back(std::move(fila));
        return;
    }
    cola_.push_back(std::move(fila));
}

bool ColaPendientes::derramarEnFallo(std::vector<FilaEntregada>* nuevas)
{
    if (!conLimite())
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

bool ColaPendientes::derramar(const std::vector<FilaEntregada>& nuevas)
{
    // The rows kept behind the journal's and nuevas into the journal, behind
    // those there. When nothing is there yet, the rows of memory that are in no
    // journal go ahead of them: memory keeps those within the bound, with
    // their place in the journal, and lets go of the others.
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

void ColaPendientes::cargarMas()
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

void ColaPendientes::devolver(const std::vector<FilaEntregada>& filas)
{
    cola_.insert(cola_.begin(), filas.begin(), filas.end());
}

std::vector<QString> ColaPendientes::notarEscritas(size_t n, const std::vector<qint64>& ids)
{
    std::vector<QString> hechos;
    for (size_t i = 0; i < n && i < cola_.size(); ++i) {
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
    return hechos;
}

std::vector<FilaEntregada> ColaPendientes::quitarPrimeras(size_t n)
{
    n = std::min(n, cola_.size());
    std::vector<FilaEntregada> escritas(std::make_move_iterator(cola_.begin()),
                                        std::make_move_iterator(cola_.begin() + std::ptrdiff_t(n)));
    cola_.erase(cola_.begin(), cola_.begin() + std::ptrdiff_t(n));
    return escritas;
}

std::vector<FilaEntregada> ColaPendientes::tomarTodas()
{
    // The rows kept behind the journal's come after them.
    std::vector<FilaEntregada> todas(cola_.begin(), cola_.end());
    todas.insert(todas.end(), tras_.begin(), tras_.end());
    cola_.clear();
    tras_.clear();
    return todas;
}

bool ColaPendientes::cargarDiarios(const std::function<quint64(quint64)>& reservar,
                                   std::vector<QString>* vacios)
{
    diario_->explorar();
    if (diario_->leidos().empty())
        return false;
    // Ahead of every row that comes from now on, in the journal's order; they
    // come into memory a bound's worth at a time.
    for (const DiarioRegistros::Leido& leido : diario_->leidos()) {
        reposiciones_[leido.id];
        if (leido.filas == 0)
            vacios->push_back(leido.id);
    }
    siguienteEnDiario_ = reservar(quint64(diario_->sinCargar()));
    cargarMas();
    return true;
}

bool ColaPendientes::cerrarReposicion(const QString& id, Reposicion* reposicion)
{
    const auto it = reposiciones_.find(id);
    if (it == reposiciones_.end())
        return false;
    *reposicion = it->second;
    reposiciones_.erase(it);
    return true;
}

int ColaPendientes::guardarEnDiario(const std::vector<FilaEntregada>& filas, const QString& visible,
                                    QStringList* donde)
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
                   .arg(visible, diario_->motivo());
        return enDiario;
    }
    if (donde && !donde->contains(ruta))
        *donde << ruta;
    return int(filas.size());
}

} // namespace basestation
