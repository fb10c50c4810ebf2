/*
 * Checks the stretched password derivation against a file of recorded vectors, against the classes
 * that each character set mode must give, and against the refusals it must make. A derivation
 * takes the same path throughout: set words or a custom text become a CharacterSettingsState,
 * Stretched::alphabetFor turns that into an alphabet, and Stretched::derive answers with a
 * password or a refusal. Qt Test runs each _data method before its namesake, which fetches the
 * columns by name, so names and types must agree in both. The memory test works in a forked child,
 * because a lowered address space limit would otherwise stay with the test program.
 */
#include "derive/stretched.h"

#include "charsetstate.h"
#include "cputimer.h"
#include "files.h"
#include "vectors.h"

#include <QTest>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using Derivation::Refusal;

namespace {

// The set column holds the record's set= words, or range:XXXX-YYYY for a custom set of every UTF-16
// unit from XXXX to YYYY (32,767 of them would not fit a line of the file comfortably).
CharacterSettingsState stateOf(const QString &setWords)
{
    if (!setWords.startsWith(QLatin1String("range:")))
        return charsetState(setWords);
    // mid(6) drops the six characters of "range:". So range:0041-0043 gives the bounds 0041 and
    // 0043, and the loop below builds the text ABC. The dash must be there, as bounds[1] is read
    // unchecked.
    const QStringList bounds = setWords.mid(6).split(QLatin1Char('-'));
    QString units;
    // Both ends belong to the range. The counter is a uint and not a char16_t, which would wrap
    // from FFFF to 0 and keep a range ending at FFFF running for ever.
    for (uint unit = bounds[0].toUInt(nullptr, 16); unit <= bounds[1].toUInt(nullptr, 16); ++unit)
        units += QChar(char16_t(unit));
    return charsetState(QStringLiteral("custom:") + units);
}

// Fills the state directly, so the text does not pass through the set= words. The empty and the
// 65,537 character rows below are built this way.
CharacterSettingsState customOf(const QString &text)
{
    CharacterSettingsState state;
    state.characterAllSelected = false;
    state.charactersCustomSelected = true;
    state.customCharacterSet = text;
    return state;
}

} // namespace

class TestStretched : public QObject
{
    Q_OBJECT

private slots:
    void everyVectorMatches_data();
    void everyVectorMatches();
    void classRuleOfEachMode_data();
    void classRuleOfEachMode();
    void refusalsBeforeAnyWork_data();
    void refusalsBeforeAnyWork();
    void argon2WithoutMemoryRefuses();
};

void TestStretched::everyVectorMatches_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<uint>("counter");
    QTest::addColumn<QString>("setWords");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("master");
    QTest::addColumn<QString>("expected");

    // The macro must expand to a string literal, since it is joined with the file name at compile
    // time.
    const QList<QByteArray> lines = readFile(QStringLiteral(MORLIX_TEST_DATA "/stretched.tsv")).split('\n');
    // The fields are read by position below, so a changed column order has to stop here. QCOMPARE
    // returns on failure, before a row is added.
    QCOMPARE(lines.value(0), "id\tlabel\tcounter\tset\tlength\tmaster\tcandidates\texpected");
    int rows = 0;
    bool retried = false;
    bool exhausted = false;
    for (const QByteArray &line : lines.mid(1)) {
        const QStringList f = QString::fromLatin1(line).split(QLatin1Char('\t'));
        // Passes over lines without exactly eight fields, such as the empty one after a final line
        // break. The row count at the end catches a file that loses too many lines this way.
        if (f.size() != 8)
            continue;
        ++rows;
        // More than one candidate means that at least the first was dropped.
        retried = retried || f[6].toInt() > 1;
        exhausted = exhausted || f[7] == QLatin1String("EXHAUSTED");
        // The values must follow the order of the addColumn calls. The candidates field, f[6], is
        // not handed on: it serves the check of the file alone.
        QTest::newRow(qPrintable(f[0]))
                << unescapeVectorField(f[1]) << f[2].toUInt() << unescapeVectorField(f[3]) << f[4].toInt()
                << unescapeVectorField(f[5]) << unescapeVectorField(f[7]);
    }
    // The file must still hold the cases that matter most: a dropped first candidate, and a stream
    // that runs out.
    QVERIFY(rows >= 30);
    QVERIFY(retried);
    QVERIFY(exhausted);
}

void TestStretched::everyVectorMatches()
{
    QFETCH(QString, label);
    QFETCH(uint, counter);
    QFETCH(QString, setWords);
    QFETCH(int, length);
    QFETCH(QString, master);
    QFETCH(QString, expected);

    const Derivation::Result result
            = Stretched::derive(label, counter, Stretched::alphabetFor(stateOf(setWords)), length, master);
    // EXHAUSTED in the expected column is a marker and not a password: the row then asks for the
    // refusal together with an empty password.
    if (expected == QLatin1String("EXHAUSTED")) {
        QCOMPARE(result.refusal, Refusal::StreamExhausted);
        QVERIFY(result.password.isEmpty());
    } else {
        QCOMPARE(result.refusal, Refusal::None);
        QCOMPARE(result.password, expected);
    }
}

void TestStretched::classRuleOfEachMode_data()
{
    QTest::addColumn<QString>("setWords");
    QTest::addColumn<QStringList>("classes");

    // Groups 4 to 7 are joined into one class here, so this mode has four classes and not seven.
    QTest::newRow("all: lower, upper, digit, other")
            << "all"
            << QStringList{CharacterSets::group(1), CharacterSets::group(2), CharacterSets::group(3),
                           CharacterSets::group(4) + CharacterSets::group(5) + CharacterSets::group(6)
                                   + CharacterSets::group(7)};
    // The digits count by position: 0101001 has its ones at places 2, 4 and 7, which gives those
    // three groups as separate classes.
    QTest::newRow("grouped: each ticked group")
            << "grouped:0101001"
            << QStringList{CharacterSets::group(2), CharacterSets::group(4), CharacterSets::group(7)};
    QTest::newRow("custom: none") << "custom:abc" << QStringList{};
    QTest::newRow("hex: none") << "hexu" << QStringList{};
}

// Compares the classes with the table, but the characters and the output form with what
// CharacterSets::resolve gives for the same state, so the two schemes cannot drift apart
// unnoticed.
void TestStretched::classRuleOfEachMode()
{
    QFETCH(QString, setWords);
    QFETCH(QStringList, classes);
    const CharacterSettingsState state = charsetState(setWords);
    const Stretched::Alphabet alphabet = Stretched::alphabetFor(state);
    QCOMPARE(alphabet.classes, classes);
    // The characters are the fast scheme's, in its order.
    QCOMPARE(alphabet.set, CharacterSets::resolve(state).set);
    QCOMPARE(alphabet.output, CharacterSets::resolve(state).output);
}

void TestStretched::refusalsBeforeAnyWork_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("master");
    QTest::addColumn<CharacterSettingsState>("state");
    QTest::addColumn<int>("length");
    QTest::addColumn<Refusal>("refusal");

    const QString label = QStringLiteral("example.org");
    const QString master = QStringLiteral("pw");
    const CharacterSettingsState all = charsetState(u"all");
    // Label and password are both empty here, so the row also fixes which of the two refusals
    // comes first.
    QTest::newRow("no label, before no password")
            << QString() << QString() << all << 20 << Refusal::EmptyPublicString;
    QTest::newRow("no password") << label << QString() << all << 20 << Refusal::EmptyMasterPassword;
    QTest::newRow("no group ticked") << label << master << charsetState(u"grouped:0000000") << 20
                                     << Refusal::EmptyCharacterSet;
    QTest::newRow("empty custom text") << label << master << customOf({}) << 20 << Refusal::EmptyCharacterSet;
    // One more than 65,536. The text repeats a single letter, so the refusal has to go by its
    // length and not by the number of different characters.
    QTest::newRow("65537 characters") << label << master << customOf(QString(65537, QLatin1Char('a'))) << 20
                                      << Refusal::CharacterSetTooLarge;
    // The rows 0 and 129 lie outside the accepted lengths at either end; the hex row holds that
    // mode to the same upper limit.
    QTest::newRow("length 0") << label << master << all << 0 << Refusal::LengthOutOfRange;
    QTest::newRow("length 129") << label << master << all << 129 << Refusal::LengthOutOfRange;
    QTest::newRow("hex length 129") << label << master << charsetState(u"hexl") << 129
                                    << Refusal::LengthOutOfRange;
    // The four classes of this mode cannot each have a place in three characters. The next row
    // does the same with seven ticked groups and six places.
    QTest::newRow("all in 3") << label << master << all << 3 << Refusal::LengthBelowClasses;
    QTest::newRow("seven groups in 6")
            << label << master << charsetState(u"grouped:1111111") << 6 << Refusal::LengthBelowClasses;
}

void TestStretched::refusalsBeforeAnyWork()
{
    QFETCH(QString, label);
    QFETCH(QString, master);
    QFETCH(CharacterSettingsState, state);
    QFETCH(int, length);
    QFETCH(Refusal, refusal);

    // Started before the alphabet is built, so that building it counts towards the limit too, even
    // for the 65,537 character text.
    const CpuTimer timer;
    const Derivation::Result result
            = Stretched::derive(label, 0, Stretched::alphabetFor(state), length, master);
    QCOMPARE(result.refusal, refusal);
    QVERIFY(result.password.isEmpty());
    // Refused before Argon2id ran (about 0.1 s): the user is not kept waiting for a refusal.
    QVERIFY2(timer.elapsed() < 50, qPrintable(QString::number(timer.elapsed())));
}

void TestStretched::argon2WithoutMemoryRefuses()
{
#ifdef MORLIX_SANITIZED
    QSKIP("AddressSanitizer reserves terabytes of address space: an address space limit stops it first");
#endif
    // A child whose address space cannot grow by Argon2id's 64 MiB: the refusal, not a password made
    // some other way.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        long pages = 0;
        // The first number in statm is the size of the whole address space in pages, which is also
        // what RLIMIT_AS limits.
        if (FILE *statm = fopen("/proc/self/statm", "r")) {
            if (fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            fclose(statm);
        }
        // Present size plus 16 MiB. With 4,096-byte pages and 50,000 of them that is 204,800,000 +
        // 16,777,216 = 221,577,216 bytes: room for small allocations, but not for a further 64
        // MiB.
        const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + 16 * 1024 * 1024;
        const rlimit rl{limit, limit};
        // Status 3 tells a failed preparation apart from status 1, a wrong answer. _exit leaves at
        // once, without the exit handlers and stream flushing that belong to the parent's copy.
        if (pages == 0 || setrlimit(RLIMIT_AS, &rl) != 0)
            _exit(3);
        const Derivation::Result result
                = Stretched::derive(QStringLiteral("example.org"), 0,
                                    Stretched::alphabetFor(charsetState(u"all")), 20, QStringLiteral("pw"));
        _exit(result.refusal == Refusal::OutOfMemory && result.password.isEmpty() ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // False if a signal ended the child, so a crash for want of memory fails here and is not taken
    // for an exit status.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

QTEST_GUILESS_MAIN(TestStretched)
#include "tst_stretched.moc"
