#pragma once
// Single-instance windows: each window is created at its first show, then only
// hidden and shown; its own close box destroys it, and the next show creates it anew.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace shell {

class Ventanas {
public:
    using Fabrica = std::function<QWidget*()>;

    static Ventanas& instancia();

    void registrar(const QString& nombre, Fabrica fabrica);
    // Loads the window if needed, then shows, raises and activates it.
    QWidget* mostrar(const QString& nombre);
    // The loaded instance, or nullptr when the window is not loaded.
    QWidget* cargada(const QString& nombre) const;

private:
    struct Entrada {
        Fabrica fabrica;
        QPointer<QWidget> ventana;
    };
    QHash<QString, Entrada> entradas_;
};

inline QWidget* mostrar(const QString& nombre) { return Ventanas::instancia().mostrar(nombre); }
inline QWidget* cargada(const QString& nombre) { return Ventanas::instancia().cargada(nombre); }

// What "Via Serial", "Via Internet" and every "&Aceptar" of the help windows do:
// hide this window, then show the other one (loading it if needed).
void ocultarYMostrar(QWidget* ventana, const QString& otra);

// The exit commands: end the program at once, no unload steps, nothing asked.
void terminarPrograma();
// Tests replace what ending the program does.
void instalarTerminar(std::function<void()> terminar);

} // namespace shell
