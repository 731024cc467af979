#include "basestation/analisis/core/indiceregistros.h"
#include "basestation/records/core/compartidos.h"
#include "basestation/records/core/servidor.h"

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>
#include <vector>

namespace basestation {

namespace {

using Textos = LecturaRegistros::Textos;

constexpr qint64 kFilasPorHilo = 100000;

std::atomic<int> hilosFijados{0};

Compartidos<IndiceRegistros>& indices()
{
    static Compartidos<IndiceRegistros> todos;
    return todos;
}

FilaLeida leerFila(LectorFilas& lector, const Textos& t)
{
    return lector.leer(t[0], t[1], t[2], t[3], t[4]);
}

// FNV-1a over the five texts: tells whether the row behind an id is still the one read.
quint64 firmaFila(const Textos& textos)
{
    quint64 h = 14695981039346656037ull;
    for (const std::string_view t : textos) {
        for (char b : t)
            h = (h ^ static_cast<unsigned char>(b)) * 1099511628211ull;
        h = (h ^ quint64(t.size() + 0x100)) * 1099511628211ull;
    }
    return h;
}

struct Trozo {
    std::vector<qint64> ids;
    std::vector<FilaLeida> filas;
    // Each row's station, as its place among the names this run met.
    std::vector<quint16> estaciones;
    std::vector<std::string> nombres;
    QString error;

    void agregar(qint64 id, const FilaLeida& fila, std::string_view estacion)
    {
        ids.push_back(id);
        filas.push_back(fila);
        if (nombres.empty() || nombres[ultima] != estacion) {
            const auto it = std::find(nombres.begin(), nombres.end(), estacion);
            ultima = size_t(it - nombres.begin());
            if (it == nombres.end())
                nombres.emplace_back(estacion);
        }
        estaciones.push_back(quint16(std::min<size_t>(ultima, 0xffff)));
    }

private:
    size_t ultima = 0;
};

// Rows desde..hasta, through a reader of this thread's own.
void leerTrozo(const QString& ruta, qint64 desde, qint64 hasta, LectorFilas lector, Trozo* trozo)
{
    LecturaRegistros lectura(ruta);
    trozo->ids.reserve(size_t(hasta - desde + 1));
    trozo->filas.reserve(size_t(hasta - desde + 1));
    trozo->estaciones.reserve(size_t(hasta - desde + 1));
    if (!lectura.recorrer(desde, hasta, [&](qint64 id, const Textos& t) {
            trozo->agregar(id, leerFila(lector, t), t[LecturaRegistros::kTextoEstacion]);
        }))
        trozo->error = lectura.error();
}

} // namespace

IndiceRegistros* IndiceRegistros::tomar(const QString& ruta)
{
    return indices().tomar(ruta, [](const QString& clave) { return new IndiceRegistros(clave); });
}

void IndiceRegistros::soltar()
{
    if (indices().soltar(this) > 0)
        return;
    indices().quitar(this);
    deleteLater();
}

void IndiceRegistros::fijarHilos(int hilos) { hilosFijados = hilos; }

IndiceRegistros::IndiceRegistros(const QString& ruta, QObject* parent)
    : QObject(parent), ruta_(ruta), lector_(LectorFilas::delSistema()), lectura_(ruta)
{ }

IndiceRegistros::~IndiceRegistros() { indices().quitar(this); }

bool IndiceRegistros::fallar(const QString& motivo)
{
    error_ = noSeLee(motivo.isEmpty() ? lectura_.error() : motivo);
    return false;
}

QString IndiceRegistros::noSeLee(const QString& motivo) const
{
    return QStringLiteral("No se pudo leer %1: %2.").arg(registrosVisibles(ruta_), motivo);
}

bool IndiceRegistros::abrir() { return lectura_.abrir() || fallar(); }

bool IndiceRegistros::cargar()
{
    if (!abrir())
        return false;
    // Before the read: whatever is committed after it shows in the next look.
    versionDatos_ = versionContada_ = lectura_.version().value_or(-1);
    qint64 menor = 0, mayor = -1;
    if (!lectura_.extremos(&menor, &mayor))
        return fallar();

    // A large table is read by several threads at once, each a run of ids
    // through a reader of its own.
    const qint64 span = mayor - menor + 1;
    int hilos = hilosFijados > 0
                    ? hilosFijados.load()
                    : int(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 8));
    hilos = int(std::clamp<qint64>((span + kFilasPorHilo - 1) / kFilasPorHilo, 1, hilos));
    std::vector<Trozo> trozos(size_t(span > 0 ? hilos : 0));
    std::vector<std::thread> trabajos;
    for (int h = 0; h < int(trozos.size()); ++h) {
        const qint64 desde = menor + span * h / hilos;
        const qint64 hasta = menor + span * (h + 1) / hilos - 1;
        if (h + 1 < int(trozos.size()))
            trabajos.emplace_back(leerTrozo, ruta_, desde, hasta, lector_, &trozos[size_t(h)]);
        else
            leerTrozo(ruta_, desde, hasta, lector_, &trozos[size_t(h)]);
    }
    for (std::thread& t : trabajos)
        t.join();

    size_t total = 0;
    for (const Trozo& t : trozos) {
        if (!t.error.isEmpty())
            return fallar(t.error);
        total += t.ids.size();
    }
    TablaInstantes nueva;
    nueva.empezarCarga(total);
    // In append order: the date's day count follows the rows one after another.
    for (const Trozo& t : trozos)
        for (size_t i = 0; i < t.ids.size(); ++i)
            nueva.agregar(t.ids[i], t.filas[i], t.nombres[t.estaciones[i]]);
    nueva.terminarCarga();
    tabla_ = std::move(nueva);
    firmaUltima_ = firmaDe(tabla_.ultimoId()).value_or(0);
    cargado_ = true;
    ++lecturas_;
    error_.clear();
    emit cambiado();
    return true;
}

std::optional<quint64> IndiceRegistros::firmaDe(qint64 id)
{
    std::optional<quint64> firma;
    lectura_.fila(id, [&firma](qint64, const Textos& t) { firma = firmaFila(t); });
    return firma;
}

bool IndiceRegistros::leerNuevas()
{
    if (!abrir())
        return false;
    const size_t antes = tabla_.filas();
    const bool bien = lectura_.recorrer(tabla_.ultimoId() + 1, std::numeric_limits<qint64>::max(),
                                        [this](qint64 id, const Textos& t) {
                                            tabla_.agregar(id, leerFila(lector_, t),
                                                           t[LecturaRegistros::kTextoEstacion]);
                                            firmaUltima_ = firmaFila(t);
                                        });
    // No table yet: nothing new.
    const bool vacia = !bien && lectura_.sinTabla();
    if (!bien && !vacia)
        fallar();
    if (tabla_.filas() != antes)
        emit cambiado();
    return bien || vacia;
}

bool IndiceRegistros::sincronizar(bool completo)
{
    if (!cargado_)
        return cargar();
    if (!abrir())
        return false;
    // A server has no such counter: every look asks it.
    const std::optional<qint64> version = lectura_.version();
    if (version && *version == versionDatos_ && (!completo || *version == versionContada_))
        return true;
    // One snapshot for the looks below: a row committed between them would
    // make the count disagree with the rows read.
    if (!lectura_.empezarLectura())
        return fallar();
    const int estado = revisar(completo);
    lectura_.terminarLectura();
    if (estado < 0)
        return cargar();
    versionDatos_ = version.value_or(-1);
    if (estado > 0) {
        // A read that failed before is over.
        error_.clear();
        if (completo)
            versionContada_ = versionDatos_;
    }
    return estado > 0;
}

// 1: up to date; 0: a read failed; -1: rows went missing, the file is to be read again.
int IndiceRegistros::revisar(bool completo)
{
    const std::optional<qint64> mayor = lectura_.ultimaClave();
    // Without the table: nothing to read (and a server's snapshot is broken).
    if (!mayor && lectura_.sinTabla())
        return tabla_.filas() > 0 ? -1 : 1;
    // The last row read is gone, or another row has taken its id.
    if (tabla_.filas() > 0
        && (mayor.value_or(0) < tabla_.ultimoId() || firmaDe(tabla_.ultimoId()) != firmaUltima_))
        return -1;
    if (!leerNuevas())
        return 0;
    if (completo) {
        const std::optional<qint64> cuenta = lectura_.cuenta();
        if (cuenta && *cuenta != qint64(tabla_.filas()))
            return -1;
    }
    return 1;
}

void IndiceRegistros::filaAgregada(qint64 id)
{
    if (!cargado_ || id <= tabla_.ultimoId())
        return;
    if (!lectura_.servidor()) {
        leerNuevas();
        return;
    }
    // A batch's rows come one signal each: on a server they are read in one
    // round trip once the batch's signals are through.
    if (nuevasPedidas_)
        return;
    nuevasPedidas_ = true;
    QTimer::singleShot(0, this, [this] {
        nuevasPedidas_ = false;
        leerNuevas();
    });
}

void IndiceRegistros::filaBorrada(qint64 id)
{
    if (!cargado_)
        return;
    const bool ultima = id == tabla_.ultimoId();
    if (!tabla_.quitar(id))
        return;
    if (ultima)
        firmaUltima_ = firmaDe(tabla_.ultimoId()).value_or(0);
    emit cambiado();
}

} // namespace basestation
