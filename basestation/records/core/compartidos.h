#pragma once
// What this process shares per record store: one object for each store, found
// by the store's key, made on first use and kept while someone uses it (the
// store's writer, the chart's index of its rows).

#include <QHash>
#include <QList>
#include <QString>

namespace basestation {

// The key of the store that ruta names: a server's URL as it is, a file's
// absolute path without . and .. (two spellings of one file share one key).
QString claveRuta(const QString& ruta);

// T knows its key: ruta() returns it.
template <class T> class Compartidos {
public:
    // The T of ruta's store, made by crear(clave) the first time; one user more.
    template <class Crear> T* tomar(const QString& ruta, Crear crear)
    {
        const QString clave = claveRuta(ruta);
        auto it = entradas_.find(clave);
        if (it == entradas_.end())
            it = entradas_.insert(clave, {crear(clave), 0});
        ++it->usuarios;
        return it->objeto;
    }
    // One user fewer; the users left.
    int soltar(const T* objeto)
    {
        Entrada* entrada = de(objeto);
        return entrada && entrada->usuarios > 0 ? --entrada->usuarios : 0;
    }
    int usuarios(const T* objeto) const
    {
        const auto it = entradas_.constFind(objeto->ruta());
        return it != entradas_.cend() && it->objeto == objeto ? it->usuarios : 0;
    }
    // objeto is no longer shared: the next tomar() of its key makes another.
    // Nothing happens when another object holds the key.
    void quitar(const T* objeto)
    {
        if (de(objeto))
            entradas_.remove(objeto->ruta());
    }
    QList<T*> todos() const
    {
        QList<T*> lista;
        for (const Entrada& entrada : entradas_)
            lista << entrada.objeto;
        return lista;
    }

private:
    struct Entrada {
        T* objeto = nullptr;
        int usuarios = 0;
    };
    Entrada* de(const T* objeto)
    {
        const auto it = entradas_.find(objeto->ruta());
        return it != entradas_.end() && it->objeto == objeto ? &*it : nullptr;
    }

    QHash<QString, Entrada> entradas_;
};

} // namespace basestation
