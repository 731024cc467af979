#include "basestation/records/core/modelotabla.h"
#include "basestation/records/core/almacen.h"
#include "basestation/records/core/registro.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace basestation {

ModeloTabla::ModeloTabla(const QString& ruta, QObject* parent, ViaSqlite via)
    : QAbstractTableModel(parent), ruta_(ruta), conexion_(QStringLiteral("registros-tabla"), via)
{ }

ModeloTabla::~ModeloTabla() = default;

QString ModeloTabla::sqlDe(const Sentencia& sentencia) const
{
    return QLatin1String(sentencia.en(forma_.servidor));
}

bool ModeloTabla::cargar()
{
    beginResetModel();
    columnas_.clear();
    tramos_.clear();
    huecos_ = false;
    inicios_.clear();
    filas_ = 0;
    paginas_.clear();
    // The store of the file usually knows the count already (the station windows
    // show it): counting a big table walks all of it.
    AlmacenRegistros* almacen = AlmacenRegistros::tomar(ruta_);
    qint64 cuenta = -1;
    quint64 generacion = 0;
    const bool legible = almacen->listo();
    if (legible) {
        forma_ = almacen->forma();
        // A server's other stations write all the time: its rows are counted in
        // the snapshot read here.
        if (!forma_.servidor) {
            generacion = almacen->generacion(true);
            cuenta = almacen->cuenta();
        }
    }
    bool bien = legible && (conexion_.abierta() || conexion_.abrir(ruta_, Apertura::Lectura))
                && conexion_.db().transaction();
    QSqlError error;
    if (bien) {
        // Ids, count and columns all come from the one snapshot of this transaction.
        QSqlQuery q(conexion_.db());
        q.setForwardOnly(true);
        // A server's transaction sees one snapshot only when asked to.
        if (forma_.servidor)
            bien = q.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
        qint64 menor = 1;
        qint64 mayor = 0;
        if (bien && forma_.conRowid) {
            bien = q.exec(sqlDe(kExtremos)) && q.next();
            menor = bien ? q.value(0).toLongLong() : 0;
            mayor = bien ? q.value(1).toLongLong() : -1;
            q.finish();
        }
        // The store's count holds for this snapshot only if nobody else wrote since.
        if (bien && (cuenta < 0 || almacen->generacion(true) != generacion || !forma_.conRowid)) {
            cuenta = conexion_.contarFilas(&error);
            bien = cuenta >= 0;
        }
        if (bien && !forma_.conRowid)
            mayor = cuenta;
        if (bien && !forma_.servidor)
            bien = q.exec(QLatin1String(kColumnasRegistros));
        if (bien) {
            if (forma_.servidor) {
                for (const char* campo : kNombresCampos)
                    columnas_ << QLatin1String(campo);
                // Who sent each row, beside what it says.
                columnas_ << QString::fromUtf8(kTituloEstacion);
            } else {
                const QSqlRecord registro = q.record();
                for (int c = 0; c < registro.count(); ++c)
                    columnas_ << registro.fieldName(c);
            }
            q.finish();
            bien = leerFilas(menor, mayor, cuenta);
        }
        if (!bien && !error.isValid())
            error = q.lastError();
        q = QSqlQuery();
        // Nothing was written: ending the read either way lets the log be reset.
        if (!conexion_.db().commit())
            conexion_.db().rollback();
    }
    if (error.isValid()) {
        conexion_.fallar(error);
        almacen->lecturaFallida(conexion_);
    } else if (!bien && forma_.servidor) {
        // A server's connection that failed may be gone: opened again next time.
        conexion_.cerrar();
    }
    almacen->soltar();
    if (!bien) {
        columnas_.clear();
        tramos_.clear();
        huecos_ = false;
        inicios_.clear();
        filas_ = 0;
    }
    endResetModel();
    return bien;
}

void ModeloTabla::usarFilas(const std::vector<qint64>& ids)
{
    beginResetModel();
    tramos_.clear();
    huecos_ = false;
    inicios_.clear();
    filas_ = 0;
    paginas_.clear();
    for (qint64 id : ids)
        agregarId(id);
    endResetModel();
}

bool ModeloTabla::leerFilas(qint64 menor, qint64 mayor, qint64 cuenta)
{
    if (cuenta <= 0)
        return true;
    if (mayor - menor + 1 == cuenta) {
        // No row was ever deleted in between: the ids follow from the places.
        tramos_.push_back({0, menor, cuenta});
        filas_ = cuenta;
        return true;
    }
    // Deleted rows left gaps: only the first page's start is known now; the
    // others are found when they are first read.
    huecos_ = true;
    menor_ = menor;
    mayor_ = mayor;
    filas_ = cuenta;
    inicios_[0] = menor;
    return true;
}

bool ModeloTabla::recorrerIds(const Sentencia& sql, qint64 primero, qint64 ultimo,
                              const std::function<bool(qint64)>& cada) const
{
    if (conexion_.sqlite().manejador()) {
        sqlite3_stmt* consulta = conexion_.sqlite().sentencia(sql.archivo);
        if (!consulta)
            return false;
        sqlite3_bind_int64(consulta, 1, primero);
        sqlite3_bind_int64(consulta, 2, ultimo);
        int rc = SQLITE_OK;
        bool seguir = true;
        while (seguir && (rc = sqlite3_step(consulta)) == SQLITE_ROW)
            seguir = cada(sqlite3_column_int64(consulta, 0));
        // A statement left stepping would hold the read.
        sqlite3_reset(consulta);
        return !seguir || rc == SQLITE_DONE;
    }
    QSqlQuery* consulta = conexion_.consulta(sqlDe(sql));
    if (!consulta)
        return false;
    QSqlQuery& q = *consulta;
    q.bindValue(0, primero);
    q.bindValue(1, ultimo);
    if (!q.exec())
        return false;
    bool seguir = true;
    while (seguir && q.next())
        seguir = cada(q.value(0).toLongLong());
    const bool bien = !q.lastError().isValid();
    q.finish();
    return bien;
}

bool ModeloTabla::caminar(qint64 desde, qint64 hasta) const
{
    const qint64 id = inicios_.at(desde);
    const qint64 meta = hasta * kFilasPorPagina;
    qint64 fila = desde * kFilasPorPagina;
    bool llego = false;
    const auto anotar = [&](qint64 i) {
        if (fila % kFilasPorPagina == 0)
            inicios_[fila / kFilasPorPagina] = i;
        llego = fila == meta;
        return !llego;
    };
    bool bien = false;
    if (hasta > desde) {
        bien = recorrerIds(kClavesDesde, id, mayor_, [&](qint64 i) {
            const bool seguir = anotar(i);
            ++fila;
            return seguir;
        });
    } else {
        bien = recorrerIds(kClavesAntes, id, menor_, [&](qint64 i) {
            --fila;
            return anotar(i);
        });
    }
    // Fewer ids than at the load: another program deleted rows since.
    return bien && llego;
}

bool ModeloTabla::caminarDesdeElFinal(qint64 hasta) const
{
    const qint64 meta = hasta * kFilasPorPagina;
    qint64 fila = filas_;
    bool llego = false;
    const bool bien = recorrerIds(kClavesHastaElFinal, mayor_, menor_, [&](qint64 i) {
        --fila;
        if (fila % kFilasPorPagina == 0)
            inicios_[fila / kFilasPorPagina] = i;
        llego = fila == meta;
        return !llego;
    });
    return bien && llego;
}

qint64 ModeloTabla::inicioDePagina(qint64 numero) const
{
    auto arriba = inicios_.lower_bound(numero);
    if (arriba != inicios_.end() && arriba->first == numero)
        return arriba->second;
    // The walk that passes the fewest ids: up from the known page below, down
    // from the known page above, or down from the last id.
    const qint64 fila = numero * kFilasPorPagina;
    auto abajo = std::prev(arriba); // page 0 is always known
    const qint64 desdeAbajo = fila - abajo->first * kFilasPorPagina;
    const qint64 desdeArriba
        = arriba != inicios_.end() ? arriba->first * kFilasPorPagina - fila : filas_;
    const qint64 desdeElFinal = filas_ - 1 - fila;
    bool bien = false;
    if (desdeElFinal < desdeAbajo && desdeElFinal < desdeArriba)
        bien = caminarDesdeElFinal(numero);
    else if (desdeArriba < desdeAbajo)
        bien = caminar(arriba->first, numero);
    else
        bien = caminar(abajo->first, numero);
    return bien ? inicios_.at(numero) : -1;
}

bool ModeloTabla::leerPaginaConHuecos(Pagina& p, QSqlError* error) const
{
    const qint64 inicio = inicioDePagina(p.numero);
    if (inicio < 0)
        return false;
    const int columnas = static_cast<int>(columnas_.size());
    const qint64 largo = std::min<qint64>(kFilasPorPagina, filas_ - p.numero * kFilasPorPagina);
    QSqlQuery* consulta = conexion_.consulta(sqlDe(kPaginaDesde));
    if (!consulta)
        return false;
    QSqlQuery& q = *consulta;
    q.bindValue(0, inicio);
    q.bindValue(1, mayor_);
    q.bindValue(2, largo);
    if (!q.exec()) {
        *error = q.lastError();
        return false;
    }
    const int hay = std::min(columnas, q.record().count() - 1);
    qint64 linea = 0;
    while (q.next() && linea < largo) {
        QString* celda = &p.celdas[static_cast<size_t>(linea) * size_t(columnas)];
        for (int c = 0; c < hay; ++c)
            celda[c] = q.value(c + 1).toString();
        ++linea;
    }
    const bool bien = !q.lastError().isValid();
    if (!bien)
        *error = q.lastError();
    // Each page is its own short read; a statement left open would hold the log.
    q.finish();
    return bien;
}

void ModeloTabla::agregarId(qint64 id)
{
    if (!tramos_.empty() && tramos_.back().primerId + tramos_.back().largo == id)
        ++tramos_.back().largo;
    else
        tramos_.push_back({filas_, id, 1});
    ++filas_;
}

qint64 ModeloTabla::idDeFila(qint64 fila) const
{
    auto it = std::upper_bound(tramos_.begin(), tramos_.end(), fila,
                               [](qint64 f, const Tramo& t) { return f < t.desde; });
    if (it == tramos_.begin())
        return -1;
    --it;
    return it->primerId + (fila - it->desde);
}

qint64 ModeloTabla::filaDeId(qint64 id) const
{
    auto it = std::upper_bound(tramos_.begin(), tramos_.end(), id,
                               [](qint64 i, const Tramo& t) { return i < t.primerId; });
    if (it == tramos_.begin())
        return -1;
    --it;
    return id < it->primerId + it->largo ? it->desde + (id - it->primerId) : -1;
}

const ModeloTabla::Pagina* ModeloTabla::pagina(qint64 numero) const
{
    ++reloj_;
    for (Pagina& p : paginas_) {
        if (p.numero == numero) {
            p.uso = reloj_;
            return &p;
        }
    }
    Pagina* lugar = nullptr;
    if (paginas_.size() < static_cast<size_t>(kPaginasGuardadas)) {
        paginas_.emplace_back();
        lugar = &paginas_.back();
    } else {
        lugar = &*std::min_element(paginas_.begin(), paginas_.end(),
                                   [](const Pagina& a, const Pagina& b) { return a.uso < b.uso; });
    }
    lugar->numero = numero;
    lugar->uso = reloj_;
    if (!leerPagina(*lugar)) {
        // Asked again at the next paint.
        lugar->numero = -1;
        lugar->uso = 0;
        return nullptr;
    }
    return lugar;
}

bool ModeloTabla::leerPagina(Pagina& p) const
{
    const qint64 primera = p.numero * kFilasPorPagina;
    const qint64 ultima = std::min(primera + kFilasPorPagina, filas_) - 1;
    const int columnas = static_cast<int>(columnas_.size());
    p.celdas.assign(static_cast<size_t>(kFilasPorPagina) * size_t(columnas), QString());
    if (!conexion_.abierta() && !conexion_.abrir(ruta_, Apertura::Lectura))
        return false;
    QSqlError error;
    // A page of a filter's rows may spread over much of the table: read its rows one by one.
    const bool dispersa = !huecos_ && idDeFila(ultima) - idDeFila(primera) > 4 * kFilasPorPagina;
    if (huecos_    ? leerPaginaConHuecos(p, &error)
        : dispersa ? leerFilasSueltas(p, primera, ultima, &error)
                   : leerTramo(p, primera, ultima, &error))
        return true;
    conexion_.anotar(error);
    // A server's connection that failed may be gone: opened again next time.
    conexion_.fallarConsulta(error);
    if (!conexion_.abierta() || conexion_.clase() != ClaseFallo::Danado)
        return false;
    // A damaged page of the file fails the whole read: each row on its own,
    // and the page is kept with the rows that could not be read left empty
    // (with gaps the page's ids are not known one by one: it stays empty).
    avisarFallo();
    if (!huecos_)
        leerFilasSueltas(p, primera, ultima, &error);
    return true;
}

bool ModeloTabla::leerTramo(Pagina& p, qint64 primera, qint64 ultima, QSqlError* error) const
{
    const qint64 desde = p.numero * kFilasPorPagina;
    const int columnas = static_cast<int>(columnas_.size());
    QSqlQuery* consulta = conexion_.consulta(forma_.conRowid ? sqlDe(kPaginaRegistros)
                                                             : QLatin1String(kPaginaSinRowid));
    if (!consulta)
        return false;
    QSqlQuery& q = *consulta;
    q.bindValue(0, idDeFila(primera));
    q.bindValue(1, idDeFila(ultima));
    if (!q.exec()) {
        *error = q.lastError();
        return false;
    }
    const int hay = std::min(columnas, q.record().count() - 1);
    while (q.next()) {
        // A row deleted since the load leaves its line empty.
        const qint64 fila = filaDeId(q.value(0).toLongLong());
        if (fila < primera || fila > ultima)
            continue;
        QString* celda = &p.celdas[static_cast<size_t>(fila - desde) * size_t(columnas)];
        for (int c = 0; c < hay; ++c)
            celda[c] = q.value(c + 1).toString();
    }
    const bool bien = !q.lastError().isValid();
    if (!bien)
        *error = q.lastError();
    // Each page is its own short read; a statement left open would hold the log.
    q.finish();
    return bien;
}

bool ModeloTabla::leerFilasSueltas(Pagina& p, qint64 primera, qint64 ultima, QSqlError* error) const
{
    bool todas = true;
    for (qint64 fila = primera; fila <= ultima; ++fila)
        todas = leerTramo(p, fila, fila, error) && todas;
    return todas;
}

void ModeloTabla::avisarFallo() const
{
    AlmacenRegistros* almacen = AlmacenRegistros::tomar(ruta_);
    almacen->lecturaFallida(conexion_);
    almacen->soltar();
}

int ModeloTabla::rowCount(const QModelIndex& padre) const
{
    if (padre.isValid())
        return 0;
    return static_cast<int>(std::min<qint64>(filas_, std::numeric_limits<int>::max()));
}

int ModeloTabla::columnCount(const QModelIndex& padre) const
{
    return padre.isValid() ? 0 : static_cast<int>(columnas_.size());
}

QVariant ModeloTabla::data(const QModelIndex& indice, int rol) const
{
    if (rol != Qt::DisplayRole || !indice.isValid() || indice.row() >= rowCount()
        || indice.column() >= columnCount())
        return QVariant();
    const Pagina* p = pagina(indice.row() / kFilasPorPagina);
    if (!p)
        return QVariant();
    const size_t lugar
        = static_cast<size_t>(indice.row() % kFilasPorPagina) * size_t(columnas_.size())
          + static_cast<size_t>(indice.column());
    return p->celdas[lugar];
}

QVariant ModeloTabla::headerData(int seccion, Qt::Orientation orientacion, int rol) const
{
    if (rol != Qt::DisplayRole)
        return QVariant();
    // The fixed first column carries no text.
    if (orientacion == Qt::Vertical || seccion < 0 || seccion >= columnas_.size())
        return QVariant();
    return columnas_.at(seccion);
}

Qt::ItemFlags ModeloTabla::flags(const QModelIndex& indice) const
{
    return indice.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace basestation
