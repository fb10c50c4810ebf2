#include "app/widgets/messageboxes.h"
#include "app/window/mainwindow.h"

#include "actions.h"
#include "boxdescription.h"
#include "modalbox.h"
#include "portablefoldertest.h"
#include "widgetlookup.h"

#include <QComboBox>
#include <QDir>
#include <QTest>

namespace {

const QByteArray firstStrings("Mail\n    example.org\n");
const QByteArray firstSettings("[General]\nSelectedHashfunction=3\n");

QStringList backupsIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.~*~")}, QDir::AllEntries | QDir::Hidden, QDir::Name);
}

QByteArray backup(const QString &name)
{
    return readPortableFile(name);
}

void addItem(MainWindow &window)
{
    action(window, "insertChildAction")->trigger();
}

// Save Settings with another hash function; the sites that follow the window are left to follow it.
void saveHash(MainWindow &window, int index)
{
    widget<QComboBox>(window, "qcbHashAlgo")->setCurrentIndex(index);
    answerMessageBoxesOf([&] { action(window, "actionSaveSettings")->trigger(); }, {QStringLiteral("Save")});
}

} // namespace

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
};

void TestBackupWindow::eachSessionKeepsWhatItsFirstSaveReplaced()
{
    QByteArray afterFirstSession;
    {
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
    QCOMPARE(backup(QStringLiteral("morlixstrings.txt.~2~")), afterFirstSession);
    QCOMPARE(backupsIn(portableFolder()).size(), 3);
}

void TestBackupWindow::overwritingAnotherProgramsChangeKeepsItToo()
{
    MainWindow window;
    addItem(window);
    trigger(window, "saveStringsAction");
    const QByteArray theirs("Written elsewhere\n");
    QVERIFY(writePortableFile(stringsFileName, theirs));
    addItem(window);
    const QList<SeenBox> boxes
            = answerMessageBoxesOf([&] { action(window, "saveStringsAction")->trigger(); }, {"Overwrite"});
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(describe(boxes.last()), describe(MessageBoxes::stringsSaved()));
    QCOMPARE(backup(QStringLiteral("morlixstrings.txt.~1~")), firstStrings);
    QCOMPARE(backup(QStringLiteral("morlixstrings.txt.~2~")), theirs);
}

void TestBackupWindow::optionOffWritesNoBackup()
{
    {
        MainWindow window;
        QVERIFY(action(window, "backupBeforeSavingAction")->isChecked());
        action(window, "backupBeforeSavingAction")->setChecked(false);
        QCoreApplication::processEvents();
        QVERIFY(window.isWindowModified()); // a setting Save Settings writes
        const SeenBox saved = trigger(window, "actionSaveSettings");
        QCOMPARE(describe(saved),
                 describe(MessageBoxes::settingsSaved({QStringLiteral("Back Up Before Saving: on → off")})));
        addItem(window);
        trigger(window, "saveStringsAction");
    }
    QCOMPARE(backupsIn(portableFolder()), QStringList());
    QVERIFY(readPortableFile(settingsFileName).contains("\nBackupBeforeSaving=false\n"));

    // Read back from morlix.ini by the next session.
    MainWindow next;
    QVERIFY(!action(next, "backupBeforeSavingAction")->isChecked());
    addItem(next);
    trigger(next, "saveStringsAction");
    QCOMPARE(backupsIn(portableFolder()), QStringList());
}

void TestBackupWindow::failingBackupStopsTheSaveWithItsBox()
{
    // What stands where the backup is made (a folder here; a full disk or a read-only folder in
    // tst_hostile) stops the save before anything is replaced.
    QVERIFY(QDir(portableFolder()).mkdir(QStringLiteral("morlixstrings.txt.backing-up")));
    MainWindow window;
    addItem(window);
    const SeenBox box = trigger(window, "saveStringsAction");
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
    QCOMPARE(describe(trigger(window, "saveStringsAction")), describe(MessageBoxes::stringsSaved()));
    QVERIFY(readPortableFile(stringsFileName) != firstStrings);
    QDir(portableFile(QStringLiteral("morlixstrings.txt.backing-up"))).removeRecursively();
}

QTEST_MAIN(TestBackupWindow)
#include "tst_backupwindow.moc"
