#pragma once

#include "io/fileerror.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

// What a file held when it was read or written, to notice later that someone else changed it. It
// keeps the bytes themselves (shared, not copied): comparing them costs less than hashing them.
class FileVersion
{
public:
    static FileVersion missing();
    static FileVersion of(const QByteArray &bytes);
    // A file that could not be read whole: it matches no version, not even its own.
    static FileVersion unknown();

    bool isKnown() const { return kind != Kind::Unknown; }
    // The bytes of a file that was read or written whole; empty otherwise.
    QByteArray contents() const { return bytes; }
    bool matches(const FileVersion &other) const;

private:
    enum class Kind { Missing, Contents, Unknown };
    Kind kind = Kind::Unknown;
    QByteArray bytes;
};

// A file read whole, or why it was not.
struct FileContents
{
    QByteArray bytes; // empty unless the file was read whole
    std::optional<FileError> error; // Code::Missing when there is no such file

    bool missing() const { return error && error->code == FileError::Code::Missing; }
    // A problem beyond a missing file.
    bool unreadable() const { return error && !missing(); }
    FileVersion version() const;
};

// Never waits: a FIFO, device or directory in the file's place is refused at once.
FileContents readRegularFile(const QString &fileName);

struct SaveOutcome
{
    std::optional<FileError> error; // none when saved
    FileVersion version; // what the file holds now: the bytes saved, or those not replaced

    bool saved() const { return !error; }
};

// Makes the new contents from what the file holds now, or refuses (a code that asksToReplace()),
// which leaves the file alone.
using ComposeContents = std::function<std::variant<QByteArray, FileError>(const FileContents &current)>;

// Replaces fileName, or the file at the end of its chain of links, so that the links stay. One
// writer at a time: a lock beside the file is held from reading the old contents to the rename.
// The bytes go to "<file>.saving", created afresh with mode 0600 (a leftover of that name is
// removed, never written through), get the old file's mode and owner, reach the disk, and only then
// take the file's place. A failure at any point leaves the previous file whole.
SaveOutcome replaceFile(const QString &fileName, const ComposeContents &compose);
SaveOutcome replaceFile(const QString &fileName, const QByteArray &bytes);
