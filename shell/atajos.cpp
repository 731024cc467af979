#include "atajos.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace shell {

namespace {

class AtajosDelMenu final : public QObject {
public:
    explicit AtajosDelMenu(QWidget* ventana) : QObject(ventana), ventana_(ventana) { }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (evento->type() == QEvent::ShortcutOverride) {
            const QKeySequence tecla(static_cast<QKeyEvent*>(evento)->keyCombination());
            for (const QAction* a : ventana_->findChildren<QAction*>())
                if (!a->shortcut().isEmpty() && a->shortcut() == tecla) {
                    // Left unaccepted, the key goes on to the menu's shortcut.
                    evento->ignore();
                    return true;
                }
        }
        return QObject::eventFilter(objeto, evento);
    }

private:
    QWidget* ventana_;
};

} // namespace

void atajosDelMenu(QWidget* ventana)
{
    auto* filtro = new AtajosDelMenu(ventana);
    for (QLineEdit* caja : ventana->findChildren<QLineEdit*>())
        caja->installEventFilter(filtro);
    // An unaccepted override goes on to the combo box, which hands it straight
    // to its line edit again, past the filter: the box is filtered too.
    for (QComboBox* caja : ventana->findChildren<QComboBox*>())
        caja->installEventFilter(filtro);
}

} // namespace shell
