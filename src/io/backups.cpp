#include "io/backups.h"

#include "io/filecontents.h"
#include "io/ownlinks.h"
#include "io/savelock.h"
#include "io/writeall.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Backups {

namespace {

// Every entry of the folder that has a backup's name, whatever it is, with its number.
QList<std::pair<QString, quint64>> numberedNames(const QString &folder, const QString &fileName)
{
    QList<std::pair<QString, quint64>> names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (const quint64 number = numberIn(name, fileName))
            names.append({name, number});
    }
    ::closedir(dir);
    return names;
}

bool ownRegularFile(const QByteArray &path, struct stat &status)
{
    return ::lstat(path.constData(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid();
}

QString backingUpPath(const QString &filePath)
{
    return filePath + QStringLiteral(".backing-up");
}

QString backupName(const QString &filePath, quint64 number)
{
    return filePath + QStringLiteral(".~%1~").arg(number);
}

// Gives temporary the name of a backup unless something has that name already.
int renameNoReplace(const QByteArray &temporary, const QByteArray &name)
{
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without RENAME_NOREPLACE: a hard link refuses an existing name as well.
    if (::link(temporary.constData(), name.constData()) != 0)
        return errno;
    ::unlink(temporary.constData());
    return 0;
}

void removeOldest(const QString &fileName, qsizetype keeping)
{
    const QList<Backup> backups = of(fileName);
    for (qsizetype i = keeping; i < backups.size(); ++i) {
        const QByteArray path = QFile::encodeName(backups[i].path);
        struct stat status = {};
        // Looked at again right before: only ever a regular file of this user, never through a link.
        if (ownRegularFile(path, status))
            ::unlink(path.constData());
    }
}

} // namespace

quint64 numberIn(const QString &name, const QString &fileName)
{
    const QString prefix = fileName + QStringLiteral(".~");
    if (!name.startsWith(prefix) || !name.endsWith(QLatin1Char('~')) || name.size() < prefix.size() + 2)
        return 0;
    const QStringView digits = QStringView(name).sliced(prefix.size(), name.size() - prefix.size() - 1);
    if (digits.front() == QLatin1Char('0'))
        return 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    const quint64 number = digits.toULongLong(&ok);
    return ok ? number : 0;
}

QList<Backup> of(const QString &fileName)
{
    // Beside the file a save replaces: the end of the links a save follows.
    const std::variant<LinkEnd, FileError> followed = followOwnLinks(fileName);
    if (std::holds_alternative<FileError>(followed))
        return {};
    const QFileInfo file(std::get<LinkEnd>(followed).path);
    const QString folder = file.absolutePath();
    QList<Backup> backups;
    for (const auto &[name, number] : numberedNames(folder, file.fileName())) {
        const QString path = folder + QLatin1Char('/') + name;
        struct stat status = {};
        if (!ownRegularFile(QFile::encodeName(path), status))
            continue;
        const qint64 ms = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
        backups.append({path, number, QDateTime::fromMSecsSinceEpoch(ms)});
    }
    std::sort(backups.begin(), backups.end(),
              [](const Backup &a, const Backup &b) { return a.number > b.number; });
    return backups;
}

std::variant<QString, FileError> write(const QString &fileName, const QByteArray &bytes, mode_t mode,
                                       uid_t owner, gid_t group)
{
    const QFileInfo file(fileName);
    const QString filePath = file.absoluteFilePath();
    const QList<Backup> existing = of(filePath);
    if (!existing.isEmpty()) {
        const FileContents newest = readRegularFile(existing.first().path);
        if (!newest.error && newest.bytes == bytes)
            return existing.first().path;
    }

    // A killed backup's leftover goes first (a link goes, not its target), as a save's does.
    const QString temporary = backingUpPath(filePath);
    const QByteArray temporaryName = QFile::encodeName(temporary);
    struct stat leftover = {};
    if (::lstat(temporaryName.constData(), &leftover) == 0) {
        if (S_ISDIR(leftover.st_mode))
            return FileError::notRegular(leftover.st_mode, temporary);
        if (::unlink(temporaryName.constData()) != 0)
            return FileError::fromErrno(errno, temporary);
    }
    // Created for this user alone; the file's own mode only once the bytes are in.
    const int fd
            = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return FileError::fromErrno(errno, temporary);
    bool written = writeAll(fd, bytes);
    // Root backing up a user's file leaves the backup the user's, as the save leaves the file.
    if (written && (owner != ::geteuid() || group != ::getegid()) && ::fchown(fd, owner, group) != 0
        && ::fchown(fd, uid_t(-1), group) != 0) {
        // Not allowed: the backup is this user's, as the saved file becomes.
    }
    written = written && ::fchmod(fd, mode & 07777) == 0 && ::fsync(fd) == 0;
    int error = errno; // the failure's, when there was one
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temporaryName.constData());
        return FileError{FileError::Code::NotWritten, FileError::fromErrno(error).message, temporary};
    }

    // Room for the new one first, so that a kill at any point leaves no more than kept.
    removeOldest(filePath, kept - 1);
    quint64 highest = 0;
    for (const auto &entry : numberedNames(file.absolutePath(), file.fileName()))
        highest = std::max(highest, entry.second);
    // One above the highest name of any kind; a name taken meanwhile moves it one further.
    QString name;
    for (quint64 number = highest + 1;; ++number) {
        name = backupName(filePath, number);
        const int failed = renameNoReplace(temporaryName, QFile::encodeName(name));
        if (failed == 0)
            break;
        if (failed != EEXIST || number > highest + 100) {
            ::unlink(temporaryName.constData());
            return FileError::fromErrno(failed, name);
        }
    }
    const int folderFd
            = ::open(QFile::encodeName(file.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return name;
}

std::variant<QString, FileError> keepSaved(const QString &fileName, const QByteArray &bytes,
                                           const QString &replacing)
{
    const std::variant<LinkEnd, FileError> followed = followOwnLinks(fileName);
    if (const auto *error = std::get_if<FileError>(&followed))
        return *error;
    const QString target = std::get<LinkEnd>(followed).path;
    SaveLock lock(target + QStringLiteral(".lock"));
    if (const std::optional<FileError> error = lock.acquire())
        return *error;
    struct stat status = {};
    if (::lstat(QFile::encodeName(target).constData(), &status) != 0)
        return FileError::fromErrno(errno, target);
    const FileContents current = readRegularFile(target);
    if (current.error)
        return *current.error;
    if (current.bytes != bytes)
        return FileError{FileError::Code::Changed, QStringLiteral("The file changed since it was saved."),
                         target};
    // The session's earlier copy goes first, so that it does not take the place of an older backup
    // among the kept; the file itself holds all it held meanwhile. Being the newest, its number is
    // the one the new copy takes.
    const QList<Backup> before = of(target);
    if (!replacing.isEmpty() && !before.isEmpty() && before.first().path == replacing) {
        const FileContents old = readRegularFile(replacing);
        if (!old.error && old.bytes == bytes)
            return replacing;
        const QByteArray oldName = QFile::encodeName(replacing);
        struct stat oldStatus = {};
        if (ownRegularFile(oldName, oldStatus))
            ::unlink(oldName.constData());
    }
    return write(target, bytes, status.st_mode, status.st_uid, status.st_gid);
}

void removeLeftover(const QString &fileName)
{
    const QByteArray name = QFile::encodeName(backingUpPath(QFileInfo(fileName).absoluteFilePath()));
    struct stat leftover = {};
    if (::lstat(name.constData(), &leftover) == 0 && !S_ISDIR(leftover.st_mode))
        ::unlink(name.constData());
}

} // namespace Backups
