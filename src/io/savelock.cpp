#include "io/savelock.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Long enough for another window's save of a large file, short enough for a frozen-looking window.
constexpr int lockWaitMs = 3000;

// The pid of the process holding an flock on the file, from /proc/locks; 0 when not found.
qint64 flockHolder(const struct stat &lockFile)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    // "1: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF": the device in hex, major:minor.
    const QByteArray device = QByteArray::number(uint(major(lockFile.st_dev)), 16).rightJustified(2, '0')
            + ':' + QByteArray::number(uint(minor(lockFile.st_dev)), 16).rightJustified(2, '0') + ':'
            + QByteArray::number(quint64(lockFile.st_ino));
    // Read whole: files in /proc report a size of 0, so atEnd() would be true at once.
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields[1] == "FLOCK" && fields[5] == device)
            return fields[4].toLongLong();
    }
    return 0;
}

QString programName(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll().trimmed());
}

} // namespace

SaveLock::SaveLock(const QString &name) : name(QFile::encodeName(name)) { }

SaveLock::~SaveLock()
{
    if (fd >= 0) {
        ::unlink(name.constData());
        ::close(fd);
    }
}

std::optional<FileError> SaveLock::acquire()
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // Readable by all: it holds only the holder's pid, which others' boxes name.
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        struct stat opened = {};
        if (fd < 0 && errno == ELOOP) { // a link in its place was not made by a save
            if (::unlink(name.constData()) != 0)
                return fail(errno);
            continue;
        }
        if (fd < 0 || ::fstat(fd, &opened) != 0)
            return fail(errno);
        if (!S_ISREG(opened.st_mode)) {
            ::close(fd);
            fd = -1;
            if (::unlink(name.constData()) != 0)
                return fail(errno);
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The previous holder may have removed the name after this open: lock what it names now.
            struct stat named = {};
            if (::stat(name.constData(), &named) == 0 && named.st_ino == opened.st_ino
                && named.st_dev == opened.st_dev) {
                recordHolder();
                return std::nullopt;
            }
        } else if (errno != EWOULDBLOCK) {
            return fail(errno);
        }
        ::close(fd);
        fd = -1;
        if (waited.elapsed() >= lockWaitMs)
            return FileError{FileError::Code::Busy, holderDescription(), {}};
        ::usleep(10000);
    }
}

// The pid while the lock is held, for a waiting window to name the holder.
void SaveLock::recordHolder()
{
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
    }
}

// Who holds the lock, as the kernel's table of locks tells; it is Morlix when that is the pid
// Morlix wrote into the file. A stopped window, a foreign program's flock or a pid since reused
// are told apart, so the user knows what to end.
QString SaveLock::holderDescription() const
{
    struct stat status = {};
    if (::lstat(name.constData(), &status) != 0)
        return QStringLiteral("Another Morlix is saving this file");
    // Unreadable (another user's, from before locks held a pid): the kernel's table still tells.
    QByteArray recorded(32, '\0');
    const int lockFd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const ssize_t got = lockFd < 0 ? 0 : ::read(lockFd, recorded.data(), size_t(recorded.size()));
    if (lockFd >= 0)
        ::close(lockFd);
    recorded.truncate(qMax<ssize_t>(got, 0));
    bool recordedOk = false;
    const qint64 recordedPid = recorded.trimmed().toLongLong(&recordedOk);

    const qint64 holder = flockHolder(status);
    const qint64 pid = holder > 0 ? holder : recordedOk ? recordedPid : 0;
    const QString program = pid > 0 ? programName(pid) : QString();
    if (pid > 0 && recordedOk && pid == recordedPid && !program.isEmpty())
        return QStringLiteral("Another Morlix is saving this file (held by process %1, %2)")
                .arg(pid)
                .arg(program);
    if (holder > 0 && !program.isEmpty())
        return QStringLiteral("The file is locked by process %1, %2, which is not Morlix")
                .arg(holder)
                .arg(program);
    return QStringLiteral("The file is locked by a program that is not Morlix");
}

FileError SaveLock::fail(int error)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    return FileError::fromErrno(error, QFile::decodeName(name));
}
