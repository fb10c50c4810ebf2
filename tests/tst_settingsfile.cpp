/*
 * Tests the settings file without a window: how its bytes become settings, how settings go back
 * into existing bytes, and how the differences are worded for the user. Some tests work on bytes
 * alone through parse() and withSettings(); others go through read() and save() with a file in a
 * temporary directory. Reading yields the settings together with the keys whose values were
 * malformed and an error that names them. Saving takes a choice between asking and replacing when
 * the old file was not read whole. Cases that need a full disk or little memory run their work
 * under a limit and bring back only a number.
 */
#include "io/portablefolder.h"
#include "settings/settingschanges.h"
#include "settings/settingsfile.h"

#include "files.h"
#include "filesizelimit.h"
#include "settingsfiles.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Returns the custom set's line without its line end, or an empty array when the key does not
// occur.
QByteArray customLineOf(const QByteArray &file)
{
    const qsizetype start = file.indexOf("CustomCharacterSet=");
    return start < 0 ? QByteArray() : file.mid(start, file.indexOf('\n', start) - start);
}

// Runs work() in a child whose address space is limited to limitMb (where the sanitizers, which
// reserve terabytes of shadow memory, allow it) and returns its exit code; -1 when it died.
template<class Work>
int runWithMemoryLimit(rlim_t limitMb, Work work)
{
    // Only the child is limited, so the test process keeps its memory whatever the work does.
    // Nothing the child changes reaches the parent except the exit code, so work() has to do its
    // own comparing.
    const pid_t pid = fork();
    if (pid == 0) {
#ifndef MORLIX_SANITIZED
        // The shift turns megabytes into bytes: 256 becomes 268435456. Soft and hard limit are the
        // same, so the child cannot raise it again.
        const rlimit memory{limitMb << 20, limitMb << 20};
        setrlimit(RLIMIT_AS, &memory);
#else
        Q_UNUSED(limitMb);
#endif
        // _exit ends the child without running exit handlers or flushing output buffers copied
        // from the parent, which would otherwise repeat the test's output.
        _exit(work());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal, as after an abort on a failed allocation, did not exit normally
    // and gives -1, which matches no result the callers accept.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

using SettingsFile::Settings;

// Tests that write files do so in a QTemporaryDir of their own, which removes itself, so no test
// sees another's settings.
class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void missingFileGivesTheDefaults();
    void everyFieldRoundTrips_data();
    void everyFieldRoundTrips();
    void loneSurrogateHalfDoesNotStopTheSave();
    void missingKeysTakeTheirDefaults();
    void valuesThatDoNotConvert();
    void clearClipboardKey_data();
    void clearClipboardKey();
    void backupBeforeSavingKey_data();
    void backupBeforeSavingKey();
    void forgetMasterPasswordKeys_data();
    void forgetMasterPasswordKeys();
    void savingKeepsOtherKeys();
    void saveReportsAFileThatCannotBeWritten();
    void saveKeepsOldFileWhenWriteFails();
    void customTextIsWrittenAndReadAsQSettingsDoes_data();
    void customTextIsWrittenAndReadAsQSettingsDoes();
    void malformedValuesTakeTheirDefaults_data();
    void malformedValuesTakeTheirDefaults();
    void fuzzFindingReadsInBoundedMemory();
    void savingSetsTheKeysAndKeepsEveryOtherLine_data();
    void savingSetsTheKeysAndKeepsEveryOtherLine();
    void saveAsksBeforeReplacingWhatItCouldNotRead();
    void changesAreNamedInTheUsersWords_data();
    void changesAreNamedInTheUsersWords();
};

void TestSettingsFile::missingFileGivesTheDefaults()
{
    QTemporaryDir dir;
    QCOMPARE(SettingsFile::read(dir.filePath(settingsFileName)).settings, Settings());
    // Pinned because other tests count on it: index 0 is the "MD2" from which the changes below
    // are named.
    QCOMPARE(Settings().hashIndex, 0);
}

// Each text holds something the INI format treats specially: an unquoted comma separates list
// entries, outer spaces are trimmed, a semicolon starts a comment and a leading @ announces a
// typed value. Written without quoting or escaping, they would come back different.
void TestSettingsFile::everyFieldRoundTrips_data()
{
    QTest::addColumn<QString>("custom");
    QTest::newRow("empty") << QString();
    QTest::newRow("quote and backslash") << QStringLiteral("a\"b\\c\"");
    QTest::newRow("INI punctuation") << QStringLiteral("a,b;c=d[e]#f");
    QTest::newRow("surrounding spaces") << QStringLiteral("  spaced  ");
    QTest::newRow("beyond ASCII") << QStringLiteral("é€😀");
    QTest::newRow("comma only") << QStringLiteral(",");
    QTest::newRow("looks like a list") << QStringLiteral("@Variant(\\0)");
}

void TestSettingsFile::everyFieldRoundTrips()
{
    QFETCH(QString, custom);
    QTemporaryDir dir;
    const QString fileName = dir.filePath(settingsFileName);

    Settings settings;
    // The flags and numbers set here all differ from their defaults, so a field that the save or
    // the read forgets shows up as a difference.
    settings.hashIndex = 13;
    settings.characterSet.characterAllSelected = false;
    settings.characterSet.charactersCustomSelected = true;
    settings.characterSet.groupAlphaUppercaseSelected = false;
    settings.characterSet.groupSpecial3Selected = false;
    settings.characterSet.customCharacterSet = custom;
    settings.clearClipboardAfterSeconds = SettingsFile::clearClipboardSeconds;
    settings.backupBeforeSaving = false;
    settings.forgetMasterPasswordOnLock = false;
    settings.forgetMasterPasswordAfterMinutes = SettingsFile::forgetUnusedMinutes;
    QVERIFY(SettingsFile::save(fileName, settings, SettingsFile::IfUnread::Replace).saved());
    const Settings loaded = SettingsFile::read(fileName).settings;
    QCOMPARE(loaded, settings);

    // The round trip alone would also pass if writing and reading shared a mistake. These lines
    // fix the key names and the spelling of the values, which files already on disk depend on.
    const QByteArray bytes = readFile(fileName);
    QVERIFY(bytes.startsWith("[General]\n"));
    QVERIFY(bytes.contains("SelectedHashfunction=13\n"));
    QVERIFY(bytes.contains("CharacterAllSelected=false\n"));
    QVERIFY(bytes.contains("CharactersCustomSelected=true\n"));
    QVERIFY(bytes.contains("ClearClipboardAfterSeconds=10\n"));
    QVERIFY(bytes.contains("BackupBeforeSaving=false\n"));
    QVERIFY(bytes.contains("ForgetMasterPasswordOnLock=false\n"));
    QVERIFY(bytes.contains("ForgetMasterPasswordAfterMinutes=5\n"));
    // One section line and eighteen keys. A new key changes this number, here and in the window's
    // test of a restart.
    QCOMPARE(bytes.count('\n'), 19);
}

void TestSettingsFile::loneSurrogateHalfDoesNotStopTheSave()
{
    // The INI file holds UTF-8, which has no form for a lone half: it comes back replaced.
    QTemporaryDir dir;
    const QString fileName = dir.filePath(settingsFileName);
    Settings settings;
    settings.hashIndex = 4;
    // U+DC00 is the second half of a surrogate pair with no first half before it. It is written as
    // the replacement character U+FFFD, while the "x" after it stays.
    settings.characterSet.customCharacterSet = QString(QChar(0xDC00)) + QStringLiteral("x");
    QVERIFY(SettingsFile::save(fileName, settings, SettingsFile::IfUnread::Replace).saved());
    Settings loaded = SettingsFile::read(fileName).settings;
    QCOMPARE(loaded.characterSet.customCharacterSet, QString(QChar(0xFFFD)) + QStringLiteral("x"));
    // The one expected difference is put back, so that the comparison covers all the other fields.
    loaded.characterSet.customCharacterSet = settings.characterSet.customCharacterSet;
    QCOMPARE(loaded, settings);
}

// A key that is absent takes its default on its own, without regard to the others. With All
// switched off and no mode named, reading therefore leaves every mode off; choosing one again is
// left to the window.
void TestSettingsFile::missingKeysTakeTheirDefaults()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(settingsFileName);
    QVERIFY(writeFile(fileName, "[General]\nSelectedHashfunction=13\n"));
    Settings expected;
    expected.hashIndex = 13;
    QCOMPARE(SettingsFile::read(fileName).settings, expected);

    QVERIFY(writeFile(fileName, "[General]\nCharacterAllSelected=false\n"));
    const Settings noMode = SettingsFile::read(fileName).settings;
    QVERIFY(!noMode.characterSet.characterAllSelected && !noMode.characterSet.characterGroupedSelected
            && !noMode.characterSet.charactersHexLowercaseSelected
            && !noMode.characterSet.charactersHexUppercaseSelected
            && !noMode.characterSet.charactersCustomSelected);
}

void TestSettingsFile::valuesThatDoNotConvert()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(settingsFileName);
    // A flag counts only when it is written as a word, so the 0 is as malformed as "nonsense".
    // SelectedHashfunction2 merely begins like a known key; its 99 must not be read as the index,
    // nor the key be reported.
    QVERIFY(writeFile(fileName,
                      "[General]\nSelectedHashfunction=abc\nGroupNumSelected=0\n"
                      "GroupSpecial1Selected=nonsense\nSelectedHashfunction2=99\n"));
    const SettingsFile::Loaded loaded = SettingsFile::read(fileName);
    QCOMPARE(loaded.settings, Settings()); // what the save never writes takes the default
    QCOMPARE(loaded.malformedKeys,
             QStringList({QStringLiteral("SelectedHashfunction"), QStringLiteral("GroupNumSelected"),
                          QStringLiteral("GroupSpecial1Selected")}));
    QVERIFY(loaded.error);
    QCOMPARE(loaded.error->code, FileError::Code::Malformed);
    QCOMPARE(loaded.error->message,
             QStringLiteral("Malformed values, which take their defaults: SelectedHashfunction, "
                            "GroupNumSelected, GroupSpecial1Selected."));

    // 42 is a proper number, so the reader passes it on. Whether it names a hash function is
    // decided by the window, which leaves the choice empty and says so.
    QVERIFY(writeFile(fileName, "[General]\nSelectedHashfunction=42\n"));
    QCOMPARE(SettingsFile::read(fileName).settings.hashIndex, 42); // applied unchanged, without a range check
}

// The option knows two states, off and the one delay offered. Any positive number therefore means
// 10, so 30 becomes 10, while 0, negative numbers and text mean 0.
void TestSettingsFile::clearClipboardKey_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("seconds");
    QTest::newRow("missing: files from before the option") << QByteArray() << 0;
    QTest::newRow("never") << QByteArray("ClearClipboardAfterSeconds=0\n") << 0;
    QTest::newRow("ten") << QByteArray("ClearClipboardAfterSeconds=10\n") << 10;
    QTest::newRow("another delay means the one offered")
            << QByteArray("ClearClipboardAfterSeconds=30\n") << 10;
    QTest::newRow("negative") << QByteArray("ClearClipboardAfterSeconds=-5\n") << 0;
    QTest::newRow("not a number") << QByteArray("ClearClipboardAfterSeconds=soon\n") << 0;
}

void TestSettingsFile::clearClipboardKey()
{
    QFETCH(QByteArray, line);
    QFETCH(int, seconds);
    QTemporaryDir dir;
    const QString fileName = dir.filePath(settingsFileName);
    QVERIFY(writeFile(fileName, "[General]\nSelectedHashfunction=3\n" + line));
    const Settings loaded = SettingsFile::read(fileName).settings;
    QCOMPARE(loaded.clearClipboardAfterSeconds, seconds);
    QCOMPARE(loaded.hashIndex, 3);

    // Saving writes the value as it was understood, not as it stood in the file: the row with 30
    // ends with a line that says 10.
    QVERIFY(SettingsFile::save(fileName, loaded, SettingsFile::IfUnread::Replace).saved());
    QVERIFY(readFile(fileName).contains("ClearClipboardAfterSeconds=" + QByteArray::number(seconds) + '\n'));
}

// Unlike the clipboard delay, minutes written by hand are kept as they are, from 0 up to 1440,
// which is 24 times 60. 1441 is not cut down to the limit but counts as malformed: it takes the
// default 0 and its key is reported. For the flag, 1 is no boolean and gives the default, true.
void TestSettingsFile::forgetMasterPasswordKeys_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<bool>("onLock");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QStringList>("malformed");
    const QStringList none;
    const QStringList lockKey{QStringLiteral("ForgetMasterPasswordOnLock")};
    const QStringList minutesKey{QStringLiteral("ForgetMasterPasswordAfterMinutes")};
    QTest::newRow("missing: files from before the options") << QByteArray() << true << 0 << none;
    QTest::newRow("as the window writes them")
            << QByteArray("ForgetMasterPasswordOnLock=false\nForgetMasterPasswordAfterMinutes=5\n") << false
            << 5 << none;
    QTest::newRow("never for want of use")
            << QByteArray("ForgetMasterPasswordAfterMinutes=0\n") << true << 0 << none;
    QTest::newRow("one minute, by hand")
            << QByteArray("ForgetMasterPasswordAfterMinutes=1\n") << true << 1 << none;
    QTest::newRow("a day, by hand") << QByteArray("ForgetMasterPasswordAfterMinutes=1440\n") << true << 1440
                                    << none;
    QTest::newRow("more than a day") << QByteArray("ForgetMasterPasswordAfterMinutes=1441\n") << true << 0
                                     << minutesKey;
    QTest::newRow("negative") << QByteArray("ForgetMasterPasswordAfterMinutes=-5\n") << true << 0
                              << minutesKey;
    QTest::newRow("not a number") << QByteArray("ForgetMasterPasswordAfterMinutes=soon\n") << true << 0
                                  << minutesKey;
    QTest::newRow("no boolean") << QByteArray("ForgetMasterPasswordOnLock=1\n") << true << 0 << lockKey;
}

void TestSettingsFile::forgetMasterPasswordKeys()
{
    QFETCH(QByteArray, lines);
    QFETCH(bool, onLock);
    QFETCH(int, minutes);
    QFETCH(QStringList, malformed);
    QTemporaryDir dir;
    const QString fileName = dir.filePath(settingsFileName);
    QVERIFY(writeFile(fileName, "[General]\nSelectedHashfunction=3\n" + lines));
    const SettingsFile::Loaded loaded = SettingsFile::read(fileName);
    QCOMPARE(loaded.settings.forgetMasterPasswordOnLock, onLock);
    QCOMPARE(loaded.settings.forgetMasterPasswordAfterMinutes, minutes);
    QCOMPARE(loaded.settings.hashIndex, 3);
    QCOMPARE(loaded.malformedKeys, malformed);
    // The error and the list of malformed keys go together: a file gives both or neither.
    QCOMPARE(bool(loaded.error), !malformed.isEmpty());

    // Replace is needed for the malformed rows, where a save that asks would refuse. Reading the
    // result again has to give the same settings, so bad values are gone after one save.
    QVERIFY(SettingsFile::save(fileName, loaded.settings, SettingsFile::IfUnread::Replace).saved());
    QCOMPARE(SettingsFile::read(fileName).settings, loaded.settings);
    QVERIFY(readFile(fileName).contains("ForgetMasterPasswordAfterMinutes=" + QByteArray::number(minutes)
                                        + '\n'));
}

// A missing or malformed value leaves backups on, and only "false" in some mix of cases turns them
// off. "no" does not: it is reported, and backups stay on.
void TestSettingsFile::backupBeforeSavingKey_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("backUp");
    QTest::addColumn<bool>("malformed");
    QTest::newRow("missing: files from before the option") << QByteArray() << true << false;
    QTest::newRow("true") << QByteArray("BackupBeforeSaving=true\n") << true << false;
    QTest::newRow("false") << QByteArray("BackupBeforeSaving=false\n") << false << false;
    QTest::newRow("any case") << QByteArray("BackupBeforeSaving=False\n") << false << false;
    QTest::newRow("not a boolean") << QByteArray("BackupBeforeSaving=no\n") << true << true;
}

void TestSettingsFile::backupBeforeSavingKey()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, backUp);
    QFETCH(bool, malformed);
    const SettingsFile::Loaded loaded = SettingsFile::parse("[General]\nSelectedHashfunction=3\n" + line);
    QCOMPARE(loaded.settings.backupBeforeSaving, backUp);
    QCOMPARE(loaded.settings.hashIndex, 3);
    QCOMPARE(loaded.malformedKeys,
             malformed ? QStringList{QStringLiteral("BackupBeforeSaving")} : QStringList());
}

void TestSettingsFile::savingKeepsOtherKeys()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(settingsFileName);
    // Holds one key the settings do not know and one foreign section. Saving the defaults over it
    // may change the index from 3 to 0 but has to leave both of those in place.
    QVERIFY(writeFile(fileName, "[General]\nMyOwnKey=kept\nSelectedHashfunction=3\n[Other]\nx=1\n"));
    QVERIFY(SettingsFile::save(fileName, Settings(), SettingsFile::IfUnread::Replace).saved());
    const QByteArray bytes = readFile(fileName);
    QVERIFY(bytes.contains("MyOwnKey=kept"));
    QVERIFY(bytes.contains("[Other]\nx=1"));
    QVERIFY(bytes.contains("SelectedHashfunction=0"));
}

void TestSettingsFile::saveReportsAFileThatCannotBeWritten()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(settingsFileName);
    // A directory takes the file's name, so the save meets something that is not a regular file
    // and has to say so with its own error code.
    QVERIFY(QDir(dir.path()).mkdir(settingsFileName));
    const SaveOutcome outcome = SettingsFile::save(fileName, Settings(), SettingsFile::IfUnread::Replace);
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->code, FileError::Code::NotRegular);
}

void TestSettingsFile::saveKeepsOldFileWhenWriteFails()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(settingsFileName);
    const QByteArray old("[General]\nSelectedHashfunction=5\nMyOwnKey=kept\n");
    QVERIFY(writeFile(fileName, old));

    Settings settings;
    // The 200 characters alone exceed the limit of 100 set below, while the old file with its 47
    // bytes fits. The write cannot succeed, and the old file must still be there unchanged,
    // including the key the settings do not know.
    settings.characterSet.customCharacterSet = QString(200, QLatin1Char('x'));
    const int written = runWithFileSizeLimit(100, [&] {
        return SettingsFile::save(fileName, settings, SettingsFile::IfUnread::Replace).saved() ? 1 : 0;
    });
    QCOMPARE(written, 0);
    QCOMPARE(readFile(fileName), old);
}

void TestSettingsFile::customTextIsWrittenAndReadAsQSettingsDoes_data()
{
    // Some literals below are split in two because a hexadecimal escape in C++ takes in every
    // hexadecimal digit that follows: "\x01f" would be the one character 0x1f, not 0x01 and an
    // "f".
    QTest::addColumn<QString>("text");
    // Every character the save escapes or quotes for, and what an escape does to a following digit.
    const QStringList pieces{QString(QChar(0)) + QStringLiteral("12ab"),
                             QStringLiteral("\a\b\f\n\r\t\v"),
                             QStringLiteral("\x01"
                                            "f\x1f"
                                            "1"),
                             QStringLiteral("\"\\"),
                             QStringLiteral(";,="),
                             QStringLiteral(" lead"),
                             QStringLiteral("trail "),
                             QStringLiteral("\ttab"),
                             QStringLiteral("@lead"),
                             QStringLiteral("@@"),
                             QStringLiteral("@String(x)"),
                             QStringLiteral("@Variant(\\0)"),
                             QStringLiteral("é€😀"),
                             QStringLiteral("\x7f"
                                            "del"),
                             QStringLiteral("[General]"),
                             QStringLiteral("%41\\x")};
    // Row names are C strings that a zero character would cut short and control characters would
    // garble. Percent encoding keeps them readable: the first piece becomes "%0012ab".
    for (const QString &piece : pieces)
        QTest::newRow(qPrintable(piece.toUtf8().toPercentEncoding())) << piece;
    // The fixed seed gives the same rows on every run, so a failing "mixed" row can be run again
    // by its name.
    QRandomGenerator random(16);
    for (int row = 0; row < 60; ++row) {
        QString text;
        // The upper bound is exclusive, so one to five pieces are joined. Joining puts pieces into
        // new surroundings: a leading @ or a trailing space lands in the middle, and an escape
        // meets other characters behind it.
        for (int i = random.bounded(1, 6); i > 0; --i)
            text += pieces[random.bounded(int(pieces.size()))];
        QTest::newRow(qPrintable(QStringLiteral("mixed %1").arg(row))) << text;
    }
}

// Files the earlier QSettings-based save wrote read back the same, and QSettings reads ours.
void TestSettingsFile::customTextIsWrittenAndReadAsQSettingsDoes()
{
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString theirs = dir.filePath(QStringLiteral("theirs.ini"));
    // The temporary object is destroyed at the end of this statement and writes its file then;
    // only after that can the next line read it.
    QSettings(theirs, QSettings::IniFormat).setValue(QStringLiteral("CustomCharacterSet"), text);
    const QByteArray theirBytes = readFile(theirs);

    Settings settings;
    settings.characterSet.customCharacterSet = text;
    // Starting from no bytes gives a complete new file. Only its custom line is compared, since
    // the other file has no further keys.
    const QByteArray ourBytes = SettingsFile::withSettings({}, settings);
    QCOMPARE(customLineOf(ourBytes), customLineOf(theirBytes));
    // Both directions are needed: here our reader takes what QSettings wrote, and further down
    // QSettings takes what we wrote.
    QCOMPARE(SettingsFile::parse(theirBytes).settings.characterSet.customCharacterSet, text);
    const QString ours = dir.filePath(QStringLiteral("ours.ini"));
    QVERIFY(writeFile(ours, ourBytes));
    QCOMPARE(QSettings(ours, QSettings::IniFormat).value(QStringLiteral("CustomCharacterSet")).toString(),
             text);
}

// Each row carries only an index into malformedValues(), and the test looks the case up again from
// it.
void TestSettingsFile::malformedValuesTakeTheirDefaults_data()
{
    QTest::addColumn<int>("row");
    for (int row = 0; row < malformedValues().size(); ++row)
        QTest::newRow(malformedValues()[row].name) << row;
}

// A typed value is never decoded: however large a length it claims, reading stays in a small
// address space; the bad key takes its default and is named, the other keys are read.
void TestSettingsFile::malformedValuesTakeTheirDefaults()
{
    QFETCH(int, row);
    const MalformedValue &malformed = malformedValues()[row];
    QTemporaryDir dir;
    const QString fileName = dir.filePath(settingsFileName);
    QVERIFY(writeFile(fileName, malformedFile(malformed)));
    // The comparison runs inside the child, because the settings it read exist only there. 0 means
    // the right defaults and exactly one reported key; 1 means a wrong result, and -1 a child that
    // died, for instance for lack of memory.
    const int result = runWithMemoryLimit(256, [&] {
        const SettingsFile::Loaded loaded = SettingsFile::read(fileName);
        return loaded.settings == malformedExpected(malformed)
                        && loaded.malformedKeys == QStringList{QLatin1String(malformed.key)}
                ? 0
                : 1;
    });
    QCOMPARE(result, 0);
}

void TestSettingsFile::fuzzFindingReadsInBoundedMemory()
{
    const QString finding = QStringLiteral(MORLIX_TEST_DATA "/../../fuzz/corpus/settings/huge-variant.ini");
    // A missing file gives the default settings too, so without this check a moved corpus file
    // might go unnoticed.
    QVERIFY(QFile::exists(finding));
    QCOMPARE(runWithMemoryLimit(256,
                                [&] {
                                    const std::optional<FileError> error = SettingsFile::read(finding).error;
                                    // What counts is that reading ends within the memory allowed.
                                    // A file read without complaint and one reported as malformed
                                    // both pass; any other error, such as one from opening the
                                    // file, fails.
                                    return !error || error->code == FileError::Code::Malformed ? 0 : 1;
                                }),
             0);
}

// The rows show where a save puts its keys. A key already in the General section is replaced where
// it stands; missing ones go in as a block right below the header, in their fixed order. Other
// lines, comments and sections keep their text and place. So with only the index present, the
// other seventeen lines come first and the index stays further down.
void TestSettingsFile::savingSetsTheKeysAndKeepsEveryOtherLine_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    const QByteArray index("SelectedHashfunction=7\n");
    const QByteArray keys = index + defaultLinesAfterTheIndex();
    QTest::newRow("no file") << QByteArray() << "[General]\n" + keys;
    QTest::newRow("stray lines, comments, other sections")
            << QByteArray("[General]\nnote\n; comment\nSelectedHashfunction=2\n[Other]\nk=@Variant(\\0)\n")
            << "[General]\n" + defaultLinesAfterTheIndex() + "note\n; comment\n" + index
                    + "[Other]\nk=@Variant(\\0)\n";
    // Keys above any header belong to General as well, so the header is put in front of them
    // instead of a second section being added.
    QTest::newRow("keys before any header")
            << QByteArray("SelectedHashfunction=1\n") << "[General]\n" + defaultLinesAfterTheIndex() + index;
    // Without a General section a new one goes to the top, parted from the old content by an empty
    // line.
    QTest::newRow("only another section")
            << QByteArray("[Other]\nx=1\n") << "[General]\n" + keys + "\n[Other]\nx=1\n";
    // Of two lines with the same key one is left, so the result cannot hold a stale value beside
    // the new one.
    QTest::newRow("a repeated key") << QByteArray(
            "[General]\nSelectedHashfunction=1\nSelectedHashfunction=2\n")
                                    << "[General]\n" + defaultLinesAfterTheIndex() + index;
    // The header and the replaced line keep their CR LF endings, while the inserted block is the
    // same as in the other rows. The typed value gives way to the plain number.
    QTest::newRow("CR LF and a malformed value")
            << QByteArray("[General]\r\nSelectedHashfunction=@Rect(1 2 3 4)\r\nx=1\r\n")
            << "[General]\r\n" + defaultLinesAfterTheIndex() + "SelectedHashfunction=7\r\nx=1\r\n";
    // The quote keeps this from being the General header, so a new section is added above, and the
    // old text stays as it was, still without a line end.
    QTest::newRow("header at the end, inside an open quote")
            << QByteArray("[General\"]") << "[General]\n" + keys + "\n[General\"]";
    // The section name matches in any case and keeps its spelling. The key of the same name under
    // [Other] is not ours and keeps its 1.
    QTest::newRow("General later in the file")
            << QByteArray("[Other]\nSelectedHashfunction=1\n[general]\nSelectedHashfunction=2\n")
            << "[Other]\nSelectedHashfunction=1\n[general]\n" + defaultLinesAfterTheIndex() + index;
}

void TestSettingsFile::savingSetsTheKeysAndKeepsEveryOtherLine()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    Settings settings;
    settings.hashIndex = 7;
    QCOMPARE(SettingsFile::withSettings(before, settings), after);
    // The bytes also have to mean the right thing: read back, they give the settings just put in,
    // whatever stood around them.
    QCOMPARE(SettingsFile::parse(after).settings, settings);
}

void TestSettingsFile::saveAsksBeforeReplacingWhatItCouldNotRead()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(settingsFileName);
    const QByteArray malformed("[General]\nGroupNumSelected=@ByteArray(x)\n");
    QVERIFY(writeFile(fileName, malformed));
    // Ask refuses when the old file holds a value that was not understood. The error tells the
    // caller that a question to the user can resolve it, and the file stays untouched until then.
    const SaveOutcome refused = SettingsFile::save(fileName, Settings(), SettingsFile::IfUnread::Ask);
    QVERIFY(refused.error && refused.error->asksToReplace());
    QCOMPARE(refused.error->code, FileError::Code::Malformed);
    QCOMPARE(refused.error->message, QStringLiteral("Malformed values: GroupNumSelected"));
    QCOMPARE(readFile(fileName), malformed);
    // The same save with Replace stands for the user's consent. Afterwards the file reads without
    // an error, because the malformed value has been written anew.
    QVERIFY(SettingsFile::save(fileName, Settings(), SettingsFile::IfUnread::Replace).saved());
    QVERIFY(!SettingsFile::read(fileName).error);
}

// No window is opened here, so an application object without a GUI is enough. The two functions
// below are still part of the test: the generated code needs only their declarations in the class.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"

void TestSettingsFile::changesAreNamedInTheUsersWords_data()
{
    // A row gives only the target; the starting point is the default settings throughout, which
    // explains the "MD2" and the 94 characters on the left of the arrows.
    QTest::addColumn<Settings>("to");
    QTest::addColumn<QStringList>("changes");

    QTest::newRow("nothing") << Settings() << QStringList();
    Settings hash;
    hash.hashIndex = 2;
    QTest::newRow("hash function") << hash << QStringList{QStringLiteral("Hash function: MD2 → MD5")};
    Settings none;
    none.hashIndex = -1; // a file index the combo box does not hold
    QTest::newRow("no hash function") << none << QStringList{QStringLiteral("Hash function: MD2 → none")};
    Settings noBackups;
    noBackups.backupBeforeSaving = false;
    QTest::newRow("no backups") << noBackups
                                << QStringList{QStringLiteral("Back Up Before Saving: on → off")};

    Settings grouped;
    grouped.characterSet.characterAllSelected = false;
    grouped.characterSet.characterGroupedSelected = true;
    // The four special groups hold 32 characters together, so 94 shrinks to 62: 26 uppercase
    // letters, 26 lowercase letters and 10 digits.
    grouped.characterSet.groupSpecial1Selected = grouped.characterSet.groupSpecial2Selected = false;
    grouped.characterSet.groupSpecial3Selected = grouped.characterSet.groupSpecial4Selected = false;
    QTest::newRow("fewer characters")
            << grouped << QStringList{QStringLiteral("Character set: 94 → 62 characters")};
    // A hexadecimal set is named by its kind instead of its size, and the old side then spells out
    // "characters".
    Settings hex;
    hex.characterSet.characterAllSelected = false;
    hex.characterSet.charactersHexUppercaseSelected = true;
    QTest::newRow("hexadecimal") << hex
                                 << QStringList{QStringLiteral(
                                            "Character set: 94 characters → hexadecimal, upper case")};
    Settings custom;
    custom.characterSet.characterAllSelected = false;
    custom.characterSet.charactersCustomSelected = true;
    // The text is as long as the default set, so an arrow from 94 to 94 would say nothing; the
    // wording speaks of other characters instead. Repeated characters count, as 94 times "x"
    // shows.
    custom.characterSet.customCharacterSet = QString(94, QLatin1Char('x'));
    QTest::newRow("as many, others") << custom
                                     << QStringList{QStringLiteral("Character set: 94 other characters")};
    Settings unused;
    unused.characterSet.groupNumSelected = false; // the groups do not count while All is chosen
    QTest::newRow("unused options") << unused
                                    << QStringList{QStringLiteral(
                                               "Character set: the same 94 characters, other options")};

    // Starts from a copy of the grouped settings above, so its line about the character set is the
    // same as in that row.
    Settings all = grouped;
    all.hashIndex = 13;
    all.clearClipboardAfterSeconds = SettingsFile::clearClipboardSeconds;
    all.forgetMasterPasswordOnLock = false;
    all.forgetMasterPasswordAfterMinutes = SettingsFile::forgetUnusedMinutes;
    QTest::newRow("everything, in the file's order")
            << all
            << QStringList{
                       QStringLiteral("Hash function: MD2 → WHIRLPOOL"),
                       QStringLiteral("Character set: 94 → 62 characters"),
                       QStringLiteral("Clear Clipboard After 10 Seconds: off → on"),
                       QStringLiteral("Forget Master Password When the Screen Locks or the Computer Sleeps: "
                                      "on → off"),
                       QStringLiteral("Forget Master Password Without Use: off → after 5 minutes")};
    // One minute has to be worded in the singular, although the window itself writes 5.
    Settings oneMinute;
    oneMinute.forgetMasterPasswordAfterMinutes = 1;
    QTest::newRow("a minute written by hand")
            << oneMinute
            << QStringList{QStringLiteral("Forget Master Password Without Use: off → after 1 minute")};
}

void TestSettingsFile::changesAreNamedInTheUsersWords()
{
    QFETCH(Settings, to);
    QFETCH(QStringList, changes);
    // The first argument is the old state and the second the new one; exchanged, the arrows would
    // point the wrong way.
    QCOMPARE(settingsChanges(Settings(), to), changes);
}
