/*
 * Plays the other computer of a synced folder: it replaces the strings or settings file under an
 * open MainWindow, or leaves a conflict copy beside it, and checks what the window does. Without
 * unsaved edits the window reloads by itself; with them it asks, and a merge compares both sides
 * with the file as last read or saved. workDialogs runs an action and answers the dialogs it
 * brings with the given acts, in order, returning their titles. Those titles show which questions
 * were asked and that no other came.
 */
#include "app/secret/clipboardstatus.h"
#include "app/tree/stringsview.h"
#include "app/widgets/messageboxes.h"
#include "app/window/filesession.h"
#include "app/window/mainwindow.h"
#include "app/window/masterpasswordguard.h"
#include "derive/siterecord.h"
#include "strings/treemodel.h"

#include "actions.h"
#include "boxdescription.h"
#include "characterdialog.h"
#include "portablefoldertest.h"
#include "widgetlookup.h"
#include "workdialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>

namespace {

// The common base of the merges. Its last line lies under Work, so a line appended with four
// spaces becomes a child of Work, and one without indentation a new top-level item.
const QByteArray start
        = "Mail\n    gmail.com\n    bank.example\tmorlix/1 counter=1\nWork\n    wiki.example\n";
// Two shapes of conflict copy name: a marker between the base name and the extension, and one in
// parentheses.
const QString copyName = QStringLiteral("morlixstrings.sync-conflict-20260101-223000-ABCDEFG.txt");
const QString settingsCopyName = QStringLiteral("morlix (laptop's conflicted copy 2026-01-01).ini");

// As a sync tool writes: a new file beside the old one, renamed over it.
bool replaceByRename(const QString &name, const QByteArray &bytes)
{
    const QString temporary = portableFile(name + QStringLiteral(".synctmp"));
    // std::rename replaces an existing target, where QFile::rename would refuse. The temporary
    // file is in the same folder, so the rename is one step, and the window meets either the old
    // file or the new one, not half of it.
    return writeFile(temporary, bytes)
            && std::rename(QFile::encodeName(temporary), QFile::encodeName(portableFile(name))) == 0;
}

StringsView *treeOf(const MainWindow &window)
{
    return widget<StringsView>(window, "qtwStrings");
}

QByteArray shownStrings(const MainWindow &window)
{
    // In the form of the file, so that the tree can be compared byte for byte with what was
    // written to disk.
    return StringsFile::bytesOf(*treeOf(window)->treeModel());
}

QModelIndex itemLabelled(const MainWindow &window, const QString &label)
{
    const TreeModel *model = treeOf(window)->treeModel();
    const QModelIndexList found
            = model->match(model->index(0, 0), Qt::DisplayRole, label, 1,
                           Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchCaseSensitive);
    // The first match, or an invalid index when there is none, which is what the tests wait on for
    // an item to arrive.
    return found.value(0);
}

// An edit as Site Settings makes it: the item's line after its label, undoable.
void setExtraText(MainWindow &window, const QString &label, const QString &extra)
{
    // The label has to be in the tree: an unknown one gives an invalid index, and the edit the
    // test relies on is not made.
    treeOf(window)->treeModel()->setData(itemLabelled(window, label), extra, TreeModel::ExtraTextRole);
}

// What Make shows for the current item, with the window's settings (none: MD2, all printable).
QString made(MainWindow &window, const QString &master)
{
    widget<QLineEdit>(window, "qlePassword")->setText(master);
    widget<QPushButton>(window, "qpbMakeMorlix")->click();
    return widget<QPlainTextEdit>(window, "qteHashPassword")->toPlainText();
}

// The password the core makes for a site with this line.
QString passwordFor(const QString &label, const QString &extra, const QString &master)
{
    // Works the password out without the window, from the item's line and the settings of a fresh
    // window, so the expected value does not come from the widgets being tested.
    const SiteRecord::Effect effect
            = SiteRecord::effectOf(SiteRecord::read(extra), 0, CharacterSettingsState());
    return SiteRecord::derive(label, master, effect.settings).password;
}

// Presses a message box's button, or a dialog's button of that text.
Act press(const QString &text)
{
    // The text is captured by value, because the act runs after press has returned.
    return [text](QDialog *dialog) { pressButton(dialog, text); };
}

// The merge preview: what it lists, then OK.
Act acceptPreview(QStringList &listed)
{
    // The list is captured by reference and must outlive the workDialogs call. A failed QCOMPARE
    // returns from this lambda only, before accept, so the merge is not confirmed.
    return [&listed](QDialog *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("MergePreviewDialog"));
        if (auto *list = dialog->findChild<QListWidget *>(QStringLiteral("qlwMergeChanges"))) {
            for (int row = 0; row < list->count(); ++row)
                listed << list->item(row)->text();
        }
        dialog->accept();
    };
}

} // namespace

class TestFileFollow : public PortableFolderTest
{
    Q_OBJECT

public:
    TestFileFollow() : PortableFolderTest({{stringsFileName, start}}) { }

private slots:
    void init();
    void reloadsAFileReplacedWhileUnmodified();
    void keepsAMadePasswordWhoseLineDidNotChange();
    void waitsWhileADialogIsOpen();
    void unsavedEditsAskAndMergeKeepsBoth();
    void aSaveAfterAMergeKeepsWhatItReplaces();
    void takeTheirsCanBeUndoneAndKeepMineWaitsForSave();
    void overwriteLeavesNoStaleChangeBehind();
    void conflictShowsBothPasswords();
    void forgettingClosesTheConflictAsCancel();
    void followsTheSettingsFile();
    void offersAConflictCopyAndRemovesItOnceSaved();
    void offersASettingsConflictCopy();
};

void TestFileFollow::init()
{
    // Qt Test calls the init of the most derived class, so the base's has to be called here. The
    // copies are removed because one left by an earlier test would make the next window open with
    // a question.
    PortableFolderTest::init();
    QFile::remove(portableFile(copyName));
    QFile::remove(portableFile(settingsCopyName));
}

void TestFileFollow::reloadsAFileReplacedWhileUnmodified()
{
    MainWindow window;
    window.show();
    StringsView *tree = treeOf(window);
    tree->showItem(itemLabelled(window, QStringLiteral("bank.example")));
    widget<QLineEdit>(window, "qleFind")->setText(QStringLiteral("example"));
    // Counted after Find has its query, so that the count after the reload is taken under the same
    // filter.
    const qsizetype shownBefore = tree->shownCount();
    const QString counterOne = made(window, QStringLiteral("m"));
    QCOMPARE(counterOne,
             passwordFor(QStringLiteral("bank.example"), QStringLiteral("morlix/1 counter=1"),
                         QStringLiteral("m")));

    // The other computer raised the counter and added a site.
    const QByteArray laptop
            = "Mail\n    gmail.com\n    bank.example\tmorlix/1 counter=2\n    new.example\nWork\n"
              "    wiki.example\n";
    // Made before the file is replaced, or the signal could be missed.
    QSignalSpy changedItems(window.findChild<FileSession *>(), &FileSession::itemsChangedOnDisk);
    QVERIFY(replaceByRename(stringsFileName, laptop));
    QTRY_COMPARE_WITH_TIMEOUT(shownStrings(window), laptop, 2000);
    // What a watcher of sites' settings hears: the changed line and the new one.
    QCOMPARE(changedItems.size(), 1);
    const auto changes = changedItems.first().first().value<QList<StringsMerge::ItemChange>>();
    // One signal carries both changes. The changed line has a path before and a text after; the
    // added one is known by its path after and has no text before.
    QCOMPARE(changes.size(), 2);
    QCOMPARE(pathText(changes[0].before), QStringLiteral("Mail › bank.example"));
    QCOMPARE(changes[0].extraAfter, QStringLiteral("morlix/1 counter=2"));
    QCOMPARE(pathText(changes[1].after), QStringLiteral("Mail › new.example"));
    QVERIFY(!changes[1].extraBefore);

    // The same item current, its folder open, Find's query and its rows; the old password gone.
    QCOMPARE(tree->currentItem().data().toString(), QStringLiteral("bank.example"));
    QVERIFY(tree->isExpanded(tree->model()->index(0, 0)));
    QCOMPARE(widget<QLineEdit>(window, "qleFind")->text(), QStringLiteral("example"));
    // new.example matches "example" too, and its folder Mail was already shown for bank.example,
    // so exactly one row is added.
    QCOMPARE(tree->shownCount(), shownBefore + 1);
    QCOMPARE(widget<QPlainTextEdit>(window, "qteHashPassword")->toPlainText(), QString());
    QCOMPARE(window.findChild<ClipboardStatus *>()->text(),
             QStringLiteral("morlixstrings.txt changed on disk: reloaded"));
    // What came from the disk is not an edit: the tree equals the file again, so there is nothing
    // to save.
    QVERIFY(!window.isWindowModified());

    const QString counterTwo = made(window, QStringLiteral("m"));
    QCOMPARE(counterTwo,
             passwordFor(QStringLiteral("bank.example"), QStringLiteral("morlix/1 counter=2"),
                         QStringLiteral("m")));
    // Without this, two equal passwords would let the test pass even if the counter had no effect.
    QVERIFY(counterTwo != counterOne);
}

void TestFileFollow::keepsAMadePasswordWhoseLineDidNotChange()
{
    MainWindow window;
    treeOf(window)->showItem(itemLabelled(window, QStringLiteral("wiki.example")));
    const QString password = made(window, QStringLiteral("m"));
    QVERIFY(!password.isEmpty());
    // Only gmail.com's line differs from the start, while the password on show belongs to
    // wiki.example. A reload that cleared the result for any change would lose it.
    const QByteArray changed
            = "Mail\n    gmail.com\tmorlix/1 len=8\n    bank.example\tmorlix/1 counter=1\nWork\n"
              "    wiki.example\n";
    QVERIFY(replaceByRename(stringsFileName, changed));
    QTRY_COMPARE_WITH_TIMEOUT(shownStrings(window), changed, 5000);
    QCOMPARE(widget<QPlainTextEdit>(window, "qteHashPassword")->toPlainText(), password);
}

void TestFileFollow::waitsWhileADialogIsOpen()
{
    MainWindow window;
    const QByteArray laptop = start + "later\n";
    runDialog(window, [&](CharacterSetSettings *) {
        QVERIFY(replaceByRename(stringsFileName, laptop));
        // A fixed wait, since there is no event to wait for when nothing should happen. The tree
        // must still be the old one at its end.
        QTest::qWait(800);
        QCOMPARE(shownStrings(window), start);
    });
    // Once the dialog is closed, the change is taken in without the file being written again: it
    // was put off, not dropped.
    QTRY_COMPARE_WITH_TIMEOUT(shownStrings(window), laptop, 5000);
}

void TestFileFollow::unsavedEditsAskAndMergeKeepsBoth()
{
    MainWindow window;
    setExtraText(window, QStringLiteral("gmail.com"), QStringLiteral("morlix/1 len=12"));
    // The unsaved edit has to be known before the file is replaced; an unmodified window would
    // reload without asking.
    QTRY_VERIFY(window.isWindowModified());

    const QByteArray laptop = start + "    new.example\n";
    QStringList listed;
    const QStringList seen = workDialogs(
            [&] {
                QVERIFY(replaceByRename(stringsFileName, laptop));
                // This wait runs the event loop in which the dialogs open and are answered, and it
                // ends only when the merge has brought the item in.
                QTRY_VERIFY_WITH_TIMEOUT(itemLabelled(window, QStringLiteral("new.example")).isValid(), 5000);
            },
            {[](QDialog *dialog) {
                 auto *box = qobject_cast<QMessageBox *>(dialog);
                 QVERIFY(box);
                 QCOMPARE(box->text(), MessageBoxes::stringsChangedOnDisk().text);
                 // The default button is the choice that keeps both sides, so pressing Enter loses
                 // no edit.
                 QCOMPARE(ModalBox::shownText(box->defaultButton()), QStringLiteral("Merge"));
                 pressButton(dialog, QStringLiteral("Merge"));
             },
             acceptPreview(listed)});
    // The sides changed different items, so no conflict dialog comes between the question and the
    // preview.
    QCOMPARE(seen, QStringList({QStringLiteral("File Changed"), QStringLiteral("Merge")}));
    // The preview lists what the file brings in; this window's own len=12 is not news and is left
    // out.
    QCOMPARE(listed, QStringList(QStringLiteral("Added new.example under Work (from the file)")));
    const QByteArray both
            = "Mail\n    gmail.com\tmorlix/1 len=12\n    bank.example\tmorlix/1 counter=1\nWork\n"
              "    wiki.example\n    new.example\n";
    QCOMPARE(shownStrings(window), both);
    // This window's edit is not on disk yet; Save writes both sides without asking.
    QTRY_VERIFY(window.isWindowModified());
    // The merged file is the one the window now knows, so Save shows its usual message and no
    // second question.
    QCOMPARE(describe(trigger(window, "saveStringsAction")), describe(MessageBoxes::stringsSaved()));
    QCOMPARE(readPortableFile(stringsFileName), both);
    QTRY_VERIFY(!window.isWindowModified());
}

// A merge took in what another program wrote; the save after it replaces that file, so it is kept
// first, as an Overwrite's is, even though this session backed up at its first save.
void TestFileFollow::aSaveAfterAMergeKeepsWhatItReplaces()
{
    MainWindow window;
    setExtraText(window, QStringLiteral("gmail.com"), QStringLiteral("morlix/1 len=12"));
    QCOMPARE(describe(trigger(window, "saveStringsAction")), describe(MessageBoxes::stringsSaved()));
    QCOMPARE(readPortableFile(stringsFileName + QStringLiteral(".~1~")), start);

    setExtraText(window, QStringLiteral("wiki.example"), QStringLiteral("morlix/1 counter=4"));
    QTRY_VERIFY(window.isWindowModified());
    // Built on what the first save wrote, so it holds len=12 already and differs from the window's
    // base by one added line.
    const QByteArray laptop = readPortableFile(stringsFileName) + "    new.example\n";
    QStringList listed;
    workDialogs(
            [&] {
                QVERIFY(replaceByRename(stringsFileName, laptop));
                QTRY_VERIFY_WITH_TIMEOUT(itemLabelled(window, QStringLiteral("new.example")).isValid(), 5000);
            },
            {press(QStringLiteral("Merge")), acceptPreview(listed)});
    QCOMPARE(listed, QStringList(QStringLiteral("Added new.example under Work (from the file)")));
    // ~2~ is the copy of what the first save wrote (it gave gmail.com its record).
    QCOMPARE(describe(trigger(window, "saveStringsAction")), describe(MessageBoxes::stringsSaved()));
    // The numbers go up with each copy: ~1~ holds the file from before the session, and ~3~ what
    // the other program wrote, byte for byte, although this window had merged it.
    QCOMPARE(readPortableFile(stringsFileName + QStringLiteral(".~3~")), laptop);
    QVERIFY(readPortableFile(stringsFileName)
                    .contains("wiki.example\tmorlix/1 counter=4\n    new.example\n"));
}

void TestFileFollow::takeTheirsCanBeUndoneAndKeepMineWaitsForSave()
{
    MainWindow window;
    setExtraText(window, QStringLiteral("gmail.com"), QStringLiteral("morlix/1 len=12"));
    const QByteArray mine = shownStrings(window);
    const QByteArray laptop = start + "new\n";
    workDialogs(
            [&] {
                QVERIFY(replaceByRename(stringsFileName, laptop));
                // Theirs is taken whole: the tree equals the other file, and this window's len=12
                // is gone from it.
                QTRY_COMPARE_WITH_TIMEOUT(shownStrings(window), laptop, 5000);
            },
            {press(QStringLiteral("Take Theirs"))});
    QTRY_VERIFY(!window.isWindowModified());
    action(window, "undoAction")->trigger();
    // One undo brings the whole earlier tree back, so taking theirs is a single step. The window
    // is modified again, because the file still holds the other tree.
    QCOMPARE(shownStrings(window), mine);
    QTRY_VERIFY(window.isWindowModified());

    // Keep Mine changes nothing; Save then asks, and its Merge brings the file's change in first.
    const QByteArray again = laptop + "newer\n";
    QStringList listed;
    const QStringList seen = workDialogs(
            [&] {
                QVERIFY(replaceByRename(stringsFileName, again));
                // The File Changed box opens and is answered with Keep Mine during this wait; the
                // tree must not have moved when it ends.
                QTest::qWait(1000);
                QCOMPARE(shownStrings(window), mine);
                action(window, "saveStringsAction")->trigger();
            },
            {press(QStringLiteral("Keep Mine")), press(QStringLiteral("Merge")), acceptPreview(listed),
             press(QStringLiteral("OK"))});
    QCOMPARE(seen,
             QStringList({QStringLiteral("File Changed"), QStringLiteral("Save Strings"),
                          QStringLiteral("Merge"), QStringLiteral("Strings saved")}));
    // The file as taken is the base now: the undone "new" is this window's removal, and stays removed.
    QCOMPARE(listed, QStringList(QStringLiteral("Added newer (from the file)")));
    // The base has "new", this window does not, and the file has "new" and "newer": the removal is
    // kept, the addition is taken, and the file ends as this window's tree plus "newer".
    QCOMPARE(readPortableFile(stringsFileName), mine + "newer\n");
}

void TestFileFollow::overwriteLeavesNoStaleChangeBehind()
{
    // A change that comes while Save's question is open is looked at afterwards, against the file as
    // this window then saved it: nothing to take in.
    MainWindow window;
    setExtraText(window, QStringLiteral("gmail.com"), QStringLiteral("morlix/1 len=12"));
    const QByteArray mine = shownStrings(window);
    const QStringList seen = workDialogs(
            [&] {
                QVERIFY(replaceByRename(stringsFileName, start + "first\n"));
                // Time for the first change to be noticed and answered with Keep Mine, so that
                // Save starts from a file known to differ.
                QTest::qWait(800);
                action(window, "saveStringsAction")->trigger();
                // Time for the change made during the question to be looked at. If it were still
                // held to be news, another File Changed would be added to the titles.
                QTest::qWait(800);
            },
            {press(QStringLiteral("Keep Mine")),
             [](QDialog *dialog) {
                 // Replaces the file while Save's question about the earlier version is open.
                 // Overwrite then agreed to a file that is no longer there, so it is not carried
                 // out until asked again.
                 QVERIFY(replaceByRename(stringsFileName, start + "second\n"));
                 QTest::qWait(800);
                 pressButton(dialog, QStringLiteral("Overwrite"));
             },
             // The file changed again while asked: asked again.
             press(QStringLiteral("Overwrite")), press(QStringLiteral("OK"))});
    QCOMPARE(seen,
             QStringList({QStringLiteral("File Changed"), QStringLiteral("Save Strings"),
                          QStringLiteral("Save Strings"), QStringLiteral("Strings saved")}));
    QCOMPARE(readPortableFile(stringsFileName), mine);
    QCOMPARE(shownStrings(window), mine);
    QTRY_VERIFY(!window.isWindowModified());
}

void TestFileFollow::conflictShowsBothPasswords()
{
    MainWindow window;
    // Typed before the merge, since the conflict dialog makes both passwords from it.
    widget<QLineEdit>(window, "qlePassword")->setText(QStringLiteral("m"));
    setExtraText(window, QStringLiteral("bank.example"), QStringLiteral("morlix/1 counter=2"));
    QByteArray laptop = start;
    // Base 1, here 2, there 3: both sides changed the same field, which a merge cannot settle
    // without asking.
    laptop.replace("counter=1", "counter=3");

    QString mine, theirs;
    QStringList listed;
    workDialogs(
            [&] {
                QVERIFY(replaceByRename(stringsFileName, laptop));
                // With the conflict answered by Take Theirs, no edit of this window is left and
                // the tree equals the other file.
                QTRY_COMPARE_WITH_TIMEOUT(shownStrings(window), laptop, 5000);
            },
            {press(QStringLiteral("Merge")),
             [&](QDialog *dialog) {
                 QCOMPARE(dialog->objectName(), QStringLiteral("MergeConflictDialog"));
                 QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("qlConflictFields"))->text(),
                          QStringLiteral("Counter: 2 here, 3 in morlixstrings.txt"));
                 auto *minePassword = dialog->findChild<QLineEdit *>(QStringLiteral("qleMinePassword"));
                 QCOMPARE(minePassword->echoMode(), QLineEdit::Password);
                 dialog->findChild<QCheckBox *>(QStringLiteral("qcbShowMine"))->click();
                 QCOMPARE(minePassword->echoMode(), QLineEdit::Normal);
                 // Copied out while the dialog exists and compared after it has closed. text()
                 // gives the real text whatever the echo mode, so theirs can be read without being
                 // made visible.
                 mine = minePassword->text();
                 theirs = dialog->findChild<QLineEdit *>(QStringLiteral("qleTheirsPassword"))->text();
                 pressButton(dialog, QStringLiteral("Take Theirs"));
             },
             acceptPreview(listed)});
    QCOMPARE(mine,
             passwordFor(QStringLiteral("bank.example"), QStringLiteral("morlix/1 counter=2"),
                         QStringLiteral("m")));
    QCOMPARE(theirs,
             passwordFor(QStringLiteral("bank.example"), QStringLiteral("morlix/1 counter=3"),
                         QStringLiteral("m")));
    QCOMPARE(listed, QStringList(QStringLiteral("Counter of bank.example: 3 (from the file)")));
    // The only local edit was the counter, and the file's value replaced it, so nothing is left to
    // save.
    QTRY_VERIFY(!window.isWindowModified());
}

// The conflict shows two passwords: forgetting the master password (a locked screen, an unused
// window) closes it as Cancel, as it closes the old/new view, and the merge does not happen.
void TestFileFollow::forgettingClosesTheConflictAsCancel()
{
    MainWindow window;
    widget<QLineEdit>(window, "qlePassword")->setText(QStringLiteral("m"));
    setExtraText(window, QStringLiteral("bank.example"), QStringLiteral("morlix/1 counter=2"));
    const QByteArray mine = shownStrings(window);
    QByteArray laptop = start;
    laptop.replace("counter=1", "counter=3");

    bool asked = false;
    const QStringList seen = workDialogs(
            [&] {
                QVERIFY(replaceByRename(stringsFileName, laptop));
                // There is no modal widget before the first dialog opens either; without asked,
                // the wait would end at once and the file's change would go untested.
                QTRY_VERIFY_WITH_TIMEOUT(asked && !QApplication::activeModalWidget(), 5000);
            },
            {press(QStringLiteral("Merge")), [&](QDialog *dialog) {
                 asked = true;
                 QCOMPARE(dialog->objectName(), QStringLiteral("MergeConflictDialog"));
                 window.findChild<MasterPasswordGuard *>()->forget(MasterPasswordGuard::Reason::ScreenLocked);
                 QVERIFY(!dialog->isVisible()); // closed by the forgetting, not by this helper
             }});
    // The question and the conflict, but no preview: the merge stopped at the closed conflict.
    QCOMPARE(seen.size(), 2);
    QCOMPARE(widget<QLineEdit>(window, "qlePassword")->text(), QString());
    QVERIFY(!QApplication::activeModalWidget());
    // A cancelled merge leaves no part of itself behind: counter 2 is still here and still
    // unsaved.
    QCOMPARE(shownStrings(window), mine);
    QVERIFY(window.isWindowModified());
}

void TestFileFollow::followsTheSettingsFile()
{
    MainWindow window;
    auto *hash = widget<QComboBox>(window, "qcbHashAlgo");
    // The starting index, so that the 9 awaited below can only come from the new file.
    QCOMPARE(hash->currentIndex(), 0);
    QVERIFY(replaceByRename(settingsFileName, "[General]\nSelectedHashfunction=9\n"));
    QTRY_COMPARE_WITH_TIMEOUT(hash->currentIndex(), 9, 2000);
    QCOMPARE(window.findChild<ClipboardStatus *>()->text(),
             QStringLiteral("morlix.ini changed on disk: reloaded"));
    QVERIFY(!window.isWindowModified());

    // Changed here too: each key merges, and the one changed both ways is asked.
    hash->setCurrentIndex(11);
    QStringList listed;
    const QStringList seen = workDialogs(
            [&] {
                QVERIFY(replaceByRename(
                        settingsFileName,
                        "[General]\nSelectedHashfunction=2\nClearClipboardAfterSeconds=10\n"));
                // Waits on the clipboard setting, which only the file changed. The hash stays at
                // 11 throughout and could not show when the merge is done. Of the hash, the base
                // has 9, this window 11 and the file 2, so that one is asked about.
                QTRY_VERIFY_WITH_TIMEOUT(action(window, "clearClipboardAction")->isChecked(), 5000);
            },
            {press(QStringLiteral("Merge")),
             [](QDialog *dialog) {
                 auto *box = qobject_cast<QMessageBox *>(dialog);
                 QVERIFY(box);
                 QCOMPARE(box->text(), QStringLiteral("Hash function was changed here and in morlix.ini."));
                 pressButton(dialog, QStringLiteral("Keep Mine"));
             },
             acceptPreview(listed)});
    QCOMPARE(seen,
             QStringList({QStringLiteral("File Changed"), QStringLiteral("Merge Settings"),
                          QStringLiteral("Merge")}));
    // The hash is not listed, as Keep Mine leaves it as it was. The window stays modified because
    // the file says 2 and the window 11.
    QCOMPARE(listed, QStringList(QStringLiteral("Clear Clipboard After 10 Seconds: off → on")));
    QCOMPARE(hash->currentIndex(), 11);
    QTRY_VERIFY(window.isWindowModified());
}

void TestFileFollow::offersAConflictCopyAndRemovesItOnceSaved()
{
    // Written before the window is made, which looks for copies as it starts.
    QVERIFY(writePortableFile(copyName, start + "    laptop.example\n"));
    QStringList listed;
    std::unique_ptr<MainWindow> window;
    const QStringList seen = workDialogs(
            [&] {
                // Made inside the action, so that a question asked during start-up is answered
                // too. The pointer is declared outside because the window is still needed for the
                // save.
                window = std::make_unique<MainWindow>();
                window->show();
                QTRY_VERIFY_WITH_TIMEOUT(itemLabelled(*window, QStringLiteral("laptop.example")).isValid(),
                                         5000);
            },
            {[](QDialog *dialog) {
                 auto *box = qobject_cast<QMessageBox *>(dialog);
                 QVERIFY(box);
                 QVERIFY2(
                         box->text().startsWith(QStringLiteral("A sync conflict copy of morlixstrings.txt is "
                                                               "beside it: ")
                                                + copyName),
                         qPrintable(box->text()));
                 pressButton(dialog, QStringLiteral("Merge"));
             },
             acceptPreview(listed)});
    QCOMPARE(seen.first(), QStringLiteral("Sync Conflict Copy"));
    QCOMPARE(listed, QStringList(QStringLiteral("Added laptop.example under Work (from the copy)")));
    QTRY_VERIFY(window->isWindowModified());
    // The copy stays until the merge is on disk.
    QVERIFY(QFile::exists(portableFile(copyName)));

    // The offer to remove the copy follows the message that the strings are saved, so the copy is
    // given up only when its content is in the file.
    const QStringList saved = workDialogs([&] { action(*window, "saveStringsAction")->trigger(); },
                                          {press(QStringLiteral("OK")), press(QStringLiteral("Remove"))});
    QCOMPARE(saved, QStringList({QStringLiteral("Strings saved"), QStringLiteral("Sync Conflict Copy")}));
    // The added line is last under Work, where the copy had it, so the saved file equals the copy.
    QCOMPARE(readPortableFile(stringsFileName), start + "    laptop.example\n");
    QVERIFY(!QFile::exists(portableFile(copyName)));
}

void TestFileFollow::offersASettingsConflictCopy()
{
    // No common base: the one setting that differs is asked.
    QVERIFY(writePortableFile(settingsCopyName, "[General]\nSelectedHashfunction=9\n"));
    std::unique_ptr<MainWindow> window;
    QStringList listed;
    const QStringList seen = workDialogs(
            [&] {
                window = std::make_unique<MainWindow>();
                window->show();
                // The window starts at 0 and reaches 9 only through the merge, so this waits until
                // all three dialogs are answered.
                QTRY_COMPARE_WITH_TIMEOUT(widget<QComboBox>(*window, "qcbHashAlgo")->currentIndex(), 9, 5000);
            },
            {press(QStringLiteral("Merge")), press(QStringLiteral("Take Theirs")), acceptPreview(listed)});
    // With strings, an addition on one side merges without a question. Here nothing tells which
    // side changed the hash, so Merge Settings asks before the preview.
    QCOMPARE(seen,
             QStringList({QStringLiteral("Sync Conflict Copy"), QStringLiteral("Merge Settings"),
                          QStringLiteral("Merge")}));
    QCOMPARE(listed, QStringList(QStringLiteral("Hash function: MD2 → SHA-256")));
    QTRY_VERIFY(window->isWindowModified());

    // Saved (the sites that follow the window change with it), then the copy may go.
    const QStringList saved = workDialogs(
            [&] { action(*window, "actionSaveSettings")->trigger(); },
            {press(QStringLiteral("Save")), press(QStringLiteral("OK")), press(QStringLiteral("Remove"))});
    // Only the last title is compared: what matters is that the offer to remove the copy comes
    // after the settings are saved.
    QCOMPARE(saved.last(), QStringLiteral("Sync Conflict Copy"));
    QVERIFY(readPortableFile(settingsFileName).contains("SelectedHashfunction=9"));
    QVERIFY(!QFile::exists(portableFile(settingsCopyName)));
}

QTEST_MAIN(TestFileFollow)
#include "tst_filefollow.moc"
