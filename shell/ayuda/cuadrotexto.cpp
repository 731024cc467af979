/*
 * Adapts a plain text editor, which separates lines with a single LF, to texts that use CR LF.
 * Lengths are counted as the caller sees them, two characters per break, and both typing and
 * pasting ask espacioLibre how much still fits.
 */
#include "cuadrotexto.h"

#include <QKeyEvent>
#include <QMimeData>

namespace shell {

namespace {
const QString kSalto = QStringLiteral("\r\n");

// "a\nb" has three characters here but counts as four, the length of "a\r\nb".
int longitudConSaltos(const QString& textoLlano)
{
    return int(textoLlano.size() + textoLlano.count(QLatin1Char('\n')));
}
} // namespace

CuadroTexto::CuadroTexto(QWidget* parent) : QPlainTextEdit(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A disabled box stays readable: dark grey on the usual white.
    QPalette p = palette();
    p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Active, QPalette::Base));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(96, 96, 96));
    setPalette(p);
}

QString CuadroTexto::text() const
{
    // The document keeps one paragraph per line; a break between them is CR LF.
    QString texto = toPlainText();
    texto.replace(QLatin1Char('\n'), kSalto);
    return texto;
}

void CuadroTexto::setText(const QString& texto) { setPlainText(texto); }

int CuadroTexto::espacioLibre() const
{
    if (maxLength_ <= 0)
        return -1;
    // The selection is about to be replaced, so its length is given back. selectedText separates
    // paragraphs with U+2029, which has to become LF to be counted as a break.
    const int ocupado = longitudConSaltos(toPlainText())
                        - longitudConSaltos(textCursor().selectedText().replace(
                            QChar::ParagraphSeparator, QLatin1Char('\n')));
    // setText may have exceeded the limit; the free space is then 0, since a negative result would
    // read as no limit.
    return qMax(0, maxLength_ - ocupado);
}

void CuadroTexto::keyPressEvent(QKeyEvent* evento)
{
    const bool salto = evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter;
    const int necesita = salto ? int(kSalto.size()) : int(evento->text().size());
    // Keys without printable text, such as the arrows or Backspace, pass even when the box is
    // full.
    const bool escribe = salto || (!evento->text().isEmpty() && evento->text().at(0).isPrint());
    const int libre = espacioLibre();
    if (escribe && libre >= 0 && necesita > libre) {
        // Accepted without being inserted, so the key does not travel on to the parent widget.
        evento->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(evento);
}

void CuadroTexto::insertFromMimeData(const QMimeData* origen)
{
    const int libre = espacioLibre();
    if (libre < 0 || !origen->hasText()) {
        QPlainTextEdit::insertFromMimeData(origen);
        return;
    }
    QString texto = origen->text();
    texto.replace(kSalto, QStringLiteral("\n"));
    QString cabe;
    int usado = 0;
    for (const QChar c : texto) {
        const int ancho = c == QLatin1Char('\n') ? int(kSalto.size()) : 1;
        // Stops before the first character that does not fit, so a break is not split: with 3
        // free, "ab\r\nc" inserts only "ab".
        if (usado + ancho > libre)
            break;
        cabe += c;
        usado += ancho;
    }
    QTextCursor cursor = textCursor();
    cursor.insertText(cabe);
    setTextCursor(cursor);
}

} // namespace shell
