// morlix-cli: the window's passwords from a terminal, from the same strings and settings files.
#include "charset/charactersets.h"
#include "derive/derivation.h"
#include "derive/fingerprint.h"
#include "io/portablefolder.h"
#include "secure/nocoredumps.h"
#include "settings/settingsfile.h"
#include "strings/treemodel.h"
#include "version.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int exitRefused = 2;
constexpr int exitUsage = 64; // EX_USAGE

const char usageLine[] = "Usage: morlix-cli [options] list | make PUBLIC | fingerprint";

int usageError(const QString &message)
{
    std::fprintf(stderr, "morlix-cli: %s\n%s\nTry 'morlix-cli --help' for more information.\n",
                 qPrintable(message), usageLine);
    return exitUsage;
}

int noTerminalError()
{
    return usageError(QStringLiteral("no terminal to read the master password from; use --password-stdin"));
}

void printTree(const TreeModel &model, const QModelIndex &parent, int depth)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        const QByteArray line = QByteArray(4 * depth, ' ') + index.data().toString().toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        printTree(model, index, depth + 1);
    }
}

bool parseHash(const QString &value, int &index)
{
    bool isNumber = false;
    const int number = value.toInt(&isNumber);
    if (isNumber) {
        index = number;
        return number >= 0 && number < Derivation::hashCount;
    }
    const QStringList names = Derivation::hashNames();
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].compare(value, Qt::CaseInsensitive) == 0) {
            index = i;
            return true;
        }
    }
    return false;
}

bool parseCharset(const QString &value, CharacterSettingsState &state)
{
    state.characterAllSelected = state.characterGroupedSelected = state.charactersCustomSelected
            = state.charactersHexLowercaseSelected = state.charactersHexUppercaseSelected = false;
    if (value == QLatin1String("all")) {
        state.characterAllSelected = true;
    } else if (value == QLatin1String("hexl")) {
        state.charactersHexLowercaseSelected = true;
    } else if (value == QLatin1String("hexu")) {
        state.charactersHexUppercaseSelected = true;
    } else if (value.startsWith(QLatin1String("custom:"))) {
        state.charactersCustomSelected = true;
        state.customCharacterSet = value.mid(7);
    } else if (value.startsWith(QLatin1String("grouped:"))) {
        const QString bits = value.mid(8);
        if (bits.size() != CharacterSets::groupCount)
            return false;
        for (int i = 0; i < CharacterSets::groupCount; ++i) {
            if (bits[i] != QLatin1Char('0') && bits[i] != QLatin1Char('1'))
                return false;
            state.*CharacterSets::groupFlags[i] = bits[i] == QLatin1Char('1');
        }
        state.characterGroupedSelected = true;
    } else {
        return false;
    }
    return true;
}

// Reads one line into a buffer that is wiped by the caller; LF or CR LF is removed, nothing else.
bool readLine(int fd, QByteArray &line)
{
    char c = 0;
    ssize_t got = 0;
    while ((got = read(fd, &c, 1)) == 1 && c != '\n')
        line.append(c);
    if (got < 0)
        return false;
    if (c == '\n' && line.endsWith('\r'))
        line.chop(1);
    return got == 1 || !line.isEmpty();
}

termios savedTerminal;
int terminalFd = -1;

void restoreTerminal(int signal)
{
    tcsetattr(terminalFd, TCSAFLUSH, &savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The master password from the terminal with echo off, the prompt on stderr.
bool readPasswordFromTerminal(QByteArray &password)
{
    terminalFd = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (terminalFd < 0)
        return false;
    if (tcgetattr(terminalFd, &savedTerminal) != 0) {
        close(terminalFd);
        return false;
    }
    termios quiet = savedTerminal;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    quiet.c_lflag |= ECHONL;
    std::signal(SIGINT, restoreTerminal);
    std::signal(SIGTERM, restoreTerminal);
    // Echo goes off before the prompt shows, so nothing typed after the prompt is echoed or flushed.
    tcsetattr(terminalFd, TCSAFLUSH, &quiet);
    std::fputs("Master password: ", stderr);
    std::fflush(stderr);
    const bool read = readLine(terminalFd, password);
    tcsetattr(terminalFd, TCSANOW, &savedTerminal);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    close(terminalFd);
    return read;
}

// From the terminal, or from standard input when asked to; false when there is no terminal.
bool readMasterPassword(bool fromStdin, QString &password)
{
    QByteArray bytes;
    const bool read = fromStdin ? readLine(STDIN_FILENO, bytes) : readPasswordFromTerminal(bytes);
    password = QString::fromUtf8(bytes);
    Derivation::wipe(bytes);
    return read || fromStdin;
}

// The master password's fingerprint in words, to compare with the symbols in the window's field.
int runFingerprint(bool fromStdin)
{
    QString masterPassword;
    if (!readMasterPassword(fromStdin, masterPassword))
        return noTerminalError();
    if (masterPassword.isEmpty()) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(Derivation::warningFor(Derivation::Refusal::EmptyMasterPassword).text));
        return exitRefused;
    }
    const QByteArray line = Fingerprint::describe(Fingerprint::of(masterPassword)).toUtf8() + '\n';
    Derivation::wipe(masterPassword);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    preventCoreDumps();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("morlix-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MORLIX_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
            "Makes Morlix passwords from a terminal, from the same strings and settings files.\n\n"
            "Commands:\n"
            "  list          print the tree of public strings\n"
            "  make PUBLIC   print the password for PUBLIC; the master password is read from the\n"
            "                terminal (or the first line of standard input with --password-stdin)\n"
            "  fingerprint   print the master password's fingerprint, the three symbols that the\n"
            "                window shows in its password field, in words"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption stringsOption(QStringLiteral("strings"),
                                           QStringLiteral("Read the public strings from FILE."),
                                           QStringLiteral("FILE"));
    const QCommandLineOption settingsOption(QStringLiteral("settings"),
                                            QStringLiteral("Read the settings from FILE."),
                                            QStringLiteral("FILE"));
    const QCommandLineOption hashOption(
            QStringLiteral("hash"),
            QStringLiteral("Use this hash function (MD2 ... WHIRLPOOL, or 0-13) for this call."),
            QStringLiteral("NAME"));
    const QCommandLineOption charsetOption(
            QStringLiteral("charset"),
            QStringLiteral("Use this character set for this call: all, hexl, hexu, grouped:1111111 "
                           "(a-z A-Z 0-9 and special groups 1-4) or custom:TEXT."),
            QStringLiteral("SET"));
    const QCommandLineOption stdinOption(
            QStringLiteral("password-stdin"),
            QStringLiteral("Read the master password from the first line of standard input."));
    parser.addOptions({stringsOption, settingsOption, hashOption, charsetOption, stdinOption});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("list, make or fingerprint"));

    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    const QStringList arguments = parser.positionalArguments();
    const QString stringsFile
            = parser.isSet(stringsOption) ? parser.value(stringsOption) : portableFilePath(stringsFileName);
    const QString settingsFile = parser.isSet(settingsOption) ? parser.value(settingsOption)
                                                              : portableFilePath(settingsFileName);

    if (arguments.value(0) == QLatin1String("list")) {
        if (arguments.size() != 1)
            return usageError(QStringLiteral("list takes no arguments"));
        const TreeModel model({QStringLiteral("Strings")}, TreeModel::textFromFile(stringsFile));
        printTree(model, {}, 0);
        return 0;
    }
    if (arguments.value(0) == QLatin1String("fingerprint")) {
        if (arguments.size() != 1)
            return usageError(QStringLiteral("fingerprint takes no arguments"));
        return runFingerprint(parser.isSet(stdinOption));
    }
    if (arguments.value(0) != QLatin1String("make"))
        return usageError(arguments.isEmpty() ? QStringLiteral("no command given")
                                              : QStringLiteral("unknown command '%1'").arg(arguments[0]));
    if (arguments.size() != 2)
        return usageError(QStringLiteral("make takes exactly one public string"));

    SettingsFile::Settings settings = SettingsFile::load(settingsFile);
    if (parser.isSet(hashOption) && !parseHash(parser.value(hashOption), settings.hashIndex))
        return usageError(QStringLiteral("unknown hash function '%1'").arg(parser.value(hashOption)));
    if (parser.isSet(charsetOption) && !parseCharset(parser.value(charsetOption), settings.characterSet))
        return usageError(QStringLiteral("unknown character set '%1'").arg(parser.value(charsetOption)));

    const QString publicString = arguments[1];
    QString masterPassword;
    // The window asks for the public string first; so does this, before prompting.
    if (!publicString.isEmpty() && !readMasterPassword(parser.isSet(stdinOption), masterPassword))
        return noTerminalError();

    Derivation::Result result
            = Derivation::derive(publicString, masterPassword, settings.hashIndex, settings.characterSet);
    Derivation::wipe(masterPassword);
    if (result.refusal != Derivation::Refusal::None) {
        std::fprintf(stderr, "%s\n", qPrintable(Derivation::warningFor(result.refusal).text));
        return exitRefused;
    }
    QByteArray out = result.password.toUtf8();
    out.append('\n');
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    Derivation::wipe(out);
    Derivation::wipe(result.password);
    return 0;
}
