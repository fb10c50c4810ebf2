/*
 * Runs morlix-cli and the window in child processes with little address space or no threads to
 * start, and checks that each run gives its normal result or ends with a message. initTestCase
 * prepares the files that the programs read. Some tests start the built programs and look at exit
 * status, signal and output; the others run stretchedMakeInTheWindow inside a child and compare
 * the text report it returns. The limits are set in children because a lowered limit would stay
 * with the process and spoil the tests after it.
 */
#include "app/widgets/messageboxes.h"
#include "app/window/mainwindow.h"

#include "boxdescription.h"
#include "cliprocess.h"
#include "files.h"
#include "limitedchild.h"
#include "modalbox.h"
#include "portablefoldertest.h"
#include "widgetlookup.h"
#include "windowmake.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <array>

namespace {

// One site without a record and one with a stretched scheme, so that both ways of making a
// password are run under the limits.
const QByteArray strings = "fast.example\n"
                           "stretched.example\tmorlix/1 set=grouped:1111000 len=20 scheme=a1\n";

constexpr rlim_t megabyte = 1024 * 1024;

// The process's address space now, from /proc/self/status (VmSize).
rlim_t addressSpace()
{
    const QByteArray status = readFile(QStringLiteral("/proc/self/status"));
    const qsizetype at = status.indexOf("VmSize:");
    // The number stands between the label, 7 characters long, and the end of the line, and the
    // kernel gives it in kB. For "VmSize:   123456 kB" the trimmed text is "123456 kB", its first
    // word 123456, and the result 123456 * 1024 = 126418944 bytes.
    return rlim_t(status.mid(at + 7, status.indexOf('\n', at) - at - 7)
                          .trimmed()
                          .split(' ')
                          .value(0)
                          .toLongLong())
            * 1024;
}

QString describeOutcome(const LimitedChild::Outcome &outcome)
{
    // The stderr text is put in last: each arg() call replaces markers in the whole string so far,
    // so a %1 inside the program's own message would otherwise be filled in by a later call. The
    // last 300 bytes are kept, where the final message stands.
    return QStringLiteral("status %1, signal %2%3%4, stderr: %5")
            .arg(outcome.exitStatus)
            .arg(outcome.signal)
            .arg(outcome.timedOut ? QStringLiteral(", hung") : QString())
            .arg(outcome.settled ? QStringLiteral(", running") : QString())
            .arg(QString::fromUtf8(outcome.err.right(300)));
}

// What a stretched Make shows in a window under limit: the boxes, the button afterwards and what
// the fingerprint says. The window is built first; addressSpaceMargin, when set, then caps the
// address space that far above what the window holds.
QByteArray stretchedMakeInTheWindow(rlim_t addressSpaceMargin)
{
    // Declared before the window, so it is there for boxes shown while the window is being built
    // and is destroyed after it.
    BoxAnswerer answerer;
    MainWindow window;
    window.show();
    if (!selectPublicString(window, QStringLiteral("stretched.example")))
        return "no stretched.example in the tree";
    auto *password = widget<QLineEdit>(window, "qlePassword");
    password->setText(QStringLiteral("master password"));
    auto *make = widget<QPushButton>(window, "qpbMakeMorlix");
    // The idle text is kept so that the wait below can tell a finished Make from a running one by
    // the button's text as well as its state.
    const QString makeText = make->text();
    // A margin of 0 leaves the address space alone, for the caller that limits threads instead.
    // Otherwise the soft and the hard limit are both set and hold for the rest of the process, so
    // this function belongs in a child process.
    if (addressSpaceMargin > 0) {
        const rlimit limit{addressSpace() + addressSpaceMargin, addressSpace() + addressSpaceMargin};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    make->click();
    const bool ended = QTest::qWaitFor([&] { return make->isEnabled() && make->text() == makeText; }, 30000);
    const QWidget *strip = window.findChild<QWidget *>(QStringLiteral("fingerprintStrip"));
    (void)QTest::qWaitFor([&] { return !strip->accessibleName().contains(QLatin1String("pending")); }, 5000);
    // The callers compare this report literally, so its lines and their order are fixed. With no
    // box seen, the second line is "boxes: " with nothing after it, which
    // stretchedMakeUnderAMemoryLimitEnds looks for.
    QByteArray report = "ended: " + QByteArray(ended ? "yes" : "no") + '\n';
    report += "boxes: " + answerer.seen.join(QStringLiteral(" / ")).toUtf8() + '\n';
    report += "result: "
            + QByteArray(window.findChild<QWidget *>(QStringLiteral("qteHashPassword"))
                                         ->property("plainText")
                                         .toString()
                                         .isEmpty()
                                 ? "none"
                                 : "made")
            + '\n';
    report += "fingerprint: " + strip->accessibleName().toUtf8() + '\n';
    return report;
}

} // namespace

class TestResourceLimits : public PortableFolderTest
{
    Q_OBJECT

public:
    TestResourceLimits() : PortableFolderTest({{QStringLiteral("morlixstrings.txt"), strings}}) { }

private slots:
    void initTestCase();
    void cliEndsWithAMessageUnderAMemoryLimit();
    void cliMakesWithoutThreads();
    void windowStartsOrSaysWhyUnderAMemoryLimit();
    void stretchedMakeWithoutAThreadIsRefused();
    void stretchedMakeUnderAMemoryLimitEnds();

private:
    // Files for the programs started as child processes. The windows built by
    // stretchedMakeInTheWindow use the strings file that the constructor passes to the base
    // instead.
    QTemporaryDir dir;
    QString file(const char *name) const { return dir.filePath(QLatin1String(name)); }
};

void TestResourceLimits::initTestCase()
{
    // Skipping in initTestCase skips the whole class, so no later test has to ask for root itself.
    if (::geteuid() != 0)
        QSKIP("needs root, to drop to another user: as root no process limit binds");
    QVERIFY(dir.isValid());
    // nobody reads the files.
    QVERIFY(QFile::setPermissions(dir.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::ExeOther));
    QVERIFY(writeFile(file("strings.txt"), strings));
    QVERIFY(writeFile(file("morlix.ini"), "[General]\nSelectedHashfunction=2\n"));
    // 14 MB of sites: reading them needs more memory than the program itself.
    QByteArray many = strings;
    // The number is padded to six digits, so each line has the same 35 bytes, as in
    // "site000042.example", a tab, "morlix/1 len=12" and a newline: 400000 lines make 14000000
    // bytes. The list begins with the two usual sites, so fast.example can be found in it too.
    for (int i = 0; i < 400000; ++i)
        many += QStringLiteral("site%1.example\tmorlix/1 len=12\n")
                        .arg(i, 6, 10, QLatin1Char('0'))
                        .toLatin1();
    QVERIFY(writeFile(file("many.txt"), many));
    // A copy of the window with the many sites three levels above it, where it looks for its files.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("window/usr/bin")));
    QVERIFY(QFile::copy(QStringLiteral(MORLIX_GUI), file("window/usr/bin/morlix")));
    QVERIFY(writeFile(file("morlixstrings.txt"), many));
}

// From a limit too small to load the program to one that is plenty: each run makes the password,
// or says why not (exit 70 when memory ran out), and none aborts or hangs.
void TestResourceLimits::cliEndsWithAMessageUnderAMemoryLimit()
{
#ifdef MORLIX_SANITIZED
    QSKIP("AddressSanitizer reserves terabytes of address space: under an address-space limit it cannot "
          "start");
#endif
    const std::array<std::pair<const char *, const char *>, 4> runs{
            {{"strings.txt", "make fast.example"},
             {"strings.txt", "make stretched.example"},
             {"many.txt", "make fast.example"},
             {"many.txt", "list"}}};
    // Inside the loop, strings is the file name from the pair and hides the constant of the same
    // name.
    for (const auto &[strings, command] : runs) {
        const QString site = QStringLiteral("%1 on %2").arg(QLatin1String(command), QLatin1String(strings));
        // The first entry is the program itself, which exec needs. runCli takes the arguments
        // alone, hence the mid(1) below.
        const QStringList arguments = QStringList{QStringLiteral(MORLIX_CLI),
                                                  QStringLiteral("--strings"),
                                                  file(strings),
                                                  QStringLiteral("--settings"),
                                                  file("morlix.ini"),
                                                  QStringLiteral("--password-stdin")}
                + QString::fromLatin1(command).split(QLatin1Char(' '));
        // The run without a limit shows what the right output is; a limited run that exits with 0
        // must print exactly the same.
        const Run reference = runCli(arguments.mid(1), "pw\n");
        QCOMPARE(reference.status, 0);
        QMap<int, int> statuses;
        // From 8 to 400 MB in steps of 8 gives 50 runs for each command.
        for (rlim_t limit = 8 * megabyte; limit <= 400 * megabyte; limit += 8 * megabyte) {
            const LimitedChild::Outcome outcome = LimitedChild::exec(arguments, "pw\n", {RLIMIT_AS, limit});
            const QString seen = QStringLiteral("%1 at %2 MB: ").arg(site).arg(limit / megabyte)
                    + describeOutcome(outcome);
            // A signal other than 0 means that the program was killed or aborted, for example by
            // an exception that nobody caught.
            QVERIFY2(!outcome.timedOut && outcome.signal == 0, qPrintable(seen));
            ++statuses[outcome.exitStatus];
            if (outcome.exitStatus == 0) {
                QVERIFY2(outcome.out == reference.out, qPrintable(seen));
            } else {
                // A failed run must print nothing on stdout, so that a caller cannot take part of
                // a list or password for the whole. Statuses other than 70 are accepted with any
                // message, as when the program cannot even be loaded.
                QVERIFY2(outcome.out.isEmpty() && !outcome.err.isEmpty(), qPrintable(seen));
                if (outcome.exitStatus == 70)
                    QVERIFY2(outcome.err.startsWith("morlix-cli: out of memory; "), qPrintable(seen));
            }
        }
        // At least one limit must be high enough for success; otherwise the loop would have
        // checked failures alone.
        QVERIFY2(statuses.value(0) > 0, qPrintable(site));
        // Reading 14 MB of sites runs out of memory on the way for some of the limits.
        if (QByteArrayView(strings) == "many.txt")
            QVERIFY2(statuses.value(70) > 0, qPrintable(site));
        QString counts;
        for (auto it = statuses.cbegin(); it != statuses.cend(); ++it)
            counts += QStringLiteral(" exit %1: %2 runs;").arg(it.key()).arg(it.value());
        qInfo("%s under 8 to 400 MB:%s", qPrintable(site), qPrintable(counts));
    }
}

void TestResourceLimits::cliMakesWithoutThreads()
{
#ifdef MORLIX_SANITIZED
    // LeakSanitizer's check at exit runs on a thread of its own, which this limit denies.
    const QByteArray options = qgetenv("ASAN_OPTIONS");
    // The child inherits the variable from this process. The guard puts the old value back when
    // the test ends, however it ends.
    qputenv("ASAN_OPTIONS", options + ":detect_leaks=0");
    const auto restore = qScopeGuard([options] { qputenv("ASAN_OPTIONS", options); });
#endif
    for (const char *site : {"fast.example", "stretched.example"}) {
        const QStringList arguments{QStringLiteral(MORLIX_CLI), QStringLiteral("--strings"),
                                    file("strings.txt"),        QStringLiteral("--settings"),
                                    file("morlix.ini"),         QStringLiteral("--password-stdin"),
                                    QStringLiteral("make"),     QLatin1String(site)};
        const LimitedChild::Outcome outcome = LimitedChild::exec(arguments, "pw\n", {RLIMIT_NPROC, 1});
        QVERIFY2(outcome.exitStatus == 0, qPrintable(describeOutcome(outcome)));
        // Being denied threads must not change the password, so the output is compared with that
        // of a run without the limit.
        QCOMPARE(outcome.out, runCli(arguments.mid(1), "pw\n").out);
    }
}

// The window with 14 MB of sites: it starts, or ends saying why (exit 70 for memory), never aborts.
void TestResourceLimits::windowStartsOrSaysWhyUnderAMemoryLimit()
{
#ifdef MORLIX_SANITIZED
    QSKIP("AddressSanitizer reserves terabytes of address space: under an address-space limit it cannot "
          "start");
#endif
    int started = 0;
    QMap<int, int> statuses;
    // 16 MB and 42 steps of 24 MB end exactly at 1024 MB, which makes 43 runs.
    for (rlim_t limit = 16 * megabyte; limit <= 1024 * megabyte; limit += 24 * megabyte) {
        const LimitedChild::Outcome outcome
                = LimitedChild::exec({file("window/usr/bin/morlix")}, {}, {RLIMIT_AS, limit}, 60,
                                     LimitedChild::idleForHalfASecond());
        const QString seen = QStringLiteral("at %1 MB: ").arg(limit / megabyte) + describeOutcome(outcome);
        QVERIFY2(!outcome.timedOut && outcome.signal == 0, qPrintable(seen));
        started += outcome.settled;
        // A window that did not settle has ended, and that counts as a failure to start: status 0
        // is not accepted here, and stderr must say something.
        if (!outcome.settled)
            QVERIFY2(outcome.exitStatus != 0 && !outcome.err.isEmpty(), qPrintable(seen));
        if (outcome.exitStatus == 70)
            QVERIFY2(outcome.err.contains("morlix: out of memory; "), qPrintable(seen));
        // Key 0 stands for a started window. It cannot mix with an exit status, because the check
        // above has already ruled out status 0 for the runs that did not settle.
        ++statuses[outcome.settled ? 0 : outcome.exitStatus];
    }
    // The range has to cover both outcomes, a window that starts and one that runs out of memory,
    // or the test would show just one side.
    QVERIFY(started > 0);
    QVERIFY(statuses.value(70) > 0);
    QString counts;
    for (auto it = statuses.cbegin(); it != statuses.cend(); ++it)
        counts += QStringLiteral(" %1: %2 runs;")
                          .arg(it.key() == 0 ? QStringLiteral("started")
                                             : QStringLiteral("exit %1").arg(it.key()))
                          .arg(it.value());
    qInfo("the window under 16 to 1024 MB:%s", qPrintable(counts));
}

void TestResourceLimits::stretchedMakeWithoutAThreadIsRefused()
{
    // nobody may run one process, this one: no thread can be started.
    const LimitedChild::Outcome outcome
            = LimitedChild::run([] { return stretchedMakeInTheWindow(0); }, {RLIMIT_NPROC, 1});
    QVERIFY2(outcome.exitStatus == 0, qPrintable(describeOutcome(outcome)));
    const QString report = QString::fromUtf8(outcome.out);
    const QString refused
            = MessageBoxes::workNotStartedText(QStringLiteral("Resource temporarily unavailable"));
    // arg() fills in both %1 markers, so the box and the fingerprint must give the same refusal.
    // The part after the second bar of the box entry is empty.
    QCOMPARE(report,
             QStringLiteral("ended: yes\nboxes: Error | %1 | \nresult: none\nfingerprint: Fingerprint: %1\n")
                     .arg(refused));
}

// Just above what the built window holds, up to plenty: each Make ends with a password or a box.
void TestResourceLimits::stretchedMakeUnderAMemoryLimitEnds()
{
#ifdef MORLIX_SANITIZED
    QSKIP("AddressSanitizer reserves terabytes of address space: under an address-space limit it cannot "
          "start");
#endif
    for (rlim_t margin :
         {1 * megabyte, 6 * megabyte, 12 * megabyte, 40 * megabyte, 70 * megabyte, 300 * megabyte}) {
        // No limit is passed here: the function sets its own once the window is built, so that the
        // shortage meets the Make and not the building of the window.
        const LimitedChild::Outcome outcome
                = LimitedChild::run([margin] { return stretchedMakeInTheWindow(margin); }, {});
        const QString seen = QStringLiteral("%1 MB above the window: ").arg(margin / megabyte)
                + describeOutcome(outcome) + QStringLiteral(", report: ") + QString::fromUtf8(outcome.out);
        QVERIFY2(outcome.exitStatus == 0 && outcome.out.startsWith("ended: yes\n"), qPrintable(seen));
        const bool made = outcome.out.contains("result: made\n");
        // Exactly one of the two must hold: a password without a box, or a box without a password.
        // Both together, or neither, fail.
        QVERIFY2(made == outcome.out.contains("boxes: \n"), qPrintable(seen));
        // simplified() turns the line breaks of the report into spaces, so each margin takes one
        // line in the log.
        qInfo("%s", qPrintable(seen.simplified()));
    }
}

QTEST_MAIN(TestResourceLimits)
#include "tst_resourcelimits.moc"
