#pragma once

#include <QString>

#include <sys/types.h>

// Why a file could not be read or saved. Code says what happened, for the caller to branch on;
// message is what the user reads (the system's words, or the file's problem), never compared.
struct FileError
{
    enum class Code {
        Missing, // there is no such file, or no folder for it
        NotRegular, // a folder, FIFO or device stands in its place
        Link, // a link Morlix does not follow: another user's, or one leading nowhere when saving
        System, // the system refused to open, read or lock it
        Busy, // another Morlix is saving it
        NotWritten, // it was opened, but the new bytes could not be written or put in its place
        Changed, // it no longer holds the bytes this save was told to replace
        Malformed, // it holds what cannot be read whole (a zero byte, values no save writes)
        NotBackedUp, // the backup before replacing it could not be made, so it was not replaced
    };

    Code code = Code::System;
    QString message;
    QString path; // the file that failed, when it is not the one being read or saved

    // The save stopped before writing because of what the file holds: replacing it is the user's choice.
    bool asksToReplace() const { return code == Code::Changed || code == Code::Malformed; }

    // The system's refusal, errno error, in its own words: Missing for ENOENT, else System.
    static FileError fromErrno(int error, const QString &path = {});
    // A folder, FIFO or device of this st_mode where a regular file belongs.
    static FileError notRegular(mode_t mode, const QString &path = {});
};
