/*
 * Checks how Cli::resolveSite combines command-line options, a site's record in the strings tree
 * and the settings file into one outcome. Each table row holds options, a public string, settings
 * bytes and the expected text; describe() flattens the returned notes and outcome into that text,
 * so one comparison covers values, their sources, messages and their order. The tree and settings
 * are passed in as bytes. A separate test covers a strings file that could not be found.
 */
#include "cli/siteresolution.h"

#include "settingsfiles.h"

#include <QTest>

using Cli::Options;

// Lets QtTest store Options in a table column and fetch it back; the macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(Cli::Options)

namespace {

// Four spaces put an item under the one above, and a tab parts a label from its record. The rows
// lean on details here: old.example occurs under three parents with different contents, a/b has a
// slash inside its label, and long.example asks for 20 characters without naming a hash.
const QByteArray tree = "Bank\n"
                        "    bank.example\tmorlix/1 hash=SHA-256 set=grouped:1110000 len=12 counter=2\n"
                        "    old.example\tmorlix/1 counter=2\n"
                        "Mail\n"
                        "    old.example\tlogin: alice\n"
                        "a/b\n"
                        "    old.example\n"
                        "plain.example\n"
                        "hex.example\tmorlix/1 set=hexl\n"
                        "long.example\tmorlix/1 len=20\n"
                        "newer.example\tmorlix/2 counter=1\n"
                        "stretched.example\tmorlix/1 set=grouped:1111000 len=20 scheme=a1\n";

// The outcome in one text: the notes, then the refusal or where each setting comes from.
QString describe(const Cli::SiteResolution &resolution)
{
    QStringList lines;
    for (const QString &note : resolution.notes)
        lines << QStringLiteral("note: ") + note;
    // get_if gives null when the outcome is not a refusal. Returning from this branch matters,
    // since the std::get below throws if the outcome holds a refusal.
    if (const auto *refusal = std::get_if<Cli::SiteRefusal>(&resolution.outcome)) {
        lines << (refusal->kind == Cli::SiteRefusal::Kind::Usage ? QStringLiteral("usage: ")
                                                                 : QStringLiteral("refused: "))
                        + refusal->message;
        return lines.join(QLatin1Char('\n'));
    }
    const Cli::ResolvedSite &site = std::get<Cli::ResolvedSite>(resolution.outcome);
    const SiteRecord::Settings &settings = site.effect.settings;
    // An empty source still prints as " ()", so a value that nobody set shows up in the expected
    // text, as in "len=0 ()".
    const auto from = [](const QString &source) { return QStringLiteral(" (%1)").arg(source); };
    // A stretched site prints no hash name, so its expected text says nothing about hashIndex or
    // hashSource.
    const QString scheme = settings.scheme == SiteRecord::Scheme::Stretched
            ? QStringLiteral("a1") + from(site.schemeSource)
            : QStringLiteral("hash=") + Derivation::hashNames().value(settings.hashIndex)
                    + from(site.hashSource);
    // The first arg() call fills %1 to %5 in one pass; each later call fills the lowest marker
    // left, so their order must stay length, its source, counter, its source.
    lines << QStringLiteral("%1 as %2: %3, set=%4%5, len=%6%7, counter=%8%9")
                     .arg(site.place, site.label, scheme, SiteRecord::characterSetWord(settings.choice),
                          from(site.setSource))
                     .arg(settings.variation.length)
                     .arg(from(site.lengthSource))
                     .arg(settings.variation.counter)
                     .arg(from(site.counterSource));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// QtTest runs each private slot as a test, except that a slot ending in _data only supplies the
// rows for its namesake.
class TestSiteResolution : public QObject
{
    Q_OBJECT

private slots:
    void optionsOverRecords_data();
    void optionsOverRecords();
    void aMissingStringsFileIsNamed();
};

void TestSiteResolution::optionsOverRecords_data()
{
    // Column names and types must match the QFETCH lines in optionsOverRecords().
    QTest::addColumn<Options>("options");
    QTest::addColumn<QString>("publicString");
    QTest::addColumn<QByteArray>("settings"); // morlix.ini's bytes
    QTest::addColumn<QString>("expected");

    const QByteArray md5 = settingsBytes(2);
    QTest::newRow("the record's own fields")
            << Options{} << "bank.example" << md5
            << "Bank/bank.example as bank.example: hash=SHA-256 (this site's record), set=grouped:1110000 "
               "(this site's record), len=12 (this site's record), counter=2 (this site's record)";
    QTest::newRow("no record: the settings file, no length, counter 0")
            << Options{} << "plain.example" << md5
            << "plain.example as plain.example: hash=MD5 (SETTINGS), set=all (SETTINGS), len=0 (), counter=0 "
               "()";
    // The notes come as hash, charset, length, counter, whatever the order of the initializers,
    // which must follow the declaration order in Options. Length 40 passes here: a SHA-1 digest is
    // 20 bytes, or 40 hex digits.
    QTest::newRow("every option over a field of its own, each noted")
            << Options{.hashIndex = 7, .charset = "hexu", .counter = 5, .length = 40} << "bank.example" << md5
            << "note: --hash replaces this site's hash=SHA-256 for this call\n"
               "note: --charset replaces this site's set=grouped:1110000 for this call\n"
               "note: --length replaces this site's len=12 for this call\n"
               "note: --counter replaces this site's counter=2 for this call\n"
               "Bank/bank.example as bank.example: hash=SHA-1 (--hash), set=hexu (--charset), len=40 "
               "(--length), counter=5 (--counter)";
    QTest::newRow("options over the settings file, no notes")
            << Options{.hashIndex = 7, .charset = "grouped:0010000", .counter = 1, .length = 4}
            << "plain.example" << md5
            << "plain.example as plain.example: hash=SHA-1 (--hash), set=grouped:0010000 (--charset), len=4 "
               "(--length), counter=1 (--counter)";
    // Index 9 is SHA-256, the value already recorded. The note depends on the record having the
    // field, not on the value changing.
    QTest::newRow("an option naming the record's own value is noted too")
            << Options{.hashIndex = 9} << "bank.example" << md5
            << "note: --hash replaces this site's hash=SHA-256 for this call\n"
               "Bank/bank.example as bank.example: hash=SHA-256 (--hash), set=grouped:1110000 (this site's "
               "record), len=12 (this site's record), counter=2 (this site's record)";
    // The path is a\/b/old.example once C++ has read the literal: the escaped slash belongs to the
    // label a/b, the plain one separates levels.
    QTest::newRow("--path picks one of several labels")
            << Options{.path = "a\\/b/old.example"} << "" << md5
            << "a\\/b/old.example as old.example: hash=MD5 (SETTINGS), set=all (SETTINGS), len=0 (), "
               "counter=0 ()";
    QTest::newRow("a label with different records")
            << Options{} << "old.example" << md5
            << "refused: 'old.example' names 3 items with different settings: 'Bank/old.example', "
               "'Mail/old.example', 'a\\/b/old.example'; choose one with --path";
    QTest::newRow("--path ending in a lone backslash")
            << Options{.path = "Bank\\"} << "" << md5 << "usage: the path 'Bank\\' ends in a lone \\";
    QTest::newRow("unlisted only with --unlisted")
            << Options{} << "new.example" << md5
            << "refused: 'new.example' is not in STRINGS; --unlisted makes it anyway";
    QTest::newRow("--unlisted names it by its label")
            << Options{.unlisted = true} << "new.example" << md5
            << "new.example as new.example: hash=MD5 (SETTINGS), set=all (SETTINGS), len=0 (), counter=0 ()";
    // The record's version is judged before options are applied: --counter 3 leaves no note
    // although the record has counter=1.
    QTest::newRow("newer record, even with options")
            << Options{.counter = 3} << "newer.example" << md5
            << "refused: The settings of \"newer.example\" were made by a newer Morlix (morlix/2). Update "
               "Morlix to make this site's password; its settings are kept as they are.";
    // One past the limit: an MD5 digest has 16 bytes, and with this set each gives one character.
    QTest::newRow("--length beyond the hash") << Options{.length = 17} << "plain.example" << md5
                                              << "refused: --length 17, but MD5 makes 16 characters";
    // The length is checked against the hash finally chosen. The recorded 20 would exceed MD5's
    // 16, but fits SHA-512.
    QTest::newRow("--hash mends a record's length")
            << Options{.hashIndex = 11} << "long.example" << md5
            << "long.example as long.example: hash=SHA-512 (--hash), set=all (SETTINGS), len=20 (this site's "
               "record), counter=0 ()";
    QTest::newRow("a settings file naming no hash function")
            << Options{} << "plain.example" << QByteArray("[General]\nSelectedHashfunction=14\n")
            << "refused: SETTINGS names no hash function (SelectedHashfunction=14): see --hash";
    QTest::newRow("an empty custom set")
            << Options{.charset = "custom:"} << "plain.example" << md5
            << "refused: the character set is empty: see --charset or morlix.ini";

    QTest::newRow("a stretched record")
            << Options{} << "stretched.example" << md5
            << "stretched.example as stretched.example: a1 (this site's record), set=grouped:1111000 (this "
               "site's record), len=20 (this site's record), counter=0 ()";
    // Unlike --hash above, repeating the recorded scheme gives no note; only the source changes to
    // --scheme.
    QTest::newRow("--scheme a1 over a1 replaces nothing")
            << Options{.scheme = SiteRecord::Scheme::Stretched} << "stretched.example" << md5
            << "stretched.example as stretched.example: a1 (--scheme), set=grouped:1111000 (this site's "
               "record), len=20 (this site's record), counter=0 ()";
    // Leaving a1 brings the settings file's MD5 back into play, so the recorded 20 exceeds 16. The
    // message blames the site's len, as no --length was given.
    QTest::newRow("--scheme fast over a1, the length beyond the hash")
            << Options{.scheme = SiteRecord::Scheme::Fast} << "stretched.example" << md5
            << "note: --scheme replaces this site's scheme=a1 for this call\n"
               "refused: --scheme fast, but this site's len=20 is more than MD5 makes (16 characters)";
    QTest::newRow("--scheme a1 pins the file's set and drops the record's hash")
            << Options{.scheme = SiteRecord::Scheme::Stretched} << "bank.example" << md5
            << "note: the stretched scheme uses no hash function: this site's hash=SHA-256 is not used for "
               "this call\n"
               "Bank/bank.example as bank.example: a1 (--scheme), set=grouped:1110000 (this site's record), "
               "len=12 (this site's record), counter=2 (this site's record)";
    QTest::newRow("--scheme a1 for an unlisted name")
            << Options{.unlisted = true, .length = 8, .scheme = SiteRecord::Scheme::Stretched}
            << "new.example" << md5
            << "new.example as new.example: a1 (--scheme), set=all (SETTINGS), len=8 (--length), counter=0 "
               "()";
    QTest::newRow("--hash on a stretched site")
            << Options{.hashIndex = 7} << "stretched.example" << md5
            << "usage: --hash does not apply to the stretched scheme (scheme=a1)";
    // 129 is one past the stretched limit of 128. The note about the replaced length survives
    // although the call then fails.
    QTest::newRow("a note stays before the refusal it leads to")
            << Options{.length = 129} << "stretched.example" << md5
            << "note: --length replaces this site's len=20 for this call\n"
               "usage: --length 129, but the stretched scheme makes at most 128 characters";
    // Neither a record nor an option gives a length here. The fast scheme accepts that as len=0;
    // the stretched one does not.
    QTest::newRow("--scheme a1 without a length")
            << Options{.unlisted = true, .scheme = SiteRecord::Scheme::Stretched} << "new.example" << md5
            << "usage: the stretched scheme needs a length: add --length N (1 to 128)";
}

void TestSiteResolution::optionsOverRecords()
{
    QFETCH(Options, options);
    QFETCH(QString, publicString);
    QFETCH(QByteArray, settings);
    QFETCH(QString, expected);
    // Set after fetching, so that every row sees the same file names in its sources and messages.
    options.stringsFile = QStringLiteral("STRINGS");
    options.settingsFile = QStringLiteral("SETTINGS");
    QCOMPARE(describe(Cli::resolveSite(options, publicString, FileContents{tree, {}}, settings)), expected);
}

void TestSiteResolution::aMissingStringsFileIsNamed()
{
    Options options;
    options.stringsFile = QStringLiteral("STRINGS");
    FileContents missing;
    // The expected message has its own wording for a missing file instead of the error text given
    // here.
    missing.error = FileError{FileError::Code::Missing, QStringLiteral("No such file or directory"), {}};
    QCOMPARE(describe(Cli::resolveSite(options, QStringLiteral("a.example"), missing, {})),
             QStringLiteral("refused: 'a.example' is not in STRINGS (there is no such file); --unlisted "
                            "makes it anyway"));
    // With --unlisted the same missing file no longer stops the call. Only the kind of outcome is
    // checked, not the settings that empty bytes lead to.
    options.unlisted = true;
    QVERIFY(std::holds_alternative<Cli::ResolvedSite>(
            Cli::resolveSite(options, QStringLiteral("a.example"), missing, {}).outcome));
}

// Runs the tests under a QCoreApplication, without a GUI. The .moc include below is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSiteResolution)
#include "tst_siteresolution.moc"
