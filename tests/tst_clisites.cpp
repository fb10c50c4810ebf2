/*
 * Runs the command line program with chosen arguments and input, and checks its exit status,
 * standard output and standard error. The tests write small strings files and settings files into
 * one shared temporary directory, pass their paths as options and feed the master password on
 * standard input. Expected passwords come from vector files where they exist; elsewhere two runs
 * are compared with each other, or only the presence of a password is checked. The setup step must
 * run first, since the command table and later tests read the files it writes.
 */
#include "derive/clipboardtext.h"
#include "settings/settingsfile.h"

#include "cliprocess.h"
#include "files.h"
#include "settingsfiles.h"
#include "sitevectors.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The expected password passes through clipboardText(), so the vectors check that the program
// prints the same text that function gives, in UTF-8 and ended by one newline.
QByteArray printed(const QString &password)
{
    Derivation::Result result;
    result.password = password;
    return clipboardText(result).toUtf8() + '\n';
}

// Two items labelled old.example under different folders with different records, one the same as
// another, a "/" inside a folder's label, and records that make Make refuse.
const QByteArray tree = "Bank\n"
                        "    mybank.example\tmorlix/1 hash=SHA-256 set=grouped:1110000 len=12\n"
                        "    old.example\tmorlix/1 counter=2\n"
                        "Mail\n"
                        "    old.example\tlogin: alice\n"
                        "Work\n"
                        "    old.example\tmorlix/1 counter=2\n"
                        "a/b\n"
                        "    old.example\n"
                        "newer.example\tmorlix/2 counter=1\n"
                        "long.example\tmorlix/1 len=20\n"
                        "plain.example\n"
                        "stretched.example\tmorlix/1 set=grouped:1111000 len=20 scheme=a1\n"
                        "rule.example\tmorlix/1 len=8 counter=6 require=lower,one-of:!%0025\n";

} // namespace

// The tests share one directory and nothing else. Each writes its own strings file under its own
// name, so they do not overwrite one another's input; md5.ini is common to them and must keep its
// contents.
class TestCliSites : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots and skips them all if a check here fails.
    // Hash index 2 with default character settings is what the table's "show" rows report as MD5,
    // set all, full length 16.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(writeFile(path("strings.txt"), tree));
        QVERIFY(writeFile(path("md5.ini"), settingsBytes(2, {})));
    }

    void everySiteVectorThroughTheProcess();
    // Qt Test pairs a slot with the one of the same name plus "_data" and runs it once for each
    // row, so the two must be renamed together.
    void commands_data();
    void commands();
    void optionsGiveWhatARecordGives();
    void stretchedOptionsGiveWhatARecordGives();
    void weakSettingsAreSaid_data();
    void weakSettingsAreSaid();

private:
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }
    // Removes the directory and the files in it when the test object is destroyed, so nothing may
    // use the paths after that.
    QTemporaryDir dir;
};

void TestCliSites::everySiteVectorThroughTheProcess()
{
    // Both schemes: the stretched rows check that the program hands a1 records to their scheme.
    const QList<SiteVector> vectors = loadSiteVectors(QStringLiteral("persite.tsv"));
    // Without a fixed count, a file that loaded short or empty would let the loop pass having
    // checked little or nothing. The number must change when vectors are added or removed.
    QCOMPARE(vectors.size(), 60);
    for (const SiteVector &v : vectors) {
        // The site's line as the strings file holds it, in Latin-1, behind another with its label.
        QByteArray line = v.label.toLatin1();
        // A vector without a record gets the bare label, with no tab after it, so the settings
        // file alone decides its password.
        if (!v.record.isEmpty())
            line += '\t' + v.record.toLatin1();
        QVERIFY(writeFile(path("site.txt"), "Other\n" + line + '\n'));
        QVERIFY(writeFile(path("site.ini"), settingsBytes(v.globalHash, v.globalChoice)));
        // A refusal comes before the master password is asked for, so no input at all is read.
        const bool refused = v.refused() || v.emptySet();
        // Both files are rewritten for each vector before this call, so a run sees only its own
        // record and window settings.
        const Run run = runCli({QStringLiteral("--strings"), path("site.txt"), QStringLiteral("--settings"),
                                path("site.ini"), QStringLiteral("--password-stdin"), QStringLiteral("make"),
                                v.label},
                               refused ? QByteArray() : v.master.toUtf8() + '\n');
        if (refused) {
            // A refusal is status 2 with nothing on standard output. The vector's id goes into
            // each message because the loop has no row names to tell which vector failed.
            QVERIFY2(run.status == 2 && run.out.isEmpty(), qPrintable(v.id));
            // Text about the master password on standard error would mean the program got as far
            // as asking for it before refusing.
            QVERIFY2(!run.err.contains("master password"), qPrintable(v.id + QString::fromUtf8(run.err)));
        } else {
            QVERIFY2(run.status == 0, qPrintable(v.id + QString::fromUtf8(run.err)));
            QVERIFY2(run.out == printed(v.expected), qPrintable(v.id + QString::fromUtf8(run.out)));
        }
    }
}

void TestCliSites::commands_data()
{
    // Each row streams its values in the order of these columns, and commands() fetches them by
    // these names and types.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out"); // exactly, or "PASSWORD": some password
    QTest::addColumn<QByteArray>("err"); // what standard error holds

    // Splits at each single space, so "make old.example" becomes two arguments. An argument that
    // contains a space cannot be written this way, and a doubled space would add an empty
    // argument.
    const auto args = [](const char *line) { return QString::fromUtf8(line).split(QLatin1Char(' ')); };
    // Mail/old.example has text after its tab, but "login: alice" is not a record, so it gets no
    // mark. long.example counts as damaged because its len=20 is more than the 16 characters of
    // the window's MD5.
    QTest::newRow("list marks records")
            << args("list") << 0
            << QByteArray("Bank\n    mybank.example\t[own settings]\n    old.example\t[own settings]\nMail\n"
                          "    old.example\nWork\n    old.example\t[own settings]\na/b\n    old.example\n"
                          "newer.example\t[settings of a newer Morlix]\nlong.example\t[damaged settings]\n"
                          "plain.example\nstretched.example\t[own settings]\nrule.example\t[own settings]\n")
            << QByteArray();
    // All four paths are listed, even though Bank and Work hold the same record. The slash inside
    // the label "a/b" is written as "\/", which keeps it apart from the slashes between folders.
    QTest::newRow("a label with different records")
            << args("make old.example") << 2 << QByteArray()
            << QByteArray(
                       "morlix-cli: 'old.example' names 4 items with different settings: 'Bank/old.example', "
                       "'Mail/old.example', 'Work/old.example', 'a\\/b/old.example'; choose one with "
                       "--path\n");
    // The path alone picks the item; no label follows "make". Text that is not a record does not
    // stop a password from being made.
    QTest::newRow("--path chooses") << args("--path Mail/old.example make") << 0 << QByteArray("PASSWORD")
                                    << QByteArray();
    QTest::newRow("--path with a / in a label")
            << args("--path a\\/b/old.example show old.example") << 0
            << QByteArray("site: a\\/b/old.example\nhash: MD5 (MD5INI)\nset: all (MD5INI)\nlength: full, 16\n"
                          "counter: 0\n")
            << QByteArray();
    // The path names a real item here, but not the one the command asks for. The contradiction is
    // a usage error, status 64, while a path that names nothing, in the next row, gives status 2.
    QTest::newRow("--path must end with the label")
            << args("--path Work/old.example make plain.example") << 64 << QByteArray()
            << QByteArray("morlix-cli: the path 'Work/old.example' does not end with 'plain.example'\n");
    // Both the folder Bank and the label plain.example exist, but plain.example stands at the top
    // level, so the row fails if the folder part is ignored.
    QTest::newRow("--path that names nothing")
            << args("--path Bank/plain.example make") << 2 << QByteArray()
            << QByteArray("morlix-cli: no item of STRINGS has the path 'Bank/plain.example'\n");
    QTest::newRow("newer before the prompt")
            << args("make newer.example") << 2 << QByteArray()
            << QByteArray("morlix-cli: The settings of \"newer.example\" were made by a newer Morlix "
                          "(morlix/2). "
                          "Update Morlix to make this site's password; its settings are kept as they are.\n");
    // The record names no hash, so its length is held against the one in the settings file: 20 is
    // more than MD5's 16.
    QTest::newRow("len beyond the hash before the prompt")
            << args("make long.example") << 2 << QByteArray()
            << QByteArray(
                       "morlix-cli: The settings of \"long.example\" are damaged: len=20, but MD5 makes 16 "
                       "characters. Morlix makes no password for this site until they are mended; they are "
                       "kept as they are.\n");
    QTest::newRow("show never prints the password")
            << args("show mybank.example") << 0
            << QByteArray("site: Bank/mybank.example\nhash: SHA-256 (this site's record)\n"
                          "set: grouped:1110000 (this site's record)\nlength: 12 of 32 (this site's record)\n"
                          "counter: 0\n")
            << QByteArray();
    // A note is due for each option that replaces a field of the record. The record has no
    // counter, so --counter 3 brings none. The limit depends on the set as well as the hash: SHA-1
    // has 20 bytes, which give 40 hex digits.
    QTest::newRow("options over the record, with notes")
            << args("--hash SHA-1 --charset hexu --length 40 --counter 3 show mybank.example") << 0
            << QByteArray("site: Bank/mybank.example\nhash: SHA-1 (--hash)\nset: hexu (--charset)\n"
                          "length: 40 of 40 (--length)\ncounter: 3 (--counter)\n")
            << QByteArray(
                       "morlix-cli: note: --hash replaces this site's hash=SHA-256 for this call\n"
                       "morlix-cli: note: --charset replaces this site's set=grouped:1110000 for this call\n"
                       "morlix-cli: note: --length replaces this site's len=12 for this call\n");
    // SHA-1 makes 20 characters, so len=20 now fits and the record that was damaged under MD5
    // works. The record has no hash field, so there is nothing to note as replaced.
    QTest::newRow("no note where the window's settings are replaced")
            << args("--hash SHA-1 make long.example") << 0 << QByteArray("PASSWORD") << QByteArray();
    // 17 is one more than MD5 makes, the smallest length that must be refused.
    QTest::newRow("--length beyond the hash")
            << args("--length 17 make plain.example") << 2 << QByteArray()
            << QByteArray("morlix-cli: --length 17, but MD5 makes 16 characters\n");
    QTest::newRow("--counter with a leading zero")
            << args("--counter 01 make plain.example") << 64 << QByteArray()
            << QByteArray("morlix-cli: --counter takes a number from 0 to 4294967295, not '01'\n");
    QTest::newRow("--length 0") << args("--length 0 make plain.example") << 64 << QByteArray()
                                << QByteArray("morlix-cli: --length takes a number from 1, not '0'\n");

    QTest::newRow("show a stretched site")
            << args("show stretched.example") << 0
            << QByteArray(
                       "site: stretched.example\nscheme: a1 (this site's record)\n"
                       "set: grouped:1111000 (this site's record)\nlength: 20 of 128 (this site's record)\n"
                       "counter: 0\n")
            << QByteArray();
    // The rule is shown as the record spells it, with its %0025 left as written. Hash and set are
    // missing from the record and so are credited to the settings file.
    QTest::newRow("show a site's rule")
            << args("show rule.example") << 0
            << QByteArray("site: rule.example\nhash: MD5 (MD5INI)\nset: all (MD5INI)\n"
                          "length: 8 of 16 (this site's record)\ncounter: 6 (this site's record)\n"
                          "require: lower,one-of:!%0025 (this site's record)\n")
            << QByteArray();
    // new.example is not in the strings file, which --unlisted allows. With no record and no
    // --charset, the set comes from the settings file; only the length has to be given as an
    // option.
    QTest::newRow("--scheme a1 for an unlisted name pins the file's set")
            << args("--unlisted --scheme a1 --length 20 show new.example") << 0
            << QByteArray("site: new.example\nscheme: a1 (--scheme)\nset: all (MD5INI)\n"
                          "length: 20 of 128 (--length)\ncounter: 0\n")
            << QByteArray();
    // The settings file's full length does not stand in for a missing one here, unlike on the fast
    // scheme.
    QTest::newRow("--scheme a1 needs a length")
            << args("--unlisted --scheme a1 make new.example") << 64 << QByteArray()
            << QByteArray("morlix-cli: the stretched scheme needs a length: add --length N (1 to 128)\n");
    // 129 is one above the limit. The note comes out before the error, so the expected text holds
    // both in that order.
    QTest::newRow("--length beyond the stretched scheme")
            << args("--length 129 make stretched.example") << 64 << QByteArray()
            << QByteArray(
                       "morlix-cli: note: --length replaces this site's len=20 for this call\n"
                       "morlix-cli: --length 129, but the stretched scheme makes at most 128 characters\n");
    // The set's digits 1111000 hold four ones, so at least four characters are needed and 3 is one
    // too few.
    QTest::newRow("--length below the set's groups")
            << args("--length 3 make stretched.example") << 64 << QByteArray()
            << QByteArray(
                       "morlix-cli: note: --length replaces this site's len=20 for this call\n"
                       "morlix-cli: length 3 is too short for set=grouped:1111000 on the stretched scheme: "
                       "it needs at least 4 characters, one of each kind the set asks for\n");
    QTest::newRow("--hash on a stretched site")
            << args("--hash SHA-1 make stretched.example") << 64 << QByteArray()
            << QByteArray("morlix-cli: --hash does not apply to the stretched scheme (scheme=a1)\n");
    // A hash that comes from the record is dropped with a note and the call goes on, whereas
    // --hash on a stretched site, in the row above, is an error.
    QTest::newRow("--scheme a1 drops a fast site's hash, with a note")
            << args("--scheme a1 show mybank.example") << 0
            << QByteArray(
                       "site: Bank/mybank.example\nscheme: a1 (--scheme)\n"
                       "set: grouped:1110000 (this site's record)\nlength: 12 of 128 (this site's record)\n"
                       "counter: 0\n")
            << QByteArray("morlix-cli: note: the stretched scheme uses no hash function: this site's "
                          "hash=SHA-256 is not used for this call\n");
    // The record's len=20 stays in force on the fast scheme and fits because SHA-1 makes exactly
    // 20 characters. The next row leaves out --hash, falls back to MD5 with its 16, and is
    // refused.
    QTest::newRow("--scheme fast over a stretched site")
            << args("--scheme fast --hash SHA-1 make stretched.example") << 0 << QByteArray("PASSWORD")
            << QByteArray("morlix-cli: note: --scheme replaces this site's scheme=a1 for this call\n");
    QTest::newRow("--scheme fast with a length beyond the hash")
            << args("--scheme fast make stretched.example") << 2 << QByteArray()
            << QByteArray("morlix-cli: note: --scheme replaces this site's scheme=a1 for this call\n"
                          "morlix-cli: --scheme fast, but this site's len=20 is more than MD5 makes (16 "
                          "characters)\n");
    QTest::newRow("unknown scheme") << args("--scheme a2 make plain.example") << 64 << QByteArray()
                                    << QByteArray("morlix-cli: unknown scheme 'a2': fast, a1, lp2 or mpw\n");
}

void TestCliSites::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    // The shared options come first, so that a row can add its own options and then the command.
    // The password is supplied to every row, including those refused before it is read.
    const Run run = runCli(QStringList{QStringLiteral("--strings"), path("strings.txt"),
                                       QStringLiteral("--settings"), path("md5.ini"),
                                       QStringLiteral("--password-stdin")}
                                   + arguments,
                           "pw\n");
    // The temporary path is known only at run time, so rows carry a placeholder. MD5INI is
    // replaced only in the expected output and STRINGS only in the expected errors; in the other
    // column they would stay as plain text.
    out.replace("MD5INI", path("md5.ini").toUtf8());
    err.replace("STRINGS", path("strings.txt").toUtf8());
    QCOMPARE(run.status, status);
    // A successful row with no expected text demands complete silence on standard error. Otherwise
    // only the beginning is compared, and an empty text would match anything, so a failing row has
    // to name its message.
    if (status == 0 && err.isEmpty())
        QCOMPARE(run.err, QByteArray()); // the usage line after a usage error is not compared
    else
        QVERIFY2(run.err.startsWith(err), run.err.constData());
    // More than one byte means at least one character before the newline.
    if (out == "PASSWORD")
        QVERIFY(run.out.size() > 1 && run.out.endsWith('\n'));
    else
        QCOMPARE(run.out, out);
}

void TestCliSites::optionsGiveWhatARecordGives()
{
    // --counter and --length on a plain site make what a record with those fields makes.
    QVERIFY(writeFile(path("pair.txt"), "plain.example\nsite.example\tmorlix/1 len=9 counter=7\n"));
    const auto make = [&](const QStringList &arguments) {
        return runCli(QStringList{QStringLiteral("--strings"), path("pair.txt"), QStringLiteral("--settings"),
                                  path("md5.ini"), QStringLiteral("--password-stdin"),
                                  QStringLiteral("--unlisted")}
                              + arguments,
                      "pw\n");
    };
    // The option run below repeats the record's own values, 9 and 7, so the two outputs must be
    // equal.
    const Run fromRecord = make({QStringLiteral("make"), QStringLiteral("site.example")});
    const Run fromOptions
            = make({QStringLiteral("--counter"), QStringLiteral("7"), QStringLiteral("--length"),
                    QStringLiteral("9"), QStringLiteral("make"), QStringLiteral("site.example")});
    QCOMPARE(fromRecord.status, 0);
    // Nine characters for len=9, plus the newline.
    QCOMPARE(fromRecord.out.size(), 10);
    QCOMPARE(fromOptions.out, fromRecord.out);
    // The note is expected even though the option and the record agree on 7.
    QVERIFY(fromOptions.err.contains("--counter replaces this site's counter=7"));
    // --counter 0 gives today's password back.
    const Run original = make({QStringLiteral("make"), QStringLiteral("plain.example")});
    const Run counterZero = make({QStringLiteral("--counter"), QStringLiteral("0"), QStringLiteral("make"),
                                  QStringLiteral("plain.example")});
    QCOMPARE(counterZero.out, original.out);
    // A changed counter must change the password. Without this check, a program that ignored
    // --counter would pass the comparison above.
    QVERIFY(make({QStringLiteral("--counter"), QStringLiteral("1"), QStringLiteral("make"),
                  QStringLiteral("plain.example")})
                    .out
            != original.out);
}

void TestCliSites::stretchedOptionsGiveWhatARecordGives()
{
    // The first row of the stretched scheme's own vectors, made from a record and from options alone.
    const QList<QByteArray> rows = readFile(QStringLiteral(MORLIX_TEST_DATA "/stretched.tsv")).split('\n');
    const QList<QByteArray> row = rows.value(1).split('\t');
    // Stops the test if the expected row is not there, before the unchecked indexing below reaches
    // into it.
    QCOMPARE(row.value(0), "S01");
    // These are references into row, which must outlive them and the lambda that uses them.
    // Columns 2 and 6 are not needed, but the row must reach index 7.
    const QByteArray &label = row[1], &setWords = row[3], &length = row[4], &master = row[5],
                     &expected = row[7];
    QVERIFY(writeFile(path("a1.txt"),
                      label + "\tmorlix/1 set=" + setWords + " len=" + length + " scheme=a1\n"));
    // With an empty strings file nothing can come from a record, so set, length and scheme have to
    // reach the program through the options.
    QVERIFY(writeFile(path("none.txt"), {}));
    // Puts the given options before the command and its label, so both runs differ only in the
    // strings file and those options.
    const auto make = [&](const char *strings, const QStringList &arguments) {
        return runCli(QStringList{QStringLiteral("--strings"), path(strings), QStringLiteral("--settings"),
                                  path("md5.ini"), QStringLiteral("--password-stdin")}
                              + arguments + QStringList{QStringLiteral("make"), QString::fromLatin1(label)},
                      master + '\n');
    };
    const Run fromRecord = make("a1.txt", {});
    QCOMPARE(fromRecord.status, 0);
    // Ties the record's run to the published vector, which makes the later comparison of the two
    // runs a check against that vector too.
    QCOMPARE(fromRecord.out, expected + '\n');
    const Run fromOptions
            = make("none.txt",
                   {QStringLiteral("--unlisted"), QStringLiteral("--scheme"), QStringLiteral("a1"),
                    QStringLiteral("--charset"), QString::fromLatin1(setWords), QStringLiteral("--length"),
                    QString::fromLatin1(length)});
    QCOMPARE(fromOptions.status, 0);
    QCOMPARE(fromOptions.out, fromRecord.out);
}

void TestCliSites::weakSettingsAreSaid_data()
{
    QTest::addColumn<QByteArray>("extraText"); // over md5.ini, or one.ini's one-character set
    QTest::addColumn<bool>("windowWeak");
    QTest::addColumn<QByteArray>("marks");
    QTest::addColumn<int>("bits"); // 0 for strong settings: no warning

    // A set of one character leaves no choice at any position, so the estimate is 0 bits whatever
    // the length.
    QTest::newRow("one character") << QByteArray("morlix/1 set=custom:%0041 len=1") << false
                                   << QByteArray("[own settings] [weak settings]") << 0;
    // Two characters give 1 bit for each position, so len=6 makes 6 bits.
    QTest::newRow("two characters") << QByteArray("morlix/1 hash=MD5 set=custom:%0030%0031 len=6") << false
                                    << QByteArray("[own settings] [weak settings]") << 6;
    // A hex digit carries 4 bits: 4 digits make 16, which is weak. The row with len=10 makes 40
    // and must bring no warning.
    QTest::newRow("hex len=4") << QByteArray("morlix/1 set=hexl len=4") << false
                               << QByteArray("[own settings] [weak settings]") << 16;
    // Stretching does not lift the estimate: one possible character still means 0 bits, even at
    // len=12.
    QTest::newRow("a1, one character") << QByteArray("morlix/1 set=custom:A len=12 scheme=a1") << false
                                       << QByteArray("[own settings] [weak settings]") << 0;
    QTest::newRow("a1, strong") << QByteArray("morlix/1 set=all len=12 scheme=a1") << false
                                << QByteArray("[own settings]") << 0;
    QTest::newRow("hex len=10") << QByteArray("morlix/1 set=hexl len=10") << false
                                << QByteArray("[own settings]") << 0;
    QTest::newRow("the window's settings") << QByteArray() << false << QByteArray() << 0;
    // The site has no record, so it is marked weak without being marked as having its own
    // settings.
    QTest::newRow("the window's one character") << QByteArray() << true << QByteArray("[weak settings]") << 0;
    // The record's set=all takes the place of the window's single character, so the weak mark must
    // go.
    QTest::newRow("a record over the window's one character")
            << QByteArray("morlix/1 set=all") << true << QByteArray("[own settings]") << 0;
}

void TestCliSites::weakSettingsAreSaid()
{
    QFETCH(QByteArray, extraText);
    QFETCH(bool, windowWeak);
    QFETCH(QByteArray, marks);
    QFETCH(int, bits);
    // Without extra text the tab is left out too, and the line is the bare label.
    QVERIFY(writeFile(path("weak.txt"),
                      "site.example" + (extraText.isEmpty() ? QByteArray() : '\t' + extraText) + '\n'));
    // The default state selects all characters, so that choice is switched off before the custom
    // set is chosen. The hash index is the same as in md5.ini, which leaves the set as the only
    // difference.
    CharacterSettingsState one;
    one.characterAllSelected = false;
    one.charactersCustomSelected = true;
    one.customCharacterSet = QStringLiteral("x");
    QVERIFY(writeFile(path("one.ini"), settingsBytes(2, one)));
    const auto run = [&](const QStringList &arguments) {
        return runCli(QStringList{QStringLiteral("--strings"), path("weak.txt"), QStringLiteral("--settings"),
                                  path(windowWeak ? "one.ini" : "md5.ini"),
                                  QStringLiteral("--password-stdin")}
                              + arguments,
                      "pw\n");
    };
    const Run list = run({QStringLiteral("list")});
    QCOMPARE(list.status, 0);
    QCOMPARE(list.out, "site.example" + (marks.isEmpty() ? QByteArray() : '\t' + marks) + '\n');

    // The password still goes to standard output; the warning, before it is asked for, to standard error.
    const Run make = run({QStringLiteral("make"), QStringLiteral("site.example")});
    QCOMPARE(make.status, 0);
    QVERIFY(make.out.size() > 1 && make.out.endsWith('\n'));
    // Taken from the marks, not from bits, because 0 stands both for strong settings and for a set
    // of one character. It also makes the list's mark and the warning of "make" agree.
    const bool weak = marks.contains("[weak settings]");
    // The whole of standard error is compared, so strong settings must leave it empty and weak
    // ones must bring this one line alone. The dash is compared as bytes, which needs this source
    // to stay in UTF-8.
    QCOMPARE(make.err,
             weak ? QByteArray("morlix-cli: warning: Weak: about ") + QByteArray::number(bits)
                             + " bits — this password depends little on your master password\n"
                  : QByteArray());
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// afterwards because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestCliSites)
#include "tst_clisites.moc"
