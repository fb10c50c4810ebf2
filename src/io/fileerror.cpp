/*
 * Builds errors from an errno value or a file mode; a folder gets the system's own EISDIR text,
 * other kinds a fixed one.
 */
#include "io/fileerror.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

FileError FileError::fromErrno(int error, const QString &path)
{
    return {error == ENOENT ? Code::Missing : Code::System, QString::fromLocal8Bit(std::strerror(error)),
            path};
}

FileError FileError::notRegular(mode_t mode, const QString &path)
{
    return {Code::NotRegular,
            S_ISDIR(mode) ? QString::fromLocal8Bit(std::strerror(EISDIR))
                          : QStringLiteral("Not a regular file"),
            path};
}
