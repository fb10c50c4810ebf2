#include "io/savefile.h"

#include "io/writeall.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Long enough for another window's save of a large file, short enough for a frozen-looking window.
constexpr int lockWaitMs = 3000;
constexpr int maxLinkHops = 40; // as the kernel's own limit

using Code = FileError::Code;

FileError systemError(int error, const QString &path = {})
{
    return {error == ENOENT ? Code::Missing : Code::System, QString::fromLocal8Bit(std::strerror(error)),
            path};
}

FileError notRegular(mode_t mode, const QString &path = {})
{
    return {Code::NotRegular,
            S_ISDIR(mode) ? QString::fromLocal8Bit(std::strerror(EISDIR))
                          : QStringLiteral("Not a regular file"),
            path};
}

SaveOutcome failure(const FileError &error)
{
    SaveOutcome outcome;
    outcome.error = error;
    return outcome;
}

mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Where a chain of links ends, and the last link of the chain, to name it when nothing is there.
struct LinkEnd
{
    QString path;
    QString lastLink; // empty when fileName is no link
    QString lastTarget; // what the last link holds, as written in it
};

QString readLinkText(const QByteArray &link)
{
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link.constData(), target.data(), size_t(target.size()));
    return length < 0 ? QString() : QFile::decodeName(target.first(length));
}

// Follows fileName's links as the kernel's protected_symlinks rule would in a shared folder, at
// every hop: only a link that this user or root owns. Another user's link could point a save or a
// read at any file this user may write or read (their ~/.bashrc, as seen in a 0777 folder).
std::variant<LinkEnd, FileError> followOwnLinks(const QString &fileName)
{
    LinkEnd end;
    end.path = QFileInfo(fileName).absoluteFilePath();
    for (int hops = 0;; ++hops) {
        const QByteArray name = QFile::encodeName(end.path);
        struct stat status = {};
        if (::lstat(name.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            return end; // what is there (or why nothing is) is for the caller to find out
        if (hops == maxLinkHops)
            return systemError(ELOOP);
        const QString target = readLinkText(name);
        if (status.st_uid != ::geteuid() && status.st_uid != 0) {
            return FileError{Code::Link,
                             QStringLiteral("%1 is a link owned by another user to %2")
                                     .arg(QDir::cleanPath(end.path), target),
                             {}};
        }
        end.lastLink = end.path;
        end.lastTarget = target;
        end.path = QDir::cleanPath(QFileInfo(end.path).absoluteDir().absoluteFilePath(target));
    }
}

FileError danglingLink(const LinkEnd &end)
{
    return {Code::Link,
            QStringLiteral("%1 is a link to %2, which does not exist")
                    .arg(QDir::cleanPath(end.lastLink), end.lastTarget),
            {}};
}

// One writer at a time: an flock on "<file>.lock", which the kernel drops when its holder dies,
// however it dies. (QLockFile, killed while making its lock file, leaves one it takes for a live
// holder's for half a minute.) The holder removes the file as it lets go.
class SaveLock
{
public:
    explicit SaveLock(const QString &name) : name(QFile::encodeName(name)) { }
    SaveLock(const SaveLock &) = delete;
    SaveLock &operator=(const SaveLock &) = delete;
    ~SaveLock()
    {
        if (fd >= 0) {
            ::unlink(name.constData());
            ::close(fd);
        }
    }

    // Nothing when the lock is held.
    std::optional<FileError> acquire()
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
                return FileError{Code::Busy, holderDescription(), {}};
            ::usleep(10000);
        }
    }

private:
    // The pid while the lock is held, for a waiting window to name the holder.
    void recordHolder()
    {
        const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
        }
    }

    // Who holds the lock, as the kernel's table of locks tells; it is Morlix when that is the pid
    // Morlix wrote into the file. A stopped window, a foreign program's flock or a pid since reused
    // are told apart, so the user knows what to end.
    QString holderDescription() const
    {
        const int lockFd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat status = {};
        QByteArray recorded(32, '\0');
        if (lockFd < 0 || ::fstat(lockFd, &status) != 0) {
            if (lockFd >= 0)
                ::close(lockFd);
            return QStringLiteral("Another Morlix is saving this file");
        }
        const ssize_t got = ::read(lockFd, recorded.data(), size_t(recorded.size()));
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

    // The pid of the process holding an flock on the file, from /proc/locks; 0 when not found.
    static qint64 flockHolder(const struct stat &lockFile)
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

    static QString programName(qint64 pid)
    {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (!comm.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(comm.readAll().trimmed());
    }

    FileError fail(int error)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        return systemError(error, QFile::decodeName(name));
    }

    QByteArray name;
    int fd = -1;
};

} // namespace

FileVersion FileVersion::missing()
{
    FileVersion version;
    version.kind = Kind::Missing;
    return version;
}

FileVersion FileVersion::of(const QByteArray &bytes)
{
    FileVersion version;
    version.kind = Kind::Contents;
    version.bytes = bytes;
    return version;
}

FileVersion FileVersion::unknown()
{
    return {};
}

bool FileVersion::matches(const FileVersion &other) const
{
    return kind != Kind::Unknown && kind == other.kind && bytes == other.bytes;
}

FileVersion FileContents::version() const
{
    if (missing())
        return FileVersion::missing();
    return error ? FileVersion::unknown() : FileVersion::of(bytes);
}

FileContents readRegularFile(const QString &fileName)
{
    FileContents outcome;
    const std::variant<LinkEnd, FileError> followed = followOwnLinks(fileName);
    if (const auto *error = std::get_if<FileError>(&followed)) {
        outcome.error = *error;
        return outcome;
    }
    const QByteArray name = QFile::encodeName(std::get<LinkEnd>(followed).path);
    struct stat status = {};
    if (::lstat(name.constData(), &status) != 0) {
        outcome.error = systemError(errno);
        return outcome;
    }
    if (!S_ISREG(status.st_mode)) {
        outcome.error = notRegular(status.st_mode);
        return outcome;
    }
    // Non-blocking, not through a link, and checked again: the name may have been swapped for a
    // FIFO or a link since the lstat.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        outcome.error = systemError(errno);
        return outcome;
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        outcome.error = notRegular(status.st_mode);
        ::close(fd);
        return outcome;
    }
    outcome.bytes.reserve(qsizetype(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            outcome.error = systemError(errno);
            outcome.bytes.clear();
            break;
        }
        if (got == 0)
            break;
        outcome.bytes.append(buffer, got);
    }
    ::close(fd);
    return outcome;
}

namespace {

SaveOutcome replace(const QString &fileName, const ComposeContents &compose, bool readsCurrent)
{
    const std::variant<LinkEnd, FileError> followed = followOwnLinks(fileName);
    if (const auto *error = std::get_if<FileError>(&followed))
        return failure(*error);
    const LinkEnd &end = std::get<LinkEnd>(followed);
    const QString target = end.path;
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo(folder).isDir())
        return failure(systemError(ENOENT, folder));

    SaveLock lock(target + QStringLiteral(".lock"));
    if (const std::optional<FileError> error = lock.acquire())
        return failure(*error);

    const QByteArray targetName = QFile::encodeName(target);
    struct stat old = {};
    const bool exists = ::lstat(targetName.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        return failure(systemError(errno));
    // A link that leads nowhere is not made to lead somewhere: whoever made it chose the place.
    if (!exists && !end.lastLink.isEmpty())
        return failure(danglingLink(end));
    if (exists && !S_ISREG(old.st_mode))
        return failure(notRegular(old.st_mode));
    // A file the user may not write is not replaced, although the folder would allow the rename.
    if (exists && ::faccessat(AT_FDCWD, targetName.constData(), W_OK, AT_EACCESS) != 0)
        return failure(systemError(errno));

    const FileContents current = readsCurrent ? readRegularFile(target) : FileContents();
    const std::variant<QByteArray, FileError> composed = compose(current);
    if (const auto *refusal = std::get_if<FileError>(&composed)) {
        SaveOutcome outcome = failure(*refusal);
        outcome.version = current.version();
        return outcome;
    }
    const QByteArray &bytes = std::get<QByteArray>(composed);

    // Under the lock a leftover temporary is a killed save's: remove it (a link goes, not its target).
    const QString temporary = target + QStringLiteral(".saving");
    const QByteArray temporaryName = QFile::encodeName(temporary);
    struct stat leftover = {};
    if (::lstat(temporaryName.constData(), &leftover) == 0) {
        if (S_ISDIR(leftover.st_mode))
            return failure(notRegular(leftover.st_mode, temporary));
        if (::unlink(temporaryName.constData()) != 0)
            return failure(systemError(errno, temporary));
    }
    const int fd
            = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return failure(systemError(errno, temporary));

    bool written = writeAll(fd, bytes);
    int error = errno;
    if (written && exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        // Root saving a user's file leaves it the user's; others may at least keep the group.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, uid_t(-1), old.st_gid) != 0) {
            // Not allowed: the file becomes this user's, as any editor's save would make it.
        }
    }
    if (written && ::fchmod(fd, exists ? old.st_mode & 07777 : newFileMode()) != 0) {
        written = false;
        error = errno;
    }
    if (written && ::fsync(fd) != 0) {
        written = false;
        error = errno;
    }
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written || std::rename(temporaryName.constData(), targetName.constData()) != 0) {
        if (written)
            error = errno;
        ::unlink(temporaryName.constData());
        return failure({Code::NotWritten, QString::fromLocal8Bit(std::strerror(error)), {}});
    }
    // The rename itself reaches the disk with the folder.
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    SaveOutcome saved;
    saved.version = FileVersion::of(bytes);
    return saved;
}

} // namespace

SaveOutcome replaceFile(const QString &fileName, const ComposeContents &compose)
{
    return replace(fileName, compose, true);
}

SaveOutcome replaceFile(const QString &fileName, const QByteArray &bytes)
{
    return replace(
            fileName, [&bytes](const FileContents &) { return std::variant<QByteArray, FileError>(bytes); },
            false);
}
