#pragma once

#include "io/filecontents.h"
#include "io/fileerror.h"
#include "io/fileversion.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

struct SaveOutcome
{
    std::optional<FileError> error; // none when saved
    FileVersion version; // what the file holds now: the bytes saved, or those not replaced
    QString backup; // the numbered backup of the replaced bytes, when one was written

    bool saved() const { return !error; }
};

// Makes the new contents from what the file holds now, or refuses (a code that asksToReplace()),
// which leaves the file alone.
// Whether the bytes being replaced are first kept as the file's next numbered backup (io/backups).
enum class BackUp { No, Yes };

using ComposeContents = std::function<std::variant<QByteArray, FileError>(const FileContents &current)>;

// Replaces fileName, or the file at the end of its chain of links, so that the links stay. One
// writer at a time: a lock beside the file is held from reading the old contents to the rename.
// The bytes go to "<file>.saving", created afresh with mode 0600 (a leftover of that name is
// removed, never written through), get the old file's mode and owner (a new file stays 0600, the
// owner's alone), reach the disk, and only then take the file's place. A failure at any point leaves
// the previous file whole. With BackUp::Yes an existing file's bytes are first copied, under the
// lock, to its next numbered backup; a backup that cannot be written stops the save
// (Code::NotBackedUp), so nothing is replaced unkept.
SaveOutcome replaceFile(const QString &fileName, const ComposeContents &compose, BackUp backUp = BackUp::No);
SaveOutcome replaceFile(const QString &fileName, const QByteArray &bytes, BackUp backUp = BackUp::No);
