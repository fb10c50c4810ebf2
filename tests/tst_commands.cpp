/*
 * Drives a whole MainWindow through its named actions and widgets and checks the results in the
 * tree, the message boxes, the clipboard and the files in the portable folder. The folder is the
 * shared state: init() empties it before each test run, a test then writes the files it needs, and
 * the window reads them while it is constructed, so files meant to be loaded must exist before the
 * window does. Small helpers look up actions and widgets by object name, and trigger() runs a
 * command and returns the box it raised for checking.
 */
#include "app/mainwindow.h"
#include "charset/charactersetsettings.h"
#include "version.h"

#include "filesizelimit.h"
#include "modalbox.h"
#include "portablefolder.h"
#include "treedump.h"
#include "widgetlookup.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTreeView>
#include <QUrl>

namespace {

QAction *action(const MainWindow &window, const char *name)
{
    return widget<QAction>(window, name);
}

// Runs a command that may open a message box and hands back what the box showed. The trigger goes
// through closeMessageBoxOf because a modal box would otherwise block inside trigger() and hang
// the test. A test that expects no box checks the shown member of the result.
SeenBox trigger(const MainWindow &window, const char *name)
{
    return closeMessageBoxOf([&] { action(window, name)->trigger(); });
}

QTreeView *tree(const MainWindow &window)
{
    return widget<QTreeView>(window, "qtwStrings");
}

// The index is invalid when no item is current, for example right after a start, before a test has
// called makeCurrent().
QModelIndex current(const MainWindow &window)
{
    return tree(window)->selectionModel()->currentIndex();
}

// Sets the current item through the selection model, as a click would. ClearAndSelect makes the
// item the sole selected one too, so current item and selection agree; the row commands are
// enabled by the current item.
void makeCurrent(const MainWindow &window, const QModelIndex &index)
{
    tree(window)->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

QPlainTextEdit *resultBox(const MainWindow &window)
{
    return widget<QPlainTextEdit>(window, "qteHashPassword");
}

// Ten digits, ten lowercase letters, ten capitals and ten symbols, with no character repeated, so
// a copied piece shows exactly where it was taken from: mid(10, 5) is "abcde" and left(8) is
// "01234567".
const QString forty = QStringLiteral("0123456789abcdefghijABCDEFGHIJ!#$%&()*+,");

} // namespace

// Stands in for the program that opens file URLs and records what it is given. QDesktopServices
// calls the handler by its method name through the meta-object system, so open() has to stay a
// slot and its name has to match the string passed to setUrlHandler().
class HelpReceiver : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// The tests are private slots, which Qt Test runs in the order of their declaration. A slot whose
// name ends in _data fills the table for the slot of the same name, which then runs once per row.
class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and before each row of a data-driven one, so a file or folder
    // left by one run cannot leak into the next. Some tests leave a folder under the name of a
    // settings or strings file, so the removal has to cope with that too.
    void init() { removePortableFiles(); }
    void cleanupTestCase() { removePortableFiles(); }

    // Settings file
    void firstStartUsesTheDefaults();
    void settingsComeBackAfterARestart();
    void aFileWithOnlyTheHashIndex();
    void noModeFlagKeepsAllPrintable();
    void anOutOfRangeIndexLeavesNoHashChosen();
    void unsavedChangesLeaveTheFileAlone();
    void saveSettingsReportsAFailure();
    void saveSettingsKeepsOldFileWhenWriteFails();

    // Tree commands
    void rowCommandsNeedACurrentItem();
    void insertChildWithoutCurrentAddsAFirstTopLevelItem();
    void insertChildGoesBeforeExistingChildren();
    void insertRowAddsTheNextSibling_data();
    void insertRowAddsTheNextSibling();
    void removeRowAsksOnlyForASubtree_data();
    void removeRowAsksOnlyForASubtree();
    void shortcutsTriggerTheTreeCommands();
    void contextMenuOpensAtTheCursor();
    void saveStringsWritesTheFile();
    void saveStringsReportsAFileThatCannotBeOpened();
    void saveStringsKeepsOldFileWhenWriteFails();

    // Result box and clipboard
    void hideTogglesTheEchoMode();
    void copy_data();
    void copy();
    void selectionCountFollowsTheSelection();

    // Help and About
    void helpOpensThePageBesideTheUserFiles_data();
    void helpOpensThePageBesideTheUserFiles();
    void aboutShowsTheVersion();
};

// With no settings file the window has to fall back to a default-constructed state, and the start
// alone must not create the file. 94 is the number of printable ASCII characters without the
// space.
void TestCommands::firstStartUsesTheDefaults()
{
    const MainWindow window;
    QCOMPARE(widget<QComboBox>(window, "qcbHashAlgo")->currentText(), QStringLiteral("MD2"));
    QCOMPARE(window.findChild<CharacterSetSettings *>()->getState(), CharacterSettingsState());
    QCOMPARE(widget<QLabel>(window, "qlCurrentCharacterSet")->text(),
             QStringLiteral("Current Character Set: 94 characters in use"));
    QVERIFY(!QFile::exists(portableFile(settingsFileName)));
}

// Round trip through the file: one window saves, is destroyed at the end of its scope, and a
// second one has to show the same values. Without the inner scope both windows would be alive at
// once, and it would be less clear that the values come from the file.
void TestCommands::settingsComeBackAfterARestart()
{
    CharacterSettingsState state;
    state.characterAllSelected = false;
    state.characterGroupedSelected = true;
    state.groupAlphaLowercaseSelected = false;
    state.groupSpecial4Selected = false;
    // Characters that an INI file can garble: spaces at both ends, quotes, a backslash,
    // separators, non-ASCII letters and an emoji that takes two UTF-16 units. The text has to
    // survive although the grouped mode, not the custom one, is selected.
    state.customCharacterSet = QStringLiteral(" \"a\\b,c;d=e\" é€😀 ");
    {
        MainWindow window;
        // The combo box counts from zero: index 0 is MD2, and index 12 has to come back as Tiger
        // below. Comparing the name after the restart also pins the order of the entries, on which
        // the meaning of saved files depends.
        widget<QComboBox>(window, "qcbHashAlgo")->setCurrentIndex(12);
        window.findChild<CharacterSetSettings *>()->setState(state);
        action(window, "clearClipboardAction")->setChecked(true);
        const SeenBox box = trigger(window, "actionSaveSettings");
        QCOMPARE(box.title, QStringLiteral("Settings Saved"));
        QCOMPARE(box.text,
                 QStringLiteral("Character set and the current selected Hashfunction have "
                                "been saved to morlix.ini"));
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    const QByteArray file = readPortableFile(settingsFileName);
    QVERIFY(file.startsWith("[General]\n"));
    QCOMPARE(file.count('\n'), 16); // the section line and fifteen keys
    // The test switches the clearing on but sets no delay, so this line shows that a value nobody
    // touched is written as well.
    QVERIFY(file.contains("ClearClipboardAfterSeconds=10\n"));

    const MainWindow restarted;
    QCOMPARE(widget<QComboBox>(restarted, "qcbHashAlgo")->currentText(), QStringLiteral("Tiger"));
    QCOMPARE(restarted.findChild<CharacterSetSettings *>()->getState(), state);
    QVERIFY(action(restarted, "clearClipboardAction")->isChecked());
    // The label shows 60 instead of the default 94, so the restored state is really applied to the
    // character set and not merely held in the settings widget.
    QCOMPARE(widget<QLabel>(restarted, "qlCurrentCharacterSet")->text(),
             QStringLiteral("Current Character Set: 60 characters in use"));
}

// A file may hold just some of the keys: the hash comes from it, and the character settings keep
// their defaults.
void TestCommands::aFileWithOnlyTheHashIndex()
{
    QVERIFY(writePortableFile(settingsFileName, "[General]\nSelectedHashfunction=13\n"));
    const MainWindow window;
    QCOMPARE(widget<QComboBox>(window, "qcbHashAlgo")->currentText(), QStringLiteral("WHIRLPOOL"));
    QCOMPARE(window.findChild<CharacterSetSettings *>()->getState(), CharacterSettingsState());
}

// The file switches the "all" mode off and names no other mode, which would leave no mode
// selected. The window then has to keep "all", yet still take over the group flag, so the count
// stays at 94 although the digits group is off.
void TestCommands::noModeFlagKeepsAllPrintable()
{
    QVERIFY(writePortableFile(settingsFileName,
                              "[General]\nCharacterAllSelected=false\nGroupNumSelected=false\n"));
    const MainWindow window;
    const CharacterSettingsState state = window.findChild<CharacterSetSettings *>()->getState();
    QVERIFY(state.characterAllSelected);
    QVERIFY(!state.groupNumSelected);
    QCOMPARE(widget<QLabel>(window, "qlCurrentCharacterSet")->text(),
             QStringLiteral("Current Character Set: 94 characters in use"));
}

// An index beyond the last entry leaves the combo box with no selection, which Qt reports as -1.
// It must not turn silently into the first hash, which would give other passwords.
void TestCommands::anOutOfRangeIndexLeavesNoHashChosen()
{
    QVERIFY(writePortableFile(settingsFileName, "[General]\nSelectedHashfunction=42\n"));
    const MainWindow window;
    QCOMPARE(widget<QComboBox>(window, "qcbHashAlgo")->currentIndex(), -1);
}

// Changes both the hash and the character set and lets the window be destroyed without saving. The
// file is compared byte for byte, so an automatic save on destruction would be noticed even if it
// only added keys.
void TestCommands::unsavedChangesLeaveTheFileAlone()
{
    const QByteArray original("[General]\nSelectedHashfunction=3\n");
    QVERIFY(writePortableFile(settingsFileName, original));
    {
        MainWindow window;
        widget<QComboBox>(window, "qcbHashAlgo")->setCurrentIndex(5);
        CharacterSettingsState state;
        state.characterAllSelected = false;
        state.charactersHexUppercaseSelected = true;
        window.findChild<CharacterSetSettings *>()->setState(state);
    }
    QCOMPARE(readPortableFile(settingsFileName), original);
}

void TestCommands::saveSettingsReportsAFailure()
{
    // A folder with the file's name makes the file impossible to write. Unlike removed write
    // permission, this also works when the tests run as root.
    QVERIFY(QDir(portableFolder()).mkdir(settingsFileName));
    const MainWindow window;
    const SeenBox box = trigger(window, "actionSaveSettings");
    QCOMPARE(box.title, QStringLiteral("Error"));
    QCOMPARE(box.text, QStringLiteral("The file morlix.ini could not be written!"));
    QCOMPARE(box.icon, QMessageBox::Warning);
}

void TestCommands::saveSettingsKeepsOldFileWhenWriteFails()
{
    const QByteArray original("[General]\nSelectedHashfunction=3\n");
    QVERIFY(writePortableFile(settingsFileName, original));
    const MainWindow window;
    // The limit lies between the two sizes. The old file has 33 bytes and fits in 60; the section
    // line, the hash line and the ClearClipboardAfterSeconds line alone come to 63, so the new
    // file breaks off while it is being written. The box text is turned into a status because
    // QCOMPARE leaves with a bare return, which a lambda returning int does not allow.
    const int status = runWithFileSizeLimit(60, [&] {
        const SeenBox box = trigger(window, "actionSaveSettings");
        return box.text == QLatin1String("The file morlix.ini could not be written!") ? 0 : 1;
    });
    QCOMPARE(status, 0);
    // The old content must survive in full: a save that truncated the file before writing would
    // fail here even though it reported the error.
    QCOMPARE(readPortableFile(settingsFileName), original);
}

void TestCommands::rowCommandsNeedACurrentItem()
{
    QVERIFY(writePortableFile(stringsFileName, "a\nb\n"));
    const MainWindow window;
    QVERIFY(!action(window, "insertRowAction")->isEnabled());
    QVERIFY(!action(window, "removeRowAction")->isEnabled());
    // Insert Child stays available without a current item, because it then adds to the top level;
    // Insert Row and Remove Row have nothing to refer to.
    QVERIFY(action(window, "insertChildAction")->isEnabled());
    QVERIFY(action(window, "saveStringsAction")->isEnabled());

    makeCurrent(window, tree(window)->model()->index(1, 0));
    QVERIFY(action(window, "insertRowAction")->isEnabled());
    QVERIFY(action(window, "removeRowAction")->isEnabled());

    // Removing the last item leaves no current index: the menu's opening brings the state back.
    action(window, "removeRowAction")->trigger();
    // The first removal takes "b" and has to leave "a" current, otherwise this second trigger
    // would do nothing and the row count below would not reach zero.
    action(window, "removeRowAction")->trigger();
    QCOMPARE(tree(window)->model()->rowCount(), 0);
    // The signal is raised by name instead of opening the menu, which is enough to run the refresh
    // connected to it.
    QMetaObject::invokeMethod(widget<QMenu>(window, "actionsMenu"), "aboutToShow");
    QVERIFY(!action(window, "insertRowAction")->isEnabled());
    QVERIFY(!action(window, "removeRowAction")->isEnabled());
}

// With no current item the parent is the invisible root, so the new item goes to row 0, ahead of
// "a". It becomes both current and selected, which in turn enables the two row commands.
void TestCommands::insertChildWithoutCurrentAddsAFirstTopLevelItem()
{
    QVERIFY(writePortableFile(stringsFileName, "a\n"));
    const MainWindow window;
    action(window, "insertChildAction")->trigger();
    QCOMPARE(dumpTree(*tree(window)->model()), QStringLiteral("[No data]\na\n"));
    QCOMPARE(current(window), tree(window)->model()->index(0, 0));
    QCOMPARE(tree(window)->selectionModel()->selectedIndexes(), QModelIndexList{current(window)});
    QVERIFY(action(window, "insertRowAction")->isEnabled());
    QVERIFY(action(window, "removeRowAction")->isEnabled());
    QCOMPARE(tree(window)->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Strings"));
}

// The new child goes to row 0 under its parent, not after the last child, and becomes current. In
// the dump each dot stands for one level of depth.
void TestCommands::insertChildGoesBeforeExistingChildren()
{
    QVERIFY(writePortableFile(stringsFileName, "a\n    a1\n    a2\n"));
    const MainWindow window;
    const QModelIndex a = tree(window)->model()->index(0, 0);
    makeCurrent(window, a);
    action(window, "insertChildAction")->trigger();
    QCOMPARE(dumpTree(*tree(window)->model()), QStringLiteral("a\n.[No data]\n.a1\n.a2\n"));
    QCOMPARE(current(window), tree(window)->model()->index(0, 0, a));
}

// A path lists the row to take at each level, starting at the top: {0, 1} is the second child of
// the first item, here "a2", and {0} is "a" itself. In the second row the new item has to land
// behind the whole subtree of "a", not between "a" and its children.
void TestCommands::insertRowAddsTheNextSibling_data()
{
    QTest::addColumn<QList<int>>("path");
    QTest::addColumn<QString>("tree");
    QTest::newRow("after the last child")
            << QList<int>{0, 1} << QStringLiteral("a\n.a1\n.a2\n.[No data]\nb\n");
    QTest::newRow("below a top-level item") << QList<int>{0} << QStringLiteral("a\n.a1\n.a2\n[No data]\nb\n");
}

void TestCommands::insertRowAddsTheNextSibling()
{
    QFETCH(QList<int>, path);
    QFETCH(QString, tree);
    QVERIFY(writePortableFile(stringsFileName, "a\n    a1\n    a2\nb\n"));
    const MainWindow window;
    // The fetched column named tree hides the helper function of that name, hence the leading
    // colons.
    QAbstractItemModel *model = ::tree(window)->model();
    // An invalid index stands for the root, and each turn of the loop goes one level down with the
    // last index as the parent.
    QModelIndex index;
    for (int row : path)
        index = model->index(row, 0, index);
    makeCurrent(window, index);
    // A persistent index follows its item when rows move, while a plain QModelIndex may not be
    // used once the model has changed.
    const QPersistentModelIndex before(index);
    action(window, "insertRowAction")->trigger();
    QCOMPARE(dumpTree(*model), tree);
    QCOMPARE(QPersistentModelIndex(current(window)), before); // the current item stays current
    QVERIFY(!::tree(window)->findChild<QLineEdit *>()); // and no editor opens
}

void TestCommands::removeRowAsksOnlyForASubtree_data()
{
    QTest::addColumn<QList<int>>("path");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("question"); // empty: removed without a question
    QTest::addColumn<QString>("tree");

    const QString all = QStringLiteral("Mail\n.a.example\n.b.example\n..deep\nBank\n");
    // The count covers all descendants, not just direct children: "a.example", "b.example" and
    // "deep" below it make 3. With a single descendant the wording changes to "the string below
    // it", which the last row checks.
    const QString mailQuestion = QStringLiteral("Remove “Mail” and the 3 strings below it?");
    QTest::newRow("top-level leaf") << QList<int>{1} << QString() << QString()
                                    << QStringLiteral("Mail\n.a.example\n.b.example\n..deep\n");
    QTest::newRow("nested leaf") << QList<int>{0, 1, 0} << QString() << QString()
                                 << QStringLiteral("Mail\n.a.example\n.b.example\nBank\n");
    QTest::newRow("subtree, Remove") << QList<int>{0} << "Remove" << mailQuestion << QStringLiteral("Bank\n");
    QTest::newRow("subtree, Cancel") << QList<int>{0} << "Cancel" << mailQuestion << all;
    QTest::newRow("subtree, Escape") << QList<int>{0} << "Escape" << mailQuestion << all;
    QTest::newRow("one string below")
            << QList<int>{0, 1} << "Remove" << QStringLiteral("Remove “b.example” and the string below it?")
            << QStringLiteral("Mail\n.a.example\nBank\n");
}

// Removes the item at the path and compares the dialogs and the remaining tree. A leaf has to go
// without any box, so its answer is empty and unused; a subtree goes only after "Remove", while
// Cancel and Escape leave the tree as it was.
void TestCommands::removeRowAsksOnlyForASubtree()
{
    QFETCH(QList<int>, path);
    QFETCH(QString, answer);
    QFETCH(QString, question);
    QFETCH(QString, tree);

    QVERIFY(writePortableFile(stringsFileName, "Mail\n    a.example\n    b.example\n        deep\nBank\n"));
    const MainWindow window;
    QAbstractItemModel *model = ::tree(window)->model();
    QModelIndex index;
    for (int row : path)
        index = model->index(row, 0, index);
    makeCurrent(window, index);

    const QList<SeenBox> boxes
            = answerMessageBoxesOf([&] { action(window, "removeRowAction")->trigger(); }, {answer});
    if (question.isEmpty()) {
        // Both sides check the number of boxes, so a question for a leaf or a second question for
        // a subtree fails. The comparison also guards boxes[0]: it ends the test before an empty
        // list is indexed.
        QCOMPARE(boxes.size(), 0);
    } else {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Remove Row"));
        QCOMPARE(boxes[0].text, question);
        QCOMPARE(boxes[0].icon, QMessageBox::Question);
        // Sorted, since the order of dialog buttons depends on the platform and its style.
        QStringList buttons = boxes[0].buttonTexts;
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"Cancel", "Remove"}));
        QCOMPARE(boxes[0].defaultButton, QStringLiteral("Cancel")); // Return does not destroy
    }
    QCOMPARE(dumpTree(*model), tree);
}

// Sends real key strokes, which reach window shortcuts only while the window is active, hence the
// activation and the wait before them. The steps build on each other: Ctrl+N gives the empty tree
// its first, current item, and the two-stroke commands need that item.
void TestCommands::shortcutsTriggerTheTreeCommands()
{
    MainWindow window;
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QAbstractItemModel *model = tree(window)->model();

    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier); // Insert Child, one stroke
    QCOMPARE(dumpTree(*model), QStringLiteral("[No data]\n"));

    QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier); // Insert Row needs its second stroke
    // The first stroke on its own must change nothing; the row appears with the R that completes
    // the sequence.
    QCOMPARE(model->rowCount(), 1);
    QTest::keyClick(&window, Qt::Key_R);
    QCOMPARE(model->rowCount(), 2);

    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier); // Remove Row, then R
    QCOMPARE(model->rowCount(), 2);
    QTest::keyClick(&window, Qt::Key_R);
    // The item removed is a leaf, so no question comes up that would block the key click.
    QCOMPARE(model->rowCount(), 1);
}

// Finds the context menu among the top-level widgets and opens it through the tree's signal, with
// the tree still empty.
void TestCommands::contextMenuOpensAtTheCursor()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QMenu *popup = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *menu = qobject_cast<QMenu *>(top);
        // The action can sit in more than one menu. The context menu is the one without a parent
        // object, so menus that belong to another widget are passed over.
        if (menu && menu->actions().contains(action(window, "insertRowAction")) && !menu->parent())
            popup = menu;
    }
    QVERIFY(popup);
    // The cursor is placed explicitly because the menu is expected at the cursor's global
    // position, not at the point the signal carries.
    QCursor::setPos(window.mapToGlobal(QPoint(100, 200)));
    // A right click in the empty area below the items.
    emit tree(window)->customContextMenuRequested(QPoint(5, 190));
    // The signal is a direct call, so the menu has to open without blocking: with exec() the test
    // would stay inside the emit until the menu closed.
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(popup->pos(), QCursor::pos());
    QVERIFY(!action(window, "removeRowAction")->isEnabled());
    popup->close();
}

// Saving normalises the file: CRLF becomes LF and the line holding only spaces disappears, while
// the indentation of "b" stays. The second half removes both top-level rows, "a" taking its child
// along, and expects an existing but empty file rather than a deleted one.
void TestCommands::saveStringsWritesTheFile()
{
    QVERIFY(writePortableFile(stringsFileName, "a\r\n    b\r\n  \nc\n"));
    const MainWindow window;
    SeenBox box = trigger(window, "saveStringsAction");
    QCOMPARE(box.title, QStringLiteral("Strings saved"));
    QCOMPARE(box.text, QStringLiteral("The strings have been saved to morlixstrings.txt"));
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(readPortableFile(stringsFileName), QByteArray("a\n    b\nc\n"));

    QVERIFY(tree(window)->model()->removeRows(0, 2));
    box = trigger(window, "saveStringsAction");
    QCOMPARE(box.title, QStringLiteral("Strings saved"));
    QVERIFY(QFile::exists(portableFile(stringsFileName)));
    QCOMPARE(readPortableFile(stringsFileName), QByteArray());
}

void TestCommands::saveStringsReportsAFileThatCannotBeOpened()
{
    const MainWindow window;
    // Made after the window, so that loading at the start still finds nothing there and only the
    // save meets the folder.
    QVERIFY(QDir(portableFolder()).mkdir(stringsFileName));
    const SeenBox box = trigger(window, "saveStringsAction");
    QCOMPARE(box.title, QStringLiteral("Error"));
    QCOMPARE(box.text, QStringLiteral("The file morlixstrings.txt could not be opened!"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY(QFileInfo(portableFile(stringsFileName)).isDir());
}

void TestCommands::saveStringsKeepsOldFileWhenWriteFails()
{
    const QByteArray original("kept\n    as it was\n");
    QVERIFY(writePortableFile(stringsFileName, original));
    const MainWindow window;
    QAbstractItemModel *model = tree(window)->model();
    // Fifty lines of 23 bytes, newline included, make 1150 bytes, far above the limit of 100,
    // while the original of 19 bytes lies well below it. The write therefore fails partway, and
    // the old file has to be intact afterwards.
    QVERIFY(model->insertRows(0, 50));
    for (int row = 0; row < 50; ++row)
        QVERIFY(model->setData(model->index(row, 0), QStringLiteral("a longer public string")));
    const int status = runWithFileSizeLimit(100, [&] {
        const SeenBox box = trigger(window, "saveStringsAction");
        return box.text == QLatin1String("The file morlixstrings.txt could not be written!") ? 0 : 1;
    });
    QCOMPARE(status, 0);
    QCOMPARE(readPortableFile(stringsFileName), original);
}

// The first click has to show the text and the second to hide it again, so the check box starts
// out in its hiding state. The text itself must not change on the way.
void TestCommands::hideTogglesTheEchoMode()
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

void TestCommands::copy_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectFrom");
    QTest::addColumn<int>("selectLength");
    QTest::addColumn<QString>("clipboard");

    // A plain Copy takes the selection, or everything when nothing is selected. Copy 8 takes the
    // first eight characters whatever is selected, or all of them when there are fewer.
    QTest::newRow("Copy a selection") << "qpbCopy" << forty << 10 << 5 << forty.mid(10, 5);
    QTest::newRow("Copy without selection") << "qpbCopy" << forty << 0 << 0 << forty;
    QTest::newRow("Copy an empty box") << "qpbCopy" << QString() << 0 << 0 << QString();
    QTest::newRow("Copy 8 ignores the selection") << "qpbCopy8" << forty << 20 << 6 << forty.left(8);
    QTest::newRow("Copy 8 of fewer") << "qpbCopy8" << QStringLiteral("abc") << 0 << 0
                                     << QStringLiteral("abc");
}

void TestCommands::copy()
{
    QFETCH(QString, button);
    QFETCH(QString, text);
    QFETCH(int, selectFrom);
    QFETCH(int, selectLength);
    QFETCH(QString, clipboard);

    const MainWindow window;
    // A known old content makes a copy that did nothing visible. For the empty box the clipboard
    // has to end up empty, so "before" must be replaced there as well.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QPlainTextEdit *box = resultBox(window);
    box->setPlainText(text);
    QTextCursor cursor = box->textCursor();
    // The first call sets the anchor, the second moves the position and keeps the anchor, which
    // selects the text in between. With a length of 0 both coincide and nothing is selected.
    cursor.setPosition(selectFrom);
    cursor.setPosition(selectFrom + selectLength, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);

    window.findChild<QPushButton *>(button)->click();
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    QCOMPARE(copied->text(), clipboard);
    // KDE's clipboard manager reads this hint and keeps such content out of its history. Dropping
    // it would leave generated passwords there.
    QCOMPARE(copied->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    // Copying also clears the box, and with it the selection, so the label has to return to 0 even
    // when the row began with a selection.
    QVERIFY(box->toPlainText().isEmpty());
    QCOMPARE(widget<QLabel>(window, "qlCharacterSelected")->text(), QStringLiteral("Characters Selected: 0"));
}

// Uses the keyboard so that the label follows real selection changes: twelve Shift+Right steps
// from the start give 12. End without Shift drops the selection and moves behind the text, so the
// typed letters are appended instead of replacing anything.
void TestCommands::selectionCountFollowsTheSelection()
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
    QTest::keyClick(box, Qt::Key_End);
    QCOMPARE(label->text(), QStringLiteral("Characters Selected: 0"));
    QTest::keyClicks(box, QStringLiteral("typed"));
    QCOMPARE(box->toPlainText(), forty + QStringLiteral("typed"));
}

// An empty warning means that the page opens. In the "missing" row a handler is installed all the
// same, so the test can tell that the page is looked for before anything is asked to open it.
void TestCommands::helpOpensThePageBesideTheUserFiles_data()
{
    QTest::addColumn<bool>("pageExists");
    QTest::addColumn<bool>("programOpensIt");
    QTest::addColumn<QString>("warning"); // %1: the page's path

    QTest::newRow("opened") << true << true << QString();
    QTest::newRow("missing") << false << true << QStringLiteral("The help page %1 was not found.");
    // The offscreen platform has no program for it, as a desktop without a browser would.
    QTest::newRow("no program") << true << false
                                << QStringLiteral("No program was found to show the help page %1.");
}

void TestCommands::helpOpensThePageBesideTheUserFiles()
{
    QFETCH(bool, pageExists);
    QFETCH(bool, programOpensIt);
    QFETCH(QString, warning);

    const QString help = portableFile(QStringLiteral("Help"));
    const QString page = help + QStringLiteral("/index.html");
    // The guards in this test run on every way out, also when a QVERIFY returns early. They undo
    // changes that outlive the window: the Help folder, the process-wide URL handler and the
    // working directory.
    const auto cleanUp = qScopeGuard([&] { QDir(help).removeRecursively(); });
    if (pageExists) {
        QVERIFY(QDir().mkpath(help));
        QVERIFY(writeFile(page, "<html></html>"));
    }
    HelpReceiver receiver;
    if (programOpensIt)
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &receiver, "open");
    // Declared after the receiver, so it runs before the receiver is destroyed and Qt is not left
    // with a handler pointing to a dead object. It also runs when no handler was set.
    const auto unsetHandler = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });

    // Started from elsewhere: the working directory plays no part.
    const QString previous = QDir::currentPath();
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    QVERIFY(QDir::setCurrent(QStringLiteral("/")));
    const MainWindow window;
    const SeenBox box = trigger(window, "actionHelp");

    if (warning.isEmpty()) {
        QVERIFY(!box.shown);
        // Comparing with a list of one checks the address and also that the page was opened just
        // once.
        QCOMPARE(receiver.opened, QList<QUrl>{QUrl::fromLocalFile(page)});
    } else {
        QCOMPARE(box.title, QStringLiteral("Help"));
        QCOMPARE(box.text, warning.arg(page));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QVERIFY(receiver.opened.isEmpty());
    }
}

void TestCommands::aboutShowsTheVersion()
{
    const MainWindow window;
    const SeenBox box = trigger(window, "actionAbout");
    QCOMPARE(box.title, QStringLiteral("About"));
    // The version macro has to be a string literal, since it is joined with the text on both sides
    // at compile time.
    QCOMPARE(box.text, QStringLiteral("This is Morlix " MORLIX_VERSION " by Dravok"));
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

// The windows need a full QApplication, which this macro creates before it runs the tests. The
// include after it brings in the meta-object code for the two Q_OBJECT classes defined in this
// source file.
QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
