#include "derive/derivation.h"
#include "io/utf8.h"

#include "files.h"
#include "fingerprintvectors.h"
#include "vectors.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <QElapsedTimer>

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Run runCli(const QStringList &arguments, const QByteArray &input = {},
           const QString &program = QStringLiteral(MORLIX_CLI))
{
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    Run run;
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void everyVectorThroughTheProcess();
    void settingsFileSuppliesTheDefaults();
    void findsItsFilesThreeLevelsUp();
    void listPrintsTheTree();
    void fingerprintPrintsTheNames();
    void refusals_data();
    void refusals();
    void usageErrors_data();
    void usageErrors();
    void helpAndVersion();
    void promptDoesNotEchoThePassword();

private:
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }
    QTemporaryDir dir;
};

void TestCli::everyVectorThroughTheProcess()
{
    int carried = 0;
    for (const DerivationVector &v : loadDerivationVectors()) {
        // What an argument list and one line of input cannot carry.
        if (hasLoneSurrogate(v.publicString + v.master + v.custom) || v.publicString.isEmpty()
            || v.master.contains(QLatin1Char('\n')) || v.master.contains(QLatin1Char('\r'))
            || (v.publicString + v.custom).contains(QChar(0))) {
            continue;
        }
        QString charset = v.mode;
        if (v.mode == QLatin1String("grouped"))
            charset += QLatin1Char(':') + v.groups;
        else if (v.mode == QLatin1String("custom"))
            charset += QLatin1Char(':') + v.custom;
        const Run run = runCli({QStringLiteral("--settings"), path("none.ini"), QStringLiteral("--hash"),
                                QString::number(v.hashIndex), QStringLiteral("--charset"), charset,
                                QStringLiteral("--password-stdin"), QStringLiteral("make"), v.publicString},
                               v.master.toUtf8() + '\n');
        if (v.expectsEmptySet()) {
            QVERIFY2(run.status == 2, qPrintable(v.id));
            QVERIFY2(run.out.isEmpty(), qPrintable(v.id));
        } else {
            QVERIFY2(run.status == 0, qPrintable(v.id + QString::fromUtf8(run.err)));
            QVERIFY2(run.out == v.expected.toUtf8() + '\n', qPrintable(v.id));
            QVERIFY2(run.err.isEmpty(), qPrintable(v.id));
        }
        ++carried;
    }
    QCOMPARE(carried, 154); // all but the one line a command line cannot carry
}

void TestCli::settingsFileSuppliesTheDefaults()
{
    const QByteArray ini("[General]\nSelectedHashfunction=2\nCharacterAllSelected=false\n"
                         "CharactersHexLowercaseSelected=true\n");
    QVERIFY(writeFile(path("morlix.ini"), ini));
    const QStringList settings{QStringLiteral("--settings"), path("morlix.ini"),
                               QStringLiteral("--password-stdin")};
    Run run = runCli(settings + QStringList{QStringLiteral("make"), QStringLiteral("a")}, "bc\n");
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("900150983cd24fb0d6963f7d28e17f72\n")); // MD5("abc")

    run = runCli(settings
                         + QStringList{QStringLiteral("--hash"), QStringLiteral("sha-1"),
                                       QStringLiteral("--charset"), QStringLiteral("hexu"),
                                       QStringLiteral("make"), QStringLiteral("a")},
                 "bc\r\n");
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("A9993E364706816ABA3E25717850C26C9CD0D89D\n"));
    QCOMPARE(readFile(path("morlix.ini")), ini);

    // Without a settings file: the window's defaults, MD2 on all printable characters.
    run = runCli({QStringLiteral("--settings"), path("missing.ini"), QStringLiteral("--password-stdin"),
                  QStringLiteral("make"), QStringLiteral("HFPTW3042")},
                 "tbxrbw456&\n");
    QCOMPARE(run.out, QByteArray("2`qFOhccrgI73CzU\n"));
}

void TestCli::findsItsFilesThreeLevelsUp()
{
    const QString bin = path("portable/Morlix.AppDir/usr/bin");
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QFile::copy(QStringLiteral(MORLIX_CLI), bin + QStringLiteral("/morlix-cli")));
    QVERIFY(writeFile(path("portable/morlixstrings.txt"), "top\n    nested\n"));
    QVERIFY(writeFile(path("portable/morlix.ini"),
                      "[General]\nSelectedHashfunction=2\n"
                      "CharacterAllSelected=false\nCharactersHexLowercaseSelected=true\n"));
    const QString program = bin + QStringLiteral("/morlix-cli");
    QCOMPARE(runCli({QStringLiteral("list")}, {}, program).out, QByteArray("top\n    nested\n"));
    QCOMPARE(runCli({QStringLiteral("--password-stdin"), QStringLiteral("make"), QStringLiteral("ab")}, "c\n",
                    program)
                     .out,
             QByteArray("900150983cd24fb0d6963f7d28e17f72\n"));
}

void TestCli::listPrintsTheTree()
{
    QVERIFY(writeFile(path("strings.txt"), "A\r\n        A1\n\n    A2\n\tB\xE9\n"));
    const Run run = runCli({QStringLiteral("--strings"), path("strings.txt"), QStringLiteral("list")});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("A\n    A1\nA2\nB\xC3\xA9\n")); // A2 is less indented than A1: top level
    QCOMPARE(runCli({QStringLiteral("--strings"), path("missing.txt"), QStringLiteral("list")}).out,
             QByteArray());
}

void TestCli::fingerprintPrintsTheNames()
{
    const QStringList fingerprint{QStringLiteral("--password-stdin"), QStringLiteral("fingerprint")};
    for (const FingerprintVector &v : fingerprintVectors()) {
        const Run run = runCli(fingerprint, v.masterPassword.toUtf8() + "\r\n");
        QVERIFY2(run.status == 0, v.label);
        QVERIFY2(run.out == v.names.toUtf8() + '\n', run.out.constData());
        QVERIFY(run.err.isEmpty());
    }
    const Run empty = runCli(fingerprint, "\n");
    QCOMPARE(empty.status, 2);
    QVERIFY(empty.out.isEmpty());
    QCOMPARE(empty.err,
             QByteArray("The current master password is empty, please type it in the password field!\n"));
}

void TestCli::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("empty public string")
            << QStringList{QStringLiteral("make"), QString()} << QByteArray("pw\n")
            << QByteArray("There is no public string selected, please choose one from the tree!\n");
    QTest::newRow("empty master password")
            << QStringList{QStringLiteral("make"), QStringLiteral("site")} << QByteArray("\n")
            << QByteArray("The current master password is empty, please type it in the password field!\n");
    QTest::newRow("no input at all")
            << QStringList{QStringLiteral("make"), QStringLiteral("site")} << QByteArray()
            << QByteArray("The current master password is empty, please type it in the password field!\n");
    QTest::newRow("hash index out of range in the settings")
            << QStringList{QStringLiteral("--settings"), QStringLiteral("BAD_INDEX"), QStringLiteral("make"),
                           QStringLiteral("site")}
            << QByteArray("pw\n") << QByteArray("The currently selected Hash function isn't recognized!\n");
    QTest::newRow("empty custom set")
            << QStringList{QStringLiteral("--charset"), QStringLiteral("custom:"), QStringLiteral("make"),
                           QStringLiteral("site")}
            << QByteArray("pw\n")
            << QByteArray("The current character set is empty, check Options to set one up!\n");
    QTest::newRow("no group")
            << QStringList{QStringLiteral("--charset"), QStringLiteral("grouped:0000000"),
                           QStringLiteral("make"), QStringLiteral("site")}
            << QByteArray("pw\n")
            << QByteArray("The current character set is empty, check Options to set one up!\n");
}

void TestCli::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, message);
    QVERIFY(writeFile(path("bad.ini"), "[General]\nSelectedHashfunction=42\n"));
    if (arguments.value(1) == QLatin1String("BAD_INDEX"))
        arguments[1] = path("bad.ini");
    else
        arguments.prepend(path("none.ini")), arguments.prepend(QStringLiteral("--settings"));
    const Run run = runCli(QStringList{QStringLiteral("--password-stdin")} + arguments, input);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, message);
    QVERIFY(run.out.isEmpty());
}

void TestCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no command") << QStringList{};
    QTest::newRow("unknown command") << QStringList{QStringLiteral("print")};
    QTest::newRow("make without public string") << QStringList{QStringLiteral("make")};
    QTest::newRow("make with two") << QStringList{QStringLiteral("make"), QStringLiteral("a"),
                                                  QStringLiteral("b")};
    QTest::newRow("list with an argument") << QStringList{QStringLiteral("list"), QStringLiteral("a")};
    QTest::newRow("fingerprint with an argument")
            << QStringList{QStringLiteral("fingerprint"), QStringLiteral("a")};
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--frobnicate"), QStringLiteral("list")};
    QTest::newRow("unknown hash") << QStringList{QStringLiteral("--hash"), QStringLiteral("SHA-3"),
                                                 QStringLiteral("make"), QStringLiteral("a")};
    QTest::newRow("hash index 14") << QStringList{QStringLiteral("--hash"), QStringLiteral("14"),
                                                  QStringLiteral("make"), QStringLiteral("a")};
    QTest::newRow("short group list")
            << QStringList{QStringLiteral("--charset"), QStringLiteral("grouped:101"), QStringLiteral("make"),
                           QStringLiteral("a")};
    QTest::newRow("unknown charset") << QStringList{QStringLiteral("--charset"), QStringLiteral("digits"),
                                                    QStringLiteral("make"), QStringLiteral("a")};
}

void TestCli::usageErrors()
{
    QFETCH(QStringList, arguments);
    const Run run = runCli(QStringList{QStringLiteral("--password-stdin")} + arguments, "pw\n");
    QCOMPARE(run.status, 64);
    QVERIFY(run.out.isEmpty());
    QVERIFY(run.err.contains("Usage: morlix-cli [options] list | make PUBLIC | fingerprint\n"));
}

void TestCli::helpAndVersion()
{
    const Run version = runCli({QStringLiteral("--version")});
    QCOMPARE(version.status, 0);
    QCOMPARE(version.out, QByteArray("morlix-cli 2.0.0\n"));
    const Run help = runCli({QStringLiteral("--help")});
    QCOMPARE(help.status, 0);
    QVERIFY(help.out.contains("make PUBLIC"));
    QVERIFY(help.out.contains("--password-stdin"));
    QVERIFY(help.out.contains("fingerprint"));
}

void TestCli::promptDoesNotEchoThePassword()
{
    int master = -1;
    const QByteArray program = QByteArrayLiteral(MORLIX_CLI);
    const QByteArray settings = path("none.ini").toUtf8();
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    QVERIFY(pid >= 0);
    if (pid == 0) {
        execl(program.constData(), "morlix-cli", "--settings", settings.constData(), "make", "HFPTW3042",
              static_cast<char *>(nullptr));
        _exit(127);
    }
    QByteArray screen;
    // Waits at most ten seconds for the text, so that a lost keystroke fails the test, not hangs it.
    auto readUntil = [&](const QByteArray &wanted) {
        char buffer[256];
        QElapsedTimer timer;
        timer.start();
        while (!screen.contains(wanted) && timer.elapsed() < 10000) {
            pollfd ready{master, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0)
                continue;
            const ssize_t got = read(master, buffer, sizeof buffer);
            if (got <= 0)
                break;
            screen.append(buffer, got);
        }
        return screen.contains(wanted);
    };
    const bool prompted = readUntil("Master password: ");
    const bool typed = prompted && write(master, "tbxrbw456&\n", 11) == 11;
    const bool answered = typed && readUntil("2`qFOhccrgI73CzU");
    int status = 0;
    bool exited = false;
    for (int i = 0; i < 100 && !exited; ++i) {
        exited = waitpid(pid, &status, WNOHANG) == pid;
        if (!exited)
            usleep(20000);
    }
    if (!exited) { // never leave it running, whatever failed
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(master);
    QVERIFY2(prompted && typed && answered, screen.constData());
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QVERIFY2(!screen.contains("tbxrbw456"), screen.constData());
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
