/*
 * Runs each row of the settings table through two paths and compares them: the core reads the
 * settings file into effective settings, and a real window starts on the same file. One test
 * compares the settings held; the other compares what Make and Copy give for each input with the
 * core's own derivation. The settings row has to be on disk before the window is built, and both
 * test bodies keep that order.
 */
#include "app/widgets/charactersetsettings.h"
#include "app/window/mainwindow.h"
#include "charset/charactersets.h"
#include "derive/clipboardtext.h"
#include "settings/effectivesettings.h"

#include "portablefoldertest.h"
#include "settingstable.h"
#include "windowmake.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QTest>

// The core's reading of a settings file and its text of a Copy are what the real widgets give, so
// morlix-cli, which has no widgets, makes the window's passwords.
class TestWindowChoice : public PortableFolderTest
{
    Q_OBJECT

public:
    TestWindowChoice() : PortableFolderTest({{stringsFileName, inputsStringsFile}}) { }

private slots:

    void windowHoldsWhatTheCoreReads_data();
    void windowHoldsWhatTheCoreReads();
    void copyGivesClipboardText_data();
    void copyGivesClipboardText();

private:
    void addSettingsRows(bool withInputs);
};

// Rows carry an index into settingsTable(), not the settings themselves. The test calls
// settingsTable() again to look the row up, so the table has to come out in the same order on each
// call.
void TestWindowChoice::addSettingsRows(bool withInputs)
{
    QTest::addColumn<int>("row");
    QTest::addColumn<MakeInput>("input");
    const QList<SettingsRow> rows = settingsTable();
    for (int row = 0; row < rows.size(); ++row) {
        if (!withInputs) {
            // A test row has to fill both columns, so a default MakeInput goes in where the test
            // fetches only the row.
            QTest::newRow(rows[row].name) << row << MakeInput();
            continue;
        }
        for (const MakeInput &input : makeInputs())
            QTest::addRow("%s, %s", rows[row].name, qPrintable(input.publicString)) << row << input;
    }
}

void TestWindowChoice::windowHoldsWhatTheCoreReads_data()
{
    addSettingsRows(false);
}

void TestWindowChoice::windowHoldsWhatTheCoreReads()
{
    QFETCH(int, row);
    const QString file = portableFile(settingsFileName);
    QVERIFY(writeSettingsRow(file, settingsTable()[row]));
    const SettingsFile::Settings loaded = SettingsFile::read(file).settings;
    const SettingsFile::Settings expected = effectiveSettings(loaded);

    const MainWindow window;
    QCOMPARE(window.findChild<CharacterSetSettings *>()->getState(), expected.characterSet);
    QCOMPARE(widget<QComboBox>(window, "qcbHashAlgo")->currentIndex(), expected.hashIndex);

    // The dialog's choice before setState matters only when the record sets no mode.
    for (const char *mode : {"hexu", "custom"}) {
        CharacterSetSettings dialog;
        CharacterSettingsState previous;
        previous.characterAllSelected = false;
        previous.charactersHexUppercaseSelected = qstrcmp(mode, "hexu") == 0;
        previous.charactersCustomSelected = qstrcmp(mode, "custom") == 0;
        previous.customCharacterSet = QStringLiteral("before");
        dialog.setState(previous);
        // Laid over the state planted just before, so the outcome shows what the record decides
        // and what the earlier choice keeps; applyState has to combine the same two states alike.
        dialog.setState(loaded.characterSet);
        QCOMPARE(dialog.getState(), CharacterSets::applyState(previous, loaded.characterSet));
    }
}

void TestWindowChoice::copyGivesClipboardText_data()
{
    addSettingsRows(true);
}

void TestWindowChoice::copyGivesClipboardText()
{
    QFETCH(int, row);
    QFETCH(MakeInput, input);
    const QString file = portableFile(settingsFileName);
    QVERIFY(writeSettingsRow(file, settingsTable()[row]));
    const SettingsFile::Settings settings = effectiveSettings(SettingsFile::read(file).settings);
    const Derivation::Result result = Derivation::derive(input.publicString, input.masterPassword,
                                                         settings.hashIndex, settings.characterSet);

    MainWindow window;
    QVERIFY(selectPublicString(window, input.publicString));
    for (const CopySource source : {CopySource::WholeText, CopySource::Selection}) {
        // Replaces what the previous pass copied, so a Copy that leaves the clipboard alone shows
        // as "stale" and cannot pass on old text.
        QGuiApplication::clipboard()->setText(QStringLiteral("stale"));
        const SeenBox box = makeAndCopy(window, input.masterPassword, source == CopySource::Selection);
        // A refused derivation has to show a box, and a successful one must not.
        QCOMPARE(box.shown, result.refusal != Derivation::Refusal::None);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboardText(result, source));
    }
}

QTEST_MAIN(TestWindowChoice)
#include "tst_windowchoice.moc"
