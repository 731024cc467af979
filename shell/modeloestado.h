#pragma once
// The lines of a status list: the most recent kLineas, in a ring, the oldest
// dropped first. A line keeps its first kLargo characters; a longer one shows
// them followed by a mark of its whole length. Memory stays bounded however
// long or many the lines that come (a flood of reads is a line per read).

#include <QAbstractListModel>
#include <QString>

#include <vector>

namespace shell {

class ModeloEstado : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kLineas = 5000;
    static constexpr int kLargo = 1024;

    explicit ModeloEstado(QObject* parent = nullptr);

    // Appends a line at the end, dropping the oldest when the ring is full.
    void agregar(const QString& linea);

    // The line as kept: the whole of a short one, or its first kLargo
    // characters and the mark.
    static QString textoGuardado(const QString& linea);
    // Whether a line's kept text is cut.
    bool cortada(int fila) const;

    int rowCount(const QModelIndex& padre = QModelIndex()) const override;
    QVariant data(const QModelIndex& indice, int rol = Qt::DisplayRole) const override;

private:
    struct Linea {
        QString texto; // as shown: whole, or cut and marked
        bool cortada = false;
    };
    const Linea& linea(int fila) const;

    std::vector<Linea> lineas_;
    size_t primera_ = 0; // slot of the oldest line, once the ring is full
    int filas_ = 0;
};

} // namespace shell
