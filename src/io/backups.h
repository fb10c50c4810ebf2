#pragma once

#include "io/fileerror.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <sys/types.h>

#include <variant>

// Numbered backups beside a file, named as GNU cp --backup=numbered names them: "NAME.~1~",
// "NAME.~2~", ..., each new one numbered one above the highest name of that form in the folder.
namespace Backups {

// How many backups of each file are kept; older ones are removed as a new one is written.
constexpr int kept = 10;

struct Backup
{
    QString path;
    quint64 number = 0;
    QDateTime written; // when the backup was made
};

// The number in name when it is exactly "<fileName>.~N~" (N a decimal without leading zeros,
// above 0); 0 otherwise.
quint64 numberIn(const QString &name, const QString &fileName);

// This user's regular files with a backup's name beside fileName (beside the end of its links, as
// a save follows them), newest (highest number) first.
// Links, folders and other users' files of such a name are never taken for backups.
QList<Backup> of(const QString &fileName);

// Writes bytes, with the mode and (where allowed) the owner of the file they came from, as the next
// numbered backup of fileName, and removes the backups beyond the newest kept. Meant for a saver
// that holds the file's save lock. The backup is whole or absent, also when the process is killed
// meanwhile; the path written, or why nothing was. When the newest backup holds these very bytes,
// nothing is written and its path is the answer: two backups in a row never hold the same.
std::variant<QString, FileError> write(const QString &fileName, const QByteArray &bytes, mode_t mode,
                                       uid_t owner, gid_t group);

// After a save: bytes, which fileName holds now, become its newest backup, under the file's save
// lock and with its mode and owner, unless the file holds other bytes by now. A backup holds a file
// as it was before a save, so what a save wrote is in none until the next save; this keeps it
// where the next writer cannot take it away unkept (an older build that makes no backups).
// replacing, a copy kept so by an earlier save of the same session, goes once the new one is in,
// when it was the newest: a session keeps one such copy. The path written, or why nothing was.
std::variant<QString, FileError> keepSaved(const QString &fileName, const QByteArray &bytes,
                                           const QString &replacing);

// Removes what a killed backup of fileName left (not a folder, and a link goes, not its target); for
// saves that make no backup, under the save lock.
void removeLeftover(const QString &fileName);

} // namespace Backups
