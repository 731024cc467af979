#pragma once
// A throw-away PostgreSQL cluster for one test program, made and ended by
// tests/servicios/servidorpg.py (initdb as an unprivileged user, a free
// loopback port, a socket in a temporary folder); stopped and removed when this
// object goes.

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace pruebas {

class ServidorDePrueba {
public:
    ServidorDePrueba();
    ~ServidorDePrueba();
    ServidorDePrueba(const ServidorDePrueba&) = delete;
    ServidorDePrueba& operator=(const ServidorDePrueba&) = delete;

    // Made and running; otherwise error() says why.
    bool listo() const { return !url_.isEmpty(); }
    const QString& error() const { return error_; }

    // The station's URL, password included.
    const QString& url() const { return url_; }
    // The same server with another user, password or database.
    QString url(const QString& usuario, const QString& clave, const QString& base) const;
    static QString clave();

    bool parar();
    bool arrancar();
    // Runs sql as the superuser in base; the rows, each a list of fields. An
    // error fails the calling test (error() says why) and returns none.
    QList<QStringList> sql(const QString& texto, const QString& base = QStringLiteral("registros"));

private:
    bool correr(const QStringList& argumentos, QString* salida = nullptr);

    QTemporaryDir carpeta_;
    QString url_;
    QString error_;
};

} // namespace pruebas
