/*
 * Finds the copies beside a file by matching names against its stem and suffix, and deletes one on
 * request. The listing checks names first, so only matching entries cost a stat. Deletion trusts
 * none of that earlier result: it looks at the path again, since time may have passed between the
 * two calls.
 */
#include "io/conflictcopies.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether the entry is this user's regular file, looked at without following a link.
bool ownRegularFile(int folder, const char *name, struct stat &info)
{
    return fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)
            && info.st_uid == geteuid();
}

} // namespace

QList<ConflictCopy> conflictCopiesOf(const QString &fileName)
{
    const QFileInfo file(fileName);
    const QString name = file.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot starts no suffix: "notes.txt" splits into "notes" and ".txt", while ".profile"
    // is all stem with an empty suffix.
    const QString stem = dot > 0 ? name.first(dot) : name;
    const QString suffix = dot > 0 ? name.sliced(dot) : QString();

    QList<ConflictCopy> copies;
    DIR *dir = opendir(QFile::encodeName(file.absolutePath()).constData());
    if (!dir)
        return copies;
    // This descriptor belongs to dir, so closedir ends it too and it must not be closed
    // separately.
    const int folder = dirfd(dir);
    while (const dirent *entry = readdir(dir)) {
        const QString entryName = QFile::decodeName(entry->d_name);
        // The size test keeps stem and suffix from overlapping, which would give sliced a negative
        // length: for "a.b.b", the entry "a.b" starts with "a.b" and ends with ".b", yet is 3 long
        // where 5 are needed.
        if (entryName == name || !entryName.startsWith(stem) || !entryName.endsWith(suffix)
            || entryName.size() < stem.size() + suffix.size()
            || !QStringView(entryName)
                        .sliced(stem.size(), entryName.size() - stem.size() - suffix.size())
                        .contains(QLatin1String("conflict"), Qt::CaseInsensitive))
            continue;
        struct stat info
        {
        };
        if (!ownRegularFile(folder, entry->d_name, info))
            continue;
        copies << ConflictCopy{file.absolutePath() + QLatin1Char('/') + entryName, entryName,
                               QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec)};
    }
    closedir(dir);
    // Times are whole seconds, so copies made within the same second tie; the name then gives them
    // a fixed order.
    std::sort(copies.begin(), copies.end(), [](const ConflictCopy &a, const ConflictCopy &b) {
        return a.modified != b.modified ? a.modified > b.modified : a.name < b.name;
    });
    return copies;
}

std::optional<FileError> removeConflictCopy(const ConflictCopy &copy)
{
    struct stat info
    {
    };
    const QByteArray path = QFile::encodeName(copy.path);
    if (fstatat(AT_FDCWD, path.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        // Kept at once, because building the message may change errno.
        const int error = errno;
        return FileError{error == ENOENT ? FileError::Code::Missing : FileError::Code::System,
                         QString::fromLocal8Bit(std::strerror(error)), copy.path};
    }
    // It may have been replaced since it was offered.
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        return FileError{FileError::Code::NotRegular,
                         QStringLiteral("It is no longer a file of yours, so Morlix leaves it alone."),
                         copy.path};
    }
    if (unlink(path.constData()) != 0)
        return FileError{FileError::Code::System, QString::fromLocal8Bit(std::strerror(errno)), copy.path};
    return std::nullopt;
}
