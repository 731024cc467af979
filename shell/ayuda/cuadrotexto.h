#pragma once

#include <QPlainTextEdit>

namespace shell {

// A multi-line text box whose line breaks are CR LF: setText("a\r\nb") shows two
// lines and text() gives "a\r\nb" back. Typing and pasting stop at maxLength;
// the program's own setText is never cut.
class CuadroTexto : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)
public:
    explicit CuadroTexto(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& texto);
    int maxLength() const { return maxLength_; }
    void setMaxLength(int caracteres) { maxLength_ = caracteres; }

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void insertFromMimeData(const QMimeData* origen) override;

private:
    // Characters that may still be typed in place of the selection; -1: no limit.
    int espacioLibre() const;

    int maxLength_ = 0; // 0: no limit
};

} // namespace shell
