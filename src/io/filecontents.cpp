/*
 * Reads a file into memory in one pass and turns the result into a version for later comparison.
 * Links are resolved first, then the end of the chain is checked by name, opened, and checked
 * again through the descriptor. Each failure is returned in the outcome's error, with no bytes
 * beside it.
 */
#include "io/filecontents.h"

#include "io/ownlinks.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileVersion FileContents::version() const
{
    if (missing())
        return FileVersion::missing();
    // An empty file read without error is still a known version with no bytes, distinct from a
    // missing one.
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
        outcome.error = FileError::fromErrno(errno);
        return outcome;
    }
    if (!S_ISREG(status.st_mode)) {
        outcome.error = FileError::notRegular(status.st_mode);
        return outcome;
    }
    // Non-blocking, not through a link, and checked again: the name may have been swapped for a
    // FIFO or a link since the lstat.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        outcome.error = FileError::fromErrno(errno);
        return outcome;
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        outcome.error = FileError::notRegular(status.st_mode);
        ::close(fd);
        return outcome;
    }
    // Only a hint that spares reallocations: the loop reads until end of file, so a file that has
    // grown since is still taken to its end.
    outcome.bytes.reserve(qsizetype(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            outcome.error = FileError::fromErrno(errno);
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
