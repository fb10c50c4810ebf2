#include "app/charactersetsettings.h"
#include "app/mainwindow.h"

#include "actions.h"
#include "designedbox.h"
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
    void anOutOfRangeIndexLeavesNoHashChosen();
    void unsavedChangesLeaveTheFileAlone();
    void saveSettingsReportsAFailure();
    void saveSettingsKeepsOldFileWhenWriteFails();
};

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
    state.customCharacterSet = QStringLiteral(" \"a\\b,c;d=e\" é€😀 ");
    {
        MainWindow window;
        widget<QComboBox>(window, "qcbHashAlgo")->setCurrentIndex(12);
        window.findChild<CharacterSetSettings *>()->setState(state);
        action(window, "clearClipboardAction")->setChecked(true);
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
    QCOMPARE(file.count('\n'), 16); // the section line and fifteen keys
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

void TestSettingsCommands::anOutOfRangeIndexLeavesNoHashChosen()
{
    QVERIFY(writePortableFile(settingsFileName, "[General]\nSelectedHashfunction=42\n"));
    const MainWindow window;
    QCOMPARE(widget<QComboBox>(window, "qcbHashAlgo")->currentIndex(), -1);
}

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
    QVERIFY(QDir(portableFolder()).mkdir(settingsFileName));
    const MainWindow window;
    const SeenBox box = trigger(window, "actionSaveSettings");
    QCOMPARE(describe(box), describe(MessageBoxes::settingsNotWritten(box.informativeText)));
    QVERIFY(!box.informativeText.isEmpty()); // and says why
}

void TestSettingsCommands::saveSettingsKeepsOldFileWhenWriteFails()
{
    const QByteArray original("[General]\nSelectedHashfunction=3\n");
    QVERIFY(writePortableFile(settingsFileName, original));
    const MainWindow window;
    const int status = runWithFileSizeLimit(60, [&] {
        const SeenBox box = trigger(window, "actionSaveSettings");
        return box.text == QLatin1String("The file morlix.ini could not be written!") ? 0 : 1;
    });
    QCOMPARE(status, 0);
    QCOMPARE(readPortableFile(settingsFileName), original);
}

QTEST_MAIN(TestSettingsCommands)
#include "tst_settingscommands.moc"
