#pragma once

#include "io/fileerror.h"
#include "io/fileversion.h"

#include <QByteArray>
#include <QString>

#include <optional>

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

// Never waits: a FIFO, device or directory in the file's place is refused at once. Links are
// followed only as followOwnLinks allows.
FileContents readRegularFile(const QString &fileName);
