#include "cli/output.h"

#include "io/writeall.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace Cli {

void say(const Io &io, const QString &message)
{
    // Nothing is left to tell the user when standard error itself fails.
    writeAll(io.err, (QStringLiteral("morlix-cli: ") + message + QLatin1Char('\n')).toUtf8());
}

int writeOutput(const Io &io, QByteArrayView bytes)
{
    // Written straight to the descriptor, unbuffered, so a full disk shows here and not at exit.
    if (writeAll(io.out, bytes))
        return exitOk;
    say(io,
        QStringLiteral("cannot write to standard output: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno))));
    return exitIoError;
}

namespace {

QString hexEscape(unsigned value)
{
    return QStringLiteral("\\x%1").arg(value, 2, 16, QLatin1Char('0'));
}

} // namespace

QString escapeControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            out += hexEscape(u);
        else
            out += c;
    }
    return out;
}

QString quoted(const QString &text)
{
    return QLatin1Char('\'') + escapeControls(text) + QLatin1Char('\'');
}

QString escapeBytes(QByteArrayView bytes)
{
    QString out;
    for (char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        if (b >= 0x20 && b < 0x7F)
            out += QLatin1Char(char(b));
        else
            out += hexEscape(b);
    }
    return out;
}

} // namespace Cli
