#pragma once

#include <QByteArray>
#include <QString>

namespace Cli {

// Where a command reads and writes: the process's own descriptors, or a test's.
struct Io
{
    int in = 0;
    int out = 1;
    int err = 2;
};

// The longest master password line, in bytes, that is read (without its LF or CR LF).
constexpr qsizetype maxPasswordLineLength = 64 * 1024;

enum class LineRead { Read, TooLong, Failed };

// One line from fd, read in blocks: LF or CR LF is removed, nothing else; the end of input ends the
// last line. Bytes read past the line are given back when fd can seek. The caller wipes line.
LineRead readLine(int fd, QByteArray &line, qsizetype maxLength = maxPasswordLineLength);

// The master password: the first line of io.in when fromStdin, else typed at the terminal with echo
// off, as readpassphrase(3) does it. Returns 0, or the exit status after telling the user why not.
int readMasterPassword(bool fromStdin, const Io &io, QString &password);

} // namespace Cli
