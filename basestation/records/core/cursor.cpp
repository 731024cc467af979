#include "basestation/records/core/cursor.h"
#include "basestation/records/core/almacen.h"
#include "basestation/records/core/servidor.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <mutex>
#include <optional>

namespace basestation {

struct CursorRegistros::Datos {
    // Where the binding stands: before the first row (BOF), on a row, on the
    // place of a row it deleted, or after the last row (EOF).
    enum class Lugar { Antes, Fila, Borrada, Despues };
    enum class Lectura { Fila, Ninguna, Error };

    struct Cursor {
        Lugar lugar = Lugar::Antes;
        qint64 id = -1; // the row (Fila) or the deleted row's place (Borrada)
        bool nueva = false;
        // What the window sees: a row, the new row, or none (BOF, EOF and a
        // deleted row's place are all none).
        qint64 visto() const { return nueva ? -2 : lugar == Lugar::Fila ? id : -1; }
    };

    CursorRegistros* yo = nullptr;
    AlmacenRegistros* almacen = nullptr;
    ConexionRegistros conexion{QStringLiteral("registros-enlace")};

    Cursor cursor;
    Registro fila;
    QString estacion;      // a server's: who sent the current row
    QString estacionLeida; // of the row the last leer() read
    // The rows this binding handed over that are not in the file yet, by their
    // number of hand-over. Once the last of them is written the binding stands
    // on it, unless it was moved meanwhile.
    // Only the newest row handed over is gone to once written, so one is kept
    // however many wait through a long fault. Rows may be handed over from
    // other threads (entregar): these two under the lock.
    std::mutex candado;
    std::optional<std::pair<quint64, Registro>> entregada;
    bool irAEscrita = false;
    void noIrAEscrita()
    {
        std::lock_guard<std::mutex> cerrado(candado);
        irAEscrita = false;
    }
    // Rows before the row (or the deleted row's place), valid for one generation
    // of the file; appends of this process never change it, deletes adjust it.
    qint64 pos = -1;
    bool posConocida = false;
    quint64 genPos = 0;

    bool conectar();
    Lectura leer(Paso paso, std::optional<qint64> id, qint64* idLeido, Registro* leido);
    Lectura fallar(const QSqlError& error);
    void ponerFila(qint64 id, const Registro& r, std::optional<qint64> nuevaPos, quint64 gen,
                   const QString& deEstacion);
    void ponerLugar(Lugar lugar);
    bool posValida(quint64 gen) const { return posConocida && genPos == gen; }
    qint64 posicion();
    void mostrar();
    bool irAlExtremo(bool primero);
    bool paso(bool adelante);
    void alBorrar(qint64 id);
    void alEscribir(quint64 primera, const QList<qint64>& ids);
    void avisarSiCambio(const Cursor& antes);
};

bool CursorRegistros::Datos::conectar()
{
    if (conexion.abierta())
        return true;
    // The store makes the file and the table when they are missing.
    return almacen->listo() && conexion.abrir(almacen->ruta(), Apertura::Lectura);
}

CursorRegistros::Datos::Lectura CursorRegistros::Datos::leer(Paso paso, std::optional<qint64> id,
                                                             qint64* idLeido, Registro* leido)
{
    if (!conectar())
        return Lectura::Error;
    const FormaTabla& forma = almacen->forma();
    QSqlQuery* q = conexion.consulta(pasoRegistros(paso, forma.claveFilas(), forma.campos));
    if (!q) {
        // Open again through the store next time, which makes a missing table.
        conexion.fallar(conexion.motivo(), conexion.clase());
        almacen->lecturaFallida(conexion);
        return Lectura::Error;
    }
    if (id)
        q->bindValue(0, *id);
    if (!q->exec())
        return fallar(q->lastError());
    Lectura resultado = Lectura::Ninguna;
    if (q->next()) {
        *idLeido = q->value(0).toLongLong();
        for (int c = 0; c < kCampos; ++c)
            leido->campo(static_cast<Campo>(c)) = q->value(c + 1).toString();
        estacionLeida = forma.servidor ? q->value(kCampos + 1).toString() : QString();
        resultado = Lectura::Fila;
    } else if (q->lastError().isValid()) {
        return fallar(q->lastError());
    }
    // A statement left open would hold a read snapshot of the file.
    q->finish();
    return resultado;
}

CursorRegistros::Datos::Lectura CursorRegistros::Datos::fallar(const QSqlError& error)
{
    // The connection goes with its statements; the store hears why.
    conexion.fallar(error);
    almacen->lecturaFallida(conexion);
    return Lectura::Error;
}

void CursorRegistros::Datos::ponerFila(qint64 id, const Registro& r, std::optional<qint64> nuevaPos,
                                       quint64 gen, const QString& deEstacion)
{
    cursor = {Lugar::Fila, id, false};
    fila = r;
    estacion = deEstacion;
    posConocida = nuevaPos.has_value();
    pos = nuevaPos.value_or(-1);
    genPos = gen;
    mostrar();
}

void CursorRegistros::Datos::ponerLugar(Lugar lugar)
{
    cursor = {lugar, -1, false};
    fila = Registro();
    estacion.clear();
    posConocida = false;
    mostrar();
}

qint64 CursorRegistros::Datos::posicion()
{
    const quint64 gen = almacen->generacion();
    if (!posValida(gen)) {
        pos = almacen->contarAntes(cursor.id);
        posConocida = true;
        genPos = gen;
    }
    return pos;
}

void CursorRegistros::Datos::mostrar()
{
    if (!cursor.nueva)
        emit yo->actualCambiada();
}

void CursorRegistros::Datos::alBorrar(qint64 id)
{
    const Cursor antes = cursor;
    if (cursor.lugar == Lugar::Fila || cursor.lugar == Lugar::Borrada) {
        if (id < cursor.id && posConocida)
            --pos;
        else if (id == cursor.id && cursor.lugar == Lugar::Fila) {
            // The current row is gone (deleted here or through another binding):
            // the binding keeps its place, with no current row.
            cursor.lugar = Lugar::Borrada;
            fila = Registro();
            mostrar();
        }
    }
    avisarSiCambio(antes);
    emit yo->tablaCambiada();
}

void CursorRegistros::Datos::alEscribir(quint64 primera, const QList<qint64>& ids)
{
    const quint64 fin = primera + quint64(ids.size());
    std::optional<std::pair<quint64, Registro>> ultima;
    {
        std::lock_guard<std::mutex> cerrado(candado);
        if (!entregada || entregada->first >= fin)
            return;
        if (entregada->first >= primera)
            ultima = std::move(entregada);
        entregada.reset();
        if (!ultima || !irAEscrita || cursor.nueva)
            return;
    }
    const int lugar = int(ultima->first - primera);
    const qint64 id = ids.at(lugar);
    // Its place counts the rows of the same commit that come after it.
    const qint64 cuenta = almacen->cuentaConocida();
    const qint64 despues
        = std::count_if(ids.begin() + lugar + 1, ids.end(), [](qint64 otro) { return otro > 0; });
    const Cursor antes = cursor;
    ponerFila(
        id, ultima->second, cuenta > 0 ? std::optional<qint64>(cuenta - 1 - despues) : std::nullopt,
        almacen->generacionConocida(), almacen->forma().servidor ? nombreEstacion() : QString());
    avisarSiCambio(antes);
}

void CursorRegistros::Datos::avisarSiCambio(const Cursor& antes)
{
    if (antes.visto() != cursor.visto())
        emit yo->Reposition();
}

bool CursorRegistros::Datos::irAlExtremo(bool primero)
{
    noIrAEscrita();
    const Cursor antes = cursor;
    const quint64 gen = almacen->generacion();
    qint64 id = -1;
    Registro r;
    switch (leer(primero ? Paso::Primera : Paso::Ultima, std::nullopt, &id, &r)) {
    case Lectura::Fila:
        ponerFila(id, r, primero ? 0 : almacen->cuenta() - 1, gen, estacionLeida);
        break;
    case Lectura::Ninguna:
        ponerLugar(primero ? Lugar::Antes : Lugar::Despues);
        break;
    case Lectura::Error:
        return false;
    }
    avisarSiCambio(antes);
    return true;
}

bool CursorRegistros::Datos::paso(bool adelante)
{
    noIrAEscrita();
    const Cursor antes = cursor;
    // Stepping back from past an end comes to the row at that end; stepping on
    // past it leaves the binding where it is (dropping a started row).
    const Lugar vuelta = adelante ? Lugar::Antes : Lugar::Despues;
    const Lugar fuera = adelante ? Lugar::Despues : Lugar::Antes;
    if (antes.lugar == vuelta)
        return irAlExtremo(adelante);
    if (antes.lugar == fuera) {
        cursor.nueva = false;
        mostrar();
        avisarSiCambio(antes);
        return true;
    }
    const quint64 gen = almacen->generacion();
    const bool valida = posValida(gen);
    // After a delete the row that took the deleted one's place comes next.
    const bool enFila = antes.lugar == Lugar::Fila;
    const qint64 salto = adelante ? (enFila ? 1 : 0) : -1;
    qint64 id = -1;
    Registro r;
    const Paso consulta = adelante ? (enFila ? Paso::Siguiente : Paso::Desde) : Paso::Anterior;
    switch (leer(consulta, antes.id, &id, &r)) {
    case Lectura::Fila:
        ponerFila(id, r, valida ? std::optional<qint64>(pos + salto) : std::nullopt, gen,
                  estacionLeida);
        break;
    case Lectura::Ninguna:
        ponerLugar(fuera);
        break;
    case Lectura::Error:
        return false;
    }
    avisarSiCambio(antes);
    return true;
}

CursorRegistros::CursorRegistros(const QString& ruta, QObject* parent)
    : QObject(parent), d_(std::make_unique<Datos>())
{
    d_->yo = this;
    d_->almacen = AlmacenRegistros::tomar(ruta);
    connect(d_->almacen, &AlmacenRegistros::filaAgregada, this, &CursorRegistros::tablaCambiada);
    connect(d_->almacen, &AlmacenRegistros::filaBorrada, this,
            [this](qint64 id) { d_->alBorrar(id); });
    connect(d_->almacen, &AlmacenRegistros::filasEscritas, this,
            [this](quint64 primera, const QList<qint64>& ids) { d_->alEscribir(primera, ids); });
    connect(d_->almacen, &AlmacenRegistros::falloEmpezado, this, [this] {
        // The rows handed over wait: the controls show the current row again.
        bool esperan = false;
        {
            std::lock_guard<std::mutex> cerrado(d_->candado);
            esperan = d_->entregada.has_value();
        }
        if (esperan && !d_->cursor.nueva)
            d_->mostrar();
    });
    d_->irAlExtremo(true);
    // The window connects to Reposition after building its binding.
    QMetaObject::invokeMethod(this, &CursorRegistros::Reposition, Qt::QueuedConnection);
}

CursorRegistros::~CursorRegistros()
{
    disconnect(d_->almacen, nullptr, this, nullptr);
    d_->conexion.cerrar();
    d_->almacen->soltar();
}

void CursorRegistros::AddNew()
{
    const Datos::Cursor antes = d_->cursor;
    d_->cursor.nueva = true;
    d_->avisarSiCambio(antes);
}

void CursorRegistros::Update(const Registro& fila)
{
    if (!d_->cursor.nueva)
        return;
    const Datos::Cursor antes = d_->cursor;
    d_->cursor.nueva = false;
    entregar({fila});
    // Back on the row that was current until the new one is in the file. The
    // bound controls keep the new row meanwhile, as they will show it then,
    // unless the file refuses rows now.
    if (d_->almacen->enFallo())
        d_->mostrar();
    d_->avisarSiCambio(antes);
}

void CursorRegistros::entregar(const std::vector<Registro>& filas)
{
    if (filas.empty())
        return;
    std::lock_guard<std::mutex> cerrado(d_->candado);
    quint64 numero = 0;
    for (const Registro& fila : filas)
        numero = d_->almacen->agregar(fila);
    d_->entregada.emplace(numero, filas.back());
    d_->irAEscrita = true;
}

bool CursorRegistros::MoveFirst() { return d_->irAlExtremo(true); }

bool CursorRegistros::MoveLast() { return d_->irAlExtremo(false); }

bool CursorRegistros::MoveNext() { return d_->paso(true); }

bool CursorRegistros::MovePrevious() { return d_->paso(false); }

bool CursorRegistros::Delete()
{
    // The store tells every binding of the file, this one included (alBorrar).
    return !hayActual() || d_->almacen->borrar(d_->cursor.id);
}

qint64 CursorRegistros::RecordCount() const { return d_->almacen->cuenta(); }

qint64 CursorRegistros::AbsolutePosition() const { return hayActual() ? d_->posicion() : -1; }

bool CursorRegistros::hayActual() const
{
    return d_->cursor.lugar == Datos::Lugar::Fila && !d_->cursor.nueva;
}

Registro CursorRegistros::actual() const { return hayActual() ? d_->fila : Registro(); }

QString CursorRegistros::estacionActual() const { return hayActual() ? d_->estacion : QString(); }

qint64 CursorRegistros::idActual() const { return hayActual() ? d_->cursor.id : -1; }

QString CursorRegistros::ruta() const { return d_->almacen->ruta(); }

AlmacenRegistros* CursorRegistros::almacen() const { return d_->almacen; }

int CursorRegistros::filasPendientes() const { return d_->almacen->pendientes(); }

void CursorRegistros::reintentarPendientes()
{
    d_->almacen->reintentar();
    d_->almacen->esperar();
}

} // namespace basestation
