#include "comun.h"

#include "shell/twips.h"
#include "shell/ventanas.h"

#include <QLabel>
#include <QPushButton>

namespace shell::ayuda {

void prepararVentana(QWidget* ventana, const QString& nombre, const QString& titulo, int ancho,
                     int alto, int left, int top)
{
    ventana->setObjectName(nombre);
    ventana->setWindowTitle(titulo);
    tamanoCliente(ventana, ancho, alto);
    situar(ventana, left, top);
}

QPushButton* crearBoton(QWidget* ventana, const QString& nombre, const QString& texto,
                        const Lugar& lugar)
{
    auto* boton = new QPushButton(texto, ventana);
    boton->setObjectName(nombre);
    colocar(boton, lugar.left, lugar.top, lugar.width, lugar.height);
    return boton;
}

QLabel* crearEtiqueta(QWidget* ventana, const QString& nombre, const Lugar& lugar,
                      const QString& texto)
{
    auto* etiqueta = new QLabel(texto, ventana);
    etiqueta->setObjectName(nombre);
    etiqueta->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    etiqueta->setWordWrap(true);
    colocar(etiqueta, lugar.left, lugar.top, lugar.width, lugar.height);
    return etiqueta;
}

QFont letra(qreal puntos)
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(puntos);
    return f;
}

QString unirLineas(const QStringList& lineas) { return lineas.join(QStringLiteral("\r\n")); }

void ocultarYMostrar(QWidget* ventana, const QString& otra)
{
    ventana->hide();
    mostrar(otra);
}

} // namespace shell::ayuda
