#include "files.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <optional>

namespace {

// morlix-cli on a terminal of its own, as a job of its own under a small job-control parent in the
// same session, as under a shell: so a stop signal really stops it (a process group without such a
// parent is orphaned, and the kernel drops its stops). Every wait is bounded.
class TerminalSession
{
public:
    explicit TerminalSession(const QByteArrayList &arguments, int ignoredSignal = 0)
    {
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || pipe(report) != 0)
            return;
        QByteArrayList argv = QByteArrayList{"morlix-cli"} + arguments;
        std::vector<char *> pointers;
        for (QByteArray &argument : argv)
            pointers.push_back(argument.data());
        pointers.push_back(nullptr);

        shell = fork();
        if (shell == 0) {
            // Only async-signal-safe calls from here to exec.
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            for (int fd = 0; fd < 3; ++fd)
                dup2(slave, fd);
            close(master);
            close(report[0]);
            const pid_t job = fork();
            if (job == 0) {
                close(report[1]);
                setpgid(0, 0);
                sigset_t ttou;
                sigemptyset(&ttou);
                sigaddset(&ttou, SIGTTOU);
                sigprocmask(SIG_BLOCK, &ttou, nullptr);
                tcsetpgrp(0, getpid()); // in the foreground before it reads, as a shell does it
                sigprocmask(SIG_UNBLOCK, &ttou, nullptr);
                if (ignoredSignal)
                    signal(ignoredSignal, SIG_IGN);
                const rlimit noCore{0, 0};
                setrlimit(RLIMIT_CORE, &noCore); // SIGQUIT would leave a core file in the build folder
                execv(MORLIX_CLI, pointers.data());
                _exit(127);
            }
            setpgid(job, job);
            [[maybe_unused]] ssize_t written = write(report[1], &job, sizeof job);
            int status = 0;
            while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
            }
            written = write(report[1], &status, sizeof status);
            _exit(0);
        }
        close(report[1]);
        report[1] = -1;
        if (!readReport(&pid, sizeof pid))
            pid = -1;
    }

    ~TerminalSession()
    {
        if (pid > 0 && !status)
            kill(pid, SIGKILL);
        if (shell > 0) {
            kill(shell, SIGKILL);
            waitpid(shell, nullptr, 0);
        }
        for (int fd : {master, slave, report[0], report[1]}) {
            if (fd >= 0)
                close(fd);
        }
    }

    bool started() const { return pid > 0; }

    // Reads what the terminal shows until wanted has appeared count times, for at most ten seconds.
    bool readUntil(const QByteArray &wanted, int count = 1)
    {
        QElapsedTimer timer;
        timer.start();
        while (screen.count(wanted) < count && timer.elapsed() < 10000) {
            pollfd ready{master, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0)
                continue;
            char buffer[256];
            const ssize_t got = read(master, buffer, sizeof buffer);
            if (got <= 0)
                break;
            screen.append(buffer, got);
        }
        return screen.count(wanted) >= count;
    }

    bool type(const QByteArray &keys)
    {
        return write(master, keys.constData(), size_t(keys.size())) == keys.size();
    }

    bool echoes() const
    {
        termios state{};
        return tcgetattr(slave, &state) == 0 && (state.c_lflag & ECHO);
    }

    // Waits (bounded) until the process is stopped, as `ps` would show it: state T.
    bool waitUntilStopped() const
    {
        for (int i = 0; i < 500; ++i) {
            const QByteArray line = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
            const qsizetype end = line.lastIndexOf(')');
            if (end > 0 && line.mid(end + 2, 1) == "T")
                return true;
            usleep(20000);
        }
        return false;
    }

    // The wait status of morlix-cli, when it has ended within ten seconds.
    std::optional<int> waitStatus()
    {
        int value = 0;
        if (!status && readReport(&value, sizeof value))
            status = value;
        return status;
    }

    pid_t pid = -1;
    QByteArray screen;

private:
    bool readReport(void *value, size_t size)
    {
        pollfd ready{report[0], POLLIN, 0};
        return poll(&ready, 1, 10000) == 1 && read(report[0], value, size) == ssize_t(size);
    }

    int master = -1;
    int slave = -1;
    int report[2] = {-1, -1};
    pid_t shell = -1;
    std::optional<int> status;
};

const QByteArray prompt("Master password: ");
const QByteArray master("tbxrbw456&");
const QByteArray password("2`qFOhccrgI73CzU"); // HFPTW3042 with that master password, MD2, all printable

// Types the master password and checks that the program prints the password and exits 0.
void typeMasterAndExpectPassword(TerminalSession &session)
{
    QVERIFY(session.type(master + '\n'));
    QVERIFY2(session.readUntil(password), session.screen.constData());
    const std::optional<int> status = session.waitStatus();
    QVERIFY(status && WIFEXITED(*status));
    QCOMPARE(WEXITSTATUS(*status), 0);
}

} // namespace

class TestCliTerminal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(writeFile(dir.filePath(QStringLiteral("strings.txt")), "HFPTW3042\n"));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("defaults.ini")), {}));
    }

    void passwordIsNotEchoed_data();
    void passwordIsNotEchoed();
    void stopAndContinueKeepEchoOff();
    void signalsRestoreTheTerminal_data();
    void signalsRestoreTheTerminal();
    void anIgnoredSignalStaysIgnored();
    void withoutATerminalItAsksForStdin();

private:
    QByteArrayList make() const
    {
        return {"--strings",  dir.filePath(QStringLiteral("strings.txt")).toUtf8(),
                "--settings", dir.filePath(QStringLiteral("defaults.ini")).toUtf8(),
                "make",       "HFPTW3042"};
    }
    QTemporaryDir dir;
};

void TestCliTerminal::passwordIsNotEchoed_data()
{
    QTest::addColumn<QByteArrayList>("options");
    QTest::addColumn<QByteArray>("shown"); // what the terminal shows before the password is typed
    QTest::newRow("the prompt") << QByteArrayList() << prompt;
    // --password-stdin typed by hand: standard input is the terminal, and a note says why nothing
    // appears, since there is no prompt.
    QTest::newRow("--password-stdin on a terminal")
            << QByteArrayList{"--password-stdin"}
            << QByteArray(
                       "morlix-cli: standard input is a terminal: type the master password; it is not shown");
}

void TestCliTerminal::passwordIsNotEchoed()
{
    QFETCH(QByteArrayList, options);
    QFETCH(QByteArray, shown);
    TerminalSession session(options + make());
    QVERIFY(session.started());
    QVERIFY2(session.readUntil(shown), session.screen.constData());
    QVERIFY(!session.echoes());
    typeMasterAndExpectPassword(session);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(session.echoes());
    QVERIFY2(!session.screen.contains(master), session.screen.constData());
    QCOMPARE(session.screen.count(prompt), shown == prompt ? 1 : 0);
}

void TestCliTerminal::stopAndContinueKeepEchoOff()
{
    TerminalSession session(make());
    QVERIFY(session.started());
    QVERIFY(session.readUntil(prompt));
    // Half a password, then Ctrl+Z: the terminal drops the half line and stops the program.
    QVERIFY(session.type(master.left(3)));
    QVERIFY(session.type("\x1A"));
    QVERIFY(session.waitUntilStopped());
    QVERIFY(session.echoes()); // the shell the user returns to echoes

    QCOMPARE(kill(session.pid, SIGCONT), 0); // fg
    QVERIFY2(session.readUntil(prompt, 2), session.screen.constData());
    QVERIFY(!session.echoes());
    typeMasterAndExpectPassword(session);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(session.echoes());
    QVERIFY2(!session.screen.contains(master.left(3)), session.screen.constData());
}

void TestCliTerminal::signalsRestoreTheTerminal_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QByteArray>("keys"); // typed instead of sending the signal
    QTest::newRow("SIGINT") << SIGINT << QByteArray();
    QTest::newRow("Ctrl+C") << SIGINT << QByteArray("\x03");
    QTest::newRow("SIGTERM") << SIGTERM << QByteArray();
    QTest::newRow("SIGQUIT") << SIGQUIT << QByteArray();
    QTest::newRow("SIGHUP") << SIGHUP << QByteArray();
}

void TestCliTerminal::signalsRestoreTheTerminal()
{
    QFETCH(int, signal);
    QFETCH(QByteArray, keys);
    TerminalSession session(make());
    QVERIFY(session.started());
    QVERIFY(session.readUntil(prompt));
    QVERIFY(!session.echoes());
    QVERIFY(session.type(master.left(4)));
    if (keys.isEmpty())
        QCOMPARE(kill(session.pid, signal), 0);
    else
        QVERIFY(session.type(keys));
    const std::optional<int> status = session.waitStatus();
    QVERIFY(status);
    // Ended as the signal ends a program, so the caller (a shell, a script) sees the signal.
    QVERIFY(WIFSIGNALED(*status));
    QCOMPARE(WTERMSIG(*status), signal);
    QVERIFY(session.echoes());
}

void TestCliTerminal::anIgnoredSignalStaysIgnored()
{
    TerminalSession session(make(), SIGHUP); // as under nohup
    QVERIFY(session.started());
    QVERIFY(session.readUntil(prompt));
    QCOMPARE(kill(session.pid, SIGHUP), 0);
    typeMasterAndExpectPassword(session);
    if (QTest::currentTestFailed())
        return;
}

void TestCliTerminal::withoutATerminalItAsksForStdin()
{
    QProcess process;
    process.setChildProcessModifier([] { setsid(); }); // no controlling terminal
    QStringList arguments;
    for (const QByteArray &argument : make())
        arguments << QString::fromUtf8(argument);
    process.start(QStringLiteral(MORLIX_CLI), arguments);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 64);
    QVERIFY(process.readAllStandardError().startsWith(
            "morlix-cli: no terminal to read the master password from; use --password-stdin\n"));
}

QTEST_GUILESS_MAIN(TestCliTerminal)
#include "tst_cliterminal.moc"
