/*
 * Drives the type-ahead of an editable combo box, in which a text that begins an entry is replaced
 * by the first such entry, selected whole. Before each test or data row a new box gets three
 * entries and the completion is connected to it. The test then types keys or sets the text from
 * the program, and compares the resulting text, the selection and, in some tests, how often the
 * box reported a change. Typing and setting differ: keys arrive one at a time, so a completion can
 * run between two of them.
 */
#include "shell/completarlista.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestCompletarLista : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { caja_.reset(); }
    void teclear_data();
    void teclear();
    void fijarTexto_data();
    void fijarTexto();
    void fijarOtraVez_data();
    void fijarOtraVez();
    void borrarTodo();
    void sinReentradaSinFin();
    void entradasOrdenadasSinTocarElTexto();

private:
    // Made anew by init and dropped by cleanup around each test function and data row, so no text
    // or selection carries over.
    std::unique_ptr<QComboBox> caja_;
};

void TestCompletarLista::init()
{
    caja_ = std::make_unique<QComboBox>();
    caja_->setEditable(true);
    // The order of the entries decides which completion wins: "Mo" begins all three and yields
    // Motor1.
    shell::agregarEntradas(caja_.get(), {QStringLiteral("Motor1"), QStringLiteral("Motor2"),
                                         QStringLiteral("Motor3")});
    shell::conectarCompletarLista(caja_.get());
    caja_->show();
    // A failure in init keeps QtTest from running the test function that follows.
    QVERIFY(QTest::qWaitForWindowExposed(caja_.get()));
}

void TestCompletarLista::teclear_data()
{
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("seleccion");
    QTest::newRow("M") << "M"
                       << "Motor1"
                       << "Motor1";
    // o replaces the selected completion and matches nothing.
    QTest::newRow("M luego o") << "Mo"
                               << "o"
                               << "";
    // A single blank stays as typed, but a second one turns the text into the first entry, the
    // same answer an emptied box gets in borrarTodo.
    QTest::newRow("un blanco") << " "
                               << " "
                               << "";
    QTest::newRow("dos blancos") << "  "
                                 << "Motor1"
                                 << "Motor1";
    // Matching respects case: "m" begins no entry here.
    QTest::newRow("minuscula") << "m"
                               << "m"
                               << "";
}

void TestCompletarLista::teclear()
{
    QFETCH(QString, teclas);
    QFETCH(QString, texto);
    QFETCH(QString, seleccion);
    // The keys go in one by one. "M" becomes Motor1, selected whole, so the "o" that follows
    // overwrites all of it and leaves "o". Set in one piece, as in fijarTexto, "Mo" gives Motor1.
    QTest::keyClicks(caja_->lineEdit(), teclas);
    QCOMPARE(caja_->currentText(), texto);
    QCOMPARE(caja_->lineEdit()->selectedText(), seleccion);
    // With nothing selected QLineEdit reports -1 as the selection start, so the position is
    // compared only where a selection is expected.
    if (!seleccion.isEmpty())
        QCOMPARE(caja_->lineEdit()->selectionStart(), 0);
}

void TestCompletarLista::fijarTexto_data()
{
    QTest::addColumn<QString>("fijado");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("todoSeleccionado");
    QTest::newRow("prefijo") << "Mo"
                             << "Motor1" << true;
    QTest::newRow("entrada entera") << "Motor3"
                                    << "Motor3" << true;
    // Blanks around the text are ignored in the search and gone from the result.
    QTest::newRow("con blancos") << "  Motor2 "
                                 << "Motor2" << true;
    QTest::newRow("un blanco") << " "
                               << " " << false;
    QTest::newRow("dos blancos") << "  "
                                 << "Motor1" << true;
    QTest::newRow("Motor4") << "Motor4"
                            << "Motor4" << false;
    QTest::newRow("motor1") << "motor1"
                            << "motor1" << false;
    // The text must begin the entry and not the reverse: Motor1 begins "Motor11", yet the text
    // stays as it was set.
    QTest::newRow("mas largo") << "Motor11"
                               << "Motor11" << false;
}

void TestCompletarLista::fijarTexto()
{
    QFETCH(QString, fijado);
    QFETCH(QString, texto);
    QFETCH(bool, todoSeleccionado);
    // What the box will show is known before it is set.
    QCOMPARE(shell::textoTrasPonerLista(*caja_, fijado), texto);
    caja_->setEditText(fijado);
    QCOMPARE(caja_->currentText(), texto);
    QCOMPARE(caja_->lineEdit()->selectedText(), todoSeleccionado ? texto : QString());
}

void TestCompletarLista::fijarOtraVez_data()
{
    QTest::addColumn<QString>("fijado");
    QTest::addColumn<QString>("seleccion");
    QTest::newRow("entrada") << "Motor2"
                             << "Motor2";
    // A text no entry completes is left as it stands, unselected, as the
    // type-ahead leaves it.
    QTest::newRow("Motor4") << "Motor4"
                            << "";
}

void TestCompletarLista::fijarOtraVez()
{
    // The program sets the text the box holds (the next telegram names the same
    // motor) after the operator moved the cursor: no change, nothing laid out,
    // and the box as the type-ahead leaves it.
    QFETCH(QString, fijado);
    QFETCH(QString, seleccion);
    shell::ponerTextoLista(caja_.get(), fijado);
    QCOMPARE(caja_->currentText(), fijado);
    // Moving the cursor drops the selection, so a selection found later was made by the second
    // ponerTextoLista.
    caja_->lineEdit()->setCursorPosition(2);
    // Connected after the first set, so only the changes from here on are counted.
    QSignalSpy cambios(caja_.get(), &QComboBox::editTextChanged);
    QCOMPARE(shell::textoTrasPonerLista(*caja_, fijado), fijado);
    shell::ponerTextoLista(caja_.get(), fijado);
    QCOMPARE(cambios.size(), 0);
    QCOMPARE(caja_->currentText(), fijado);
    QCOMPARE(caja_->lineEdit()->selectedText(), seleccion);
    // A different text runs the type-ahead as ever.
    shell::ponerTextoLista(caja_.get(), QStringLiteral("Motor3"));
    // One change, not two: Motor3 is already a whole entry, so completing it alters nothing. In
    // sinReentradaSinFin "M" takes two.
    QCOMPARE(cambios.size(), 1);
    QCOMPARE(caja_->lineEdit()->selectedText(), QStringLiteral("Motor3"));
}

void TestCompletarLista::borrarTodo()
{
    // Starting from Motor3 shows that an emptied box takes the first entry and not the one it held
    // before.
    caja_->setEditText(QStringLiteral("Motor3"));
    caja_->lineEdit()->selectAll();
    QTest::keyClick(caja_->lineEdit(), Qt::Key_Backspace);
    QCOMPARE(caja_->currentText(), QStringLiteral("Motor1"));
    QCOMPARE(caja_->lineEdit()->selectedText(), QStringLiteral("Motor1"));
}

void TestCompletarLista::sinReentradaSinFin()
{
    QSignalSpy cambios(caja_.get(), &QComboBox::editTextChanged);
    caja_->setEditText(QStringLiteral("M"));
    // "M", then the completion "Motor1"; setting "Motor1" again is no change.
    QCOMPARE(cambios.size(), 2);
    QCOMPARE(caja_->currentText(), QStringLiteral("Motor1"));
    // Typed text is not added to the list.
    QTest::keyClick(caja_->lineEdit(), Qt::Key_End);
    // End has dropped the selection and put the cursor last, so the 9 is appended. The text
    // becomes Motor19, which no entry begins with.
    QTest::keyClicks(caja_->lineEdit(), QStringLiteral("9"));
    // By default an editable QComboBox adds the typed text to its list on Return; the count of 3
    // requires that this does not happen.
    QTest::keyClick(caja_->lineEdit(), Qt::Key_Return);
    QCOMPARE(caja_->count(), 3);
}

void TestCompletarLista::entradasOrdenadasSinTocarElTexto()
{
    QComboBox caja;
    caja.setEditable(true);
    shell::conectarCompletarLista(&caja);
    QSignalSpy cambios(&caja, &QComboBox::editTextChanged);
    // The completion is connected before the entries arrive, the reverse of init. A QComboBox
    // normally makes the first item added to an empty list current and shows its text, so the
    // empty text and the zero changes below have to be kept on purpose.
    shell::agregarEntradas(
        &caja, {QStringLiteral("Motor3"), QStringLiteral("Motor1"), QStringLiteral("Motor2")});
    QCOMPARE(caja.currentText(), QString());
    QCOMPARE(cambios.size(), 0);
    QCOMPARE(caja.itemText(0), QStringLiteral("Motor1"));
    QCOMPARE(caja.itemText(1), QStringLiteral("Motor2"));
    QCOMPARE(caja.itemText(2), QStringLiteral("Motor3"));
    // Setting the empty text it holds is no change: no completion runs.
    caja.setEditText(QString());
    // In borrarTodo the text becomes empty through a change, and there the first entry is filled
    // in.
    QCOMPARE(caja.currentText(), QString());
}

// Widgets need the QApplication this macro creates. The moc include after it is required because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestCompletarLista)
#include "test_completarlista.moc"
