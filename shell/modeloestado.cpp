#include "modeloestado.h"

namespace shell {

ModeloEstado::ModeloEstado(QObject* parent) : QAbstractListModel(parent)
{
    lineas_.reserve(kLineas);
}

QString ModeloEstado::textoGuardado(const QString& linea)
{
    if (linea.size() <= kLargo)
        return linea;
    return linea.left(kLargo) + QStringLiteral("… [%1 caracteres en total]").arg(linea.size());
}

void ModeloEstado::agregar(const QString& linea)
{
    Linea nueva{textoGuardado(linea), linea.size() > kLargo};
    if (lineas_.size() < size_t(kLineas)) {
        beginInsertRows(QModelIndex(), filas_, filas_);
        lineas_.push_back(std::move(nueva));
        ++filas_;
        endInsertRows();
        return;
    }
    // The oldest line goes; its slot becomes the end of the ring.
    beginRemoveRows(QModelIndex(), 0, 0);
    const size_t lugar = primera_;
    lineas_[lugar] = Linea();
    primera_ = (primera_ + 1) % lineas_.size();
    --filas_;
    endRemoveRows();
    beginInsertRows(QModelIndex(), filas_, filas_);
    lineas_[lugar] = std::move(nueva);
    ++filas_;
    endInsertRows();
}

const ModeloEstado::Linea& ModeloEstado::linea(int fila) const
{
    return lineas_[(primera_ + size_t(fila)) % lineas_.size()];
}

bool ModeloEstado::cortada(int fila) const
{
    return fila >= 0 && fila < filas_ && linea(fila).cortada;
}

int ModeloEstado::rowCount(const QModelIndex& padre) const { return padre.isValid() ? 0 : filas_; }

QVariant ModeloEstado::data(const QModelIndex& indice, int rol) const
{
    if (!indice.isValid() || indice.row() >= filas_ || rol != Qt::DisplayRole)
        return QVariant();
    return linea(indice.row()).texto;
}

} // namespace shell
