#pragma once

#include "cli/passwordinput.h"

#include <QByteArrayView>
#include <QString>

namespace Cli {

constexpr int exitOk = 0;
constexpr int exitRefused = 2;
constexpr int exitUsage = 64; // EX_USAGE
constexpr int exitNoInput = 66; // EX_NOINPUT
constexpr int exitIoError = 74; // EX_IOERR

// "morlix-cli: message" on io.err.
void say(const Io &io, const QString &message);

// Writes bytes to io.out; on failure tells why and returns exitIoError, else exitOk.
int writeOutput(const Io &io, QByteArrayView bytes);

// Text for a terminal: C0 controls, DEL and C1 controls as \xHH, so a name cannot move the cursor,
// retitle the window or start an escape sequence.
QString escapeControls(const QString &text);

// A name or value in a message: between single quotes, its controls escaped.
QString quoted(const QString &text);

// Bytes that may not be UTF-8, for a message: printable ASCII as it is, every other byte as \xHH.
QString escapeBytes(QByteArrayView bytes);

} // namespace Cli
