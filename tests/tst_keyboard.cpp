/*
 * Drives the main window and its dialogs with simulated keys, wheel turns and committed text, and
 * checks where the focus goes, what is made or copied, and which site the tree selects. Tests that
 * depend on focus build a fresh ActiveWindow, while those that only collect shortcuts or letters
 * use a plain MainWindow or a bare parent widget. A test that wants the large tree writes
 * manySites() to the strings file before it builds the window. The box tests take their rows and
 * their openers from the same list, everyBox(). Clipboard, pointer position and type-ahead
 * interval belong to the whole application, so they outlive a single test.
 */
#include "app/secret/secretclipboard.h"
#include "app/sites/mergeconflictdialog.h"
#include "app/sites/passwordchangedialog.h"
#include "app/sites/sitesettingsdialog.h"
#include "app/widgets/charactersetsettings.h"
#include "app/widgets/mergepreviewdialog.h"
#include "app/widgets/messageboxes.h"
#include "app/window/mainwindow.h"

#include "modalbox.h"
#include "portablefoldertest.h"
#include "shown.h"
#include "treedump.h"
#include "widgetlookup.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>

#include <functional>
#include <qpa/qwindowsysteminterface.h>

namespace {

// The window shown and active, as a user has it, with one public string chosen and a master
// password typed.
struct ActiveWindow
{
    MainWindow main;

    ActiveWindow()
    {
        // Keyboard focus exists only in an active window. Without this wait
        // QApplication::focusWidget() can still be null when the first key is pressed, because the
        // window system activates a window some time after it is asked to.
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
    }
    QTreeView *tree() { return widget<QTreeView>(main, "qtwStrings"); }
    QPlainTextEdit *result() { return widget<QPlainTextEdit>(main, "qteHashPassword"); }
    void prepare()
    {
        // The top row is chosen. With the strings file the test class sets up by default, that is
        // its only site, example.org.
        tree()->setCurrentIndex(tree()->model()->index(0, 0));
        widget<QLineEdit>(main, "qlePassword")->setText(QStringLiteral("correct horse"));
    }
    // Gives the password that a test expects from its own key or click. The result box is emptied
    // before returning, so a password found there later must come from the action under test and
    // not from this click.
    QString madeByTheButton()
    {
        widget<QPushButton>(main, "qpbMakeMorlix")->click();
        QString made = result()->toPlainText();
        result()->clear();
        return made;
    }
};

// A key as the user presses it: to whatever widget has the keyboard focus.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    // With no focused widget there is nothing to send the key to. The check then fails the test,
    // but returns only from this function, not from its caller.
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, key, modifiers);
}

// An empty string means that nothing has the focus, or that the focused widget has no object name.
QString focusName()
{
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

// A few hundred sites in closed folders; the first of each name below is what a search must find.
QByteArray manySites()
{
    // Builds the strings file as text, where indentation makes the tree: a folder's name stands at
    // the margin, its sites four spaces in. Each of the six folders gets 60 numbered sites, so 360
    // in all besides the special ones.
    QByteArray file;
    // The specials go in just before the site numbered at. Banking with 40 has bank.example
    // between banking-039.example and banking-040.example, so a search has to pass 40 other sites
    // to reach it.
    auto folder = [&](const char *name, const QList<QByteArray> &specials, int at) {
        file += QByteArray(name) + '\n';
        for (int i = 0; i < 60; ++i) {
            if (i == at) {
                // A special brings its own indentation, which is how Work gets a second level:
                // Clients has four spaces and the two lines below it eight. The numbered sites
                // that follow are back at four and so belong to Work again.
                for (const QByteArray &special : specials)
                    file += special + '\n';
            }
            // Numbers are padded to three digits, so 5 becomes 005. The prefix banking-05
            // therefore means 050 to 059 and never site 5.
            file += "    " + QByteArray(name).toLower() + '-' + QByteArray::number(i).rightJustified(3, '0')
                    + ".example\n";
        }
    };
    folder("Archive", {}, 0);
    folder("Banking", {"    bank.example"}, 40);
    folder("Mail", {"    posteo.example"}, 20);
    folder("Photos", {}, 0);
    folder("Shopping", {"    paypal.example"}, 30);
    folder("Work", {"    Clients", "        Acme Backup", "        acme.example"}, 0);
    return file;
}

QString mnemonicOf(const QString &text)
{
    // Qt reads the letter after a single ampersand, so "&Make Morlix" gives Alt+M. A text without
    // such a letter gives an empty key sequence, passed on as an empty string that
    // mnemonicClashes() skips.
    const QKeySequence key = QKeySequence::mnemonic(text);
    return key.isEmpty() ? QString() : key.toString();
}

// Texts and their mnemonics; each letter that two of them underline, named with both.
using Mnemonics = QList<QPair<QString, QString>>;
QStringList mnemonicClashes(const QString &group, const Mnemonics &entries)
{
    QStringList clashes;
    // Maps each key to the first text that used it. Later users are reported against that first
    // one: three texts with Alt+S give two lines, both naming the first text.
    QHash<QString, QString> seen;
    for (const auto &[text, key] : entries) {
        if (key.isEmpty())
            continue;
        if (seen.contains(key))
            clashes << QStringLiteral("%1: %2 for \"%3\" and \"%4\"").arg(group, key, seen[key], text);
        else
            seen.insert(key, text);
    }
    return clashes;
}

// Every box and dialog the window shows, opened modally over parent.
QList<std::pair<const char *, std::function<void(QWidget *)>>> everyBox()
{
    using namespace MessageBoxes;
    // Pairs a name for the test's data row with a function that opens the box. Nothing opens while
    // the list is being built, and each opener returns only after its box has closed, so the
    // caller must arrange the closing beforehand.
    QList<std::pair<const char *, std::function<void(QWidget *)>>> boxes;
    const auto box = [&](const char *name, const Box &shown) {
        // The box is captured by value. The reference shown is bound to a temporary that is gone
        // once the call to box() ends, long before the opener runs.
        boxes.append({name, [shown](QWidget *parent) { exec(shown, parent); }});
    };
    const QString why = QStringLiteral("Permission denied");
    // A fixed time, so the texts that mention it do not depend on when the test runs.
    const QDateTime time(QDate(2027, 1, 2), QTime(1, 30));
    const SiteNames two{{QStringLiteral("alpha.example"), QStringLiteral("beta.example")}, 2};
    box("refusal", refusal(Derivation::Refusal::EmptyMasterPassword));
    box("work not started", workNotStarted(why));
    box("site refused", siteRefused(why));
    box("counter at its highest", counterAtItsHighest(QStringLiteral("posteo.de")));
    box("import refused", importRefused(why));
    box("import summary", importSummary(why));
    box("pin before saving settings", pinBeforeSavingSettings(two, two, QStringLiteral("MD2")));
    box("pin window settings", pinWindowSettings(two, two, QStringLiteral("MD2")));
    box("label not changed", labelNotChanged(U'€'));
    box("remove row", removeRow(QStringLiteral("Mail"), 3));
    box("help page missing", helpPageMissing(why));
    box("help viewer missing", helpViewerMissing(why));
    box("about", about());
    box("strings not read whole", stringsNotReadWhole(why));
    box("settings not read whole", settingsNotReadWhole(why));
    box("overwrite changed strings", overwriteChangedStrings(why));
    box("overwrite unread strings", overwriteUnreadStrings(why));
    box("strings saved", stringsSaved());
    box("strings not opened", stringsNotOpened(why));
    box("strings not written", stringsNotWritten(why));
    box("overwrite unread settings", overwriteUnreadSettings(why));
    box("overwrite changed settings", overwriteChangedSettings(why));
    box("settings saved", settingsSaved({QStringLiteral("Hash function: MD2 → MD5")}));
    box("settings not written", settingsNotWritten(why));
    box("strings changed on disk", stringsChangedOnDisk());
    box("settings changed on disk", settingsChangedOnDisk());
    box("setting conflict",
        settingConflict(QStringLiteral("Hash function"), QStringLiteral("MD2"), QStringLiteral("MD5")));
    box("merge file not read", mergeFileNotRead(QStringLiteral("x.txt"), why));
    box("conflict copy found",
        conflictCopyFound(QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("2027-01-02")));
    box("remove conflict copy", removeConflictCopy(QStringLiteral("a.txt"), QStringLiteral("b.txt")));
    box("conflict copy not removed", conflictCopyNotRemoved(QStringLiteral("b.txt"), why));
    box("backup not written", backupNotWritten(QStringLiteral("morlix.ini"), why));
    box("change not written at once", changeNotWrittenAtOnce(QStringLiteral("posteo.de"), why));
    box("restore lost records", restoreLostRecords(2, time));
    box("no lost records", noLostRecords(time));
    box("no strings backups", noStringsBackups());
    box("restore missing strings", restoreMissingStrings(3, time));
    box("unsaved changes", unsavedChanges(true, true));
    box("weaker site", weakerSiteBeforeMaking(QStringLiteral("bank.example"), 104, 6));
    box("weaker window settings", weakerWindowSettingsBeforeMaking(QStringLiteral("bank.example"), 104, 16));

    // For dialogs that are classes of their own. Each opener builds its dialog when called and
    // destroys it on return, so opening one twice starts from a new dialog both times.
    const auto dialog = [&](const char *name, std::function<void(QWidget *)> open) {
        boxes.append({name, std::move(open)});
    };
    dialog("character set dialog", [](QWidget *parent) { CharacterSetSettings(parent).exec(); });
    dialog("Site Settings", [](QWidget *parent) {
        SiteSettingsDialog(QStringLiteral("posteo.de"), QStringLiteral("morlix/1 hash=MD5 set=all"), 0,
                           CharacterSettingsState(), parent)
                .exec();
    });
    // The two sides are locals of this function, which has returned by the time an opener runs.
    // The openers below therefore capture them by copy.
    const PasswordChangeDialog::Side oldSide{QStringLiteral("old"), {}};
    const PasswordChangeDialog::Side newSide{QStringLiteral("new"), {}};
    dialog("old and new password", [=](QWidget *parent) {
        SecretClipboard clipboard;
        PasswordChangeDialog(QStringLiteral("posteo.de"), oldSide, newSide, &clipboard, {}, parent).exec();
    });
    dialog("old and new password of a rename", [=](QWidget *parent) {
        // Declared before the dialog, which receives a pointer to it. Locals are destroyed in
        // reverse order, so the clipboard is still there while the dialog is being destroyed.
        SecretClipboard clipboard;
        PasswordChangeDialog view(QStringLiteral("posteo.net"), oldSide, newSide, &clipboard, {}, parent);
        // The offer has to be made before exec(), which does not return until the dialog is
        // closed. That is why this dialog is a named variable and not a temporary like its
        // neighbour.
        view.offerKeepingTheOld(QStringLiteral("posteo.de"));
        view.exec();
    });
    dialog("merge preview", [](QWidget *parent) {
        MergePreviewDialog(QStringLiteral("morlixstrings.txt"), {QStringLiteral("Added posteo.de")}, parent)
                .exec();
    });
    dialog("merge conflict", [=](QWidget *parent) {
        SecretClipboard clipboard;
        MergeConflictDialog(QStringLiteral("posteo.de"), QStringLiteral("morlixstrings.txt"),
                            {QStringLiteral("Counter: 2 here, 3 in morlixstrings.txt")}, oldSide, newSide,
                            &clipboard, parent)
                .exec();
    });
    return boxes;
}

} // namespace

// Qt Test runs the private slots as test functions. A slot whose name ends in _data is not a test
// itself: it fills a table, and the slot of the same name without the ending runs once for each
// row. Input that a single test needs is therefore set up inside that test.
class TestKeyboard : public PortableFolderTest
{
    Q_OBJECT

public:
    // The strings file starts with a single site, enough for the tests that only make or copy a
    // password. The search and tree menu tests write manySites() over it before they construct
    // their window.
    TestKeyboard() : PortableFolderTest({{stringsFileName, "example.org\n"}}) { }

private slots:
    // Qt's type-ahead interval is 400 ms; a loaded test machine can pause longer between two
    // simulated keys, so the search's continuity is tested with a longer one.
    void initTestCase() { QApplication::setKeyboardInputInterval(1500); }

    void makeMorlixFromTheKeyboard_data();
    void makeMorlixFromTheKeyboard();
    void makeMorlixShowsItsMnemonic();
    void returnInThePasswordFieldMakesNothing();
    void tabVisitsTheWindowInReadingOrder();
    void makeTabTabSpaceCopiesThePasswordAsMade();
    void copyPasswordFromAnywhere_data();
    void copyPasswordFromAnywhere();
    void wheelChangesTheHashOnlyWithFocus();
    void shortcutsWorkAfterABoxCloses_data();
    void shortcutsWorkAfterABoxCloses();
    void menuKeysOpenTheTreeMenuAtTheCurrentItem_data();
    void menuKeysOpenTheTreeMenuAtTheCurrentItem();
    void noTwoCommandsShareAKey();
    void noTwoMnemonicsShareALetter();
    void everyButtonOfABoxHasItsOwnMnemonic_data();
    void everyButtonOfABoxHasItsOwnMnemonic();
    void typingFindsSitesInClosedFolders_data();
    void typingFindsSitesInClosedFolders();
    void typingTheSameKeyStepsThroughMatches();
    void aPauseStartsANewSearch();
    void committedTextFindsSitesToo();
};

void TestKeyboard::makeMorlixFromTheKeyboard_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    // Key and modifiers travel as int, a type the table can hold without further registration. The
    // test casts them back to Qt's types before pressing.
    QTest::addColumn<int>("modifiers");

    // "editor": the tree's item editor, opened with F2 and left as it is.
    for (const char *focus : {"qlePassword", "qtwStrings", "qteHashPassword", "qcbHashAlgo", "editor"}) {
        // Five places times three keys make fifteen rows. Return and the keypad's Enter are
        // different key codes in Qt, and Enter also carries the keypad modifier, so a shortcut
        // bound to one does not by itself answer to the other.
        QTest::addRow("Alt+M in %s", focus)
                << QString::fromLatin1(focus) << int(Qt::Key_M) << int(Qt::AltModifier);
        QTest::addRow("Ctrl+Return in %s", focus)
                << QString::fromLatin1(focus) << int(Qt::Key_Return) << int(Qt::ControlModifier);
        QTest::addRow("Ctrl+Enter in %s", focus) << QString::fromLatin1(focus) << int(Qt::Key_Enter)
                                                 << int(Qt::ControlModifier | Qt::KeypadModifier);
    }
}

void TestKeyboard::makeMorlixFromTheKeyboard()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);

    ActiveWindow window;
    window.prepare();
    const QString expected = window.madeByTheButton();
    // Makes the final comparison mean something: the result box has just been cleared, so an empty
    // expected text would match it even if the key did nothing.
    QCOMPARE(expected.size(), 16);

    if (focus == QLatin1String("editor")) {
        window.tree()->setFocus();
        // F2 opens the editor on the current row, the one prepare() chose. The next two checks
        // make sure that the focus is in a line edit inside the tree's viewport, and not still in
        // the tree or in the password field.
        press(Qt::Key_F2);
        QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        QCOMPARE(QApplication::focusWidget()->parentWidget(), window.tree()->viewport());
    } else {
        window.main.findChild<QWidget *>(focus)->setFocus();
        QCOMPARE(focusName(), focus);
    }
    press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_COMPARE(window.result()->toPlainText(), expected);
    // The key must act as a command only. Had the password field taken it as input, the text would
    // differ from what prepare() typed.
    QCOMPARE(widget<QLineEdit>(window.main, "qlePassword")->text(), QStringLiteral("correct horse"));
}

void TestKeyboard::makeMorlixShowsItsMnemonic()
{
    const MainWindow window;
    auto *make = widget<QPushButton>(window, "qpbMakeMorlix");
    QCOMPARE(make->text(), QStringLiteral("&Make Morlix"));
    // shownText() gives the label as the user sees it: the ampersand marks the letter and is not
    // part of the visible name.
    QCOMPARE(shownText(make->text()), QStringLiteral("Make Morlix"));
    // No other command of the window answers to Alt+M.
    for (const QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
        // The search ignores case because "&m" and "&M" both answer to Alt+M. Hidden buttons and
        // actions are looked at too, since findChildren() does not ask about visibility.
        if (button != make)
            QVERIFY(!button->text().contains(QLatin1String("&M"), Qt::CaseInsensitive));
    }
    for (const QAction *action : window.findChildren<QAction *>())
        QVERIFY(!action->text().contains(QLatin1String("&M"), Qt::CaseInsensitive));
}

void TestKeyboard::returnInThePasswordFieldMakesNothing()
{
    ActiveWindow window;
    window.prepare();
    widget<QLineEdit>(window.main, "qlePassword")->setFocus();
    const SeenBox seen = closeMessageBoxOf([] {
        press(Qt::Key_Return);
        press(Qt::Key_Enter, Qt::KeypadModifier);
        // Leaves time for work the two keys may have queued. Without it a box or a password that
        // appears only after a return to the event loop would go unnoticed.
        QTest::qWait(200);
    });
    QVERIFY(!seen.shown);
    QCOMPARE(window.result()->toPlainText(), QString());
    // Return must not move the focus either, so the user can go on typing.
    QCOMPARE(focusName(), QStringLiteral("qlePassword"));
}

void TestKeyboard::tabVisitsTheWindowInReadingOrder()
{
    ActiveWindow window;
    window.prepare();
    const QString made = window.madeByTheButton();
    window.result()->setPlainText(made); // Tab must leave the password as it is

    // The result box is off the path: a Space meant for a button cannot land in the password.
    widget<QLineEdit>(window.main, "qlePassword")->setFocus();
    // The walk starts with the name of the first widget. Seven presses add seven names, making
    // eight entries; the last equals the first, which shows that the path is a closed ring of
    // seven stops with nothing else on it.
    QStringList forward{focusName()};
    for (int i = 0; i < 7; ++i) {
        press(Qt::Key_Tab);
        forward << focusName();
    }
    QCOMPARE(forward,
             (QStringList{"qlePassword", "qtwStrings", "qcbHide", "qcbHashAlgo", "qpbMakeMorlix", "qpbCopy8",
                          "qpbCopy", "qlePassword"}));
    // Had the walk passed through the result box, a Tab could have been typed into the password.
    QCOMPARE(window.result()->toPlainText(), made);

    // Still reached by a click; Tab and Backtab leave it without typing.
    QTest::mouseClick(window.result()->viewport(), Qt::LeftButton);
    // Confirms that the click gave the box the focus, without which the Backtab below would prove
    // nothing about leaving it.
    QCOMPARE(focusName(), QStringLiteral("qteHashPassword"));
    press(Qt::Key_Backtab);
    QVERIFY(focusName() != QLatin1String("qteHashPassword"));
    QCOMPARE(window.result()->toPlainText(), made);
}

void TestKeyboard::makeTabTabSpaceCopiesThePasswordAsMade()
{
    ActiveWindow window;
    window.prepare();
    const QString made = window.madeByTheButton();

    // madeByTheButton() has emptied the result box, so the text compared after Space was made by
    // that key press. A focused button is pressed by Space, not by Return, which in this window
    // has to stay free of effects in the password field.
    widget<QPushButton>(window.main, "qpbMakeMorlix")->setFocus();
    press(Qt::Key_Space);
    QCOMPARE(window.result()->toPlainText(), made);
    // The first Tab stops at qpbCopy8, the second at qpbCopy. A control inserted between them
    // would break this habit of the hands even if the rest of the tab order stayed the same.
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("qpbCopy"));
    press(Qt::Key_Space);
    QCOMPARE(QGuiApplication::clipboard()->text(), made);
}

void TestKeyboard::copyPasswordFromAnywhere_data()
{
    QTest::addColumn<QString>("focus");
    for (const char *focus : {"qlePassword", "qtwStrings", "qcbHashAlgo", "qpbMakeMorlix", "qteHashPassword"})
        QTest::newRow(focus) << focus;
}

void TestKeyboard::copyPasswordFromAnywhere()
{
    QFETCH(QString, focus);
    ActiveWindow window;
    window.prepare();
    const QString made = window.madeByTheButton();
    // A known text in the clipboard tells an untouched clipboard from one that was overwritten
    // with nothing. It also removes what an earlier row copied, since the clipboard is shared by
    // the whole run.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    // With nothing to copy the shortcut leaves the clipboard alone.
    widget(window.main, qPrintable(focus))->setFocus();
    press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    widget<QPushButton>(window.main, "qpbMakeMorlix")->click();
    // Selects just the first character. If the shortcut copied the selection, the clipboard would
    // hold one character and not the whole password.
    window.result()->moveCursor(QTextCursor::Start);
    window.result()->moveCursor(QTextCursor::Right,
                                QTextCursor::KeepAnchor); // a selection: copied whole all the same
    widget(window.main, qPrintable(focus))->setFocus();
    QCOMPARE(focusName(), focus);
    press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), made);
    // Copying also empties the result box, so the password does not stay on screen after it was
    // taken.
    QVERIFY(window.result()->toPlainText().isEmpty());
}

void TestKeyboard::wheelChangesTheHashOnlyWithFocus()
{
    ActiveWindow window;
    auto *hash = widget<QComboBox>(window.main, "qcbHashAlgo");
    // Index 2 has neighbours on both sides, so a turn in either direction would show as a change.
    hash->setCurrentIndex(2);
    const auto wheel = [hash](int steps) {
        // One notch of a common wheel is 120 units. The negative sign turns it towards the user,
        // which in a combo box chooses the next entry: from index 2 one step leads to 3.
        const QPointF at(hash->width() / 2.0, hash->height() / 2.0);
        QWheelEvent event(at, hash->mapToGlobal(at), {}, QPoint(0, -120 * steps), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        // The event goes straight to the combo box, so the step in which Qt would give a widget
        // the focus because of a wheel is left out. The focus policy is therefore checked
        // separately below.
        QApplication::sendEvent(hash, &event);
    };

    // On the way to the tree: the wheel neither takes the focus nor picks another hash function.
    widget<QTreeView>(window.main, "qtwStrings")->setFocus();
    QCOMPARE(hash->focusPolicy(), Qt::StrongFocus); // Tab and click; a wheel would give it the focus first
    wheel(1);
    QCOMPARE(hash->currentIndex(), 2);
    QVERIFY(!hash->hasFocus());

    // Chosen by Tab or a click, it turns as a combo box does.
    hash->setFocus(Qt::TabFocusReason);
    QVERIFY(hash->hasFocus());
    wheel(1);
    QCOMPARE(hash->currentIndex(), 3);
}

void TestKeyboard::shortcutsWorkAfterABoxCloses_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("About box") << QStringLiteral("actionAbout");
    QTest::newRow("Make Morlix refused") << QStringLiteral("qpbMakeMorlix");
    QTest::newRow("character set dialog") << QStringLiteral("characterSetOptionsAction");
}

void TestKeyboard::shortcutsWorkAfterABoxCloses()
{
    QFETCH(QString, command);

    ActiveWindow window;
    window.tree()->setFocus();
    // A modal box blocks the line that opens it, so something has to close it from inside its own
    // event loop. The timer does so: every 5 ms it closes the modal widget of that moment, and a
    // box that follows another is closed by a later tick.
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer.start();
    // Two of the rows name an action. The third names the button, for which no action is found, so
    // it takes the other branch.
    if (auto *action = window.main.findChild<QAction *>(command))
        action->trigger();
    else
        widget<QPushButton>(window.main, "qpbMakeMorlix")->click(); // no password: a warning
    // The command has returned, so its box should be gone. The timer stops before the check, or it
    // could still close a leftover box and hide it.
    closer.stop();
    QVERIFY(!QApplication::activeModalWidget());

    // The window system hands activation back in its own time, so both the active window and the
    // focus are waited for.
    QTRY_COMPARE(QApplication::activeWindow(), &window.main);
    QTRY_VERIFY(QApplication::focusWidget());
    // Only now is a password typed. Typed earlier, it would have kept the refusal row from getting
    // its warning.
    window.prepare();
    press(Qt::Key_Return, Qt::ControlModifier);
    QTRY_COMPARE(window.result()->toPlainText().size(), 16);
    // Emptied so that the 16 characters awaited next come from Alt+M and not from Ctrl+Return
    // before it.
    window.result()->clear();
    press(Qt::Key_M, Qt::AltModifier);
    QTRY_COMPARE(window.result()->toPlainText().size(), 16);
}

void TestKeyboard::menuKeysOpenTheTreeMenuAtTheCurrentItem_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("current"); // empty: no item is current

    // Three ways to ask by keyboard, each with and without a current item, and one right click for
    // contrast: seven rows.
    for (const char *how : {"Menu", "Shift+F10", "X11's Menu"}) {
        QTest::addRow("%s on a site out of sight", how) << how << "Shopping/paypal.example";
        QTest::addRow("%s with no current item", how) << how << "";
    }
    QTest::newRow("a right click, at the pointer") << "right click"
                                                   << "Shopping/paypal.example";
}

// The tree's menu opens below the item the keyboard works on, not at the mouse pointer, once per
// key press: on X11 the Menu key arrives twice, as Qt's keyboard context menu event and as the key.
void TestKeyboard::menuKeysOpenTheTreeMenuAtTheCurrentItem()
{
    QFETCH(QString, how);
    QFETCH(QString, current);

    QVERIFY(writePortableFile(stringsFileName, manySites()));
    ActiveWindow window;
    QTreeView *tree = window.tree();
    tree->setFocus();
    if (current.isEmpty()) {
        // Clears the current item as well as the selection; clearing the selection alone would
        // leave the keyboard an item to work on.
        tree->selectionModel()->clear();
    } else {
        // Type-ahead opens the closed folder Shopping and makes the site current. Scrolling back
        // to the top then hides it, so the menu can open next to it only if the tree first scrolls
        // to it.
        QTest::keyClicks(tree, QStringLiteral("paypal"));
        QCOMPARE(pathOf(tree->currentIndex()), current);
        tree->scrollToTop();
        QVERIFY(!tree->viewport()->rect().intersects(tree->visualRect(tree->currentIndex())));
    }
    // The pointer far from the tree, at the screen's bottom right.
    const QPoint pointer = window.main.screen()->geometry().bottomRight() - QPoint(5, 5);
    QCursor::setPos(pointer);
    QTRY_COMPARE(QCursor::pos(), pointer);

    auto *insertRow = window.main.findChild<QAction *>(QStringLiteral("insertRowAction"));
    QMenu *menu = nullptr;
    // The context menu has no parent, so a search among the window's children would miss it. It is
    // recognised among the top-level widgets by an action it contains; a menu with a parent that
    // holds the same action is passed over.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *candidate = qobject_cast<QMenu *>(top);
        if (candidate && !candidate->parent() && candidate->actions().contains(insertRow))
            menu = candidate;
    }
    QVERIFY(menu);
    // Runs on every way out, failed checks included, so an open popup does not keep the keyboard
    // for the next row. Being declared after the window, it also runs before the window is
    // destroyed.
    const auto closeMenu = qScopeGuard([menu] { menu->hide(); });
    // Two counters, because a doubled key can show up as two requests from the tree or as a menu
    // shown twice. Both must be in place before the key is sent.
    QSignalSpy requests(tree, &QWidget::customContextMenuRequested);
    QSignalSpy shown(menu, &QMenu::aboutToShow);

    // The keys go to the window and not to a widget. They then take the path of real platform
    // events, on which Qt itself turns a menu key into a context menu event.
    QWindow *handle = window.main.windowHandle();
    if (how == QLatin1String("Menu")) {
        QTest::keyClick(handle, Qt::Key_Menu);
    } else if (how == QLatin1String("Shift+F10")) {
        QTest::keyClick(handle, Qt::Key_F10, Qt::ShiftModifier);
    } else if (how == QLatin1String("X11's Menu")) {
        // What the xcb platform sends for the key: a context menu event at the pointer, then the key.
        QWindowSystemInterface::handleContextMenuEvent(handle, false, handle->mapFromGlobal(pointer), pointer,
                                                       Qt::NoModifier);
        // Has the queued context menu event handled now, so that it comes before the key, the
        // order this row is about.
        QWindowSystemInterface::flushWindowSystemEvents();
        QTest::keyClick(handle, Qt::Key_Menu);
    } else {
        const QPoint inside = tree->viewport()->rect().center();
        // The real pointer is moved along with the event, since the menu's position is compared
        // with the pointer's below.
        QCursor::setPos(tree->viewport()->mapToGlobal(inside));
        QTRY_COMPARE(QCursor::pos(), tree->viewport()->mapToGlobal(inside));
        QContextMenuEvent click(QContextMenuEvent::Mouse, inside, QCursor::pos());
        QApplication::sendEvent(tree->viewport(), &click);
    }
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(QApplication::activePopupWidget(), menu);
    QTest::qWait(50); // a second request would come with the events still queued
    QCOMPARE(requests.size(), 1);
    QCOMPARE(shown.size(), 1);

    if (how == QLatin1String("right click")) {
        QCOMPARE(menu->pos(), QCursor::pos());
        return;
    }
    QVERIFY(!menu->geometry().contains(pointer));
    if (current.isEmpty()) {
        // With no current item there is nothing to open beside, so the menu's corner lies on the
        // top left corner of the tree's viewport.
        QCOMPARE(menu->pos(), tree->viewport()->mapToGlobal(QPoint(0, 0)));
        return;
    }
    // The item was brought into sight; the menu's corner touches its lower left.
    const QRect item = tree->visualRect(tree->currentIndex());
    QVERIFY(tree->viewport()->rect().contains(item));
    const QRect onScreen(tree->viewport()->mapToGlobal(item.topLeft()), item.size());
    // QRect::bottomLeft() is still inside the rectangle. An item with its top at 100 and a height
    // of 20 has its bottom at 119, and the menu starts at 120, the first row of pixels below it.
    QCOMPARE(menu->pos(), onScreen.bottomLeft() + QPoint(0, 1));
}

// A key bound twice runs whichever Qt finds first, or neither ("ambiguous shortcut"): every key of
// the window's actions and shortcuts belongs to one command.
void TestKeyboard::noTwoCommandsShareAKey()
{
    MainWindow main;
    QHash<QKeySequence, QStringList> owners;
    // Enters an owner under each of its keys, by object name or, lacking one, by class name. Empty
    // sequences are left out, or commands without a shortcut would all seem to share one.
    const auto own = [&](const QObject *owner, const QList<QKeySequence> &keys) {
        const QString name = owner->objectName().isEmpty()
                ? QString::fromLatin1(owner->metaObject()->className())
                : owner->objectName();
        for (const QKeySequence &key : keys) {
            if (!key.isEmpty() && !owners[key].contains(name))
                owners[key] << name;
        }
    };
    for (const QAction *action : main.findChildren<QAction *>())
        own(action, action->shortcuts());
    for (const QShortcut *shortcut : main.findChildren<QShortcut *>())
        own(shortcut, shortcut->keys());
    // A key known to exist must have been collected. Otherwise a search that found no actions
    // would report no clashes and pass.
    QVERIFY(owners.contains(QKeySequence(QStringLiteral("Ctrl+S"))));
    QStringList clashes;
    for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
        if (it.value().size() > 1)
            clashes << it.key().toString() + QStringLiteral(": ") + it.value().join(QStringLiteral(", "));
        // Ctrl+R beside Ctrl+R, R: the first key waits for a second one and never runs alone.
        for (auto other = owners.cbegin(); other != owners.cend(); ++other) {
            // Only a longer sequence can be begun by a shorter one, which also keeps a key from
            // being compared with itself. For the pair Ctrl+R and Ctrl+R, R the line is written
            // once, when the shorter key is in the outer loop.
            if (other.key().count() > it.key().count()
                && it.key().matches(other.key()) == QKeySequence::PartialMatch)
                clashes << it.key().toString() + QStringLiteral(" begins ") + other.key().toString();
        }
    }
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral("; "))));
}

// A letter that two entries of one menu (or two controls of the window, the menu bar's titles
// among them) underline does not run either: the first press only moves to the next of them.
void TestKeyboard::noTwoMnemonicsShareALetter()
{
    MainWindow main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QStringList clashes;
    Mnemonics window;
    for (QAction *menu : main.menuBar()->actions())
        window.append({menu->text(), mnemonicOf(menu->text())});
    for (const QAbstractButton *button : main.findChildren<QAbstractButton *>()) {
        // A button inside a menu is left out here because its letter counts only while that menu
        // is open. Letters need to differ within one scope, so the window and each menu are
        // compared separately.
        if (button->isVisibleTo(&main) && !qobject_cast<const QMenu *>(button->window()))
            window.append({button->text(), mnemonicOf(button->text())});
    }
    for (const QLabel *label : main.findChildren<QLabel *>()) {
        // A label's letter does something only if the label has a buddy, the widget that gets the
        // focus in its place.
        if (label->buddy() && label->isVisibleTo(&main))
            window.append({label->text(), mnemonicOf(label->text())});
    }
    clashes << mnemonicClashes(QStringLiteral("the window"), window);
    int menus = 0;
    for (const QMenu *menu : main.findChildren<QMenu *>()) {
        Mnemonics entries;
        for (const QAction *action : menu->actions()) {
            // Separators and hidden entries cannot be chosen, so their texts take no letter from
            // the others.
            if (!action->isSeparator() && action->isVisible())
                entries.append({action->text(), mnemonicOf(action->text())});
        }
        const QString name = menu->title().isEmpty() ? menu->objectName() : menu->title();
        clashes << mnemonicClashes(name, entries);
        // The File menu's every entry answers to its letter.
        if (menu->objectName() == QLatin1String("fileMenu")) {
            // Keeps the loop below from passing on a menu that is empty or nearly so.
            QVERIFY(entries.size() >= 5);
            for (const auto &[text, key] : std::as_const(entries)) {
                if (key.isEmpty())
                    clashes << name + QStringLiteral(": no mnemonic for \"%1\"").arg(text);
            }
        }
        ++menus;
    }
    // As with the File menu's entries, a lower bound shows that menus were found and compared at
    // all.
    QVERIFY(menus >= 4);
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral("; "))));
}

void TestKeyboard::everyButtonOfABoxHasItsOwnMnemonic_data()
{
    QTest::addColumn<int>("box");
    // The row carries only an index, and the test calls everyBox() again to look it up. Both calls
    // must therefore give the same order, so the list must not depend on anything that changes
    // between them.
    const auto boxes = everyBox();
    for (int i = 0; i < boxes.size(); ++i)
        QTest::newRow(boxes.at(i).first) << i;
}

// Alt and a letter press each button of a box, whatever the platform theme calls its standard
// buttons; no letter of a box answers to two of its controls.
void TestKeyboard::everyButtonOfABoxHasItsOwnMnemonic()
{
    QFETCH(int, box);

    QWidget parent;
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QStringList problems;
    int answers = 0;
    bool seen = false;
    // Queued before the box opens, because the opener below does not return until the box is
    // closed. The box's own event loop then runs this function while the box is on screen.
    QTimer::singleShot(0, &parent, [&] {
        QWidget *shown = QApplication::activeModalWidget();
        // A failure here leaves only the inner function. The flag seen then stays false, which
        // also stops the outer test function after the opener returns.
        QVERIFY(shown);
        seen = true;
        // Closes the box when this function ends, which lets the opener return and the test go on.
        const auto close = qScopeGuard([shown] { shown->close(); });
        Mnemonics controls;
        for (const QAbstractButton *button : shown->findChildren<QAbstractButton *>()) {
            if (!button->isVisibleTo(shown))
                continue;
            controls.append({button->text(), mnemonicOf(button->text())});
            // Counts the buttons that sit in a dialog button box, adding 1 or 0 for each. The
            // check for at least one at the end ensures that the box has an answer to press.
            answers += qobject_cast<const QDialogButtonBox *>(button->parentWidget()) != nullptr;
            // The character groups' boxes show the very characters of each group, never a mnemonic.
            const bool characters = button->parentWidget()->objectName() == QLatin1String("qgbGrouped");
            // A button without text cannot underline a letter, so it is not asked for one.
            if (!characters && !button->text().isEmpty() && mnemonicOf(button->text()).isEmpty())
                problems << QStringLiteral("no mnemonic for \"%1\"").arg(button->text());
        }
        for (const QLabel *label : shown->findChildren<QLabel *>()) {
            if (label->buddy() && label->isVisibleTo(shown))
                controls.append({label->text(), mnemonicOf(label->text())});
        }
        for (const QGroupBox *group : shown->findChildren<QGroupBox *>()) {
            if (group->isVisibleTo(shown))
                controls.append({group->title(), mnemonicOf(group->title())});
        }
        // Buttons, labels and group titles are compared in one list, since within one window their
        // letters compete with each other.
        problems << mnemonicClashes(shown->windowTitle(), controls);
    });
    everyBox().at(box).second(&parent);
    QVERIFY(seen);
    QVERIFY(answers >= 1);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

void TestKeyboard::typingFindsSitesInClosedFolders_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found");

    // The second column is the path of the item that must be current after the last key; an empty
    // one means that the current item stays as it was before typing. The title paths show the
    // folders the search has to open on its way.
    QTest::newRow("not the folder Photos") << "paypal"
                                           << "Shopping/paypal.example";
    QTest::newRow("case ignored") << "PayPAL"
                                  << "Shopping/paypal.example";
    QTest::newRow("a folder itself") << "phot"
                                     << "Photos";
    // The dot decides: "acme" alone would stop at Acme Backup, which comes first but has a space
    // in that place.
    QTest::newRow("two closed folders down") << "acme."
                                             << "Work/Clients/acme.example";
    QTest::newRow("the first of two") << "acme"
                                      << "Work/Clients/Acme Backup";
    QTest::newRow("deep in a long folder") << "banking-05"
                                           << "Banking/banking-050.example";
    QTest::newRow("with a space") << "acme b"
                                  << "Work/Clients/Acme Backup";
    QTest::newRow("nothing matches") << "zz"
                                     << "";
    // No partial match stays current, and the folder opened on the way closes again.
    QTest::newRow("a match, then a miss") << "payz"
                                          << "";
    QTest::newRow("a folder, then a miss") << "photosx"
                                           << "";
}

void TestKeyboard::typingFindsSitesInClosedFolders()
{
    QFETCH(QString, typed);
    QFETCH(QString, found);

    QVERIFY(writePortableFile(stringsFileName, manySites()));
    ActiveWindow window;
    QTreeView *tree = window.tree();
    QCOMPARE(tree->model()->rowCount(), 6);
    tree->collapseAll();
    tree->setFocus(); // makes the first item current
    // Kept for the rows that match nothing, which must end on the item they started from.
    const QString before = pathOf(tree->currentIndex());
    QTest::keyClicks(tree, typed);

    const QModelIndex current = tree->currentIndex();
    QCOMPARE(pathOf(current), found.isEmpty() ? before : found);
    // Only the folders on the way were opened.
    int open = 0;
    // Counts open folders on the top level only. A site in Work/Clients needs Work open and gives
    // 1, just as a site directly in Mail does; a top-level folder that was itself found gives 0,
    // and so does a miss.
    for (int row = 0; row < tree->model()->rowCount(); ++row)
        open += tree->isExpanded(tree->model()->index(row, 0));
    QCOMPARE(open, current.parent().isValid() ? 1 : 0);
    if (found.isEmpty())
        return;
    QCOMPARE(tree->selectionModel()->selectedIndexes(), QModelIndexList{current});
    // Goes up from the found item to the top, so the inner folder Clients, which the count above
    // does not see, is checked as well.
    for (QModelIndex folder = current.parent(); folder.isValid(); folder = folder.parent())
        QVERIFY(tree->isExpanded(folder));
    // Finding a folder such as Photos or Clients makes it current but does not open it.
    QVERIFY(!tree->isExpanded(current));
    // Waited for, as the view may finish its layout and scrolling only after returning to the
    // event loop.
    QTRY_VERIFY(tree->viewport()->rect().contains(tree->visualRect(current)));
}

void TestKeyboard::typingTheSameKeyStepsThroughMatches()
{
    QVERIFY(writePortableFile(stringsFileName, manySites()));
    ActiveWindow window;
    QTreeView *tree = window.tree();
    tree->setFocus();
    QStringList visited;
    for (int i = 0; i < 5; ++i) {
        // Repeating one letter moves to the next match and does not search for "ppppp".
        QTest::keyClick(tree, Qt::Key_P);
        visited << pathOf(tree->currentIndex());
    }
    // The steps follow the tree from top to bottom and enter closed folders: posteo.example in
    // Mail, then the folder Photos, then the sites inside it. The site paypal.example comes only
    // after the 60 sites of Photos, so five presses do not reach it.
    QCOMPARE(visited,
             (QStringList{"Mail/posteo.example", "Photos", "Photos/photos-000.example",
                          "Photos/photos-001.example", "Photos/photos-002.example"}));
}

void TestKeyboard::aPauseStartsANewSearch()
{
    QVERIFY(writePortableFile(stringsFileName, manySites()));
    ActiveWindow window;
    QTreeView *tree = window.tree();
    tree->setFocus();
    QTest::keyClicks(tree, QStringLiteral("pay"));
    QCOMPARE(pathOf(tree->currentIndex()), QStringLiteral("Shopping/paypal.example"));
    // Waits 100 ms longer than the interval. Without the pause the next keys would continue the
    // old search as "payba", which matches nothing.
    QTest::qWait(QApplication::keyboardInputInterval() + 100);
    QTest::keyClicks(tree, QStringLiteral("ba"));
    // The match lies above the current site in Shopping, so a new search also has to go on past
    // the end of the tree to its beginning.
    QCOMPARE(pathOf(tree->currentIndex()), QStringLiteral("Banking"));
    // Typed without a pause, these keys extend the search to "bank.". The folder Banking no longer
    // fits at its fifth letter, so the search moves on to the site inside it.
    QTest::keyClicks(tree, QStringLiteral("nk."));
    QCOMPARE(pathOf(tree->currentIndex()), QStringLiteral("Banking/bank.example"));
}

// Text that an input method commits (a compose key, a CJK input method) searches as typed keys do.
void TestKeyboard::committedTextFindsSitesToo()
{
    QVERIFY(writePortableFile(stringsFileName, manySites()));
    ActiveWindow window;
    QTreeView *tree = window.tree();
    tree->collapseAll();
    tree->setFocus();
    // The whole word arrives in one event and no key is pressed, so a search that listens only to
    // key presses would miss it.
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("paypal"));
    QCoreApplication::sendEvent(tree, &committed);
    QCOMPARE(pathOf(tree->currentIndex()), QStringLiteral("Shopping/paypal.example"));
    QVERIFY(tree->isExpanded(tree->currentIndex().parent()));
}

// Supplies main() with a QApplication, which the widgets need. The class is declared in a source
// file and not a header, so the code generated for its Q_OBJECT macro is included below it.
QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
