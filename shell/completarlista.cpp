/*
 * Completes the text of a combo box to a list entry and keeps that list sorted. entradaCompletada
 * makes the choice; CompletarLista applies it whenever the text changes, and textoTrasPonerLista
 * predicts the outcome without touching the box. Setting a new text from code relies on the same
 * change signal, so conectarCompletarLista must have run first.
 */
#include "completarlista.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace shell {

namespace {

// Blanks only: a tab or a line end is a character like any other here.
QString sinBlancos(const QString& texto)
{
    qsizetype inicio = 0;
    qsizetype fin = texto.size();
    while (inicio < fin && texto.at(inicio) == QLatin1Char(' '))
        ++inicio;
    while (fin > inicio && texto.at(fin - 1) == QLatin1Char(' '))
        --fin;
    return texto.mid(inicio, fin - inicio);
}

} // namespace

// A single blank completes to nothing, but an empty text or two blanks begin every entry and give
// the first one. Otherwise outer blanks are dropped and case counts: " Mo" finds "Motor", "mo"
// does not.
int entradaCompletada(const QComboBox& cboLista, const QString& texto)
{
    if (texto == QLatin1String(" "))
        return -1;
    const QString tecleado = sinBlancos(texto);
    for (int i = 0; i < cboLista.count(); ++i) {
        const QString entrada = cboLista.itemText(i);
        if (tecleado.size() <= sinBlancos(entrada).size() && entrada.startsWith(tecleado))
            return i;
    }
    return -1;
}

void CompletarLista(QComboBox* cboLista)
{
    const QString texto = cboLista->currentText();
    const int i = entradaCompletada(*cboLista, texto);
    if (i < 0)
        return;
    // Setting the entry runs this function again through the signal. With entries free of outer
    // blanks it settles there: an earlier entry beginning with this one would already have been
    // chosen.
    const QString entrada = cboLista->itemText(i);
    // Setting the text it already holds is no change and does not come back
    // here; it is not set at all, since a text box lays out even that.
    if (entrada != texto)
        cboLista->setEditText(entrada);
    if (QLineEdit* edicion = cboLista->lineEdit())
        edicion->setSelection(0, int(entrada.size()));
}

QString textoTrasPonerLista(const QComboBox& cboLista, const QString& texto)
{
    if (cboLista.currentText() == texto)
        return texto;
    const int i = entradaCompletada(cboLista, texto);
    return i < 0 ? texto : cboLista.itemText(i);
}

void ponerTextoLista(QComboBox* cboLista, const QString& texto)
{
    // A new text is completed and selected by the signal it sends. The same text sends none, so
    // the selection is made below.
    if (cboLista->currentText() != texto) {
        cboLista->setEditText(texto);
        return;
    }
    QLineEdit* edicion = cboLista->lineEdit();
    if (edicion && cboLista->findText(texto, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        edicion->setSelection(0, int(texto.size()));
}

// Call it once for a box that is already editable: a second call would connect the type-ahead
// twice.
void conectarCompletarLista(QComboBox* cboLista)
{
    cboLista->setCompleter(nullptr);
    cboLista->setInsertPolicy(QComboBox::NoInsert);
    QObject::connect(cboLista, &QComboBox::editTextChanged, cboLista,
                     [cboLista] { CompletarLista(cboLista); });
}

void agregarEntradas(QComboBox* combo, const QStringList& entradas)
{
    const QString texto = combo->currentText();
    const QSignalBlocker bloqueo(combo);
    // A box that is not editable has no line edit; QSignalBlocker accepts the null pointer.
    const QSignalBlocker bloqueoEdicion(combo->lineEdit());
    for (const QString& entrada : entradas) {
        int lugar = 0;
        // The list must already be sorted, by character code. Adding "B" to "A", "C" stops at "C"
        // and inserts at 1; an equal entry is passed, so a duplicate is kept after it.
        while (lugar < combo->count() && combo->itemText(lugar) <= entrada)
            ++lugar;
        combo->insertItem(lugar, entrada);
    }
    if (combo->isEditable()) {
        combo->setCurrentIndex(-1);
        combo->setEditText(texto);
    }
}

} // namespace shell
