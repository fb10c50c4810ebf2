#pragma once

#include "io/fileerror.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The copies that sync tools leave beside a file when two computers changed it at once: Syncthing's
// "morlixstrings.sync-conflict-20260101-223000-ABCDEFG.txt", others' "conflicted copy" names.
struct ConflictCopy
{
    QString path;
    QString name;
    QDateTime modified;
};

// The regular files of this user in the file's folder whose name begins like the file's (up to its
// last dot), holds "conflict" in any case and ends with the file's suffix, newest first. Links,
// folders and other users' files are never offered.
QList<ConflictCopy> conflictCopiesOf(const QString &fileName);

// Removes a copy once its contents are merged and saved, if it is still this user's regular file.
std::optional<FileError> removeConflictCopy(const ConflictCopy &copy);
