/*
 * Drives the result box of a real main window and checks what ends up on the clipboard, in the box
 * and in the selection label. Each test builds its own window and finds the widgets by object
 * name, then clicks, types or opens a menu as a user would. The tests that send keys or wait for a
 * popup show the window first; the others work on a hidden one. Copying is a table: one row per
 * button, text and selection, run through the same steps.
 */
#include "app/window/mainwindow.h"

#include "portablefoldertest.h"
#include "widgetlookup.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

// The result box commands: Hide, Copy and the selection count.

namespace {

QPlainTextEdit *resultBox(const MainWindow &window)
{
    return widget<QPlainTextEdit>(window, "qteHashPassword");
}

// No character occurs twice, so a copied piece also proves where it came from: mid(10, 5) can only
// be "abcde".
const QString forty = QStringLiteral("0123456789abcdefghijABCDEFGHIJ!#$%&()*+,");

} // namespace

class TestResultCommands : public PortableFolderTest
{
    Q_OBJECT

private slots:
    void hideTogglesTheEchoMode();
    void copy_data();
    void copy();
    void selectionCountFollowsTheSelection();
    void contextMenuOffersCopyPassword();
};

void TestResultCommands::hideTogglesTheEchoMode()
{
    const MainWindow window;
    auto *hide = widget<QCheckBox>(window, "qcbHide");
    auto *password = widget<QLineEdit>(window, "qlePassword");
    password->setText(QStringLiteral("secret"));
    hide->click();
    QCOMPARE(password->echoMode(), QLineEdit::Normal);
    hide->click();
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QCOMPARE(password->text(), QStringLiteral("secret"));
}

void TestResultCommands::copy_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectFrom");
    QTest::addColumn<int>("selectLength");
    QTest::addColumn<QString>("clipboard");

    QTest::newRow("Copy a selection") << "qpbCopy" << forty << 10 << 5 << forty.mid(10, 5);
    QTest::newRow("Copy without selection") << "qpbCopy" << forty << 0 << 0 << forty;
    QTest::newRow("Copy an empty box") << "qpbCopy" << QString() << 0 << 0 << QString();
    QTest::newRow("Copy 8 ignores the selection") << "qpbCopy8" << forty << 20 << 6 << forty.left(8);
    QTest::newRow("Copy 8 of fewer") << "qpbCopy8" << QStringLiteral("abc") << 0 << 0
                                     << QStringLiteral("abc");
}

void TestResultCommands::copy()
{
    QFETCH(QString, button);
    QFETCH(QString, text);
    QFETCH(int, selectFrom);
    QFETCH(int, selectLength);
    QFETCH(QString, clipboard);

    const MainWindow window;
    // Has to be gone after each row, even the one that copies an empty box; a click that left the
    // clipboard alone would show "before".
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QPlainTextEdit *box = resultBox(window);
    box->setPlainText(text);
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(selectFrom);
    // KeepAnchor moves only the cursor end: from 10 with length 5 the selection runs from 10 to
    // 15, and a length of 0 selects nothing.
    cursor.setPosition(selectFrom + selectLength, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);

    window.findChild<QPushButton *>(button)->click();
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    QCOMPARE(copied->text(), clipboard);
    QCOMPARE(copied->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    // The box empties after copying, even when only a part of it was taken.
    QVERIFY(box->toPlainText().isEmpty());
    QCOMPARE(widget<QLabel>(window, "qlCharacterSelected")->text(), QStringLiteral("Characters Selected: 0"));
}

void TestResultCommands::selectionCountFollowsTheSelection()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPlainTextEdit *box = resultBox(window);
    auto *label = widget<QLabel>(window, "qlCharacterSelected");
    box->setPlainText(forty);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(label->text(), QStringLiteral("Characters Selected: 12"));
    // End without Shift drops the selection and puts the cursor behind the text; otherwise the
    // typed word would replace the twelve selected characters.
    QTest::keyClick(box, Qt::Key_End);
    QCOMPARE(label->text(), QStringLiteral("Characters Selected: 0"));
    QTest::keyClicks(box, QStringLiteral("typed"));
    QCOMPARE(box->toPlainText(), forty + QStringLiteral("typed"));
}

void TestResultCommands::contextMenuOffersCopyPassword()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPlainTextEdit *box = resultBox(window);
    box->setPlainText(forty);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            box->viewport()->mapToGlobal(QPoint(5, 5)));
    // sendEvent returns only after the handler does, so the menu has to open without blocking for
    // the lines below to run.
    QCoreApplication::sendEvent(box->viewport(), &event);
    QMenu *menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    auto *copyPassword = widget<QAction>(window, "copyResultAction");
    const QList<QAction *> entries = menu->actions();
    const qsizetype at = entries.indexOf(copyPassword);
    // Rules out -1, for an action missing from the menu, and 0, which has no entry before it.
    QVERIFY(at > 0);
    QCOMPARE(entries.at(at - 1)->objectName(), QStringLiteral("edit-copy")); // beside Copy
    QCOMPARE(copyPassword->text(), QStringLiteral("Copy Password"));
    QCOMPARE(copyPassword->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+C")));
    QVERIFY(copyPassword->isEnabled());
    copyPassword->trigger();
    menu->close();
    QCOMPARE(QGuiApplication::clipboard()->text(), forty);
    QVERIFY(box->toPlainText().isEmpty());
    // With the box emptied there is nothing left to copy.
    QVERIFY(!copyPassword->isEnabled());
}

QTEST_MAIN(TestResultCommands)
#include "tst_resultcommands.moc"
