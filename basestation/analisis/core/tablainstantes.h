#pragma once
// Every row of a record file as read for the chart and the filter: one entry per
// row in append order (rowid), each with its instant, temperature, motor and
// alarm, and the station that wrote it (a server's; one nameless station in a
// file), and the rows with an instant also in time order.
//
// Instants are local wall-clock seconds (Julian day * 86400 + second of the day).
// A station window writes the date of its opening into every row, also after
// midnight, while the time is the clock's: among the rows of one date text, in
// append order, a time more than an hour earlier than the one before means that
// midnight has passed, and the row counts one day later. Each station's rows are
// counted apart: another station's clock says nothing of this one's midnight.

#include "basestation/analisis/core/lectorfilas.h"

#include <QtGlobal>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace basestation {

class TablaInstantes {
public:
    static constexpr qint64 kSinInstante = std::numeric_limits<qint64>::min();
    // A fall of the clock of more than this within one date is a new day; less
    // is the clock set back (summer time ends, a correction).
    static constexpr qint32 kVueltaDelDia = 3600;

    // Appends row id, which must come after every row held, written by the
    // station named estacion; false otherwise.
    bool agregar(qint64 id, const FilaLeida& fila, std::string_view estacion = {});
    // Forgets row id (deleted); false when it was not held.
    bool quitar(qint64 id);
    void vaciar();
    // Between these two, agregar() leaves the time order to terminarCarga().
    void empezarCarga(size_t filasPrevistas);
    void terminarCarga();

    size_t filas() const { return ids_.size(); }
    qint64 ultimoId() const { return ids_.empty() ? 0 : ids_.back(); }
    // Rows left out of the chart: without a readable date or time, and (with
    // one) without a numeric temperature.
    qint64 sinInstante() const { return sinInstante_; }
    qint64 sinGrados() const { return sinGrados_; }
    // Changes with every change of the rows.
    quint64 version() const { return version_; }

    // By id: the instant and the temperature, for the filter's SQL functions.
    std::optional<qint64> instanteDe(qint64 id) const;
    std::optional<double> gradosDe(qint64 id) const;

    // Time order: positions of the rows with an instant, by instant and then id.
    const std::vector<quint32>& orden() const { return orden_; }
    qint64 instanteEn(quint32 pos) const { return instantes_[pos]; }
    double gradosEn(quint32 pos) const { return grados_[pos]; }
    quint8 motorEn(quint32 pos) const { return motores_[pos]; }
    quint8 alarmaEn(quint32 pos) const { return alarmas_[pos]; }
    qint64 idEn(quint32 pos) const { return ids_[pos]; }
    // The station of a row, as its place among estaciones() (in the order first seen).
    quint16 estacionEn(quint32 pos) const { return estaciones_[pos]; }
    const std::vector<std::string>& estaciones() const { return nombres_; }
    // First place in orden() whose instant is >= t, or > t.
    size_t primeroDesde(double t) const;
    size_t primeroDespues(double t) const;
    std::optional<qint64> primerInstante() const;
    std::optional<qint64> ultimoInstante() const;
    // Rows whose instant lies in [desde, hasta].
    size_t contarEntre(double desde, double hasta) const;
    // The lowest and highest id among them; none when there are none.
    std::optional<std::pair<qint64, qint64>> idsEntre(double desde, double hasta) const;

private:
    struct Paso {
        qint32 ultimoSegundo;
        qint32 dias;
    };
    qint64 instante(const FilaLeida& fila, quint16 estacion);
    quint16 codigoEstacion(std::string_view nombre);
    std::optional<size_t> posicionDe(qint64 id) const;
    bool antes(quint32 a, quint32 b) const
    {
        return instantes_[a] < instantes_[b] || (instantes_[a] == instantes_[b] && a < b);
    }

    std::vector<qint64> ids_;
    std::vector<qint64> instantes_;
    std::vector<double> grados_;
    std::vector<quint8> motores_;
    std::vector<quint8> alarmas_;
    std::vector<quint16> estaciones_;
    std::vector<std::string> nombres_;
    quint16 estacionAnterior_ = 0;
    std::vector<quint32> orden_;
    // By station and date.
    std::unordered_map<qint64, Paso> pasos_;
    // The station and date of the row before: rows come in runs of one date.
    qint32 diaAnterior_ = FilaLeida::kSinDia;
    quint16 estacionDelPaso_ = 0;
    Paso* pasoAnterior_ = nullptr;
    qint64 sinInstante_ = 0;
    qint64 sinGrados_ = 0;
    quint64 version_ = 0;
    bool cargando_ = false;
    mutable size_t pista_ = 0;
};

} // namespace basestation
