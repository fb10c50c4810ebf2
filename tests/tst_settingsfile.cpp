#include "settings/settingsfile.h"

#include "files.h"
#include "filesizelimit.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using SettingsFile::Settings;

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
    void savingKeepsOtherKeys();
    void saveReportsAFileThatCannotBeWritten();
    void saveKeepsOldFileWhenWriteFails();
};

void TestSettingsFile::missingFileGivesTheDefaults()
{
    QTemporaryDir dir;
    QCOMPARE(SettingsFile::load(dir.filePath(QStringLiteral("morlix.ini"))), Settings());
    QCOMPARE(Settings().hashIndex, 0);
}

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
    const QString fileName = dir.filePath(QStringLiteral("morlix.ini"));

    Settings settings;
    settings.hashIndex = 13;
    settings.characterSet.characterAllSelected = false;
    settings.characterSet.charactersCustomSelected = true;
    settings.characterSet.groupAlphaUppercaseSelected = false;
    settings.characterSet.groupSpecial3Selected = false;
    settings.characterSet.customCharacterSet = custom;
    settings.clearClipboardAfterSeconds = SettingsFile::clearClipboardSeconds;
    QVERIFY(SettingsFile::save(fileName, settings));
    const Settings loaded = SettingsFile::load(fileName);
    QCOMPARE(loaded, settings);

    const QByteArray bytes = readFile(fileName);
    QVERIFY(bytes.startsWith("[General]\n"));
    QVERIFY(bytes.contains("SelectedHashfunction=13\n"));
    QVERIFY(bytes.contains("CharacterAllSelected=false\n"));
    QVERIFY(bytes.contains("CharactersCustomSelected=true\n"));
    QVERIFY(bytes.contains("ClearClipboardAfterSeconds=10\n"));
    QCOMPARE(bytes.count('\n'), 16);
}

void TestSettingsFile::loneSurrogateHalfDoesNotStopTheSave()
{
    // The INI file holds UTF-8, which has no form for a lone half: it comes back replaced.
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("morlix.ini"));
    Settings settings;
    settings.hashIndex = 4;
    settings.characterSet.customCharacterSet = QString(QChar(0xDC00)) + QStringLiteral("x");
    QVERIFY(SettingsFile::save(fileName, settings));
    Settings loaded = SettingsFile::load(fileName);
    QCOMPARE(loaded.characterSet.customCharacterSet, QString(QChar(0xFFFD)) + QStringLiteral("x"));
    loaded.characterSet.customCharacterSet = settings.characterSet.customCharacterSet;
    QCOMPARE(loaded, settings);
}

void TestSettingsFile::missingKeysTakeTheirDefaults()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("morlix.ini"));
    QVERIFY(writeFile(fileName, "[General]\nSelectedHashfunction=13\n"));
    Settings expected;
    expected.hashIndex = 13;
    QCOMPARE(SettingsFile::load(fileName), expected);

    QVERIFY(writeFile(fileName, "[General]\nCharacterAllSelected=false\n"));
    const Settings noMode = SettingsFile::load(fileName);
    QVERIFY(!noMode.characterSet.characterAllSelected && !noMode.characterSet.characterGroupedSelected
            && !noMode.characterSet.charactersHexLowercaseSelected
            && !noMode.characterSet.charactersHexUppercaseSelected
            && !noMode.characterSet.charactersCustomSelected);
}

void TestSettingsFile::valuesThatDoNotConvert()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("morlix.ini"));
    QVERIFY(writeFile(fileName,
                      "[General]\nSelectedHashfunction=abc\nGroupNumSelected=0\n"
                      "GroupSpecial1Selected=nonsense\nSelectedHashfunction2=99\n"));
    const Settings loaded = SettingsFile::load(fileName);
    QCOMPARE(loaded.hashIndex, 0);
    QVERIFY(!loaded.characterSet.groupNumSelected);
    QVERIFY(loaded.characterSet.groupSpecial1Selected); // any other text converts to true

    QVERIFY(writeFile(fileName, "[General]\nSelectedHashfunction=42\n"));
    QCOMPARE(SettingsFile::load(fileName).hashIndex, 42); // applied unchanged, without a range check
}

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
    const QString fileName = dir.filePath(QStringLiteral("morlix.ini"));
    QVERIFY(writeFile(fileName, "[General]\nSelectedHashfunction=3\n" + line));
    const Settings loaded = SettingsFile::load(fileName);
    QCOMPARE(loaded.clearClipboardAfterSeconds, seconds);
    QCOMPARE(loaded.hashIndex, 3);

    QVERIFY(SettingsFile::save(fileName, loaded));
    QVERIFY(readFile(fileName).contains("ClearClipboardAfterSeconds=" + QByteArray::number(seconds) + '\n'));
}

void TestSettingsFile::savingKeepsOtherKeys()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("morlix.ini"));
    QVERIFY(writeFile(fileName, "[General]\nMyOwnKey=kept\nSelectedHashfunction=3\n[Other]\nx=1\n"));
    QVERIFY(SettingsFile::save(fileName, Settings()));
    const QByteArray bytes = readFile(fileName);
    QVERIFY(bytes.contains("MyOwnKey=kept"));
    QVERIFY(bytes.contains("[Other]\nx=1"));
    QVERIFY(bytes.contains("SelectedHashfunction=0"));
}

void TestSettingsFile::saveReportsAFileThatCannotBeWritten()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("morlix.ini"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("morlix.ini")));
    QVERIFY(!SettingsFile::save(fileName, Settings()));
}

void TestSettingsFile::saveKeepsOldFileWhenWriteFails()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("morlix.ini"));
    const QByteArray old("[General]\nSelectedHashfunction=5\nMyOwnKey=kept\n");
    QVERIFY(writeFile(fileName, old));

    Settings settings;
    settings.characterSet.customCharacterSet = QString(200, QLatin1Char('x'));
    const int written
            = runWithFileSizeLimit(100, [&] { return SettingsFile::save(fileName, settings) ? 1 : 0; });
    QCOMPARE(written, 0);
    QCOMPARE(readFile(fileName), old);
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
