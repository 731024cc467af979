/*
 * Keeps the rows in parallel vectors, one slot per row in id order, plus orden_, a list of slots
 * sorted by instant, so that lookups by id and by time can both use binary search. agregar() turns
 * the station into a code, then day and second into an instant, and last puts the slot into
 * orden_. Between empezarCarga() and terminarCarga() orden_ may be unsorted, so the time queries
 * can be relied on only after the latter.
 */
#include "basestation/analisis/core/tablainstantes.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace basestation {

namespace {

// One count for every table: a table read afresh never repeats a version seen before.
quint64 siguienteVersion()
{
    static std::atomic<quint64> contador{0};
    return ++contador;
}

} // namespace

// A name keeps its code until vaciar(), since quitar() leaves nombres_ alone even when a station's
// last row goes.
quint16 TablaInstantes::codigoEstacion(std::string_view nombre)
{
    // Rows come in runs of one station; a plant has a few.
    if (estacionAnterior_ < nombres_.size() && nombres_[estacionAnterior_] == nombre)
        return estacionAnterior_;
    const auto it = std::find(nombres_.begin(), nombres_.end(), nombre);
    if (it != nombres_.end())
        return estacionAnterior_ = quint16(it - nombres_.begin());
    // Beyond the codes a row can hold, the last one stands for the rest.
    if (nombres_.size() > std::numeric_limits<quint16>::max())
        return estacionAnterior_ = std::numeric_limits<quint16>::max();
    nombres_.emplace_back(nombre);
    return estacionAnterior_ = quint16(nombres_.size() - 1);
}

// Runs once per accepted row, in append order, because it moves the station's Paso along. Under
// one date, 23:59:50 (86390) followed by 00:00:10 (10) falls below 86390 - 3600 = 82790, so dias
// becomes 1 and the instants lie 20 seconds apart. From 02:59 back to 02:00 is 3540 seconds and
// stays within the day.
qint64 TablaInstantes::instante(const FilaLeida& fila, quint16 estacion)
{
    if (!fila.conInstante())
        return kSinInstante;
    bool nuevo = false;
    if (fila.dia != diaAnterior_ || estacion != estacionDelPaso_ || !pasoAnterior_) {
        // The cast to quint32 keeps a negative day from spreading its sign bits over the station
        // in the upper half.
        const qint64 clave = (qint64(estacion) << 32) | quint32(fila.dia);
        auto [it, insertado] = pasos_.try_emplace(clave, Paso{fila.segundo, 0});
        nuevo = insertado;
        diaAnterior_ = fila.dia;
        estacionDelPaso_ = estacion;
        // Rehashing an unordered_map does not move its elements, so the pointer holds until
        // vaciar() clears the map.
        pasoAnterior_ = &it->second;
    }
    Paso& paso = *pasoAnterior_;
    if (!nuevo) {
        if (fila.segundo < paso.ultimoSegundo - kVueltaDelDia)
            ++paso.dias;
        paso.ultimoSegundo = fila.segundo;
    }
    return (qint64(fila.dia) + paso.dias) * 86400 + fila.segundo;
}

// Refuses before instante() runs, so a repeated or late id leaves the day count untouched.
// Strictly rising ids are what posicionDe() searches on.
bool TablaInstantes::agregar(qint64 id, const FilaLeida& fila, std::string_view estacion)
{
    if (!ids_.empty() && id <= ids_.back())
        return false;
    const quint16 codigo = codigoEstacion(estacion);
    const qint64 t = instante(fila, codigo);
    const auto pos = quint32(ids_.size());
    ids_.push_back(id);
    instantes_.push_back(t);
    grados_.push_back(fila.grados);
    motores_.push_back(fila.motor);
    alarmas_.push_back(fila.alarma);
    estaciones_.push_back(codigo);
    version_ = siguienteVersion();
    if (t == kSinInstante) {
        ++sinInstante_;
        return true;
    }
    if (!fila.conGrados())
        ++sinGrados_;
    // antes() reads instantes_[pos], so the vectors must be filled by now. A row with the same
    // instant as the last is not earlier and goes after it.
    if (cargando_ || orden_.empty() || !antes(pos, orden_.back())) {
        orden_.push_back(pos);
        return true;
    }
    // A row earlier than the last one shown (another window's date, the clock
    // set back): into its place.
    const auto lugar = std::upper_bound(orden_.begin(), orden_.end(), pos,
                                        [this](quint32 a, quint32 b) { return antes(a, b); });
    orden_.insert(lugar, pos);
    return true;
}

bool TablaInstantes::quitar(qint64 id)
{
    const std::optional<size_t> encontrado = posicionDe(id);
    if (!encontrado)
        return false;
    const size_t pos = *encontrado;
    if (instantes_[pos] == kSinInstante)
        --sinInstante_;
    else if (std::isnan(grados_[pos]))
        --sinGrados_;
    const auto sacar = [pos](auto& v) { v.erase(v.begin() + std::ptrdiff_t(pos)); };
    sacar(ids_);
    sacar(instantes_);
    sacar(grados_);
    sacar(motores_);
    sacar(alarmas_);
    sacar(estaciones_);
    const auto p = quint32(pos);
    orden_.erase(std::remove(orden_.begin(), orden_.end(), p), orden_.end());
    // Slots above the erased one moved down by one: removing slot 2 turns an order of 0, 3, 2, 4
    // into 0, 2, 3. Their relative order is unchanged, so no new sort is needed.
    for (quint32& o : orden_)
        if (o > p)
            --o;
    pista_ = 0;
    version_ = siguienteVersion();
    return true;
}

void TablaInstantes::vaciar()
{
    ids_.clear();
    instantes_.clear();
    grados_.clear();
    motores_.clear();
    alarmas_.clear();
    estaciones_.clear();
    nombres_.clear();
    estacionAnterior_ = estacionDelPaso_ = 0;
    orden_.clear();
    pasos_.clear();
    diaAnterior_ = FilaLeida::kSinDia;
    pasoAnterior_ = nullptr;
    sinInstante_ = sinGrados_ = 0;
    pista_ = 0;
    version_ = siguienteVersion();
}

void TablaInstantes::empezarCarga(size_t filasPrevistas)
{
    cargando_ = true;
    ids_.reserve(ids_.size() + filasPrevistas);
    instantes_.reserve(instantes_.size() + filasPrevistas);
    grados_.reserve(grados_.size() + filasPrevistas);
    motores_.reserve(motores_.size() + filasPrevistas);
    alarmas_.reserve(alarmas_.size() + filasPrevistas);
    estaciones_.reserve(estaciones_.size() + filasPrevistas);
    orden_.reserve(orden_.size() + filasPrevistas);
}

void TablaInstantes::terminarCarga()
{
    cargando_ = false;
    // Position breaks ties in antes(), so no two slots are equal and std::sort, though not stable,
    // gives one fixed result.
    const auto menor = [this](quint32 a, quint32 b) { return antes(a, b); };
    // Rows mostly come in time order: sort only when they do not.
    if (!std::is_sorted(orden_.begin(), orden_.end(), menor))
        std::sort(orden_.begin(), orden_.end(), menor);
    version_ = siguienteVersion();
}

std::optional<size_t> TablaInstantes::posicionDe(qint64 id) const
{
    if (ids_.empty())
        return std::nullopt;
    // The filter asks in rowid order: the next row is usually the one after the last.
    for (size_t p : {pista_, pista_ + 1}) {
        if (p < ids_.size() && ids_[p] == id) {
            pista_ = p;
            return p;
        }
    }
    // Without gaps in the ids the place follows from the id.
    const qint64 directo = id - ids_.front();
    // With ids 10, 11, 12 the id 12 gives 2 and matches; with 10, 12, 13 it gives 2, where 13
    // stands, and the binary search takes over.
    if (directo >= 0 && size_t(directo) < ids_.size() && ids_[size_t(directo)] == id) {
        pista_ = size_t(directo);
        return pista_;
    }
    const auto it = std::lower_bound(ids_.begin(), ids_.end(), id);
    if (it == ids_.end() || *it != id)
        return std::nullopt;
    pista_ = size_t(it - ids_.begin());
    return pista_;
}

std::optional<qint64> TablaInstantes::instanteDe(qint64 id) const
{
    const std::optional<size_t> pos = posicionDe(id);
    if (!pos || instantes_[*pos] == kSinInstante)
        return std::nullopt;
    return instantes_[*pos];
}

std::optional<double> TablaInstantes::gradosDe(qint64 id) const
{
    const std::optional<size_t> pos = posicionDe(id);
    if (!pos || std::isnan(grados_[*pos]))
        return std::nullopt;
    return grados_[*pos];
}

size_t TablaInstantes::primeroDesde(double t) const
{
    return size_t(std::partition_point(orden_.begin(), orden_.end(),
                                       [&](quint32 p) { return double(instantes_[p]) < t; })
                  - orden_.begin());
}

size_t TablaInstantes::primeroDespues(double t) const
{
    return size_t(std::partition_point(orden_.begin(), orden_.end(),
                                       [&](quint32 p) { return double(instantes_[p]) <= t; })
                  - orden_.begin());
}

std::optional<qint64> TablaInstantes::primerInstante() const
{
    if (orden_.empty())
        return std::nullopt;
    return instantes_[orden_.front()];
}

std::optional<qint64> TablaInstantes::ultimoInstante() const
{
    if (orden_.empty())
        return std::nullopt;
    return instantes_[orden_.back()];
}

size_t TablaInstantes::contarEntre(double desde, double hasta) const
{
    // The places form a half-open range: for instants 10, 20, 20, 30 and the interval [20, 20]
    // they are 1 and 3, so 2 rows. An interval given backwards can put b before a, where the
    // unsigned subtraction would wrap.
    const size_t a = primeroDesde(desde);
    const size_t b = primeroDespues(hasta);
    return b > a ? b - a : 0;
}

std::optional<std::pair<qint64, qint64>> TablaInstantes::idsEntre(double desde, double hasta) const
{
    const size_t a = primeroDesde(desde);
    const size_t b = primeroDespues(hasta);
    if (a >= b)
        return std::nullopt;
    qint64 menor = ids_[orden_[a]], mayor = menor;
    // Time order says nothing of id order, so the whole stretch is walked. Rows outside the
    // interval may have ids between the two returned.
    for (size_t k = a + 1; k < b; ++k) {
        menor = std::min(menor, ids_[orden_[k]]);
        mayor = std::max(mayor, ids_[orden_[k]]);
    }
    return std::pair(menor, mayor);
}

} // namespace basestation
