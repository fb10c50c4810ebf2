/*
 * Drives the main window against real files in a portable folder and checks which numbered backup
 * copies appear beside them and how they are offered back. Constructing a MainWindow begins a
 * session and destroying it ends one, so tests that need two sessions put the first in a block of
 * its own. The tests change the tree or a setting, trigger a menu action while a helper answers
 * the boxes it opens, and then compare the files on disk byte for byte. The later tests write the
 * strings file and its backups by hand before the window starts, to stage what an earlier session
 * would have left.
 */
#include "app/widgets/messageboxes.h"
#include "app/window/mainwindow.h"
#include "io/backups.h"
#include "strings/treemodel.h"

#include "actions.h"
#include "boxdescription.h"
#include "modalbox.h"
#include "portablefoldertest.h"
#include "treedump.h"
#include "widgetlookup.h"
#include "workdialogs.h"

#include <QComboBox>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <functional>

namespace {

// Holds no record after a label, so a strings file equal to this has nothing a restore could take
// from it. Tests compare backups with these bytes to tell the file as found from one written
// later.
const QByteArray firstStrings("Mail\n    example.org\n");
const QByteArray firstSettings("[General]\nSelectedHashfunction=3\n");

// Matches names such as morlix.ini.~1~ but not morlixstrings.txt.backing-up. Sorting by name fixes
// the order the tests compare with: morlix.ini comes before morlixstrings.txt because "." sorts
// before "s".
QStringList backupsIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.~*~")}, QDir::AllEntries | QDir::Hidden, QDir::Name);
}

QByteArray backup(const QString &name)
{
    return readPortableFile(name);
}

// Gives the next save something to write that differs from what is on disk.
void addItem(MainWindow &window)
{
    action(window, "insertChildAction")->trigger();
}

// Save Settings with another hash function; the sites that follow the window are left to follow it.
void saveHash(MainWindow &window, int index)
{
    // QComboBox reports a change only when the index differs from the current one, so callers pass
    // a new index with each call.
    widget<QComboBox>(window, "qcbHashAlgo")->setCurrentIndex(index);
    answerMessageBoxesOf([&] { action(window, "actionSaveSettings")->trigger(); }, {QStringLiteral("Save")});
}

// As an older Morlix saves the file: every record gone, notes too; and the backup from before.
const QByteArray strippedStrings = "Mail\n"
                                   "    a.example\n"
                                   "    b.example\n"
                                   "Bank\n"
                                   "    c.example\n"
                                   "    c.example\n"
                                   "plain.example\n";
// Four lines carry a morlix/ record: a.example, b.example, the second c.example and gone.example.
// The two equal labels under Bank show that a record returns to the item with the same place among
// its namesakes, not to the first one that matches.
const QByteArray backupWithRecords = "Mail\n"
                                     "    a.example\tmorlix/1 counter=2\n"
                                     "    b.example\tmorlix/2 whatever\n"
                                     "Bank\n"
                                     "    c.example\tmy note\n"
                                     "    c.example\tmorlix/1 len=12\n"
                                     "plain.example\n"
                                     "gone.example\tmorlix/1 counter=5\n";

// Each item's text after its label, "-" for none, in the tree's order.
QString extraTexts(const MainWindow &window)
{
    const QAbstractItemModel *model = widget<QTreeView>(window, "qtwStrings")->model();
    QStringList extras;
    // A std::function, because the lambda has to call itself by name. It notes an item before it
    // goes down to its children, so strippedStrings gives seven entries: Mail, its two children,
    // Bank, its two children, plain.example.
    const std::function<void(const QModelIndex &)> visit = [&](const QModelIndex &parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            const QString extra = index.data(TreeModel::ExtraTextRole).toString();
            extras << (extra.isEmpty() ? QStringLiteral("-") : extra);
            visit(index);
        }
    };
    // An invalid index stands for the root, whose children are the top-level items.
    visit({});
    return extras.join(QStringLiteral(" | "));
}

// Relies on the list being sorted newest first and holding at least one entry: first() on an empty
// list is undefined. Call it only once a backup exists.
QDateTime newestBackupTime()
{
    return Backups::of(portableFile(stringsFileName)).first().written;
}

} // namespace

// The base class is given the two starting files. The tests also count on finding no backups from
// the test before, since they check the numbers from ~1~ upwards. Qt Test runs the private slots
// as tests and feeds a slot the rows of the slot named like it with _data added.
class TestBackupWindow : public PortableFolderTest
{
    Q_OBJECT

public:
    TestBackupWindow()
        : PortableFolderTest({{stringsFileName, firstStrings}, {settingsFileName, firstSettings}})
    { }

private slots:
    void eachSessionKeepsWhatItsFirstSaveReplaced();
    void overwritingAnotherProgramsChangeKeepsItToo();
    void optionOffWritesNoBackup();
    void failingBackupStopsTheSaveWithItsBox();
    void recordsAnOlderMorlixDroppedAreOfferedBack_data();
    void recordsAnOlderMorlixDroppedAreOfferedBack();
    void recordsTheLatestSaveWroteAreOfferedBack();
    void restoreFromAChosenBackup();
    void missingFileStartOffersTheNewestBackup_data();
    void missingFileStartOffersTheNewestBackup();
};

// Saves both files twice in one session, then the strings once in a second one. A copy for each
// save would leave four backups after the first session instead of two.
void TestBackupWindow::eachSessionKeepsWhatItsFirstSaveReplaced()
{
    QByteArray afterFirstSession;
    {
        // The block ends this window, and with it the session, before the folder is listed.
        MainWindow window;
        addItem(window);
        QCOMPARE(describe(trigger(window, "saveStringsAction")), describe(MessageBoxes::stringsSaved()));
        addItem(window);
        trigger(window, "saveStringsAction");
        saveHash(window, 5);
        saveHash(window, 6);
        afterFirstSession = readPortableFile(stringsFileName);
    }
    // One backup per file and session: the file as the session found it.
    QCOMPARE(backupsIn(portableFolder()),
             QStringList({QStringLiteral("morlix.ini.~1~"), QStringLiteral("morlixstrings.txt.~1~")}));
    QCOMPARE(backup(QStringLiteral("morlixstrings.txt.~1~")), firstStrings);
    QCOMPARE(backup(QStringLiteral("morlix.ini.~1~")), firstSettings);

    MainWindow second;
    addItem(second);
    trigger(second, "saveStringsAction");
    // The second session's copy holds what the first one left, not the bytes before that: numbers
    // go up with age going down.
    QCOMPARE(backup(QStringLiteral("morlixstrings.txt.~2~")), afterFirstSession);
    // Two copies of the strings and one of morlix.ini, which the second session did not save.
    QCOMPARE(backupsIn(portableFolder()).size(), 3);
}

// The session has already made its one backup when the file changes under it. Overwriting must
// still copy the foreign bytes, or they would be lost with no trace.
void TestBackupWindow::overwritingAnotherProgramsChangeKeepsItToo()
{
    MainWindow window;
    addItem(window);
    trigger(window, "saveStringsAction");
    const QByteArray theirs("Written elsewhere\n");
    // Written after the window's own save, so the file no longer holds what the window last put
    // there.
    QVERIFY(writePortableFile(stringsFileName, theirs));
    addItem(window);
    const QList<SeenBox> boxes
            = answerMessageBoxesOf([&] { action(window, "saveStringsAction")->trigger(); }, {"Overwrite"});
    // The question answered with Overwrite, then the report that the strings were saved.
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(describe(boxes.last()), describe(MessageBoxes::stringsSaved()));
    QCOMPARE(backup(QStringLiteral("morlixstrings.txt.~1~")), firstStrings);
    QCOMPARE(backup(QStringLiteral("morlixstrings.txt.~2~")), theirs);
}

void TestBackupWindow::optionOffWritesNoBackup()
{
    {
        MainWindow window;
        // The starting morlix.ini does not mention the option, so this is its default.
        QVERIFY(action(window, "backupBeforeSavingAction")->isChecked());
        action(window, "backupBeforeSavingAction")->setChecked(false);
        // Runs what is still waiting in the event loop, so that the modified mark read next is up
        // to date.
        QCoreApplication::processEvents();
        QVERIFY(window.isWindowModified()); // a setting Save Settings writes
        const SeenBox saved = trigger(window, "actionSaveSettings");
        QCOMPARE(describe(saved),
                 describe(MessageBoxes::settingsSaved({QStringLiteral("Back Up Before Saving: on → off")})));
        addItem(window);
        trigger(window, "saveStringsAction");
    }
    // Both files were replaced by now. The option already counted for the very save of morlix.ini
    // that recorded it, or a copy of that file would stand here.
    QCOMPARE(backupsIn(portableFolder()), QStringList());
    // The line breaks on both sides make sure the key and value fill a whole line.
    QVERIFY(readPortableFile(settingsFileName).contains("\nBackupBeforeSaving=false\n"));

    // Read back from morlix.ini by the next session.
    MainWindow next;
    QVERIFY(!action(next, "backupBeforeSavingAction")->isChecked());
    addItem(next);
    trigger(next, "saveStringsAction");
    QCOMPARE(backupsIn(portableFolder()), QStringList());
}

// A backup that cannot be made must end the save with the old file intact and the change still
// marked as unsaved, so that the user can try again.
void TestBackupWindow::failingBackupStopsTheSaveWithItsBox()
{
    // What stands where the backup is made (a folder here; a full disk or a read-only folder in
    // tst_hostile) stops the save before anything is replaced.
    QVERIFY(QDir(portableFolder()).mkdir(QStringLiteral("morlixstrings.txt.backing-up")));
    MainWindow window;
    addItem(window);
    const SeenBox box = trigger(window, "saveStringsAction");
    // The box names the file being saved, then the path that stood in the way with the system's
    // own words for the error.
    QCOMPARE(describe(box),
             describe(MessageBoxes::backupNotWritten(
                     stringsFileName,
                     portableFile(QStringLiteral("morlixstrings.txt.backing-up"))
                             + QStringLiteral(": Is a directory"))));
    QCOMPARE(readPortableFile(stringsFileName), firstStrings);
    QCoreApplication::processEvents();
    QVERIFY(window.isWindowModified());

    // With the option off the same save goes through.
    action(window, "backupBeforeSavingAction")->setChecked(false);
    // No backup is attempted now, so the folder in its place no longer matters.
    QCOMPARE(describe(trigger(window, "saveStringsAction")), describe(MessageBoxes::stringsSaved()));
    QVERIFY(readPortableFile(stringsFileName) != firstStrings);
    QDir(portableFile(QStringLiteral("morlixstrings.txt.backing-up"))).removeRecursively();
}

void TestBackupWindow::recordsAnOlderMorlixDroppedAreOfferedBack_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("Restore") << "Restore";
    QTest::newRow("Not Now") << "Not Now";
}

// The window starts on a file without records beside a backup that has some. Restore must fill in
// the three that still have an item, as one step that can be undone; Not Now must leave the tree
// as loaded.
void TestBackupWindow::recordsAnOlderMorlixDroppedAreOfferedBack()
{
    QFETCH(QString, answer);
    QVERIFY(writePortableFile(stringsFileName, strippedStrings));
    QVERIFY(writePortableFile(QStringLiteral("morlixstrings.txt.~1~"), backupWithRecords));
    MainWindow window;
    // The question belongs to showing the window, so show() is what runs under the answering
    // helper; for a missing file it is the constructor.
    const QList<SeenBox> boxes = answerMessageBoxesOf([&] { window.show(); }, {answer}, 1);
    QCOMPARE(boxes.size(), 1);
    // a.example, b.example (newer, kept as it is) and the second c.example; not the note, nor a
    // site the file no longer has.
    QCOMPARE(describe(boxes.first()), describe(MessageBoxes::restoreLostRecords(3, newestBackupTime())));
    QCoreApplication::processEvents();
    if (answer == QLatin1String("Not Now")) {
        QCOMPARE(extraTexts(window), QStringLiteral("- | - | - | - | - | - | -"));
        QVERIFY(!window.isWindowModified());
        return;
    }
    // The first c.example stays empty although the backup has text for it: "my note" is not a
    // record.
    QCOMPARE(extraTexts(window),
             QStringLiteral("- | morlix/1 counter=2 | morlix/2 whatever | - | - | "
                            "morlix/1 len=12 | -"));
    QVERIFY(window.isWindowModified());
    QCOMPARE(readPortableFile(stringsFileName), strippedStrings); // restored in the window, not saved
    // A single undo takes back the three records together and returns the window to its unmodified
    // state.
    action(window, "undoAction")->trigger();
    QCOMPARE(extraTexts(window), QStringLiteral("- | - | - | - | - | - | -"));
    QCoreApplication::processEvents();
    QVERIFY(!window.isWindowModified());
}

// Creating a password writes the file without the save action. The record it adds exists nowhere
// else, so the session must also copy what it wrote, not just what it replaced.
void TestBackupWindow::recordsTheLatestSaveWroteAreOfferedBack()
{
    QString record;
    QByteArray saved;
    {
        MainWindow window;
        window.show();
        // Answers the password dialog for as long as it lives, so it has to be made before the
        // action is triggered.
        const DialogAnswerer keep(QStringLiteral("PasswordChangeDialog"),
                                  QStringLiteral("Keep the new password"));
        auto *view = widget<QTreeView>(window, "qtwStrings");
        // The first child of the first top-level item, example.org under Mail: the action works on
        // the current item.
        view->setCurrentIndex(view->model()->index(0, 0, view->model()->index(0, 0)));
        widget<QLineEdit>(window, "qlePassword")->setText(QStringLiteral("pw"));
        // Two new passwords, each written at once: the session keeps one copy, of the latest.
        for (int step = 0; step < 2; ++step)
            QCOMPARE(answerMessageBoxesOf([&] { action(window, "newSitePasswordAction")->trigger(); }).size(),
                     0);
        record = view->currentIndex().data(TreeModel::ExtraTextRole).toString();
        // One count per new password, so 2 shows that both rounds of the loop took effect.
        QVERIFY(record.contains(QStringLiteral("counter=2")));
        saved = readPortableFile(stringsFileName);
        QCOMPARE(saved, "Mail\n    example.org\t" + record.toLatin1() + '\n');
    }
    // The second password replaced the copy made for the first. Had each kept its own, there would
    // be a ~3~.
    QCOMPARE(backupsIn(portableFolder()),
             QStringList({QStringLiteral("morlixstrings.txt.~1~"), QStringLiteral("morlixstrings.txt.~2~")}));
    QCOMPARE(backup(QStringLiteral("morlixstrings.txt.~1~")), firstStrings); // as the session found it
    // This backup equals the file itself, unlike ~1~, which holds older bytes.
    QCOMPARE(backup(QStringLiteral("morlixstrings.txt.~2~")), saved);

    // An older Morlix saves the file, dropping the record; the next start offers it back.
    QVERIFY(writePortableFile(stringsFileName, firstStrings));
    MainWindow window;
    const QList<SeenBox> boxes = answerMessageBoxesOf([&] { window.show(); }, {"Restore"}, 1);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(describe(boxes.first()), describe(MessageBoxes::restoreLostRecords(1, newestBackupTime())));
    QCoreApplication::processEvents();
    QCOMPARE(extraTexts(window), QStringLiteral("- | ") + record);

    // Saved again: the file as this session found it is kept first, then what was saved, newest.
    QVERIFY(trigger(window, "saveStringsAction").shown);
    QCOMPARE(readPortableFile(stringsFileName), saved);
    // Two from the first session and two from this one.
    QCOMPARE(backupsIn(portableFolder()).size(), 4);
    QCOMPARE(backup(QStringLiteral("morlixstrings.txt.~3~")), firstStrings);
    QCOMPARE(backup(QStringLiteral("morlixstrings.txt.~4~")), saved);
}

// The user picks a backup from the menu instead of being asked at start. The first round picks the
// older one, which has records to give back; the second picks the newest, which has none the
// window lacks.
void TestBackupWindow::restoreFromAChosenBackup()
{
    // A file that still holds a record was saved by this Morlix: no question at start.
    QByteArray strings = strippedStrings;
    // Gives plain.example a record the older backup does not have, to show that a restore leaves
    // it alone.
    strings.replace("plain.example\n", "plain.example\tmorlix/1 counter=1\n");
    QVERIFY(writePortableFile(stringsFileName, strings));
    QVERIFY(writePortableFile(QStringLiteral("morlixstrings.txt.~1~"), backupWithRecords));
    QVERIFY(writePortableFile(QStringLiteral("morlixstrings.txt.~2~"), strings));
    MainWindow window;
    QCOMPARE(answerMessageBoxesOf([&] { window.show(); }, {}, 0).size(), 0);
    // Lets the event loop run a little, so that work left over from showing the window is done
    // before the action.
    QTest::qWait(20);

    QStringList offered;
    QString asked;
    // The action opens two dialogs in turn, the choice of a backup and then the question, and each
    // lambda handles one. What they see is kept in locals and compared after both have closed.
    workDialogs([&] { action(window, "restoreSiteSettingsAction")->trigger(); },
                {[&](QDialog *dialog) {
                     auto *input = qobject_cast<QInputDialog *>(dialog);
                     QVERIFY(input);
                     offered = input->comboBoxItems();
                     // Entry 1 is the older backup, as the list starts with the newest. value()
                     // gives an empty string when there is no such entry, where operator[] would
                     // be undefined.
                     input->setTextValue(offered.value(1));
                     input->accept();
                 },
                 [&](QDialog *question) {
                     asked = qobject_cast<QMessageBox *>(question)->text();
                     pressButton(question, QStringLiteral("Restore"));
                 }});
    const QList<Backups::Backup> backups = Backups::of(portableFile(stringsFileName));
    // These numbers count the records in a backup, lost or not: plain.example in ~2~; a.example,
    // b.example, the second c.example and gone.example in ~1~.
    QCOMPARE(offered,
             QStringList({MessageBoxes::backupDate(backups[0].written)
                                  + QStringLiteral(" · 1 site with own settings (morlixstrings.txt.~2~)"),
                          MessageBoxes::backupDate(backups[1].written)
                                  + QStringLiteral(" · 4 sites with own settings (morlixstrings.txt.~1~)")}));
    // Three and not the four listed, because gone.example has no item in the tree to take its
    // record.
    QCOMPARE(asked, MessageBoxes::restoreLostRecords(3, backups[1].written).text);
    QCOMPARE(extraTexts(window),
             QStringLiteral("- | morlix/1 counter=2 | morlix/2 whatever | - | - | "
                            "morlix/1 len=12 | morlix/1 counter=1"));

    // From a backup after which nothing was lost, it says so.
    const QList<SeenBox> boxes = answerMessageBoxesOf([&] {
        // The inner helper handles the choice of a backup, the outer one the message box that
        // follows it.
        workDialogs([&] { action(window, "restoreSiteSettingsAction")->trigger(); }, {[&](QDialog *dialog) {
                        qobject_cast<QInputDialog *>(dialog)->setTextValue(offered.value(0));
                        dialog->accept();
                    }});
    });
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(describe(boxes.first()), describe(MessageBoxes::noLostRecords(backups[0].written)));
}

void TestBackupWindow::missingFileStartOffersTheNewestBackup_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("Restore") << "Restore";
    QTest::newRow("Start Empty") << "Start Empty";
}

// With no strings file at all, the newest backup stands in for the whole tree, not just for
// records. Taking it must not write anything until the user saves.
void TestBackupWindow::missingFileStartOffersTheNewestBackup()
{
    QFETCH(QString, answer);
    QVERIFY(QFile::remove(portableFile(stringsFileName)));
    QVERIFY(writePortableFile(QStringLiteral("morlixstrings.txt.~1~"), "Old\n"));
    QVERIFY(writePortableFile(QStringLiteral("morlixstrings.txt.~2~"), "A\n    B\tmorlix/1 counter=1\nC\n"));
    // The box opens while the constructor runs, so the window is made inside the lambda; the
    // pointer lets it live on after it.
    std::unique_ptr<MainWindow> window;
    const QList<SeenBox> boxes
            = answerMessageBoxesOf([&] { window = std::make_unique<MainWindow>(); }, {answer}, 1);
    QCOMPARE(boxes.size(), 1);
    // Three is the number of items in ~2~: A, B and C. The older ~1~ has one item, and ~2~ has one
    // record.
    QCOMPARE(describe(boxes.first()), describe(MessageBoxes::restoreMissingStrings(3, newestBackupTime())));
    const QAbstractItemModel *model = widget<QTreeView>(*window, "qtwStrings")->model();
    QCoreApplication::processEvents();
    if (answer == QLatin1String("Start Empty")) {
        // Starting empty counts as a clean state, with no change to save.
        QCOMPARE(model->rowCount(), 0);
        QVERIFY(!window->isWindowModified());
        return;
    }
    // The dump puts a dot before a label for its depth and leaves out the record, which the
    // comparison of the saved file below covers.
    QCOMPARE(dumpTree(*model), QStringLiteral("A\n.B\nC\n"));
    QVERIFY(window->isWindowModified()); // shown, not yet saved
    QVERIFY(!QFile::exists(portableFile(stringsFileName)));
    QCOMPARE(describe(trigger(*window, "saveStringsAction")), describe(MessageBoxes::stringsSaved()));
    QCOMPARE(readPortableFile(stringsFileName), QByteArray("A\n    B\tmorlix/1 counter=1\nC\n"));
}

// The class with Q_OBJECT is defined in this .cpp, so the code moc generates for it has to be
// included after the class.
QTEST_MAIN(TestBackupWindow)
#include "tst_backupwindow.moc"
