#include "cli/passwordinput.h"

#include "cli/arguments.h"
#include "cli/output.h"
#include "io/utf8.h"
#include "secure/wipe.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <termios.h>
#include <unistd.h>

namespace Cli {

LineRead readLine(int fd, QByteArray &line, qsizetype maxLength)
{
    // Room for the longest line, its CR LF and nothing more: a longer one is refused, not grown.
    line.resize(maxLength + 2);
    line.fill('\0');
    qsizetype filled = 0;
    qsizetype end = -1;
    while (end < 0 && filled < line.size()) {
        const ssize_t got = read(fd, line.data() + filled, size_t(line.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            wipe(line);
            return LineRead::Failed;
        }
        if (got == 0)
            break;
        const char *newline
                = static_cast<const char *>(std::memchr(line.constData() + filled, '\n', size_t(got)));
        filled += got;
        if (newline)
            end = newline - line.constData();
    }
    if (end >= 0 && end + 1 < filled)
        lseek(fd, off_t(end + 1 - filled), SEEK_CUR); // a pipe or terminal cannot seek; nothing is lost there
    qsizetype length = end >= 0 ? end : filled;
    // CR LF, or a CR that ends the input, is a line end; a CR inside the line is the password's.
    if (length > 0 && line[length - 1] == '\r')
        --length;
    if (length > maxLength) {
        wipe(line);
        return LineRead::TooLong;
    }
    std::memset(line.data() + length, 0, size_t(line.size() - length));
    line.truncate(length);
    return LineRead::Read;
}

namespace {

// What the signal handlers need, set before they are installed.
int terminalFd = -1;
termios savedTerminal;
termios quietTerminal;
const char prompt[] = "Master password: ";

constexpr int promptSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU};
struct sigaction previousActions[std::size(promptSignals)];
bool installed[std::size(promptSignals)];

bool showsPrompt = true; // not when the terminal is standard input, named by --password-stdin

void writePrompt()
{
    if (showsPrompt) {
        [[maybe_unused]] const ssize_t written = write(terminalFd, prompt, sizeof prompt - 1);
    }
}

void restoreTerminalThenTakeSignal(int signal);

struct sigaction promptAction()
{
    struct sigaction action
    {
    };
    action.sa_handler = restoreTerminalThenTakeSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int s : promptSignals)
        sigaddset(&action.sa_mask,
                  s); // one at a time; SIGTTOU blocked lets tcsetattr work from the background
    return action;
}

// The terminal gets its echo back before the signal takes effect: the program ends as the signal
// would end it, or stops; when it is continued, echo goes off again and the prompt is shown again
// (the terminal dropped the half-typed line when it sent the stop).
void restoreTerminalThenTakeSignal(int signal)
{
    const int savedErrno = errno;
    tcsetattr(terminalFd, TCSANOW, &savedTerminal);
    struct sigaction byDefault
    {
    };
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    raise(signal); // pending while this handler runs; taken when unblocked
    sigprocmask(SIG_UNBLOCK, &only, nullptr);

    const struct sigaction again = promptAction();
    sigaction(signal, &again, nullptr);
    tcsetattr(terminalFd, TCSAFLUSH, &quietTerminal);
    writePrompt();
    errno = savedErrno;
}

void installPromptHandlers()
{
    const struct sigaction action = promptAction();
    for (size_t i = 0; i < std::size(promptSignals); ++i) {
        installed[i] = false;
        if (sigaction(promptSignals[i], nullptr, &previousActions[i]) != 0)
            continue;
        // A signal the caller ignores (nohup, a background job) stays ignored.
        if (!(previousActions[i].sa_flags & SA_SIGINFO) && previousActions[i].sa_handler == SIG_IGN)
            continue;
        installed[i] = sigaction(promptSignals[i], &action, nullptr) == 0;
    }
}

void restorePromptHandlers()
{
    for (size_t i = 0; i < std::size(promptSignals); ++i) {
        if (installed[i])
            sigaction(promptSignals[i], &previousActions[i], nullptr);
    }
}

// Saves the state of the terminal at fd; false when fd is no terminal.
bool takeTerminal(int fd)
{
    if (tcgetattr(fd, &savedTerminal) != 0)
        return false;
    terminalFd = fd;
    quietTerminal = savedTerminal;
    quietTerminal.c_lflag &= ~tcflag_t(ECHO);
    quietTerminal.c_lflag |= ECHONL;
    return true;
}

// Opens the terminal and saves its state; false when there is none to talk to.
bool openTerminal()
{
    const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    if (!takeTerminal(fd)) {
        close(fd);
        return false;
    }
    showsPrompt = true;
    return true;
}

// Reads the line from the terminal with echo off, and gives the terminal back as it was; closes it
// when it was opened here. Without a prompt (standard input is the terminal) the user is told on
// standard error why nothing appears.
LineRead readFromTerminal(QByteArray &line, bool opened, const Io &io)
{
    installPromptHandlers();
    // Echo goes off before the prompt or the note shows, so nothing typed after either is echoed or
    // flushed.
    tcsetattr(terminalFd, TCSAFLUSH, &quietTerminal);
    if (showsPrompt)
        writePrompt();
    else
        say(io, QStringLiteral("standard input is a terminal: type the master password; it is not shown"));
    const LineRead read = readLine(terminalFd, line);
    const int readErrno = errno;
    tcsetattr(terminalFd, TCSANOW, &savedTerminal);
    restorePromptHandlers();
    if (opened)
        close(terminalFd);
    terminalFd = -1;
    errno = readErrno;
    return read;
}

} // namespace

int readMasterPassword(bool fromStdin, const Io &io, QString &password)
{
    if (!fromStdin && !openTerminal()) {
        return usageError(
                io, QStringLiteral("no terminal to read the master password from; use --password-stdin"));
    }
    // Standard input may be the terminal itself (--password-stdin typed by hand): echo goes off for
    // that line too.
    const bool typedOnStdin = fromStdin && isatty(io.in) && takeTerminal(io.in);
    if (typedOnStdin)
        showsPrompt = false;
    QByteArray line;
    const LineRead read
            = fromStdin && !typedOnStdin ? readLine(io.in, line) : readFromTerminal(line, !typedOnStdin, io);
    switch (read) {
    case LineRead::Failed:
        say(io,
            QStringLiteral("cannot read the master password: %1")
                    .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return exitIoError;
    case LineRead::TooLong:
        say(io,
            QStringLiteral("the master password line is longer than %1 bytes").arg(maxPasswordLineLength));
        return exitUsage;
    case LineRead::Read:
        break;
    }
    std::optional<QString> text = decodeUtf8(line);
    wipe(line);
    if (!text) {
        say(io, QStringLiteral("the master password is not valid UTF-8"));
        return exitUsage;
    }
    password = std::move(*text);
    return 0;
}

} // namespace Cli
