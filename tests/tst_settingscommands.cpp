/*
 * Checks how main windows load the settings file and what Save Settings does to it. A test first
 * puts the file into the state it needs, then builds a window, because a window takes its settings
 * from the file at start. It triggers the save action, compares the message boxes that appear with
 * the ones MessageBoxes builds, and reads the file back. A restart is played by a second window,
 * and a conflict by two windows alive at once, so the order in which windows are built and saved
 * matters.
 */
#include "app/widgets/charactersetsettings.h"
#include "app/widgets/messageboxes.h"
#include "app/window/mainwindow.h"
#include "settings/settingsfile.h"

#include "actions.h"
#include "boxdescription.h"
#include "filesizelimit.h"
#include "modalbox.h"
#include "portablefoldertest.h"
#include "widgetlookup.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTest>

// The settings commands: the file at start, Save Settings and its failures.

class TestSettingsCommands : public PortableFolderTest
{
    Q_OBJECT

private slots:
    void firstStartUsesTheDefaults();
    void settingsComeBackAfterARestart();
    void aFileWithOnlyTheHashIndex();
    void noModeFlagKeepsAllPrintable();
    void anOutOfRangeIndexLeavesNoHashChosen_data();
    void anOutOfRangeIndexLeavesNoHashChosen();
    void anotherWindowsSaveIsNotRevertedUnasked_data();
    void anotherWindowsSaveIsNotRevertedUnasked();
    void unsavedChangesLeaveTheFileAlone();
    void saveSettingsReportsAFailure();
    void saveSettingsKeepsOldFileWhenWriteFails();
};

// Without a file the window shows the default settings, and merely starting it must not create
// one.
void TestSettingsCommands::firstStartUsesTheDefaults()
{
    const MainWindow window;
    QCOMPARE(widget<QComboBox>(window, "qcbHashAlgo")->currentText(), QStringLiteral("MD2"));
    QCOMPARE(window.findChild<CharacterSetSettings *>()->getState(), CharacterSettingsState());
    QCOMPARE(widget<QLabel>(window, "qlCurrentCharacterSet")->text(),
             QStringLiteral("Current Character Set: 94 characters in use"));
    QVERIFY(!QFile::exists(portableFile(settingsFileName)));
}

void TestSettingsCommands::settingsComeBackAfterARestart()
{
    CharacterSettingsState state;
    state.characterAllSelected = false;
    state.characterGroupedSelected = true;
    state.groupAlphaLowercaseSelected = false;
    state.groupSpecial4Selected = false;
    // Holds what is hardest to store: outer spaces, quotes, a backslash, INI punctuation and
    // characters beyond ASCII. It has to survive although the grouped mode, not the custom one, is
    // chosen.
    state.customCharacterSet = QStringLiteral(" \"a\\b,c;d=e\" é€😀 ");
    {
        // The block ends this window before the next one starts, so the restarted window can learn
        // the values only from the file.
        MainWindow window;
        widget<QComboBox>(window, "qcbHashAlgo")->setCurrentIndex(12);
        window.findChild<CharacterSetSettings *>()->setState(state);
        action(window, "clearClipboardAction")->setChecked(true);
        // The count in the box follows from the two groups switched off: 94 less 26 lowercase
        // letters and the 8 characters of the fourth special group leaves 60.
        const SeenBox box = trigger(window, "actionSaveSettings");
        // Named against the defaults that the missing file stands for.
        const QStringList changes{QStringLiteral("Hash function: MD2 → Tiger"),
                                  QStringLiteral("Character set: 94 → 60 characters"),
                                  QStringLiteral("Clear Clipboard After 10 Seconds: off → on")};
        QCOMPARE(describe(box), describe(MessageBoxes::settingsSaved(changes)));
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    const QByteArray file = readPortableFile(settingsFileName);
    QVERIFY(file.startsWith("[General]\n"));
    QCOMPARE(file.count('\n'), 19); // the section line and eighteen keys
    QVERIFY(file.contains("ClearClipboardAfterSeconds=10\n"));

    const MainWindow restarted;
    QCOMPARE(widget<QComboBox>(restarted, "qcbHashAlgo")->currentText(), QStringLiteral("Tiger"));
    QCOMPARE(restarted.findChild<CharacterSetSettings *>()->getState(), state);
    QVERIFY(action(restarted, "clearClipboardAction")->isChecked());
    QCOMPARE(widget<QLabel>(restarted, "qlCurrentCharacterSet")->text(),
             QStringLiteral("Current Character Set: 60 characters in use"));
}

void TestSettingsCommands::aFileWithOnlyTheHashIndex()
{
    QVERIFY(writePortableFile(settingsFileName, "[General]\nSelectedHashfunction=13\n"));
    const MainWindow window;
    QCOMPARE(widget<QComboBox>(window, "qcbHashAlgo")->currentText(), QStringLiteral("WHIRLPOOL"));
    QCOMPARE(window.findChild<CharacterSetSettings *>()->getState(), CharacterSettingsState());
}

// The file turns All off and names no other mode, which would leave no character set at all. The
// window falls back to All, yet keeps the group flag it read: digits stay off for a later grouped
// choice, while the count remains 94 because groups play no part in All mode.
void TestSettingsCommands::noModeFlagKeepsAllPrintable()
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

void TestSettingsCommands::anOutOfRangeIndexLeavesNoHashChosen_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QString>("answer");
    // The answer is the text of the button to press. -1 is refused like the indexes that are too
    // large, although it is also what the combo box reports for no choice.
    QTest::newRow("42, Cancel") << QByteArray("42") << QStringLiteral("Cancel");
    QTest::newRow("-1, Cancel") << QByteArray("-1") << QStringLiteral("Cancel");
    QTest::newRow("99, Overwrite") << QByteArray("99") << QStringLiteral("Overwrite");
}

// The window selects no hash function, says so at start as it does for malformed values, and asks
// before Save Settings writes an index that names none.
void TestSettingsCommands::anOutOfRangeIndexLeavesNoHashChosen()
{
    QFETCH(QByteArray, index);
    QFETCH(QString, answer);
    const QByteArray original = "[General]\nSelectedHashfunction=" + index + "\n";
    QVERIFY(writePortableFile(settingsFileName, original));
    const QString reason = QStringLiteral("SelectedHashfunction=%1 names no hash function.")
                                   .arg(QString::fromLatin1(index));
    MainWindow window;
    // The window is built outside the call and shown inside it, so the warning has to come up once
    // the window is shown.
    const QList<SeenBox> atStart = answerMessageBoxesOf([&] { window.show(); }, {}, 1);
    QCOMPARE(atStart.size(), 1);
    QCOMPARE(describe(atStart[0]), describe(MessageBoxes::settingsNotReadWhole(reason)));
    QCOMPARE(widget<QComboBox>(window, "qcbHashAlgo")->currentIndex(), -1);

    const QList<SeenBox> saving = answerMessageBoxesOf(
            [&] { action(window, "actionSaveSettings")->trigger(); }, {answer, QStringLiteral("OK")});
    // Cancel ends the save after the question; Overwrite goes on to a second box with the result,
    // which is dismissed with OK.
    QCOMPARE(saving.size(), answer == QLatin1String("Cancel") ? 1 : 2);
    QCOMPARE(describe(saving[0]), describe(MessageBoxes::overwriteUnreadSettings(reason)));
    if (answer == QLatin1String("Cancel")) {
        QCOMPARE(readPortableFile(settingsFileName), original);
    } else {
        QCOMPARE(describe(saving[1]), describe(MessageBoxes::settingsSaved())); // the window changed nothing
        // The file gets the combo box's own index, -1, not the 99 it held before. The leading
        // newline in the searched text makes sure a whole line matches.
        QVERIFY(readPortableFile(settingsFileName).contains("\nSelectedHashfunction=-1\n"));
    }
}

void TestSettingsCommands::anotherWindowsSaveIsNotRevertedUnasked_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("Cancel") << QStringLiteral("Cancel");
    QTest::newRow("Overwrite") << QStringLiteral("Overwrite");
}

// Window A was opened before window B saved a custom set; A's Save Settings asks before putting
// its old set back, naming what differs, and Cancel leaves B's file whole.
void TestSettingsCommands::anotherWindowsSaveIsNotRevertedUnasked()
{
    QFETCH(QString, answer);
    QVERIFY(writePortableFile(settingsFileName, "[General]\nCustomCharacterSet=abc\n"));
    // Has to be built before the second window saves: it then remembers the file with "abc" and
    // can notice that "xyz" has replaced it.
    MainWindow first;
    {
        MainWindow second;
        CharacterSettingsState custom;
        custom.characterAllSelected = false;
        custom.charactersCustomSelected = true;
        custom.customCharacterSet = QStringLiteral("xyz");
        second.findChild<CharacterSetSettings *>()->setState(custom);
        // Only the title is compared, since the text of this box also lists the changes. No
        // question comes first, as the file is still the one this window read.
        QCOMPARE(trigger(second, "actionSaveSettings").title, MessageBoxes::settingsSaved().title);
    }
    const QByteArray saved = readPortableFile(settingsFileName);
    // A change of the first window's own. The question below must not list SelectedHashfunction:
    // it names where the file departs from what this window read, not what the window is about to
    // write.
    widget<QComboBox>(first, "qcbHashAlgo")->setCurrentIndex(9);

    const QList<SeenBox> seen = answerMessageBoxesOf([&] { action(first, "actionSaveSettings")->trigger(); },
                                                     {answer, QStringLiteral("OK")});
    QVERIFY(!seen.isEmpty());
    QCOMPARE(describe(seen[0]),
             describe(MessageBoxes::overwriteChangedSettings(
                     QStringLiteral("Keys that differ: CharacterAllSelected, CharactersCustomSelected, "
                                    "CustomCharacterSet."))));
    const SettingsFile::Settings inFile = SettingsFile::parse(readPortableFile(settingsFileName)).settings;
    if (answer == QLatin1String("Cancel")) {
        QCOMPARE(seen.size(), 1);
        QCOMPARE(readPortableFile(settingsFileName), saved);
    } else {
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[1].title, MessageBoxes::settingsSaved().title);
        // Overwrite writes the first window's whole state, so its new index goes in and the other
        // window's "xyz" gives way to "abc".
        QCOMPARE(inFile.hashIndex, 9);
        QCOMPARE(inFile.characterSet.customCharacterSet, QStringLiteral("abc"));
        // Saved, the file is this window's again: the next save asks nothing.
        QCOMPARE(describe(trigger(first, "actionSaveSettings")), describe(MessageBoxes::settingsSaved()));
    }
}

// Closing a window with changed settings must not write them: the window is destroyed at the end
// of the block, and the file is then compared byte for byte.
void TestSettingsCommands::unsavedChangesLeaveTheFileAlone()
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

void TestSettingsCommands::saveSettingsReportsAFailure()
{
    // A directory under the file's name makes the write fail whoever runs the test, whereas
    // missing permissions would not stop root.
    QVERIFY(QDir(portableFolder()).mkdir(settingsFileName));
    const MainWindow window;
    const SeenBox box = trigger(window, "actionSaveSettings");
    // The reason is taken from the box itself, so this compares the fixed parts; the next line
    // checks that a reason is given.
    QCOMPARE(describe(box), describe(MessageBoxes::settingsNotWritten(box.informativeText)));
    QVERIFY(!box.informativeText.isEmpty()); // and says why
}

void TestSettingsCommands::saveSettingsKeepsOldFileWhenWriteFails()
{
    const QByteArray original("[General]\nSelectedHashfunction=3\n");
    QVERIFY(writePortableFile(settingsFileName, original));
    const MainWindow window;
    // The old file has 33 bytes and fits the limit of 60; a saved file with its eighteen keys does
    // not. The write therefore fails part way, and the old content has to survive it.
    const int status = runWithFileSizeLimit(60, [&] {
        const SeenBox box = trigger(window, "actionSaveSettings");
        return box.text == QLatin1String("The file morlix.ini could not be written!") ? 0 : 1;
    });
    QCOMPARE(status, 0);
    QCOMPARE(readPortableFile(settingsFileName), original);
}

QTEST_MAIN(TestSettingsCommands)
#include "tst_settingscommands.moc"
