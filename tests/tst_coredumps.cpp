// The real programs, killed by SIGSEGV with the core size limit raised, leave no core file: their
// memory holds the master password and the passwords made from it.
#include "files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t nobody = 65534;

// As root, file modes and /proc ownership mean nothing: the programs run as nobody, whose
// /proc/PID files belong to root only while the process is not dumpable.
bool runsAsRoot()
{
    return geteuid() == 0;
}

uid_t ownerOf(const QByteArray &path)
{
    struct stat info
    {
    };
    return stat(path.constData(), &info) == 0 ? info.st_uid : uid_t(-1);
}

QByteArray readProc(pid_t pid, const char *name)
{
    return readFile(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
}

QByteArray coreLimitLine(pid_t pid)
{
    for (const QByteArray &line : readProc(pid, "limits").split('\n')) {
        if (line.startsWith("Max core file size"))
            return line.simplified();
    }
    return {};
}

// A core file lands in the working directory only with a plain core_pattern (as here and on CI);
// a pipe or an absolute path sends it elsewhere, where this test cannot look.
bool coreFilesLandHere()
{
    QFile pattern(QStringLiteral("/proc/sys/kernel/core_pattern"));
    if (!pattern.open(QIODevice::ReadOnly))
        return false;
    const QByteArray value = pattern.readAll().trimmed();
    return !value.startsWith('|') && !value.contains('/');
}

struct Started
{
    pid_t pid = -1;
    int stdinWriter = -1; // kept open so that morlix-cli waits for its master password
};

Started start(const QString &program, const QStringList &arguments, const QString &workDir)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    QList<QByteArray> argv{program.toLocal8Bit()};
    for (const QString &argument : arguments)
        argv << argument.toLocal8Bit();
    QList<char *> argvPointers;
    for (QByteArray &argument : argv)
        argvPointers << argument.data();
    argvPointers << nullptr;
    const QByteArray dir = workDir.toLocal8Bit();
    const QByteArray home = "HOME=" + dir;

    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[0], STDIN_FILENO);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        close(pipeFds[1]);
        putenv(const_cast<char *>(home.constData()));
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        if (setrlimit(RLIMIT_CORE, &unlimited) != 0 || chdir(dir.constData()) != 0)
            _exit(126);
        if (runsAsRoot()
            && (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0
                || setresuid(nobody, nobody, nobody) != 0)) {
            _exit(126);
        }
        execv(argvPointers[0], argvPointers.data());
        _exit(127);
    }
    close(pipeFds[0]);
    return {pid, pipeFds[1]};
}

// The exit status, or -1 when the process did not end within ten seconds (it is killed then).
int waitFor(pid_t pid)
{
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        usleep(20000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

template<class Condition>
bool within10s(Condition condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 10000)
            return false;
        usleep(10000);
    }
    return true;
}

} // namespace

class TestCoreDumps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedBySegvLeavesNoCore_data();
    void killedBySegvLeavesNoCore();

private:
    QTemporaryDir scratch;
};

void TestCoreDumps::initTestCase()
{
    QVERIFY(scratch.isValid());
    // Copies in a folder that nobody can reach, wherever the build directory lies.
    QVERIFY(QFile::setPermissions(scratch.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                          | QFile::ExeOther));
    QVERIFY(QFile::copy(QStringLiteral(MORLIX_GUI), scratch.filePath(QStringLiteral("morlix"))));
    QVERIFY(QFile::copy(QStringLiteral(MORLIX_CLI), scratch.filePath(QStringLiteral("morlix-cli"))));
}

void TestCoreDumps::killedBySegvLeavesNoCore_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("protectedFromDumps");
    QTest::newRow("morlix (the window)") << QStringLiteral("morlix") << QStringList() << true;
    QTest::newRow("morlix-cli waiting for the master password")
            << QStringLiteral("morlix-cli")
            << QStringList{QStringLiteral("--password-stdin"), QStringLiteral("--unlisted"),
                           QStringLiteral("make"), QStringLiteral("site")}
            << true;
    // The same harness on a program that does nothing about dumps: it must find a core, or the
    // rows above prove nothing.
    QTest::newRow("control: sleep") << QStringLiteral("/bin/sleep") << QStringList{QStringLiteral("30")}
                                    << false;
}

void TestCoreDumps::killedBySegvLeavesNoCore()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(bool, protectedFromDumps);

    static int run = 0;
    const QString workDir = scratch.filePath(QStringLiteral("run%1").arg(++run));
    QVERIFY(QDir().mkpath(workDir));
    if (runsAsRoot())
        QCOMPARE(chown(workDir.toLocal8Bit().constData(), nobody, nobody), 0);
    const QString path = program.startsWith(QLatin1Char('/')) ? program : scratch.filePath(program);
    const Started started = start(path, arguments, workDir);
    QVERIFY(started.pid > 0);
    bool reaped = false;
    auto cleanup = qScopeGuard([&] {
        if (!reaped) {
            kill(started.pid, SIGKILL);
            waitpid(started.pid, nullptr, 0);
        }
        close(started.stdinWriter);
    });

    const QByteArray status = QByteArrayLiteral("/proc/") + QByteArray::number(started.pid) + "/status";
    const QString exe = QFileInfo(path).canonicalFilePath();
    // Running the program's image; the child's own switch to nobody made it briefly not dumpable
    // before that. Unless run as root, the exe link of a process that is not dumpable is unreadable.
    const QString exeLink = QStringLiteral("/proc/%1/exe").arg(started.pid);
    QVERIFY2(within10s([&] {
                 return QFileInfo(exeLink).canonicalFilePath() == exe
                         || (!runsAsRoot() && ownerOf(status) == 0);
             }),
             "the program did not start");
    if (protectedFromDumps) {
        // Not dumpable: the kernel hands the process's /proc files to root, whoever runs it.
        QVERIFY2(within10s([&] { return ownerOf(status) == 0; }), "the process stays dumpable");
        QVERIFY2(within10s([&] { return coreLimitLine(started.pid) == "Max core file size 0 0 bytes"; }),
                 coreLimitLine(started.pid).constData());
    } else {
        QTest::qWait(100);
        QCOMPARE(ownerOf(status), runsAsRoot() ? nobody : geteuid());
    }
    QVERIFY(readProc(started.pid, "status")
                    .contains("\nUid:\t" + QByteArray::number(runsAsRoot() ? nobody : geteuid())));

    QCOMPARE(kill(started.pid, SIGSEGV), 0);
    const int exit = waitFor(started.pid);
    reaped = true;
    QVERIFY2(exit != -1, "the program did not die of SIGSEGV");
    QVERIFY(WIFSIGNALED(exit));
#ifdef MORLIX_SANITIZED
    // AddressSanitizer reports the signal and aborts.
    QVERIFY2(WTERMSIG(exit) == SIGSEGV || WTERMSIG(exit) == SIGABRT,
             qPrintable(QString::number(WTERMSIG(exit))));
#else
    QCOMPARE(WTERMSIG(exit), SIGSEGV);
#endif
    const QStringList cores = QDir(workDir).entryList({QStringLiteral("core*")}, QDir::Files);
    if (protectedFromDumps) {
        QVERIFY(!WCOREDUMP(exit));
        QVERIFY2(cores.isEmpty(), qPrintable(cores.join(QLatin1Char(' '))));
    } else if (coreFilesLandHere()) {
        QVERIFY(WCOREDUMP(exit));
        QCOMPARE(cores.size(), 1);
    }
}

QTEST_GUILESS_MAIN(TestCoreDumps)
#include "tst_coredumps.moc"
