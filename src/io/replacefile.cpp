#include "io/replacefile.h"

#include "io/backups.h"
#include "io/ownlinks.h"
#include "io/savelock.h"
#include "io/writeall.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

SaveOutcome failure(const FileError &error)
{
    SaveOutcome outcome;
    outcome.error = error;
    return outcome;
}

// Which sites a user has, and their records, are the user's own: a new file is readable by its
// owner alone, whatever the umask. An existing file keeps the mode its user gave it.
constexpr mode_t newFileMode = 0600;

SaveOutcome replace(const QString &fileName, const ComposeContents &compose, bool readsCurrent, BackUp backUp)
{
    const std::variant<LinkEnd, FileError> followed = followOwnLinks(fileName);
    if (const auto *error = std::get_if<FileError>(&followed))
        return failure(*error);
    const LinkEnd &end = std::get<LinkEnd>(followed);
    const QString target = end.path;
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo(folder).isDir())
        return failure(FileError::fromErrno(ENOENT, folder));

    SaveLock lock(target + QStringLiteral(".lock"));
    if (const std::optional<FileError> error = lock.acquire())
        return failure(*error);

    const QByteArray targetName = QFile::encodeName(target);
    struct stat old = {};
    const bool exists = ::lstat(targetName.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        return failure(FileError::fromErrno(errno));
    // A link that leads nowhere is not made to lead somewhere: whoever made it chose the place.
    if (!exists && !end.lastLink.isEmpty())
        return failure(danglingLink(end));
    if (exists && !S_ISREG(old.st_mode))
        return failure(FileError::notRegular(old.st_mode));
    // A file the user may not write is not replaced, although the folder would allow the rename.
    if (exists && ::faccessat(AT_FDCWD, targetName.constData(), W_OK, AT_EACCESS) != 0)
        return failure(FileError::fromErrno(errno));

    const bool backsUp = exists && backUp == BackUp::Yes;
    const FileContents current = readsCurrent || backsUp ? readRegularFile(target) : FileContents();
    const std::variant<QByteArray, FileError> composed = compose(current);
    if (const auto *refusal = std::get_if<FileError>(&composed)) {
        SaveOutcome outcome = failure(*refusal);
        outcome.version = current.version();
        return outcome;
    }
    const QByteArray &bytes = std::get<QByteArray>(composed);

    // The bytes being replaced, exactly as they are, before anything else is written.
    QString backup;
    if (!backsUp)
        Backups::removeLeftover(target);
    if (backsUp) {
        std::variant<QString, FileError> written = current.error
                ? std::variant<QString, FileError>(*current.error)
                : Backups::write(target, current.bytes, old.st_mode, old.st_uid, old.st_gid);
        if (auto *error = std::get_if<FileError>(&written)) {
            SaveOutcome outcome = failure({FileError::Code::NotBackedUp, error->message,
                                           error->path.isEmpty() ? target : error->path});
            outcome.version = current.version();
            return outcome;
        }
        backup = std::get<QString>(written);
    }

    // Under the lock a leftover temporary is a killed save's: remove it (a link goes, not its target).
    const QString temporary = target + QStringLiteral(".saving");
    const QByteArray temporaryName = QFile::encodeName(temporary);
    struct stat leftover = {};
    if (::lstat(temporaryName.constData(), &leftover) == 0) {
        if (S_ISDIR(leftover.st_mode))
            return failure(FileError::notRegular(leftover.st_mode, temporary));
        if (::unlink(temporaryName.constData()) != 0)
            return failure(FileError::fromErrno(errno, temporary));
    }
    const int fd
            = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return failure(FileError::fromErrno(errno, temporary));

    bool written = writeAll(fd, bytes);
    int error = errno;
    if (written && exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        // Root saving a user's file leaves it the user's; others may at least keep the group.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, uid_t(-1), old.st_gid) != 0) {
            // Not allowed: the file becomes this user's, as any editor's save would make it.
        }
    }
    if (written && ::fchmod(fd, exists ? old.st_mode & 07777 : newFileMode) != 0) {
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
        SaveOutcome outcome
                = failure({FileError::Code::NotWritten, QString::fromLocal8Bit(std::strerror(error)), {}});
        outcome.backup = backup;
        return outcome;
    }
    // The rename itself reaches the disk with the folder.
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    SaveOutcome saved;
    saved.version = FileVersion::of(bytes);
    saved.backup = backup;
    return saved;
}

} // namespace

SaveOutcome replaceFile(const QString &fileName, const ComposeContents &compose, BackUp backUp)
{
    return replace(fileName, compose, true, backUp);
}

SaveOutcome replaceFile(const QString &fileName, const QByteArray &bytes, BackUp backUp)
{
    return replace(
            fileName, [&bytes](const FileContents &) { return std::variant<QByteArray, FileError>(bytes); },
            false, backUp);
}
