#include "basestation/records/core/sentencias.h"

namespace basestation {

namespace {

QString nombreClave(ClaveFilas clave)
{
    switch (clave) {
    case ClaveFilas::Rowid:
        return QStringLiteral("rowid");
    case ClaveFilas::Lugar:
        return QStringLiteral("_fila");
    case ClaveFilas::Id:
        break;
    }
    return QStringLiteral("Id");
}

// A selection's statement: what it reads, then its conditions joined by AND.
struct Condiciones {
    std::string sql;
    QList<QVariant> valores;
    std::string donde;

    void agregar(const std::string& condicion, std::optional<QVariant> valor = std::nullopt)
    {
        donde += (donde.empty() ? " WHERE " : " AND ") + condicion;
        if (valor)
            valores << *valor;
    }
    SqlSeleccion terminar(const std::string& orden) const { return {sql + donde + orden, valores}; }
};

} // namespace

QString pasoRegistros(Paso paso, ClaveFilas clave, const std::array<bool, kCampos>& campos)
{
    const QString k = nombreClave(clave);
    QString texto = QStringLiteral("SELECT ") + k;
    for (size_t c = 0; c < campos.size(); ++c)
        texto += QStringLiteral(", ")
                 + (campos[c] ? QLatin1String(kNombresCampos[c]) : QLatin1String("NULL"));
    // A server's row says who sent it.
    if (clave == ClaveFilas::Id)
        texto += QStringLiteral(", Estacion");
    texto += clave == ClaveFilas::Lugar
                 ? QStringLiteral(" FROM (SELECT row_number() OVER () AS _fila, * FROM Registros) ")
                 : QStringLiteral(" FROM Registros ");
    switch (paso) {
    case Paso::Primera:
        return texto + QStringLiteral("ORDER BY %1 LIMIT 1").arg(k);
    case Paso::Ultima:
        return texto + QStringLiteral("ORDER BY %1 DESC LIMIT 1").arg(k);
    case Paso::Siguiente:
        return texto + QStringLiteral("WHERE %1 > ? ORDER BY %1 LIMIT 1").arg(k);
    case Paso::Desde:
        return texto + QStringLiteral("WHERE %1 >= ? ORDER BY %1 LIMIT 1").arg(k);
    case Paso::Anterior:
        break;
    }
    return texto + QStringLiteral("WHERE %1 < ? ORDER BY %1 DESC LIMIT 1").arg(k);
}

SqlSeleccion seleccionArchivo(const SeleccionRegistros& seleccion, Columnas columnas)
{
    Condiciones c;
    c.sql = columnas == Columnas::Clave   ? "SELECT rowid FROM Registros"
            : columnas == Columnas::Todas ? "SELECT rowid, * FROM Registros"
                                          : "SELECT * FROM Registros";
    // The range of keys first (SQLite then reads only it), the cheap
    // comparisons of stored text next, the reader's own condition last.
    if (seleccion.desde)
        c.agregar("rowid >= ?", QVariant::fromValue<qint64>(*seleccion.desde));
    if (seleccion.hasta)
        c.agregar("rowid <= ?", QVariant::fromValue<qint64>(*seleccion.hasta));
    if (!seleccion.motor.isEmpty())
        c.agregar("Motor = ?", seleccion.motor);
    if (!seleccion.alarma.isEmpty())
        c.agregar("Alarma = ?", seleccion.alarma);
    if (seleccion.pasa)
        c.agregar("pasa(rowid)");
    return c.terminar(" ORDER BY rowid");
}

SqlSeleccion seleccionServidor(const SeleccionRegistros& seleccion, Columnas columnas)
{
    Condiciones c;
    // The export takes the five fields, then the server's key and the station
    // that wrote the row (the key the station made for it is left out).
    c.sql = columnas == Columnas::Clave
                ? "SELECT Id FROM Registros"
                : "SELECT Motor AS \"Motor\", Fecha AS \"Fecha\", Temperatura AS \"Temperatura\", "
                  "Alarma AS \"Alarma\", Hora AS \"Hora\", Id AS \"Id\", Estacion AS \"Estacion\", "
                  // Read through the row as a whole: a table made before the
                  // column was kept, and not altered, has none.
                  "extract(epoch FROM (to_jsonb(Registros) ->> 'registrado')::timestamptz) "
                  "FROM Registros";
    // $1 is the last key read: each page starts after the one before.
    c.agregar("Id > $1::bigint",
              QVariant::fromValue<qint64>(seleccion.desde ? *seleccion.desde - 1 : 0));
    const auto numerada = [&c](const char* sql, const QVariant& valor) {
        c.agregar(sql + std::to_string(c.valores.size() + 1), valor);
    };
    if (seleccion.hasta)
        numerada("Id <= $", QVariant::fromValue<qint64>(*seleccion.hasta));
    if (!seleccion.motor.isEmpty())
        numerada("Motor = $", seleccion.motor);
    if (!seleccion.alarma.isEmpty())
        numerada("Alarma = $", seleccion.alarma);
    if (!seleccion.estacion.isEmpty())
        numerada("Estacion = $", seleccion.estacion);
    return c.terminar(" ORDER BY Id LIMIT " + std::to_string(kFilasPorLectura));
}

} // namespace basestation
