#pragma once
// The grid of the record table, for tables of any size. A QTableView keeps
// eight bytes per row in its vertical header (80 MB for ten million rows), so
// the view here holds only the rows that fit on the screen, and a scroll bar of
// its own (vsbFilas) walks the whole table; keys and the wheel move through the
// whole table as in any grid.

#include <QAbstractTableModel>
#include <QWidget>

class QScrollBar;
class QTableView;

namespace basestation {

class ModeloTabla;

// The rows primera .. primera+alto-1 of a ModeloTabla, as rows 0 .. alto-1.
class ModeloVentana : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ModeloVentana(ModeloTabla* tabla, QObject* parent = nullptr);

    void setVentana(qint64 primera, int alto);
    qint64 primera() const { return primera_; }

    int rowCount(const QModelIndex& padre = QModelIndex()) const override;
    int columnCount(const QModelIndex& padre = QModelIndex()) const override;
    QVariant data(const QModelIndex& indice, int rol = Qt::DisplayRole) const override;
    QVariant headerData(int seccion, Qt::Orientation orientacion,
                        int rol = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;

private:
    ModeloTabla* tabla_ = nullptr;
    qint64 primera_ = 0;
    int alto_ = 0;
};

class GrillaRegistros : public QWidget {
    Q_OBJECT
public:
    explicit GrillaRegistros(ModeloTabla* tabla, QWidget* parent = nullptr);

    QTableView* tabla() const { return fgrTabla; }
    // The table's row shown at the top, and the current one (-1: none).
    qint64 primeraFila() const;
    qint64 filaActual() const { return actual_; }
    // Makes fila current and brings it into view.
    void irA(qint64 fila);

protected:
    void resizeEvent(QResizeEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private slots:
    void vsbFilas_valueChanged(int valor);

private:
    void ajustar();
    void mostrarActual();
    int filasEnteras() const;
    bool tecla(int codigo, Qt::KeyboardModifiers modificadores);

    ModeloTabla* modelo_ = nullptr;
    ModeloVentana* ventana_ = nullptr;
    QTableView* fgrTabla = nullptr;
    QScrollBar* vsbFilas = nullptr;
    qint64 actual_ = -1;
};

} // namespace basestation
