#include "basestation/records/enlace.h"
#include "basestation/records/almacen.h"
#include "basestation/records/basededatos.h"
#include "basestation/records/cajas.h"

#include "shell/avisos.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QSqlQuery>

#include <array>
#include <limits>
#include <optional>

namespace basestation {

namespace {

constexpr int kCampos = 5;

QString& campoDe(Registro& r, int campo)
{
    switch (static_cast<Campo>(campo)) {
    case Campo::Motor:
        return r.Motor;
    case Campo::Fecha:
        return r.Fecha;
    case Campo::Temperatura:
        return r.Temperatura;
    case Campo::Alarma:
        return r.Alarma;
    case Campo::Hora:
        break;
    }
    return r.Hora;
}

const QString kSelect
    = QStringLiteral("SELECT rowid, Motor, Fecha, Temperatura, Alarma, Hora FROM Registros ");

} // namespace

struct EnlaceRegistros::Datos {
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

    EnlaceRegistros* yo = nullptr;
    AlmacenRegistros* almacen = nullptr;
    QString conexion;
    QSqlDatabase db;
    std::optional<QSqlQuery> primera, ultima, siguiente, desde, anterior;

    Cursor cursor;
    Registro fila;
    // Rows before the row (or the deleted row's place), valid for one generation
    // of the file; appends of this process never change it, deletes adjust it.
    qint64 pos = -1;
    bool posConocida = false;
    quint64 genPos = 0;

    std::array<QPointer<QLineEdit>, kCampos> controles;

    bool conectar();
    void desconectar();
    Lectura leer(QSqlQuery& q, std::optional<qint64> id, qint64* idLeido, Registro* leido);
    Lectura leer(std::optional<QSqlQuery>& q, std::optional<qint64> id, qint64* idLeido,
                 Registro* leido);
    void ponerFila(qint64 id, const Registro& r, std::optional<qint64> nuevaPos, quint64 gen);
    void ponerLugar(Lugar lugar);
    bool posValida(quint64 gen) const { return posConocida && genPos == gen; }
    qint64 posicion();
    void mostrar();
    void irAlExtremo(bool primero);
    void paso(bool adelante);
    void alBorrar(qint64 id);
    void avisarSiCambio(const Cursor& antes);
};

bool EnlaceRegistros::Datos::conectar()
{
    if (primera)
        return true;
    if (!almacen->listo())
        return false;
    if (!db.isOpen()) {
        desconectar();
        db = abrirBaseRegistros(almacen->ruta(), conexion);
        if (!db.isOpen())
            return false;
    }
    std::optional<QSqlQuery>* consultas[] = {&primera, &ultima, &siguiente, &desde, &anterior};
    const QString textos[] = {
        kSelect + QStringLiteral("ORDER BY rowid LIMIT 1"),
        kSelect + QStringLiteral("ORDER BY rowid DESC LIMIT 1"),
        kSelect + QStringLiteral("WHERE rowid > ? ORDER BY rowid LIMIT 1"),
        kSelect + QStringLiteral("WHERE rowid >= ? ORDER BY rowid LIMIT 1"),
        kSelect + QStringLiteral("WHERE rowid < ? ORDER BY rowid DESC LIMIT 1"),
    };
    for (int i = 0; i < 5; ++i) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(textos[i])) {
            for (auto* c : consultas)
                c->reset();
            return false;
        }
        *consultas[i] = std::move(q);
    }
    return true;
}

void EnlaceRegistros::Datos::desconectar()
{
    for (auto* c : {&primera, &ultima, &siguiente, &desde, &anterior})
        c->reset();
    if (db.isValid()) {
        db = QSqlDatabase();
        cerrarBaseRegistros(conexion);
    }
}

EnlaceRegistros::Datos::Lectura EnlaceRegistros::Datos::leer(std::optional<QSqlQuery>& q,
                                                             std::optional<qint64> id,
                                                             qint64* idLeido, Registro* leido)
{
    if (!conectar())
        return Lectura::Error;
    return leer(*q, id, idLeido, leido);
}

EnlaceRegistros::Datos::Lectura EnlaceRegistros::Datos::leer(QSqlQuery& q, std::optional<qint64> id,
                                                             qint64* idLeido, Registro* leido)
{
    if (id)
        q.bindValue(0, *id);
    if (!q.exec())
        return Lectura::Error;
    Lectura resultado = Lectura::Ninguna;
    if (q.next()) {
        *idLeido = q.value(0).toLongLong();
        for (int c = 0; c < kCampos; ++c)
            campoDe(*leido, c) = q.value(c + 1).toString();
        resultado = Lectura::Fila;
    }
    // A statement left open would hold a read snapshot of the file.
    q.finish();
    return resultado;
}

void EnlaceRegistros::Datos::ponerFila(qint64 id, const Registro& r, std::optional<qint64> nuevaPos,
                                       quint64 gen)
{
    cursor = {Lugar::Fila, id, false};
    fila = r;
    posConocida = nuevaPos.has_value();
    pos = nuevaPos.value_or(-1);
    genPos = gen;
    mostrar();
}

void EnlaceRegistros::Datos::ponerLugar(Lugar lugar)
{
    cursor = {lugar, -1, false};
    fila = Registro();
    posConocida = false;
    mostrar();
}

qint64 EnlaceRegistros::Datos::posicion()
{
    const quint64 gen = almacen->generacion();
    if (!posValida(gen)) {
        pos = almacen->contarAntes(cursor.id);
        posConocida = true;
        genPos = gen;
    }
    return pos;
}

void EnlaceRegistros::Datos::mostrar()
{
    if (cursor.nueva)
        return;
    for (int c = 0; c < kCampos; ++c)
        ponerTexto(controles[size_t(c)],
                   cursor.lugar == Lugar::Fila ? campoDe(fila, c) : QString());
}

void EnlaceRegistros::Datos::alBorrar(qint64 id)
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

void EnlaceRegistros::Datos::avisarSiCambio(const Cursor& antes)
{
    if (antes.visto() != cursor.visto())
        emit yo->Reposition();
}

EnlaceRegistros::EnlaceRegistros(const QString& ruta, QObject* parent)
    : QObject(parent), d_(std::make_unique<Datos>())
{
    d_->yo = this;
    d_->almacen = AlmacenRegistros::tomar(ruta);
    d_->conexion = nombreConexionRegistros(QStringLiteral("registros-enlace"));
    connect(d_->almacen, &AlmacenRegistros::filaAgregada, this, &EnlaceRegistros::tablaCambiada);
    connect(d_->almacen, &AlmacenRegistros::filaBorrada, this,
            [this](qint64 id) { d_->alBorrar(id); });
    d_->irAlExtremo(true);
    // The window connects to Reposition after building its binding.
    QMetaObject::invokeMethod(this, &EnlaceRegistros::Reposition, Qt::QueuedConnection);
}

EnlaceRegistros::~EnlaceRegistros()
{
    disconnect(d_->almacen, nullptr, this, nullptr);
    d_->desconectar();
    d_->almacen->soltar();
}

void EnlaceRegistros::enlazar(Campo campo, QLineEdit* control)
{
    auto& lugar = d_->controles[static_cast<size_t>(campo)];
    if (lugar == control)
        return;
    lugar = control;
    if (!control)
        return;
    control->setMaxLength(std::numeric_limits<int>::max());
    ponerTexto(control, hayActual() ? campoDe(d_->fila, static_cast<int>(campo)) : QString());
}

void EnlaceRegistros::AddNew() { empezarFila(true); }

void EnlaceRegistros::empezarFila(bool vaciarCajas)
{
    const Datos::Cursor antes = d_->cursor;
    d_->cursor.nueva = true;
    if (vaciarCajas) {
        for (auto& control : d_->controles)
            ponerTexto(control, QString());
    }
    d_->avisarSiCambio(antes);
}

void EnlaceRegistros::Update()
{
    if (!d_->cursor.nueva)
        return;
    Registro r;
    for (int c = 0; c < kCampos; ++c) {
        if (d_->controles[size_t(c)])
            campoDe(r, c) = d_->controles[size_t(c)]->text();
    }
    const Datos::Cursor antes = d_->cursor;
    d_->cursor.nueva = false;
    const qint64 id = d_->almacen->agregar(r);
    if (id >= 0) {
        // The binding stands on the row it wrote, the last one. The boxes show
        // it already, so nothing is laid out again.
        const qint64 cuenta = d_->almacen->cuentaConocida();
        d_->ponerFila(id, r, cuenta > 0 ? std::optional<qint64>(cuenta - 1) : std::nullopt,
                      d_->almacen->generacionConocida());
    } else {
        d_->mostrar(); // kept for later: back on the row that was current
    }
    d_->avisarSiCambio(antes);
}

void EnlaceRegistros::Datos::irAlExtremo(bool primero)
{
    const Cursor antes = cursor;
    const quint64 gen = almacen->generacion();
    qint64 id = -1;
    Registro r;
    switch (leer(primero ? primera : ultima, std::nullopt, &id, &r)) {
    case Lectura::Fila:
        ponerFila(id, r, primero ? 0 : almacen->cuenta() - 1, gen);
        break;
    case Lectura::Ninguna:
        ponerLugar(primero ? Lugar::Antes : Lugar::Despues);
        break;
    case Lectura::Error:
        return;
    }
    avisarSiCambio(antes);
}

void EnlaceRegistros::Datos::paso(bool adelante)
{
    const Cursor antes = cursor;
    // Stepping back from past an end comes to the row at that end; stepping on
    // past it leaves the binding where it is (dropping a started row).
    const Lugar vuelta = adelante ? Lugar::Antes : Lugar::Despues;
    const Lugar fuera = adelante ? Lugar::Despues : Lugar::Antes;
    if (antes.lugar == vuelta) {
        irAlExtremo(adelante);
        return;
    }
    if (antes.lugar == fuera) {
        cursor.nueva = false;
        mostrar();
        avisarSiCambio(antes);
        return;
    }
    const quint64 gen = almacen->generacion();
    const bool valida = posValida(gen);
    // After a delete the row that took the deleted one's place comes next.
    const bool enFila = antes.lugar == Lugar::Fila;
    const qint64 salto = adelante ? (enFila ? 1 : 0) : -1;
    qint64 id = -1;
    Registro r;
    switch (leer(adelante ? (enFila ? siguiente : desde) : anterior, antes.id, &id, &r)) {
    case Lectura::Fila:
        ponerFila(id, r, valida ? std::optional<qint64>(pos + salto) : std::nullopt, gen);
        break;
    case Lectura::Ninguna:
        ponerLugar(fuera);
        break;
    case Lectura::Error:
        return;
    }
    avisarSiCambio(antes);
}

void EnlaceRegistros::MoveFirst() { d_->irAlExtremo(true); }

void EnlaceRegistros::MoveLast() { d_->irAlExtremo(false); }

void EnlaceRegistros::MoveNext() { d_->paso(true); }

void EnlaceRegistros::MovePrevious() { d_->paso(false); }

void EnlaceRegistros::Delete()
{
    if (!hayActual())
        return;
    QString motivo;
    // The store tells every binding of the file, this one included (alBorrar).
    if (!d_->almacen->borrar(d_->cursor.id, &motivo)) {
        shell::avisar(nullptr,
                      QStringLiteral("No se pudo eliminar el registro del archivo\n%1\n\n"
                                     "Motivo: %2.\n\nEl registro sigue en la tabla.")
                          .arg(QDir::toNativeSeparators(ruta()), motivo),
                      QStringLiteral("Registros"));
    }
}

qint64 EnlaceRegistros::RecordCount() const { return d_->almacen->cuenta(); }

qint64 EnlaceRegistros::AbsolutePosition() const { return hayActual() ? d_->posicion() : -1; }

bool EnlaceRegistros::hayActual() const
{
    return d_->cursor.lugar == Datos::Lugar::Fila && !d_->cursor.nueva;
}

Registro EnlaceRegistros::actual() const { return hayActual() ? d_->fila : Registro(); }

qint64 EnlaceRegistros::idActual() const { return hayActual() ? d_->cursor.id : -1; }

QString EnlaceRegistros::ruta() const { return d_->almacen->ruta(); }

int EnlaceRegistros::filasPendientes() const { return d_->almacen->pendientes(); }

void EnlaceRegistros::reintentarPendientes() { d_->almacen->reintentar(); }

} // namespace basestation
