/*
 * Checks a three-way merge of settings: a base both sides started from, ours, and theirs from the
 * file. A table feeds the triples to merge and compares both the conflicts it reports and the
 * settings it yields while those are unanswered. The other tests answer conflicts by hand, merge
 * with no base at all, and run a parsed file through the merge to see that its changes arrive.
 */
#include "settings/settingsmerge.h"

#include "charsetstate.h"

#include <QTest>

using SettingsFile::Settings;
using SettingsMerge::Side;

namespace {

// "hash set [clear]": a hash index, a --charset text on a fresh choice, the clipboard's delay.
Settings settingsOf(int hash, const char *charset, int clear = 0)
{
    // What is not set here keeps its default, so two results of this helper can differ only in
    // hash, character set and delay.
    Settings settings;
    settings.hashIndex = hash;
    settings.characterSet = charsetState(QString::fromLatin1(charset));
    settings.clearClipboardAfterSeconds = clear;
    return settings;
}

} // namespace

// The test table stores its cells by metatype, which is what lets Settings be a column. The macro
// has to stand outside every namespace.
Q_DECLARE_METATYPE(SettingsFile::Settings)

class TestSettingsMerge : public QObject
{
    Q_OBJECT

private slots:
    void mergesKeyByKey_data();
    void mergesKeyByKey();
    void answersDecideEachConflict();
    void withoutABaseEveryDifferenceIsAsked();
    void everyKeyFollowsTheFile();
};

void TestSettingsMerge::mergesKeyByKey_data()
{
    QTest::addColumn<Settings>("base");
    QTest::addColumn<Settings>("ours");
    QTest::addColumn<Settings>("theirs");
    QTest::addColumn<Settings>("merged"); // ours where they conflict
    QTest::addColumn<QStringList>("conflicts");

    const Settings start = settingsOf(0, "all");
    QTest::newRow("unchanged") << start << start << start << start << QStringList();
    QTest::newRow("hash changed in the file")
            << start << start << settingsOf(9, "all") << settingsOf(9, "all") << QStringList();
    // Ours moves only the hash from 0 to 9, theirs only the delay from 0 to 10. No key changed on
    // both sides, so both changes go in and nothing is asked.
    QTest::newRow("each side its own key") << start << settingsOf(9, "all") << settingsOf(0, "all", 10)
                                           << settingsOf(9, "all", 10) << QStringList();
    // settingsOf has no parameter for backups, so the flag is set by hand on the file's side and
    // again on the expected result.
    Settings noBackups = start;
    noBackups.backupBeforeSaving = false;
    Settings noBackupsHash9 = settingsOf(9, "all");
    noBackupsHash9.backupBeforeSaving = false;
    QTest::newRow("backups turned off in the file")
            << start << settingsOf(9, "all") << noBackups << noBackupsHash9 << QStringList();
    QTest::newRow("hash changed two ways")
            << start << settingsOf(9, "all") << settingsOf(2, "all") << settingsOf(9, "all")
            << QStringList(QStringLiteral("Hash function: SHA-256 | MD5"));
    // Both sides went from 0 to 9. The same change made twice is no conflict.
    QTest::newRow("hash changed alike")
            << start << settingsOf(9, "all") << settingsOf(9, "all") << settingsOf(9, "all") << QStringList();
    // One mode here and another in the file: asked once, and never two modes at a time.
    QTest::newRow("mode changed two ways")
            << start << settingsOf(0, "hexl") << settingsOf(0, "grouped:1111111") << settingsOf(0, "hexl")
            << QStringList(QStringLiteral("Character set mode: Lowercase Hexadecimal | grouped"));
    // Groups merge flag by flag: ours clears the first, theirs the third, so 0111111 and 1101111
    // give 0101111.
    QTest::newRow("groups from both sides")
            << settingsOf(0, "grouped:1111111") << settingsOf(0, "grouped:0111111")
            << settingsOf(0, "grouped:1101111") << settingsOf(0, "grouped:0101111") << QStringList();
    // The file's groups still equal the base, so the two flags ours cleared stand, and only the
    // delay of 10 comes from the file.
    QTest::newRow("a group two ways, others merged")
            << settingsOf(0, "grouped:1111111") << settingsOf(0, "grouped:0111110")
            << settingsOf(0, "grouped:1111111", 10) << settingsOf(0, "grouped:0111110", 10) << QStringList();
    // The text is one value and is not merged letter by letter: abcd against xyz is asked, and
    // abcd stands until there is an answer.
    QTest::newRow("custom text two ways")
            << settingsOf(0, "custom:abc") << settingsOf(0, "custom:abcd") << settingsOf(0, "custom:xyz")
            << settingsOf(0, "custom:abcd")
            << QStringList(QStringLiteral(R"(Custom character set: "abcd" | "xyz")"));
}

void TestSettingsMerge::mergesKeyByKey()
{
    QFETCH(Settings, base);
    QFETCH(Settings, ours);
    QFETCH(Settings, theirs);
    QFETCH(Settings, merged);
    QFETCH(QStringList, conflicts);

    const SettingsMerge::Result result = SettingsMerge::merge(base, ours, theirs);
    QStringList seen;
    for (const SettingsMerge::Conflict &c : result.conflicts)
        seen << QStringLiteral("%1: %2 | %3").arg(c.name, c.ours, c.theirs);
    QCOMPARE(seen, conflicts);
    // No conflict has been answered at this point, so the result is decided exactly when there is
    // none.
    QCOMPARE(result.decided(), conflicts.isEmpty());
    QCOMPARE(result.merged(), merged);
}

void TestSettingsMerge::answersDecideEachConflict()
{
    // Hash and mode differ from the base on both sides. The delay of 10 changed only in the file
    // and is taken without a question, which leaves two conflicts.
    SettingsMerge::Result result = SettingsMerge::merge(settingsOf(0, "all"), settingsOf(9, "hexl"),
                                                        settingsOf(2, "custom:xyz", 10));
    // A failed QCOMPARE leaves the test function, so this also guards the two indexes below.
    QCOMPARE(result.conflicts.size(), 2);
    result.conflicts[0].answer = Side::Ours; // the hash function
    result.conflicts[1].answer = Side::Theirs; // the mode
    QVERIFY(result.decided());
    // Theirs as the answer for the mode brings its custom text along: xyz is expected, not just
    // the custom mode.
    Settings expected = settingsOf(9, "custom:xyz", 10);
    QCOMPARE(result.merged(), expected);
}

void TestSettingsMerge::withoutABaseEveryDifferenceIsAsked()
{
    // With no base nobody can tell which side changed a key, so the first group (0 against 1) and
    // the delay (0 against 10) are both asked. The hash is 9 on both sides and stays out of the
    // list.
    const SettingsMerge::Result result = SettingsMerge::merge(std::nullopt, settingsOf(9, "grouped:0111111"),
                                                              settingsOf(9, "grouped:1111111", 10));
    QStringList names;
    for (const SettingsMerge::Conflict &c : result.conflicts)
        names << c.name;
    QCOMPARE(names,
             QStringList({QStringLiteral("Group a-z"), QStringLiteral("Clear Clipboard After 10 Seconds")}));
}

void TestSettingsMerge::everyKeyFollowsTheFile()
{
    // A file in which every key differs from its default: unchanged here, each one is taken.
    const SettingsFile::Loaded changed = SettingsFile::parse(
            "[General]\nSelectedHashfunction=5\nCharacterAllSelected=false\nCharacterGroupedSelected=true\n"
            "GroupAlphaLowercaseSelected=false\nGroupAlphaUppercaseSelected=false\nGroupNumSelected=false\n"
            "GroupSpecial1Selected=false\nGroupSpecial2Selected=false\nGroupSpecial3Selected=false\n"
            "GroupSpecial4Selected=false\nCustomCharacterSet=xyz\nClearClipboardAfterSeconds=10\n"
            "BackupBeforeSaving=false\nForgetMasterPasswordOnLock=false\nForgetMasterPasswordAfterMinutes="
            "5\n");
    QVERIFY(!changed.error);
    // The defaults serve as base and as ours, so each difference counts as a change made in the
    // file.
    const Settings defaults;
    const SettingsMerge::Result result = SettingsMerge::merge(defaults, defaults, changed.settings);
    QVERIFY(result.conflicts.isEmpty());
    // Comparing key names makes a failure say which key the merge lost. A key is covered only if
    // the text above gives it a value other than its default.
    QCOMPARE(SettingsFile::differingKeys(result.merged(), changed.settings), QStringList());
}

QTEST_GUILESS_MAIN(TestSettingsMerge)
#include "tst_settingsmerge.moc"
