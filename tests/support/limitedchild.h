#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Work under a resource limit in a forked child that runs as nobody: as root, neither a process limit
// nor much else binds (CI runs as root), and the limit must not reach the test itself.
namespace LimitedChild {

constexpr uid_t nobody = 65534;

struct Limit
{
    int resource = RLIMIT_AS; // RLIMIT_AS (ulimit -v), RLIMIT_NPROC (ulimit -u), ...
    rlim_t value = RLIM_INFINITY;
};

struct Outcome
{
    bool timedOut = false; // killed after the time allowed: a hang
    bool settled = false; // still running, but idle: killed once settled() said so
    int exitStatus = -1; // when it exited
    int signal = 0; // when a signal ended it
    QByteArray out; // its standard output (the body's report, for run())
    QByteArray err;
};

// In the child: no root, and the limit. False when either cannot be had.
inline bool becomeLimitedNobody(const Limit &limit)
{
    if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0
        || ::setresuid(nobody, nobody, nobody) != 0)
        return false;
    const rlimit value{limit.value, limit.value};
    return limit.value == RLIM_INFINITY || ::setrlimit(limit.resource, &value) == 0;
}

// Processor time (user and system, in clock ticks) and state letter of a process, from /proc.
inline std::pair<long long, char> cpuAndState(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {-1, '?'};
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return {-1, '?'};
    return {fields[11].toLongLong() + fields[12].toLongLong(), fields[0].at(0)};
}

// Waits for the child and gathers what it wrote; kills it after seconds, or once idle() tells that it
// sits waiting (for a window: started and idle).
inline Outcome gather(pid_t child, int out, int err, int seconds, const std::function<bool(pid_t)> &idle)
{
    Outcome outcome;
    // The wall clock only guards against a hang here: nothing is measured by it.
    QElapsedTimer clock;
    clock.start();
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    int open = 2;
    int status = 0;
    bool reaped = false;
    while (!reaped) {
        if (open > 0 && ::poll(fds, 2, 100) > 0) {
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                    continue;
                char buffer[65536];
                const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    (i == 0 ? outcome.out : outcome.err).append(buffer, got);
                } else {
                    ::close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                }
            }
        } else if (open == 0) {
            ::usleep(100 * 1000);
        }
        if (::waitpid(child, &status, WNOHANG) == child) {
            reaped = true;
            break;
        }
        const bool settle = idle && idle(child);
        if (settle || clock.hasExpired(seconds * 1000LL)) {
            (settle ? outcome.settled : outcome.timedOut) = true;
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            reaped = true;
        }
    }
    for (const pollfd &fd : fds) {
        if (fd.fd >= 0)
            ::close(fd.fd);
    }
    if (!outcome.settled && !outcome.timedOut) {
        if (WIFEXITED(status))
            outcome.exitStatus = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            outcome.signal = WTERMSIG(status);
    }
    return outcome;
}

// A program run as nobody under limit, with input on its standard input.
inline Outcome exec(const QStringList &program, const QByteArray &input, const Limit &limit, int seconds = 30,
                    const std::function<bool(pid_t)> &idle = {})
{
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0)
        return {};
    QList<QByteArray> arguments;
    for (const QString &argument : program)
        arguments << QFile::encodeName(argument);
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            ::close(fd);
        if (!becomeLimitedNobody(limit))
            ::_exit(125);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (!input.isEmpty() && ::write(in[1], input.constData(), size_t(input.size())) < 0)
        ::perror("write");
    ::close(in[1]);
    return gather(child, out[0], err[0], seconds, idle);
}

// body() run in a forked copy of this process as nobody under limit; what it returns is the report
// (out). The child ends with _exit(0) once body() returns, running no destructors of the parent's.
inline Outcome run(const std::function<QByteArray()> &body, const Limit &limit, int seconds = 60)
{
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        ::close(err[0]);
        ::dup2(err[1], STDERR_FILENO);
        if (!becomeLimitedNobody(limit))
            ::_exit(125);
        const QByteArray report = body();
        for (qsizetype done = 0; done < report.size();) {
            const ssize_t wrote = ::write(out[1], report.constData() + done, size_t(report.size() - done));
            if (wrote <= 0)
                break;
            done += wrote;
        }
        ::_exit(0);
    }
    ::close(out[1]);
    ::close(err[1]);
    return gather(child, out[0], err[0], seconds, {});
}

// An idle() for gather(): true once the process sleeps and has used no processor time for half a
// second (a window that has started and waits for events).
inline std::function<bool(pid_t)> idleForHalfASecond()
{
    struct Seen
    {
        long long cpu = -1;
        QElapsedTimer since;
    };
    auto seen = std::make_shared<Seen>();
    return [seen](pid_t pid) {
        const auto [cpu, state] = cpuAndState(pid);
        if (state != 'S' || cpu != seen->cpu || !seen->since.isValid()) {
            seen->cpu = cpu;
            seen->since.start();
            return false;
        }
        return seen->since.hasExpired(500);
    };
}

} // namespace LimitedChild
