#pragma once
// The import's window: which file goes into which store, a progress bar over
// the table's rows, what is happening, and a button that cancels the import
// (and closes the window once it has ended). Closing it cancels too: what was
// handed to the store stays there, and the next import goes on from it.

#include "basestation/importacion/importacion.h"

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace basestation {

class frmImportar : public QWidget {
    Q_OBJECT
public:
    explicit frmImportar(const QString& archivo, const QString& almacen = rutaRegistros(),
                         QWidget* parent = nullptr);
    ~frmImportar() override;

    // Asks for the Access file (from padre's menu) and imports it in a window of its own.
    static void elegirEImportar(QWidget* padre);
    // The file dialog's place (for tests): returns the chosen path or an empty text.
    using Elegir = std::function<QString(QWidget* padre)>;
    static void instalarElegir(Elegir elegir);

    const Importacion& importacion() const { return *importacion_; }

protected:
    void closeEvent(QCloseEvent* evento) override;

private slots:
    void cmdCancelar_clicked();
    void importacion_abierta(qint64 total, qint64 antes);
    void importacion_avance(qint64 hasta, qint64 total);
    void importacion_esperando(const QString& motivo);
    void importacion_terminada();

private:
    void crearControles(const QString& archivo, const QString& almacen);
    void conectarEventos();

    std::unique_ptr<Importacion> importacion_;
    QLabel* lblArchivo = nullptr;
    QLabel* lblDestino = nullptr;
    QProgressBar* prgAvance = nullptr;
    QLabel* lblEstado = nullptr;
    QPushButton* cmdCancelar = nullptr;
};

} // namespace basestation
