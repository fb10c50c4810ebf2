/*
 * Walks a chain of links one hop at a time, checking each link's owner before moving on to its
 * target. The walk ends at the first path that is no link or cannot be looked at, and the last
 * link passed is kept for danglingLink's message.
 */
#include "io/ownlinks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int maxLinkHops = 40; // as the kernel's own limit

QString readLinkText(const QByteArray &link)
{
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link.constData(), target.data(), size_t(target.size()));
    // readlink adds no terminator, so its returned length decides where the text ends.
    return length < 0 ? QString() : QFile::decodeName(target.first(length));
}

} // namespace

std::variant<LinkEnd, FileError> followOwnLinks(const QString &fileName)
{
    LinkEnd end;
    end.path = QFileInfo(fileName).absoluteFilePath();
    for (int hops = 0;; ++hops) {
        const QByteArray name = QFile::encodeName(end.path);
        struct stat status = {};
        if (::lstat(name.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            return end;
        // Forty links are followed; if the path reached after them is a link too, the walk fails,
        // which also ends a loop.
        if (hops == maxLinkHops)
            return FileError::fromErrno(ELOOP);
        const QString target = readLinkText(name);
        if (status.st_uid != ::geteuid() && status.st_uid != 0) {
            return FileError{FileError::Code::Link,
                             QStringLiteral("%1 is a link owned by another user to %2")
                                     .arg(QDir::cleanPath(end.path), target),
                             {}};
        }
        end.lastLink = end.path;
        end.lastTarget = target;
        // A relative target counts from the link's own folder: "../b/f" in /a/link leads to /b/f.
        // An absolute one replaces the path.
        end.path = QDir::cleanPath(QFileInfo(end.path).absoluteDir().absoluteFilePath(target));
    }
}

FileError danglingLink(const LinkEnd &end)
{
    return {FileError::Code::Link,
            QStringLiteral("%1 is a link to %2, which does not exist")
                    .arg(QDir::cleanPath(end.lastLink), end.lastTarget),
            {}};
}
