/*
 * Drives morlix-cli from outside and checks exit status, standard output and standard error
 * against known vectors and fixed messages. Tests mostly start the built program through runCli,
 * or through a shell where redirections matter, while runInProcess calls the command functions
 * directly with memory files as their streams. initTestCase writes a small strings file and an
 * empty settings file into a temporary folder, and later tests use these or add files under names
 * of their own. The statuses told apart are 0 for success, 2 for a refused request, 64 for wrong
 * usage, 66 for an unreadable file and 74 for lost output.
 */
#include "cli/commands.h"
#include "derive/clipboardtext.h"
#include "derive/siterecord.h"
#include "derive/strength.h"
#include "io/portablefolder.h"
#include "io/utf8.h"
#include "strings/stringsfile.h"
#include "version.h"

#include "cliprocess.h"
#include "files.h"
#include "fingerprintvectors.h"
#include "vectors.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// A shell line around morlix-cli ("$0" is the program, "$@" the arguments), for redirections.
Run runShell(const QString &line, const QStringList &arguments, const QByteArray &input = {})
{
    // After sh -c and the script, the next argument becomes $0 and the remaining ones $@. The line
    // has to quote "$@", or the shell would split an argument such as a name with spaces.
    return runCli(QStringList{QStringLiteral("-c"), line, QStringLiteral(MORLIX_CLI)} + arguments, input,
                  QStringLiteral("/bin/sh"));
}

// Reads a descriptor from its start to its end, whatever its offset was before. A read error ends
// the loop just as the end of the file does, so the result is then what had been read so far.
QByteArray readAllOf(int fd)
{
    QByteArray bytes;
    // The writes of the command leave the offset at the end of the file; without this rewind the
    // first read would return 0 and the output would look empty.
    lseek(fd, 0, SEEK_SET);
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, got);
    return bytes;
}

// A command run in this process, its input and output in memory files.
template<class Command>
Run runInProcess(Command command, const QByteArray &input)
{
    // The initialisers follow the order in, out, err. Each memory file lives as long as its
    // descriptor, so the three are closed only after the output has been read back.
    Cli::Io io{memfd_create("in", 0), memfd_create("out", 0), memfd_create("err", 0)};
    Run run;
    // The command runs only if the whole input was stored. After a short write run.status keeps
    // the value that Run starts with, and both outputs are empty.
    if (write(io.in, input.constData(), size_t(input.size())) == input.size()) {
        // Writing the input moved the offset past it, so the command would otherwise meet the end
        // of its input at once.
        lseek(io.in, 0, SEEK_SET);
        run.status = command(io);
    }
    run.out = readAllOf(io.out);
    run.err = readAllOf(io.err);
    for (int fd : {io.in, io.out, io.err})
        close(fd);
    return run;
}

// What morlix-cli prints for a vector: what the window's Copy gives for the expected password.
QByteArray printedFor(const DerivationVector &v)
{
    // The expected password takes the same way through clipboardText as a real result would, so
    // whatever that function does to unusual characters is part of the expectation. The newline is
    // what the tool adds after the password.
    Derivation::Result result;
    result.password = v.expected;
    return clipboardText(result).toUtf8() + '\n';
}

// The window refuses such a label, and so the tool refuses it as a public string.
bool aboveLatin1(const QString &publicString)
{
    return StringsFile::firstCharacterAboveLatin1(publicString).has_value();
}

// Just the beginning of the note. The tests compare with startsWith, so the words that follow can
// change without touching them.
const QByteArray surrogateNote("morlix-cli: note: this password holds halves of characters beyond U+FFFF");

} // namespace

// Qt Test calls initTestCase first and then the slots in the order of their declaration; a slot
// ending in _data supplies the rows for the slot of the same name without the suffix. The
// temporary folder is shared, so a test that needs different contents should write a new file
// rather than change strings.txt or defaults.ini.
class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The file is Latin-1, so the é of café is the single byte E9. example.org is indented
        // below My Bank, which gives the tests a nested name besides the top-level ones.
        QVERIFY(writeFile(path("strings.txt"), "HFPTW3042\nMy Bank\n    example.org\ncaf\xE9\n"));
        QVERIFY(writeFile(path("defaults.ini"), {})); // every key missing: the window's defaults
    }

    void everyVectorThroughTheProcess();
    void everyVectorInProcess();
    void settingsFileSuppliesTheDefaults();
    void findsItsFilesThreeLevelsUp();
    void listPrintsTheTreeWithControlsEscaped();
    void fingerprintPrintsTheNames();
    void onlyListedNamesUnlessUnlisted_data();
    void onlyListedNamesUnlessUnlisted();
    void namedFilesMustExist_data();
    void namedFilesMustExist();
    void unreadableFilesAreErrors();
    void refusals_data();
    void refusals();
    void usageErrors_data();
    void usageErrors();
    void invalidUtf8IsAUsageError_data();
    void invalidUtf8IsAUsageError();
    void passwordLineIsBoundedAndBuffered();
    void lostOutputIsAnError_data();
    void lostOutputIsAnError();
    void helpAndVersion();

private:
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }
    // Names both files explicitly, so a result does not depend on what lies near the built
    // program. The options come first and the caller's command and its arguments last.
    QStringList withFiles(const QStringList &arguments) const
    {
        return QStringList{QStringLiteral("--strings"), path("strings.txt"), QStringLiteral("--settings"),
                           path("defaults.ini"), QStringLiteral("--password-stdin")}
        + arguments;
    }
    QTemporaryDir dir;
};

// Runs each vector that fits a command line through the real program. The expected outcome is
// computed from the vector: a refusal for an empty character set or a public string above Latin-1,
// otherwise the password with the warnings that belong to it.
void TestCli::everyVectorThroughTheProcess()
{
    int carried = 0;
    int uncarried = 0;
    for (const DerivationVector &v : loadDerivationVectors()) {
        // What an argument list and one line of input cannot carry.
        if (hasLoneSurrogate(v.publicString + v.master + v.custom) || v.publicString.isEmpty()
            || v.master.contains(QLatin1Char('\n')) || v.master.contains(QLatin1Char('\r'))
            || (v.publicString + v.custom).contains(QChar(0))) {
            continue;
        }
        // The public strings of the vectors are not in a strings file, hence --unlisted. Hash and
        // character set are given as options, so the empty settings file contributes nothing to
        // them.
        const Run run = runCli({QStringLiteral("--settings"), path("defaults.ini"), QStringLiteral("--hash"),
                                QString::number(v.hashIndex), QStringLiteral("--charset"), v.charsetText(),
                                QStringLiteral("--password-stdin"), QStringLiteral("--unlisted"),
                                QStringLiteral("make"), v.publicString},
                               v.master.toUtf8() + '\n');
        if (v.expectsEmptySet() || aboveLatin1(v.publicString)) {
            QVERIFY2(run.status == 2, qPrintable(v.id));
            QVERIFY2(run.out.isEmpty(), qPrintable(v.id));
            // The comparison works both ways: the message must be there when the public string
            // goes above Latin-1 and must be absent when just the character set is empty. If both
            // apply, the complaint about the public string is the one expected.
            QVERIFY2(run.err.contains(" cannot be used in a public string: ") == aboveLatin1(v.publicString),
                     qPrintable(v.id));
        } else {
            QVERIFY2(run.status == 0, qPrintable(v.id + QString::fromUtf8(run.err)));
            QVERIFY2(run.out == printedFor(v), qPrintable(v.id));
            // Settings too weak for their master password say so first (a 3-character set, for one).
            SiteRecord::Settings settings;
            // The expected warning is worked out by Strength from the same hash and character set,
            // so its wording and its threshold are not repeated here.
            settings.hashIndex = v.hashIndex;
            settings.choice = v.state();
            const QByteArray warning = Strength::isWeak(settings)
                    ? "morlix-cli: warning: " + Strength::weakWarning(settings).toUtf8() + '\n'
                    : QByteArray();
            // With no warning expected this holds for any text; an unwanted warning is caught
            // below, where the remainder must be empty or begin with the surrogate note.
            QVERIFY2(run.err.startsWith(warning), qPrintable(v.id));
            // QVERIFY2 returns from the test when it fails, so at this point err is at least as
            // long as the warning and sliced stays within its range.
            const QByteArray err = run.err.sliced(warning.size());
            QVERIFY2(err.startsWith(surrogateNote) == hasLoneSurrogate(v.expected), qPrintable(v.id));
            QVERIFY2(err.isEmpty() == !hasLoneSurrogate(v.expected), qPrintable(v.id));
            // The bool adds 0 or 1. The count proves at the end that the branch for passwords with
            // lone surrogates was really taken.
            uncarried += hasLoneSurrogate(v.expected);
        }
        ++carried;
    }
    // A fixed number keeps the test from passing with nothing done, for example when the loader
    // returns an empty list. It is the 155 rows of everyVectorInProcess less the one skipped
    // above, so a new vector changes both numbers.
    QCOMPARE(carried, 154); // all but the one line a command line cannot carry
    QVERIFY(uncarried > 0); // rows whose password UTF-8 cannot carry say so
}

void TestCli::everyVectorInProcess()
{
    // Called in this process the command takes texts, so every vector can be given, lone
    // surrogates in the custom set and all.
    const QList<DerivationVector> vectors = loadDerivationVectors();
    QCOMPARE(vectors.size(), 155);
    for (const DerivationVector &v : vectors) {
        // The master password still arrives as a line of input, even in this process, so a line
        // break inside it would cut it short.
        if (v.master.contains(QLatin1Char('\n')) || v.master.contains(QLatin1Char('\r')))
            continue;
        Cli::Options options;
        options.settingsFile = path("defaults.ini");
        options.hashIndex = v.hashIndex;
        options.charset = v.charsetText();
        options.unlisted = options.passwordFromStdin = true;
        // The lambda captures options and v by reference. That is sound because runInProcess calls
        // it before it returns and does not keep it.
        const Run run
                = runInProcess([&](const Cli::Io &io) { return Cli::runMake(options, v.publicString, io); },
                               v.master.toUtf8() + '\n');
        // Empty public strings are part of this test, unlike in the process test, and count as
        // refusals. Only status and empty output are checked for a refusal; the exact messages are
        // the business of refusals().
        if (v.expectsEmptySet() || v.publicString.isEmpty() || aboveLatin1(v.publicString)) {
            QVERIFY2(run.status == 2 && run.out.isEmpty(), qPrintable(v.id));
        } else {
            QVERIFY2(run.status == 0 && run.out == printedFor(v),
                     qPrintable(v.id + QString::fromUtf8(run.err)));
            QVERIFY2(run.err.startsWith(surrogateNote) == hasLoneSurrogate(v.expected), qPrintable(v.id));
        }
    }
}

// Shows the order of precedence: an option on the command line beats the settings file, and the
// settings file beats the built-in defaults.
void TestCli::settingsFileSuppliesTheDefaults()
{
    // Hash 2 is MD5, and the lowercase hex set turns each digest byte into two digits. The
    // password is then the plain hex digest, which can be compared with published values.
    const QByteArray ini("[General]\nSelectedHashfunction=2\nCharacterAllSelected=false\n"
                         "CharactersHexLowercaseSelected=true\n");
    QVERIFY(writeFile(path("morlix.ini"), ini));
    const QStringList settings{QStringLiteral("--settings"), path("morlix.ini"),
                               QStringLiteral("--password-stdin"), QStringLiteral("--unlisted")};
    // The public string comes before the master password in the hashed text: "a" and "bc" give
    // "abc", whose MD5 is the well-known value below, 16 bytes as 32 hex digits.
    Run run = runCli(settings + QStringList{QStringLiteral("make"), QStringLiteral("a")}, "bc\n");
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("900150983cd24fb0d6963f7d28e17f72\n")); // MD5("abc")

    // Both options override the file: SHA-1 of "abc" in uppercase hex, 40 digits for 20 bytes. The
    // hash name is accepted in lowercase, and the CR before the newline must not count as part of
    // the password, or the digest would differ.
    run = runCli(settings
                         + QStringList{QStringLiteral("--hash"), QStringLiteral("sha-1"),
                                       QStringLiteral("--charset"), QStringLiteral("hexu"),
                                       QStringLiteral("make"), QStringLiteral("a")},
                 "bc\r\n");
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("A9993E364706816ABA3E25717850C26C9CD0D89D\n"));
    // The options hold for one run only; the settings file must keep its bytes exactly.
    QCOMPARE(readFile(path("morlix.ini")), ini);

    // Without a settings file: the window's defaults, MD2 on all printable characters.
    run = runCli(withFiles({QStringLiteral("make"), QStringLiteral("HFPTW3042")}), "tbxrbw456&\n");
    // 16 characters, as many as an MD2 digest has bytes.
    QCOMPARE(run.out, QByteArray("2`qFOhccrgI73CzU\n"));
    QVERIFY(run.err.isEmpty());
}

void TestCli::findsItsFilesThreeLevelsUp()
{
    // From usr/bin, one step up is usr, two are Morlix.AppDir and three are portable, the folder
    // where the program looks for its default files.
    const QString bin = path("portable/Morlix.AppDir/usr/bin");
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QFile::copy(QStringLiteral(MORLIX_CLI), bin + QStringLiteral("/morlix-cli")));
    const QString program = bin + QStringLiteral("/morlix-cli");
    // Missing default files are no error, as in the window: an empty tree, the default settings.
    // The messages name the files cleaned of the "../../.." that finds them.
    const QString stringsFile
            = QFileInfo(path("portable")).canonicalFilePath() + QLatin1Char('/') + stringsFileName;
    // The expected path is canonical because the program reports its files that way, which matters
    // where the temporary folder is reached through a symbolic link. canonicalFilePath needs an
    // existing folder, so mkpath has to come first.
    Run run = runCli({QStringLiteral("list")}, {}, program);
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.isEmpty());
    // The hint goes to standard error and the status stays 0, so a script that reads the list
    // simply gets an empty one.
    QCOMPARE(run.err,
             QStringLiteral("morlix-cli: %1: there is no such file, so there are no public strings "
                            "yet\n")
                     .arg(stringsFile)
                     .toUtf8());
    // For make the missing file does matter: no name can be listed, so the request is refused, and
    // the message says why.
    run = runCli({QStringLiteral("--password-stdin"), QStringLiteral("make"), QStringLiteral("ab")}, "c\n",
                 program);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err,
             QStringLiteral("morlix-cli: 'ab' is not in %1 (there is no such file); --unlisted "
                            "makes it anyway\n")
                     .arg(stringsFile)
                     .toUtf8());

    // From here on the default files exist and the same program finds them without any option. The
    // nested name ab and the password c again make "abc", so the MD5 value shows that both files
    // were read.
    QVERIFY(writeFile(path("portable/") + stringsFileName, "top\n    ab\n"));
    QVERIFY(writeFile(path("portable/") + settingsFileName,
                      "[General]\nSelectedHashfunction=2\n"
                      "CharacterAllSelected=false\nCharactersHexLowercaseSelected=true\n"));
    run = runCli({QStringLiteral("list")}, {}, program);
    QCOMPARE(run.out, QByteArray("top\n    ab\n"));
    QVERIFY(run.err.isEmpty());
    run = runCli({QStringLiteral("--password-stdin"), QStringLiteral("make"), QStringLiteral("ab")}, "c\n",
                 program);
    QCOMPARE(run.out, QByteArray("900150983cd24fb0d6963f7d28e17f72\n"));
    QCOMPARE(run.status, 0);
}

void TestCli::listPrintsTheTreeWithControlsEscaped()
{
    // ESC ] 0 ; title BEL would retitle the terminal; C1 controls (0x80-0x9F) and DEL act too.
    const QByteArray file("A\r\n        A1\n\n    A2\n\tB\xE9\n\x1B]0;owned\x07\nx\x7F\x9B"
                          "2Jy\\x41\n");
    // In the literal above, the string is broken after \x9B because a hex escape takes all hex
    // digits that follow, and the 2 would become part of it. The expected output below is broken
    // for the same reason.
    QVERIFY(writeFile(path("controls.txt"), file));
    // The tree is normalised on the way out: A1 is indented by eight spaces but is one level deep,
    // so it is printed with four. The CR and the blank line vanish, and the Latin-1 byte E9 comes
    // out as the UTF-8 bytes C3 A9.
    const Run run = runCli({QStringLiteral("--strings"), path("controls.txt"), QStringLiteral("list")});
    QCOMPARE(run.status, 0);
    // A2 is less indented than A1: top level. The backslash stays as it is.
    QCOMPARE(run.out,
             QByteArray("A\n    A1\nA2\nB\xC3\xA9\n\\x1b]0;owned\\x07\nx\\x7f\\x9b"
                        "2Jy\\x41\n"));
    QCOMPARE(readFile(path("controls.txt")), file);

    // The raw name is what make takes.
    const Run made = runCli({QStringLiteral("--strings"), path("controls.txt"), QStringLiteral("--settings"),
                             path("defaults.ini"), QStringLiteral("--password-stdin"), QStringLiteral("make"),
                             QString::fromLatin1("\x1B]0;owned\x07")},
                            "pw\n");
    // There is no --unlisted here, so status 0 means the name was found by its raw characters and
    // not by the escaped form that list prints.
    QCOMPARE(made.status, 0);
}

void TestCli::fingerprintPrintsTheNames()
{
    const QStringList fingerprint{QStringLiteral("--password-stdin"), QStringLiteral("fingerprint")};
    for (const FingerprintVector &v : fingerprintVectors()) {
        // The line ends in CR LF, so the names match only if the CR is dropped together with the
        // newline.
        const Run run = runCli(fingerprint, v.masterPassword.toUtf8() + "\r\n");
        QVERIFY2(run.status == 0, v.label);
        QVERIFY2(run.out == v.names.toUtf8() + '\n', run.out.constData());
        QVERIFY(run.err.isEmpty());
    }
    // A bare newline is a valid line holding an empty password: a refusal with status 2, in
    // contrast to the bytes below that are not UTF-8 and count as wrong usage.
    const Run empty = runCli(fingerprint, "\n");
    QCOMPARE(empty.status, 2);
    QVERIFY(empty.out.isEmpty());
    QCOMPARE(empty.err, QByteArray("morlix-cli: the master password is empty\n"));
    QCOMPARE(runCli(fingerprint, "caf\xE9\n").status, 64); // read as make reads it
}

// A name is listed if it equals an entry of strings.txt exactly. Depth in the tree makes no
// difference, but case and surrounding spaces do; they are not evened out to help a typo through.
void TestCli::onlyListedNamesUnlessUnlisted_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("listed");
    QTest::newRow("top level") << QStringLiteral("HFPTW3042") << true;
    QTest::newRow("nested") << QStringLiteral("example.org") << true;
    QTest::newRow("Latin-1 from the file") << QStringLiteral("café") << true;
    QTest::newRow("with its inner space") << QStringLiteral("My Bank") << true;
    QTest::newRow("typo") << QStringLiteral("nosuch.site") << false;
    QTest::newRow("spaces around") << QStringLiteral("  My Bank  ") << false;
    QTest::newRow("other case") << QStringLiteral("my bank") << false;
    QTest::newRow("escape sequence") << QStringLiteral("\x1B[2J") << false;
}

void TestCli::onlyListedNamesUnlessUnlisted()
{
    QFETCH(QString, name);
    QFETCH(bool, listed);
    const Run run = runCli(withFiles({QStringLiteral("make"), name}), "pw\n");
    // The second run gives the reference password. For a listed name both runs must print the
    // same, because --unlisted lifts the check and has no part in the derivation.
    const Run anyway
            = runCli(withFiles({QStringLiteral("--unlisted"), QStringLiteral("make"), name}), "pw\n");
    QCOMPARE(anyway.status, 0);
    QCOMPARE(anyway.out.size(), 17); // MD2: 16 characters and the newline
    if (listed) {
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, anyway.out);
        QVERIFY(run.err.isEmpty());
    } else {
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        // The refused name is echoed to a terminal, so its ESC must appear as text. The other
        // names hold no control characters and are shown unchanged, surrounding spaces included.
        const QString shown = name == QLatin1String("\x1B[2J") ? QStringLiteral("\\x1b[2J") : name;
        QCOMPARE(QString::fromUtf8(run.err),
                 QStringLiteral("morlix-cli: '%1' is not in %2; --unlisted makes it anyway\n")
                         .arg(shown, path("strings.txt")));
    }
}

// A file named by an option has to be readable, while a missing default file merely counts as
// empty, as findsItsFilesThreeLevelsUp shows.
void TestCli::namedFilesMustExist_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    const QString missing = path("missing.txt");
    QTest::newRow("list, missing strings")
            << QStringList{QStringLiteral("--strings"), missing, QStringLiteral("list")} << missing;
    // --unlisted does not excuse a missing strings file that was asked for by name.
    QTest::newRow("make, missing strings")
            << QStringList{QStringLiteral("--strings"), missing, QStringLiteral("--unlisted"),
                           QStringLiteral("make"), QStringLiteral("x")}
            << missing;
    QTest::newRow("make, missing settings")
            << QStringList{QStringLiteral("--strings"),  path("strings.txt"),
                           QStringLiteral("--settings"), missing,
                           QStringLiteral("make"),       QStringLiteral("HFPTW3042")}
            << missing;
    QTest::newRow("strings is a folder")
            << QStringList{QStringLiteral("--strings"), dir.path(), QStringLiteral("list")} << dir.path();
}

void TestCli::namedFilesMustExist()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    const Run run = runCli(QStringList{QStringLiteral("--password-stdin")} + arguments, "pw\n");
    // 66 is EX_NOINPUT in sysexits.h. Only the start of the message is compared below, since the
    // reason after the colon depends on the case.
    QCOMPARE(run.status, 66);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.startsWith(QStringLiteral("morlix-cli: cannot read %1: ").arg(file).toUtf8()), run.err);
}

void TestCli::unreadableFilesAreErrors()
{
    // Root reads any file, so the program runs as nobody; the folders let nobody in.
    QVERIFY(QFile::setPermissions(dir.path(),
                                  QFile::permissions(dir.path()) | QFile::ExeOther | QFile::ReadOther));
    const QString bin = path("unreadable/Morlix.AppDir/usr/bin");
    QVERIFY(QDir().mkpath(bin));
    // Passing through a folder needs its execute bit. The bit is added to the present permissions,
    // so the owner keeps the access that the rest of the test needs.
    for (const char *folder : {"unreadable", "unreadable/Morlix.AppDir", "unreadable/Morlix.AppDir/usr"})
        QVERIFY(QFile::setPermissions(path(folder), QFile::permissions(path(folder)) | QFile::ExeOther));
    QVERIFY(QFile::copy(QStringLiteral(MORLIX_CLI), bin + QStringLiteral("/morlix-cli")));
    // This is three levels above the program, so the same file serves as the default one in the
    // first round and as the named one in the second.
    QVERIFY(writeFile(path("unreadable/morlixstrings.txt"), "HFPTW3042\n"));
    // The owner loses the right to read as well. When the tests run as an ordinary user the
    // program runs as that owner, and it must fail to read then too.
    QVERIFY(QFile::setPermissions(path("unreadable/morlixstrings.txt"), QFile::WriteOwner));

    for (const QStringList &arguments :
         {QStringList{QStringLiteral("list")}, // the default file, there but unreadable
          QStringList{QStringLiteral("--strings"), path("unreadable/morlixstrings.txt"),
                      QStringLiteral("list")}}) {
        QProcess process;
        // This runs in the child between fork and exec. The group is given up before the user,
        // because without root's user ID the group could no longer be changed. _exit leaves
        // without running the parent's exit handlers, and 99 cannot be mistaken for the expected
        // 66.
        process.setChildProcessModifier([] {
            if (geteuid() == 0
                && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0))
                _exit(99);
        });
        process.start(bin + QStringLiteral("/morlix-cli"), arguments);
        QVERIFY(process.waitForFinished(10000));
        // A default file that is there but cannot be read is an error, unlike one that does not
        // exist; treating it as empty would hide the names it holds.
        QCOMPARE(process.exitCode(), 66);
        QVERIFY2(process.readAllStandardError().endsWith("morlixstrings.txt: Permission denied\n"),
                 qPrintable(arguments.join(QLatin1Char(' '))));
        QVERIFY(process.readAllStandardOutput().isEmpty());
    }
}

void TestCli::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("empty public string")
            << QStringList{QStringLiteral("make"), QString()} << QByteArray("pw\n")
            << QByteArray("morlix-cli: the public string is empty\n");
    QTest::newRow("empty master password")
            << QStringList{QStringLiteral("make"), QStringLiteral("HFPTW3042")} << QByteArray("\n")
            << QByteArray("morlix-cli: the master password is empty\n");
    QTest::newRow("no input at all") << QStringList{QStringLiteral("make"), QStringLiteral("HFPTW3042")}
                                     << QByteArray()
                                     << QByteArray("morlix-cli: the master password is empty\n");
    // BAD_INDEX stands in for a path in both the arguments and the message; refusals() replaces it
    // with that of bad.ini. 42 lies outside the valid numbers 0 to 13.
    QTest::newRow("hash index out of range in the settings")
            << QStringList{QStringLiteral("--settings"), QStringLiteral("BAD_INDEX"), QStringLiteral("make"),
                           QStringLiteral("HFPTW3042")}
            << QByteArray("pw\n")
            << QByteArray("morlix-cli: BAD_INDEX names no hash function (SelectedHashfunction=42): see "
                          "--hash\n");
    const QByteArray notLatin1(" cannot be used in a public string: the strings file holds only Latin-1 "
                               "characters, and every other character counts as '?' in the password, so "
                               "different public strings would give the same password\n");
    QTest::newRow("unlisted, above U+00FF")
            << QStringList{QStringLiteral("--unlisted"), QStringLiteral("make"), QStringLiteral("пароль")}
            << QByteArray("pw\n") << "morlix-cli: '\xD0\xBF' (U+043F)" + notLatin1;
    // In a QString this character is a pair of surrogates. The message has to name the whole code
    // point U+1F511 and not one of the halves, and the harmless a before it is passed over.
    QTest::newRow("unlisted, beyond U+FFFF")
            << QStringList{QStringLiteral("--unlisted"), QStringLiteral("make"),
                           QStringLiteral("a\U0001F511")}
            << QByteArray("pw\n") << "morlix-cli: '\xF0\x9F\x94\x91' (U+1F511)" + notLatin1;
    // é is U+00E9 and still Latin-1; the combining accent after it is not. The name is unlisted
    // too, yet the complaint is about the character, because --unlisted could not help here.
    QTest::newRow("listed check comes after")
            << QStringList{QStringLiteral("make"), QStringLiteral("caf\u00E9\u0301")} << QByteArray("pw\n")
            << "morlix-cli: '\xCC\x81' (U+0301)" + notLatin1;
    QTest::newRow("empty custom set")
            << QStringList{QStringLiteral("--charset"), QStringLiteral("custom:"), QStringLiteral("make"),
                           QStringLiteral("HFPTW3042")}
            << QByteArray("pw\n")
            << QByteArray("morlix-cli: the character set is empty: see --charset or morlix.ini\n");
    // Seven digits are a well-formed group list, so this is a refusal with status 2. A malformed
    // list gives status 64, as in usageErrors_data.
    QTest::newRow("no group")
            << QStringList{QStringLiteral("--charset"), QStringLiteral("grouped:0000000"),
                           QStringLiteral("make"), QStringLiteral("HFPTW3042")}
            << QByteArray("pw\n")
            << QByteArray("morlix-cli: the character set is empty: see --charset or morlix.ini\n");
}

void TestCli::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, message);
    QVERIFY(writeFile(path("bad.ini"), "[General]\nSelectedHashfunction=42\n"));
    // value(1) gives an empty string for a list that is too short, where operator[] would fail.
    // Rows without the placeholder get the empty settings file instead.
    if (arguments.value(1) == QLatin1String("BAD_INDEX")) {
        arguments[1] = path("bad.ini");
        message.replace("BAD_INDEX", path("bad.ini").toUtf8());
    } else {
        arguments = QStringList{QStringLiteral("--settings"), path("defaults.ini")} + arguments;
    }
    const Run run = runCli(
            QStringList{QStringLiteral("--strings"), path("strings.txt"), QStringLiteral("--password-stdin")}
                    + arguments,
            input);
    QCOMPARE(run.status, 2);
    // The whole of standard error is compared, so a refusal must not be followed by the usage text
    // that a usage error prints.
    QCOMPARE(run.err, message);
    QVERIFY(run.out.isEmpty());
}

void TestCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message"); // the line that says what is wrong, and how to mend it
    const QStringList makeA{QStringLiteral("make"), QStringLiteral("a")};
    QTest::newRow("no command") << QStringList{} << QByteArray("morlix-cli: no command given\n");
    QTest::newRow("unknown command") << QStringList{QStringLiteral("print")}
                                     << QByteArray("morlix-cli: unknown command 'print'\n");
    QTest::newRow("make without public string")
            << QStringList{QStringLiteral("make")}
            << QByteArray("morlix-cli: make takes exactly one public string\n");
    QTest::newRow("make with two") << makeA + QStringList{QStringLiteral("b")}
                                   << QByteArray("morlix-cli: make takes exactly one public string\n");
    QTest::newRow("list with an argument") << QStringList{QStringLiteral("list"), QStringLiteral("a")}
                                           << QByteArray("morlix-cli: list takes no arguments\n");
    QTest::newRow("fingerprint with an argument")
            << QStringList{QStringLiteral("fingerprint"), QStringLiteral("a")}
            << QByteArray("morlix-cli: fingerprint takes no arguments\n");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--frobnicate"), QStringLiteral("list")}
                                    << QByteArray("morlix-cli: Unknown option 'frobnicate'.\n");
    // A single dash introduces short options, so -weird is read as the five options w, e, i, r and
    // d. The second line tells how to pass such a public string after all.
    QTest::newRow("public string that looks like options")
            << QStringList{QStringLiteral("make"), QStringLiteral("-weird")}
            << QByteArray("morlix-cli: Unknown options: w, e, i, r, d.\nA public string that begins with "
                          "'-' goes after '--': morlix-cli make -- -example\n");
    // The end of the message is shared by the next three rows: a name without its hyphen, the
    // first number past the last one, and a signed number, which must be refused although its
    // value 2 would be valid.
    const QByteArray hashNames("; use one of MD2, MD4, MD5, RIPEMD-128, RIPEMD-160, RIPEMD-256, RIPEMD-320, "
                               "SHA-1, SHA-224, SHA-256, SHA-384, SHA-512, Tiger, WHIRLPOOL, or its "
                               "number 0-13\n");
    QTest::newRow("unknown hash") << QStringList{QStringLiteral("--hash"), QStringLiteral("SHA256")} + makeA
                                  << "morlix-cli: unknown hash function 'SHA256'" + hashNames;
    QTest::newRow("hash index 14") << QStringList{QStringLiteral("--hash"), QStringLiteral("14")} + makeA
                                   << "morlix-cli: unknown hash function '14'" + hashNames;
    QTest::newRow("hash index with a sign") << QStringList{QStringLiteral("--hash"), QStringLiteral("+2")}
                    + makeA << "morlix-cli: unknown hash function '+2'" + hashNames;
    // Three digits where seven are needed; the next row has seven, but one of them is neither 0
    // nor 1. The literals are broken before the 4 because the hex escape for the dash would
    // otherwise swallow it.
    QTest::newRow("short group list")
            << QStringList{QStringLiteral("--charset"), QStringLiteral("grouped:111")} + makeA
            << QByteArray("morlix-cli: unknown character set 'grouped:111'; grouped: needs seven 0/1 digits "
                          "(a-z A-Z 0-9 and special groups 1\xE2\x80\x93"
                          "4)\n");
    QTest::newRow("group list with a 2")
            << QStringList{QStringLiteral("--charset"), QStringLiteral("grouped:1112111")} + makeA
            << QByteArray("morlix-cli: unknown character set 'grouped:1112111'; grouped: needs seven 0/1 "
                          "digits (a-z A-Z 0-9 and special groups 1\xE2\x80\x93"
                          "4)\n");
    QTest::newRow("unknown charset") << QStringList{QStringLiteral("--charset"), QStringLiteral("digits")}
                    + makeA << QByteArray("morlix-cli: unknown character set 'digits'\n");
}

void TestCli::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    const Run run = runCli(QStringList{QStringLiteral("--password-stdin")} + arguments, "pw\n");
    // 64 is EX_USAGE in sysexits.h. The message must come first and the usage line may follow
    // anywhere after it.
    QCOMPARE(run.status, 64);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.startsWith(message), run.err.constData());
    QVERIFY(run.err.contains("Usage: morlix-cli [options] list | make PUBLIC | show PUBLIC | fingerprint | "
                             "import FILE | merge BASE OURS THEIRS\n"));
}

void TestCli::invalidUtf8IsAUsageError_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("message");
    const QByteArray strings = path("strings.txt").toUtf8();
    // Seven arguments, so whatever a row appends is argument 8 in the message. Rows that put
    // --charset in front have the faulty value as argument 2.
    const QByteArrayList make{"--strings",        strings,      "--settings", path("defaults.ini").toUtf8(),
                              "--password-stdin", "--unlisted", "make"};
    QTest::newRow("Latin-1 public string") << make + QByteArrayList{"caf\xE9"} << QByteArray("pw\n")
                                           << QByteArray("argument 8 is not valid UTF-8: caf\\xe9");
    QTest::newRow("file name") << QByteArrayList{"--strings", "/tmp/\xFF", "list"} << QByteArray()
                               << QByteArray("argument 2 is not valid UTF-8: /tmp/\\xff");
    // ED A0 80 would decode to U+D800, a lone surrogate, which UTF-8 does not allow.
    QTest::newRow("custom set, encoded surrogate")
            << QByteArrayList{"--charset", "custom:\xED\xA0\x80"} + make + QByteArrayList{"x"}
            << QByteArray("pw\n") << QByteArray("argument 2 is not valid UTF-8: custom:\\xed\\xa0\\x80");
    // C0 AF spells the slash, 2F, in two bytes. UTF-8 demands the shortest form, so the decoder
    // must refuse it rather than return a slash.
    QTest::newRow("overlong slash") << make + QByteArrayList{"\xC0\xAF"} << QByteArray("pw\n")
                                    << QByteArray("argument 8 is not valid UTF-8: \\xc0\\xaf");
    // The passwords also serve as row names. The last one breaks off inside a three-byte sequence.
    // The expected message ends without quoting the bytes, unlike the one for arguments, so a
    // password does not land on the screen.
    for (const char *password : {"caf\xE9\n", "\xFF\n", "pw\xE2\x82\n"})
        QTest::newRow(password) << make + QByteArrayList{"x"} << QByteArray(password)
                                << QByteArray("the master password is not valid UTF-8");
}

void TestCli::invalidUtf8IsAUsageError()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, message);
    // QProcess would encode texts as UTF-8, so the bytes go through a shell script.
    QByteArray script = "exec '" MORLIX_CLI "'";
    // Inside single quotes the shell passes the bytes on unchanged. An argument containing a
    // single quote would end the quoting early, so a new row must not have one.
    for (const QByteArray &argument : arguments)
        script += " '" + argument + "'";
    QVERIFY(writeFile(path("args.sh"), script + '\n'));
    const Run run = runCli({path("args.sh")}, input, QStringLiteral("/bin/sh"));
    QCOMPARE(run.status, 64);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.startsWith("morlix-cli: " + message + '\n'), run.err);
    // The same through the library, with the arguments as the process got them.
    const Run inProcess = runInProcess(
            [&](const Cli::Io &io) { return Cli::run(QByteArrayList{"morlix-cli"} + arguments, io); }, input);
    // The list starts with the program name, as argv does, so the argument numbers agree and both
    // runs must produce identical text on standard error.
    QCOMPARE(inProcess.status, 64);
    QCOMPARE(inProcess.err, run.err);
}

void TestCli::passwordLineIsBoundedAndBuffered()
{
    const QStringList make = withFiles({QStringLiteral("--unlisted"), QStringLiteral("--hash"),
                                        QStringLiteral("2"), QStringLiteral("--charset"),
                                        QStringLiteral("hexl"), QStringLiteral("make"), QStringLiteral("a")});
    // Endless input ends in a refusal, not in a program that grows without end.
    QProcess zero;
    // /dev/zero never delivers a newline or an end, so the program can only stop by its own limit.
    // If it went on reading, the wait of ten seconds would fail.
    zero.setStandardInputFile(QStringLiteral("/dev/zero"));
    zero.start(QStringLiteral(MORLIX_CLI), make);
    QVERIFY(zero.waitForFinished(10000));
    QCOMPARE(zero.exitCode(), 64);
    QCOMPARE(zero.readAllStandardError(),
             QByteArray("morlix-cli: the master password line is longer than 65536 bytes\n"));

    // The limit of 65536 counts the password without its line ending: with CR LF after it the line
    // still passes, and so it does at the end of the input with no newline. One more byte is
    // refused.
    const QByteArray longest(65536, 'x');
    QCOMPARE(runCli(make, longest + "\r\n").status, 0);
    QCOMPARE(runCli(make, longest).status, 0);
    QCOMPARE(runCli(make, longest + "x\n").status, 64);

    // A CR that ends the input ends the line too; one inside the line is part of the password.
    const QByteArray abc("900150983cd24fb0d6963f7d28e17f72\n"); // MD5("abc")
    QCOMPARE(runCli(make, "bc\r").out, abc);
    // Only one CR directly before the end is dropped. In the second case the other CR stays in the
    // password, so the digest is no longer that of "abc".
    QVERIFY(runCli(make, "bc\rx").out != abc);
    QVERIFY(runCli(make, "bc\r\r").out != abc);

    // Only the first line is the password, CR LF or LF; what follows is left for the next reader.
    QVERIFY(writeFile(path("input.txt"), "bc\r\nthe rest\n"));
    // The redirection applies to the program alone; cat reads the shell's own input, which is
    // empty.
    const Run shared = runShell(QStringLiteral("\"$0\" \"$@\" < '%1' && cat").arg(path("input.txt")), make);
    QCOMPARE(shared.status, 0);
    QCOMPARE(shared.out, QByteArray("900150983cd24fb0d6963f7d28e17f72\n")); // MD5("abc"), cat reads nothing
    // Here the braces share one open file and thus one offset. The first line, "bc" with CR LF, is
    // 4 bytes long, so cat must start at offset 4. If the program left the offset further on after
    // reading ahead, part or all of the rest would be lost.
    const Run rest = runShell(QStringLiteral("{ \"$0\" \"$@\"; cat; } < '%1'").arg(path("input.txt")), make);
    QCOMPARE(rest.out, QByteArray("900150983cd24fb0d6963f7d28e17f72\nthe rest\n"));
}

// Every write to /dev/full fails with "No space left on device", and >&- starts the program with
// no standard output at all. A password or list that did not arrive must not end in status 0.
void TestCli::lostOutputIsAnError_data()
{
    QTest::addColumn<QString>("redirect");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    const QStringList make{QStringLiteral("make"), QStringLiteral("HFPTW3042")};
    const QByteArray full("morlix-cli: cannot write to standard output: No space left on device\n");
    const QByteArray closed("morlix-cli: cannot write to standard output: it is closed\n");
    QTest::newRow("make, full disk") << QStringLiteral(">/dev/full") << make << full;
    QTest::newRow("list, full disk") << QStringLiteral(">/dev/full") << QStringList{QStringLiteral("list")}
                                     << full;
    QTest::newRow("version, full disk")
            << QStringLiteral(">/dev/full") << QStringList{QStringLiteral("--version")} << full;
    QTest::newRow("make, closed") << QStringLiteral(">&-") << make << closed;
    QTest::newRow("list, closed") << QStringLiteral(">&-") << QStringList{QStringLiteral("list")} << closed;
}

void TestCli::lostOutputIsAnError()
{
    QFETCH(QString, redirect);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    // exec puts the program in the shell's place, so the status is the program's own. The
    // redirection is appended to the same command, which leaves standard error open for the
    // message.
    const Run run = runShell(QStringLiteral("exec \"$0\" \"$@\" ") + redirect, withFiles(arguments), "pw\n");
    // 74 is EX_IOERR in sysexits.h.
    QCOMPARE(run.status, 74);
    QCOMPARE(run.err, message);
}

void TestCli::helpAndVersion()
{
    const Run version = runCli({QStringLiteral("--version")});
    QCOMPARE(version.status, 0);
    // The same line as About, so that two computers can be compared from either.
    QCOMPARE(version.out,
             QByteArray("morlix-cli " MORLIX_VERSION "\n") + SiteRecord::supportedText().toUtf8() + '\n');
    const Run help = runCli({QStringLiteral("--help")});
    QCOMPARE(help.status, 0);
    // Fragments are enough here, so the help can be reworded freely as long as these commands,
    // options and the status for lost output stay in it.
    for (const char *shown : {"make PUBLIC", "fingerprint", "--password-stdin", "--unlisted", "74"})
        QVERIFY2(help.out.contains(shown), shown);
}

// Supplies a main with a QCoreApplication, so the tests run without a display. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
