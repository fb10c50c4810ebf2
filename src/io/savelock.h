#pragma once

#include "io/fileerror.h"

#include <QByteArray>
#include <QString>

#include <optional>

// One writer at a time: an flock on "<file>.lock", which the kernel drops when its holder dies,
// however it dies. (QLockFile, killed while making its lock file, leaves one it takes for a live
// holder's for half a minute.) The holder removes the file as it lets go.
class SaveLock
{
public:
    explicit SaveLock(const QString &name);
    SaveLock(const SaveLock &) = delete;
    SaveLock &operator=(const SaveLock &) = delete;
    ~SaveLock();

    // Waits up to 3 s for another holder to let go. Nothing when the lock is held; Code::Busy,
    // naming the holder, when it stays taken.
    std::optional<FileError> acquire();

private:
    void recordHolder();
    QString holderDescription() const;
    FileError fail(int error);

    QByteArray name;
    int fd = -1;
};
