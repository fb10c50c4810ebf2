/*
 * Drives a real MainWindow through its widgets and checks how it notices, reports and saves
 * unsaved changes to the strings file and the settings file. Data rows name an edit, a way to quit
 * or a command. The matching test opens a fresh window on known files, applies the row, and then
 * compares the title, the message boxes seen, the files on disk and the result box. The helpers at
 * the top find widgets and perform the edits. Those that send keys or close the native window need
 * a window that has been shown first, which is why the tests start with showActive() or a wait for
 * exposure.
 */
#include "app/window/mainwindow.h"
#include "derive/derivation.h"
#include "version.h"

#include "boxdescription.h"
#include "characterdialog.h"
#include "modalbox.h"
#include "portablefoldertest.h"
#include "widgetlookup.h"
#include "workdialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QWindow>

#include <functional>

namespace {

// Two top-level rows: Mail at row 0 with example.org indented as its child, and Bank at row 1. The
// row numbers used throughout the tests depend on this layout.
const QByteArray originalStrings("Mail\n    example.org\nBank\n");
const QByteArray renamedStrings("Mail\n    example.org\nMy Bank\n");
// Index 3 is the stored hash function, so chooseHash(window, 3) returns to what the file says,
// while 9 differs from it.
const QByteArray originalSettings("[General]\nSelectedHashfunction=3\n");
// The title without a marker; titleMarksUnsavedChanges() appends the asterisk itself when a change
// is expected.
const QString title = QStringLiteral("Morlix " MORLIX_VERSION " - strong unique passwords");

using Change = std::function<void(MainWindow &)>;

QTreeView *tree(const MainWindow &window)
{
    return widget<QTreeView>(window, "qtwStrings");
}

// Looks the row up by position on each call, so the index is fresh after edits, but it means Bank
// only while exactly one top-level row stands above it.
QModelIndex bank(const MainWindow &window)
{
    return tree(window)->model()->index(1, 0);
}

// Sets the label through the model without opening an editor; typeIntoEditor() is the way that
// goes through the view. The return type has to be void because QVERIFY leaves the function with a
// bare return.
void rename(MainWindow &window, const QString &text)
{
    QVERIFY(tree(window)->model()->setData(bank(window), text));
}

void chooseHash(MainWindow &window, int index)
{
    widget<QComboBox>(window, "qcbHashAlgo")->setCurrentIndex(index);
}

// A null radio clicks nothing in the dialog except the button, which gives the rows that press OK
// with the choice unchanged.
void pickInDialog(MainWindow &window, const char *radio, QDialogButtonBox::StandardButton button)
{
    runDialog(window, [radio, button](CharacterSetSettings *dialog) {
        // The click is placed near the left edge, because QTest's default is the centre of the
        // widget, which on a wide radio button can lie beyond the part that reacts.
        if (radio)
            QTest::mouseClick(widget(*dialog, radio), Qt::LeftButton, {}, QPoint(8, 9));
        widget<QDialogButtonBox>(*dialog, "buttonBox")->button(button)->click();
    });
}

QPlainTextEdit *resultBox(const MainWindow &window)
{
    return widget<QPlainTextEdit>(window, "qteHashPassword");
}

// The window compares itself with its files once per burst of changes, from the event loop.
bool markedModified(MainWindow &window)
{
    // Runs the pending comparison; without it the flag would still show the state from before the
    // last edit.
    QCoreApplication::processEvents();
    return window.isWindowModified();
}

// Waits for activation and not just for showing, since keyboard focus and shortcuts work only in
// an active window.
bool showActive(MainWindow &window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

// Opens the editor on Bank as F2 does and types over its label, without pressing Return.
QLineEdit *typeIntoEditor(MainWindow &window, const QString &text)
{
    // F2 edits the current index of the view that has the focus, so both are set before the key is
    // sent.
    QTreeView *view = tree(window);
    view->setCurrentIndex(bank(window));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F2);
    auto *editor = view->findChild<QLineEdit *>();
    if (!editor)
        return nullptr;
    // With everything selected, the first typed character replaces the old label instead of adding
    // to it.
    editor->selectAll();
    // One character at or above 0x80 sends the whole text by input method: for "Zürich 中国" even
    // the plain letters arrive in the commit string.
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        QTest::keyClicks(editor, text);
    } else {
        // Characters beyond the keyboard arrive from an input method, as a committed text.
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QApplication::sendEvent(editor, &typed);
    }
    return editor;
}

// Any other value of way falls through to Ctrl+Q. The close button goes through windowHandle(),
// which exists only once the window has a native counterpart, so the window must have been shown.
void quit(MainWindow &window, const QString &way)
{
    if (way == QLatin1String("close button"))
        window.windowHandle()->close(); // what the window manager's close does
    else if (way == QLatin1String("Exit"))
        widget<QAction>(window, "exitAction")->trigger();
    else
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
}

// Used where only the kind and order of the boxes matter; described() serves the tests that
// compare their whole description.
QStringList titles(const QList<SeenBox> &boxes)
{
    QStringList result;
    for (const SeenBox &box : boxes)
        result << box.title;
    return result;
}

QStringList described(const QList<SeenBox> &boxes)
{
    QStringList result;
    for (const SeenBox &box : boxes)
        result << describe(box);
    return result;
}

} // namespace

// Lets a Change travel through a test data column, which stores its values as QVariant. The macro
// has to stand outside any namespace, hence its place after the unnamed one.
Q_DECLARE_METATYPE(Change)

class TestUnsavedChanges : public PortableFolderTest
{
    Q_OBJECT

public:
    // Hands the base class the two files with their starting contents; the tests compare the files
    // on disk with these same constants later.
    TestUnsavedChanges()
        : PortableFolderTest({{stringsFileName, originalStrings}, {settingsFileName, originalSettings}})
    { }

private slots:

    // Qt Test pairs each slot with the one of the same name ending in _data and runs it once per
    // row that one adds, so the two names must be changed together.
    void titleMarksUnsavedChanges_data();
    void titleMarksUnsavedChanges();
    void filesAsReadAreNotChanges_data();
    void filesAsReadAreNotChanges();
    void quitting_data();
    void quitting();
    void aFailedSaveKeepsTheWindowOpen_data();
    void aFailedSaveKeepsTheWindowOpen();
    void anOpenEditorIsCommittedFirst_data();
    void anOpenEditorIsCommittedFirst();
    void resultIsEmptiedWhenItsInputsChange_data();
    void resultIsEmptiedWhenItsInputsChange();
    void labelAboveLatin1IsRefused_data();
    void labelAboveLatin1IsRefused();
};

void TestUnsavedChanges::titleMarksUnsavedChanges_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("modified");

    // Builds a step that triggers a save action and requires a message box to appear. The action
    // name and the lambda itself are captured by value, because the rows run after this function
    // has returned.
    const auto save = [](const char *action) {
        return [action](MainWindow &window) {
            QVERIFY(closeMessageBoxOf([&] { widget<QAction>(window, action)->trigger(); }).shown);
        };
    };
    QTest::newRow("nothing") << Change([](MainWindow &) {}) << false;
    QTest::newRow("a label") << Change([](MainWindow &w) { rename(w, QStringLiteral("My Bank")); }) << true;
    // The marker must come from comparing contents with the file, not from noting that an edit
    // took place: Bank, My Bank, Bank ends unmodified.
    QTest::newRow("a label typed back") << Change([](MainWindow &w) {
        rename(w, QStringLiteral("My Bank"));
        rename(w, QStringLiteral("Bank"));
    }) << false;
    QTest::newRow("Insert Row") << Change([](MainWindow &w) {
        tree(w)->setCurrentIndex(bank(w));
        widget<QAction>(w, "insertRowAction")->trigger();
    }) << true;
    // Row 2 is the position just after Bank, so this adds and removes a last row and leaves the
    // other two where they were.
    QTest::newRow("a row inserted and removed") << Change([](MainWindow &w) {
        QVERIFY(tree(w)->model()->insertRows(2, 1));
        QVERIFY(tree(w)->model()->removeRows(2, 1));
    }) << false;
    QTest::newRow("hash function") << Change([](MainWindow &w) { chooseHash(w, 9); }) << true;
    QTest::newRow("hash function chosen back") << Change([](MainWindow &w) {
        chooseHash(w, 9);
        chooseHash(w, 3);
    }) << false;
    QTest::newRow("character set, OK")
            << Change([](MainWindow &w) { pickInDialog(w, "qrbHexL", QDialogButtonBox::Ok); }) << true;
    QTest::newRow("character set, OK unchanged")
            << Change([](MainWindow &w) { pickInDialog(w, nullptr, QDialogButtonBox::Ok); }) << false;
    QTest::newRow("character set, Cancel")
            << Change([](MainWindow &w) { pickInDialog(w, "qrbHexL", QDialogButtonBox::Cancel); }) << false;
    QTest::newRow("clipboard clearing")
            << Change([](MainWindow &w) { widget<QAction>(w, "clearClipboardAction")->trigger(); }) << true;
    QTest::newRow("clipboard clearing and back") << Change([](MainWindow &w) {
        widget<QAction>(w, "clearClipboardAction")->trigger();
        widget<QAction>(w, "clearClipboardAction")->trigger();
    }) << false;
    QTest::newRow("strings saved") << Change([save](MainWindow &w) {
        rename(w, QStringLiteral("My Bank"));
        save("saveStringsAction")(w);
    }) << false;
    // Changes two settings, the hash function and the character set, so the marker goes only if
    // the save covers both.
    QTest::newRow("settings saved") << Change([](MainWindow &w) {
        chooseHash(w, 9);
        pickInDialog(w, "qrbHexU", QDialogButtonBox::Ok);
        // Saved without pinning: the question whether to pin the sites first, then "Settings Saved".
        BoxAnswerer answerer(QStringLiteral("Save"));
        widget<QAction>(w, "actionSaveSettings")->trigger();
        QCOMPARE(answerer.seen.size(), 2);
    }) << false;
    // One marker stands for both files. Saving the strings settles the rename, but index 9 still
    // differs from the 3 in the settings file, so the title stays marked.
    QTest::newRow("strings saved, settings not") << Change([save](MainWindow &w) {
        rename(w, QStringLiteral("My Bank"));
        chooseHash(w, 9);
        save("saveStringsAction")(w);
    }) << true;
}

void TestUnsavedChanges::titleMarksUnsavedChanges()
{
    QFETCH(Change, change);
    QFETCH(bool, modified);

    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window must start out unmarked, or a row expecting true could pass without its change
    // having done anything.
    QVERIFY(!markedModified(window));
    change(window);
    QCOMPARE(markedModified(window), modified);
    // Read from the QWindow, which holds the title as displayed, where the modified flag has
    // already become an asterisk.
    QCOMPARE(window.windowHandle()->title(), modified ? title + QLatin1Char('*') : title);
}

void TestUnsavedChanges::filesAsReadAreNotChanges_data()
{
    QTest::addColumn<QByteArray>("strings");
    QTest::addColumn<QByteArray>("settings");

    // Files that the window would write differently, though nothing in them was changed.
    QTest::newRow("CR LF, blank lines, columns")
            << QByteArray("a\r\n\r\n  \n    b\tcolumn\n") << QByteArray();
    // An empty array means that the file is not written at all, so this row starts with neither
    // file in the folder.
    QTest::newRow("no files") << QByteArray() << QByteArray();
    QTest::newRow("no mode flag") << QByteArray() << QByteArray("[General]\nCharacterAllSelected=false\n");
    QTest::newRow("index out of range") << QByteArray() << QByteArray("[General]\nSelectedHashfunction=42\n");
}

void TestUnsavedChanges::filesAsReadAreNotChanges()
{
    QFETCH(QByteArray, strings);
    QFETCH(QByteArray, settings);
    // Clears the starting files first; otherwise a row with an empty column would read the default
    // contents instead of finding no file.
    removePortableFiles();
    if (!strings.isEmpty())
        QVERIFY(writePortableFile(stringsFileName, strings));
    if (!settings.isEmpty())
        QVERIFY(writePortableFile(settingsFileName, settings));

    // The startup answerer lives only until the window is active, so the boxes gathered further
    // down are those of quitting alone.
    MainWindow window;
    {
        BoxAnswerer startupWarning; // an index out of range is reported as the window shows
        QVERIFY(showActive(window));
    }
    QVERIFY(!markedModified(window));
    QCOMPARE(window.windowHandle()->title(), title);
    const QList<SeenBox> boxes = answerMessageBoxesOf([&] { quit(window, QStringLiteral("Exit")); });
    QCOMPARE(boxes.size(), 0);
    QVERIFY(!window.isVisible());
}

void TestUnsavedChanges::quitting_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("strings");
    QTest::addColumn<bool>("settings");
    QTest::addColumn<QString>("answer");

    // Ten rows for each way of quitting: one with nothing unsaved, and three kinds of unsaved
    // change times three answers. That makes 30 in all.
    for (const char *way : {"close button", "Exit", "Ctrl+Q"}) {
        QTest::addRow("%s, nothing unsaved", way) << way << false << false << QString();
        const QList<std::pair<bool, bool>> unsaved{{true, false}, {false, true}, {true, true}};
        for (const auto &[strings, settings] : unsaved) {
            const char *what = strings && settings ? "both" : strings ? "strings" : "settings";
            for (const char *answer : {"Save", "Discard", "Cancel"})
                QTest::addRow("%s, %s, %s", way, what, answer) << way << strings << settings << answer;
        }
    }
}

void TestUnsavedChanges::quitting()
{
    QFETCH(QString, way);
    QFETCH(bool, strings);
    QFETCH(bool, settings);
    QFETCH(QString, answer);

    MainWindow window;
    QVERIFY(showActive(window));
    if (strings)
        rename(window, QStringLiteral("My Bank"));
    if (settings)
        chooseHash(window, 9);

    // The closing question's Save runs Save Settings, which first asks about the two sites that
    // follow the window: they are saved without pinning here.
    QStringList answers{answer};
    // Answers are listed in the order the boxes come. With both kinds unsaved and Save chosen,
    // they go to the closing question, "Strings saved" and the pinning question. After Discard or
    // Cancel only the first is used, as no further box is expected.
    if (strings)
        answers << QStringLiteral("OK");
    answers << QStringLiteral("Save");
    const QList<SeenBox> boxes = answerMessageBoxesOf([&] { quit(window, way); }, answers);

    const bool save = answer == QLatin1String("Save");
    const QStringList changes
            = settings ? QStringList{QStringLiteral("Hash function: RIPEMD-128 → SHA-256")} : QStringList();
    // Builds the exact sequence of boxes: the strings are saved before the settings, and each save
    // reports its own success. With nothing unsaved the list stays empty.
    QStringList expected;
    if (strings || settings)
        expected << describe(MessageBoxes::unsavedChanges(strings, settings, changes));
    if (save && strings)
        expected << describe(MessageBoxes::stringsSaved());
    // The two sites are example.org and Bank; Mail, which has a child, is not among them. Bank
    // appears under its new label if it was renamed, since the question reflects the tree at that
    // moment.
    if (save && settings)
        expected << describe(MessageBoxes::pinBeforeSavingSettings(
                {},
                {{QStringLiteral("example.org"),
                  strings ? QStringLiteral("My Bank") : QStringLiteral("Bank")},
                 2},
                QStringLiteral("RIPEMD-128 · 94 characters")))
                 << describe(MessageBoxes::settingsSaved(changes));
    QCOMPARE(described(boxes), expected);
    // Without unsaved changes there is no first box to look at. Otherwise the comparison above has
    // already made sure that there is one.
    if (strings || settings)
        QCOMPARE(boxes.first().buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);

    const bool cancelled = answer == QLatin1String("Cancel");
    // Cancel alone keeps the window open; Save, Discard and quitting with nothing unsaved all
    // close it.
    QCOMPARE(window.isVisible(), cancelled);
    QCOMPARE(readPortableFile(stringsFileName), save && strings ? renamedStrings : originalStrings);
    const QByteArray ini = readPortableFile(settingsFileName);
    // The line breaks on both sides make this match the whole line, so a longer number or a longer
    // key name would not pass.
    if (save && settings)
        QVERIFY2(ini.contains("\nSelectedHashfunction=9\n"), ini.constData());
    else
        QCOMPARE(ini, originalSettings);
    if (cancelled) // nothing is lost by Cancel, and the marker stays
        QCOMPARE(markedModified(window), strings || settings);
}

void TestUnsavedChanges::aFailedSaveKeepsTheWindowOpen_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<bool>("settings");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("boxes");

    // Saving the settings first asks whether to pin the sites that follow the window ("Save
    // Settings"); they are saved without pinning here.
    QTest::newRow("strings") << stringsFileName << false << QStringList{"Save"}
                             << QStringList{"Unsaved changes", "Error"};
    QTest::newRow("settings") << settingsFileName << true << QStringList{"Save", "Save"}
                              << QStringList{"Unsaved changes", "Save Settings", "Error"};
    // A failed strings save does not stop the settings from being saved, yet the window must still
    // stay open because of it.
    QTest::newRow("strings fail, settings saved")
            << stringsFileName << true << QStringList{"Save", "OK", "Save"}
            << QStringList{"Unsaved changes", "Error", "Save Settings", "Settings Saved"};
}

void TestUnsavedChanges::aFailedSaveKeepsTheWindowOpen()
{
    QFETCH(QString, failing);
    QFETCH(bool, settings);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, boxes);
    // True for the two rows in which the strings file fails. In the settings row the tree is left
    // alone, so its boxes concern the settings only.
    const bool strings = failing == stringsFileName || !settings;

    MainWindow window;
    QVERIFY(showActive(window));
    if (strings)
        rename(window, QStringLiteral("My Bank"));
    if (settings)
        chooseHash(window, 9);
    // A folder where the file should be cannot be replaced by a file.
    QVERIFY(QFile::remove(portableFile(failing)));
    // The file had to be removed first, since mkdir fails while something of that name exists.
    QVERIFY(QDir(portableFolder()).mkdir(failing));

    QCOMPARE(titles(answerMessageBoxesOf([&] { quit(window, QStringLiteral("Exit")); }, answers)), boxes);
    QVERIFY(window.isVisible());

    // Asked again, only about what is still unsaved.
    const QList<SeenBox> again = answerMessageBoxesOf([&] { window.close(); }, {"Discard"});
    QCOMPARE(titles(again), QStringList{"Unsaved changes"});
    // In the row where the settings were saved, only the strings may be named now. The expected
    // box is built without the list of changes, so the texts are compared and not the full
    // descriptions.
    QCOMPARE(again[0].text,
             MessageBoxes::unsavedChanges(failing == stringsFileName, failing == settingsFileName).text);
    QVERIFY(!window.isVisible());
}

void TestUnsavedChanges::anOpenEditorIsCommittedFirst_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("open");

    // The rename's answer is on disk at once, before the command goes on: quitting then finds
    // nothing unsaved.
    QTest::newRow("Save Strings") << "Save Strings" << QStringList{"OK"} << QStringList{"Strings saved"}
                                  << true;
    QTest::newRow("Make Morlix") << "Make Morlix" << QStringList() << QStringList() << true;
    QTest::newRow("quit") << "quit" << QStringList() << QStringList() << false;
}

void TestUnsavedChanges::anOpenEditorIsCommittedFirst()
{
    QFETCH(QString, command);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, boxes);
    QFETCH(bool, open);

    MainWindow window;
    QVERIFY(showActive(window));
    // Make Morlix needs a password to derive from; the same "pw" goes into the expected result at
    // the end.
    widget<QLineEdit>(window, "qlePassword")->setText(QStringLiteral("pw"));
    QVERIFY(typeIntoEditor(window, QStringLiteral("My Bank")));
    // The rename of a read site asks first, and the command runs on with the label chosen.
    const DialogAnswerer renames(QStringLiteral("PasswordChangeDialog"),
                                 QStringLiteral("Use the New Password"));

    // Neither click() nor a key sent to the window moves the focus by itself, so the command has
    // to see to committing the open editor.
    const QList<SeenBox> seen = answerMessageBoxesOf(
            [&] {
                if (command == QLatin1String("Save Strings"))
                    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
                else if (command == QLatin1String("Make Morlix"))
                    widget<QPushButton>(window, "qpbMakeMorlix")->click();
                else
                    quit(window, QStringLiteral("Ctrl+Q"));
            },
            answers);
    QCOMPARE(titles(seen), boxes);
    QCOMPARE(window.isVisible(), open);
    // Holds for all three commands, including Make Morlix, which is no save command: answering the
    // rename already writes the new label.
    QCOMPARE(readPortableFile(stringsFileName), renamedStrings);
    QCOMPARE(bank(window).data().toString(), QStringLiteral("My Bank"));
    // A closed editor may still exist for a moment, because item views delete editors later from
    // the event loop; hidden is therefore as good as gone.
    QVERIFY(!tree(window)->findChild<QLineEdit *>() || !tree(window)->findChild<QLineEdit *>()->isVisible());
    // Derives the expected password independently from the new label. Hash index 3 and default
    // character settings apply, because the settings file sets nothing but the hash function.
    if (command == QLatin1String("Make Morlix")) {
        const CharacterSettingsState defaults;
        QCOMPARE(resultBox(window)->toPlainText(),
                 Derivation::derive(QStringLiteral("My Bank"), QStringLiteral("pw"), 3, defaults).password);
    }
}

void TestUnsavedChanges::resultIsEmptiedWhenItsInputsChange_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("emptied");

    // Makes a step that selects a top-level row. Bank, row 1, is current beforehand, so select(0)
    // moves to Mail and select(1) changes nothing.
    auto select = [](int row) {
        return [row](MainWindow &w) {
            tree(w)->selectionModel()->setCurrentIndex(tree(w)->model()->index(row, 0),
                                                       QItemSelectionModel::ClearAndSelect);
        };
    };
    QTest::newRow("another item") << Change(select(0)) << true;
    QTest::newRow("the same item again") << Change(select(1)) << false;
    QTest::newRow("its label") << Change([](MainWindow &w) { rename(w, QStringLiteral("My Bank")); }) << true;
    QTest::newRow("its label, unchanged")
            << Change([](MainWindow &w) { rename(w, QStringLiteral("Bank")); }) << false;
    QTest::newRow("another item's label") << Change([](MainWindow &w) {
        QVERIFY(tree(w)->model()->setData(tree(w)->model()->index(0, 0), QStringLiteral("Post")));
    }) << false;
    // Bank moves from row 1 to row 2 here, yet the result stays: it belongs to the item and not to
    // its row number.
    QTest::newRow("an item inserted above")
            << Change([](MainWindow &w) { QVERIFY(tree(w)->model()->insertRows(0, 1)); }) << false;
    QTest::newRow("hash function") << Change([](MainWindow &w) { chooseHash(w, 9); }) << true;
    QTest::newRow("the same hash function") << Change([](MainWindow &w) { chooseHash(w, 3); }) << false;
    QTest::newRow("character set, OK")
            << Change([](MainWindow &w) { pickInDialog(w, "qrbHexL", QDialogButtonBox::Ok); }) << true;
    QTest::newRow("character set, OK unchanged")
            << Change([](MainWindow &w) { pickInDialog(w, nullptr, QDialogButtonBox::Ok); }) << false;
    QTest::newRow("character set, Cancel")
            << Change([](MainWindow &w) { pickInDialog(w, "qrbHexL", QDialogButtonBox::Cancel); }) << false;
    // A real key press turns "pw" into "pwx", so the result no longer matches the password field.
    QTest::newRow("master password") << Change([](MainWindow &w) {
        QTest::keyClick(widget(w, "qlePassword"), Qt::Key_X);
    }) << true;
    QTest::newRow("Hide") << Change([](MainWindow &w) { widget<QCheckBox>(w, "qcbHide")->click(); }) << false;
}

void TestUnsavedChanges::resultIsEmptiedWhenItsInputsChange()
{
    QFETCH(Change, change);
    QFETCH(bool, emptied);

    MainWindow window;
    QVERIFY(showActive(window));
    tree(window)->setCurrentIndex(bank(window));
    widget<QLineEdit>(window, "qlePassword")->setText(QStringLiteral("pw"));
    widget<QPushButton>(window, "qpbMakeMorlix")->click();
    const QString made = resultBox(window)->toPlainText();
    // If nothing had been made, the rows that expect the result to stay would pass by comparing
    // empty with empty.
    QVERIFY(!made.isEmpty());

    change(window);
    QCOMPARE(resultBox(window)->toPlainText(), emptied ? QString() : made);
    // Copy has to agree with the box, so that a result already emptied cannot reach the clipboard.
    widget<QPushButton>(window, "qpbCopy")->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), emptied ? QString() : made);
}

void TestUnsavedChanges::labelAboveLatin1IsRefused_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("command");
    QTest::addColumn<uint>("named"); // the character the box names: the first above Latin-1

    QTest::newRow("Return") << QStringLiteral("日本") << "Return" << uint(U'日');
    // The ü is U+00FC and still within Latin-1, so the box must pass over it and name 中.
    QTest::newRow("Save Strings") << QStringLiteral("Zürich 中国") << "Save Strings" << uint(U'中');
    // This character lies beyond U+FFFF and takes two QChars, which is why the column holds a full
    // code point.
    QTest::newRow("Make Morlix") << QStringLiteral("a😀") << "Make Morlix" << uint(U'😀');
    // The euro sign is U+20AC and thus above Latin-1, although some other single-byte encodings
    // include it.
    QTest::newRow("quit") << QStringLiteral("€uro") << "quit" << uint(U'€');
}

void TestUnsavedChanges::labelAboveLatin1IsRefused()
{
    QFETCH(QString, label);
    QFETCH(QString, command);
    QFETCH(uint, named);

    MainWindow window;
    QVERIFY(showActive(window));
    widget<QLineEdit>(window, "qlePassword")->setText(QStringLiteral("pw"));
    QLineEdit *editor = typeIntoEditor(window, label);
    QVERIFY(editor);
    // The editor takes the text as it is; the refusal comes only when the label is committed.
    QCOMPARE(editor->text(), label);

    // The box comes once the editor is closed, so it waits for it.
    const QList<SeenBox> boxes = answerMessageBoxesOf(
            [&] {
                if (command == QLatin1String("Return"))
                    QTest::keyClick(editor, Qt::Key_Return);
                else if (command == QLatin1String("Save Strings"))
                    widget<QAction>(window, "saveStringsAction")->trigger();
                else if (command == QLatin1String("Make Morlix"))
                    widget<QPushButton>(window, "qpbMakeMorlix")->click();
                else
                    quit(window, QStringLiteral("close button"));
            },
            {}, 1);
    // The command that needed the label does not go on with the old one.
    QCOMPARE(described(boxes), QStringList{describe(MessageBoxes::labelNotChanged(named))});
    QCOMPARE(bank(window).data().toString(), QStringLiteral("Bank"));
    QVERIFY(window.isVisible());
    // Matters most for Make Morlix, which must not derive a password from the old label once the
    // new one was refused.
    QVERIFY(resultBox(window)->toPlainText().isEmpty());
    QVERIFY(!markedModified(window));

    // What was typed is still there to fix, the refused character selected; Escape keeps the old label.
    QLineEdit *again = nullptr;
    // The editor is reopened from the event loop, so the test keeps trying until the view has one
    // for Bank again.
    QTRY_VERIFY((again = qobject_cast<QLineEdit *>(tree(window)->indexWidget(bank(window)))));
    QCOMPARE(again->text(), label);
    // Turning the code point back into a string gives two QChars for 😀, so both halves must be
    // selected together.
    QCOMPARE(again->selectedText(), QString::fromUcs4(reinterpret_cast<const char32_t *>(&named), 1));
    QCOMPARE(QApplication::focusWidget(), again);
    QTest::keyClick(again, Qt::Key_Escape);
    QTRY_VERIFY(!tree(window)->indexWidget(bank(window)));
    QCOMPARE(bank(window).data().toString(), QStringLiteral("Bank"));

    // A last save proves that the refused text reached neither the model nor the file: what is
    // written equals the starting strings byte for byte.
    QVERIFY(closeMessageBoxOf([&] { widget<QAction>(window, "saveStringsAction")->trigger(); }).shown);
    QCOMPARE(readPortableFile(stringsFileName), originalStrings);
}

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestUnsavedChanges)
#include "tst_unsavedchanges.moc"
