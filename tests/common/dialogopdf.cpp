/*
 * Answers the print dialog with the choices set in its fields and sends the output to a PDF file,
 * whose pages paginasPdf can then count. It is installed from construction to destruction.
 */
#include "dialogopdf.h"

#include <QFile>
#include <QPrinter>
#include <QRegularExpression>

namespace pruebas {

DialogoPdf::DialogoPdf(const QString& pdf) : archivo(pdf) { shell::instalarDialogoImpresora(this); }

DialogoPdf::~DialogoPdf() { shell::instalarDialogoImpresora(nullptr); }

bool DialogoPdf::elegir(QWidget*, QPrinter& impresora, int flags)
{
    flagsVistos << flags;
    if (!aceptar)
        return false;
    impresora.setOutputFormat(QPrinter::PdfFormat);
    impresora.setOutputFileName(archivo);
    impresora.setFromTo(desde, hasta);
    impresora.setCopyCount(copias);
    return true;
}

int paginasPdf(const QString& archivo)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // Qt writes its page objects uncompressed: one "/Type /Page" each.
    static const QRegularExpression pagina(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    // The lookahead counts "/Type /Page" but not the page tree's "/Type /Pages". Latin-1 maps
    // every byte to one character, so binary streams do no harm.
    return int(QString::fromLatin1(f.readAll()).count(pagina));
}

} // namespace pruebas
