#include "cli/commands.h"

#include "charset/charactersets.h"
#include "cli/output.h"
#include "derive/clipboardtext.h"
#include "derive/derivation.h"
#include "derive/fingerprint.h"
#include "io/portablefolder.h"
#include "io/savefile.h"
#include "io/utf8.h"
#include "secure/wipe.h"
#include "settings/effectivesettings.h"
#include "strings/stringsfile.h"
#include "version.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace Cli {

namespace {

// Why a file read by readRegularFile cannot be used; nothing when it can, or when it may be missing
// and is.
std::optional<QString> whyUnreadable(const QString &fileName, const FileContents &file, bool named)
{
    if (QFileInfo(fileName).isDir())
        return QStringLiteral("it is a folder");
    if (file.missing())
        return named ? std::optional(QStringLiteral("No such file or directory")) : std::nullopt;
    if (file.error)
        return file.error->message;
    return std::nullopt;
}

// The file read once, its bytes for both the check and the parse; nothing, once the user has been
// told why, when it cannot be read. Never waits: a FIFO or device in its place is refused at once.
std::optional<FileContents> readInput(const Io &io, const QString &fileName, bool named)
{
    FileContents file = readRegularFile(fileName);
    if (const std::optional<QString> why = whyUnreadable(fileName, file, named)) {
        say(io, QStringLiteral("cannot read %1: %2").arg(escapeControls(fileName), *why));
        return std::nullopt;
    }
    return file;
}

// The window's tree holds each line's first text, and so does what this program prints and finds.
QList<StringsFile::Line> linesOf(const FileContents &file)
{
    return StringsFile::parse(StringsFile::textOf(file.bytes));
}

QString quoted(const QString &text)
{
    return QLatin1Char('\'') + escapeControls(text) + QLatin1Char('\'');
}

// The reason for a refusal in this program's words; the window's boxes speak of its own fields.
QString refusalMessage(Derivation::Refusal refusal)
{
    switch (refusal) {
    case Derivation::Refusal::EmptyPublicString:
        return QStringLiteral("the public string is empty");
    case Derivation::Refusal::EmptyMasterPassword:
        return QStringLiteral("the master password is empty");
    case Derivation::Refusal::UnknownHash: // checked, with the file's value, before the password is asked for
        return QStringLiteral("no such hash function: see --hash or morlix.ini");
    case Derivation::Refusal::EmptyCharacterSet:
        return QStringLiteral("the character set is empty: see --charset or morlix.ini");
    case Derivation::Refusal::None:
        break;
    }
    return {};
}

QString notLatin1Message(char32_t character)
{
    QString shown = QStringLiteral("U+%1").arg(uint(character), 4, 16, QLatin1Char('0')).toUpper();
    if (!QChar::isSurrogate(character))
        shown = quoted(QString::fromUcs4(&character, 1)) + QStringLiteral(" (") + shown + QLatin1Char(')');
    return shown
            + QStringLiteral(" cannot be used in a public string: the strings file holds only Latin-1 "
                             "characters, and every other character counts as '?' in the password, "
                             "so different public strings would give the same password");
}

int refuse(const Io &io, const QString &message)
{
    say(io, message);
    return exitRefused;
}

// The default files lie beside the executable, whose path the toolkit decodes as UTF-8; bytes that
// are not UTF-8 would quietly name another file.
bool executablePathIsUtf8()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    return length < 0 || decodeUtf8(QByteArrayView(path, length)).has_value();
}

} // namespace

int runList(const Options &options, const Io &io)
{
    const std::optional<FileContents> strings = readInput(io, options.stringsFile, options.stringsNamed);
    if (!strings)
        return exitNoInput;
    QByteArray out;
    for (const StringsFile::Line &line : linesOf(*strings))
        out += QByteArray(4 * line.depth, ' ') + escapeControls(line.firstText()).toUtf8() + '\n';
    return writeOutput(io, out);
}

int runMake(const Options &options, const QString &publicString, const Io &io)
{
    const std::optional<FileContents> strings = readInput(io, options.stringsFile, options.stringsNamed);
    if (!strings)
        return exitNoInput;
    const std::optional<FileContents> settingsFile
            = readInput(io, options.settingsFile, options.settingsNamed);
    if (!settingsFile)
        return exitNoInput;

    // Everything that can be refused without the master password is, before it is asked for.
    if (publicString.isEmpty())
        return refuse(io, refusalMessage(Derivation::Refusal::EmptyPublicString));
    // The window refuses such a label, and a listed string cannot hold one: --unlisted must not
    // make what the window cannot.
    if (const std::optional<char32_t> character = StringsFile::firstCharacterAboveLatin1(publicString))
        return refuse(io, notLatin1Message(*character));
    if (!options.unlisted) {
        const QList<StringsFile::Line> lines = linesOf(*strings);
        const bool listed = std::any_of(lines.begin(), lines.end(), [&](const StringsFile::Line &line) {
            return line.firstText() == publicString;
        });
        if (!listed) {
            const QString file = escapeControls(options.stringsFile)
                    + (strings->missing() ? QStringLiteral(" (there is no such file)") : QString());
            return refuse(io,
                          QStringLiteral("%1 is not in %2; --unlisted makes it anyway")
                                  .arg(quoted(publicString), file));
        }
    }

    // Malformed values take their defaults, as in the window.
    const SettingsFile::Settings loaded = SettingsFile::parse(settingsFile->bytes).settings;
    SettingsFile::Settings settings = effectiveSettings(loaded);
    if (options.hashIndex)
        settings.hashIndex = *options.hashIndex;
    if (options.charset) {
        const std::optional<CharacterSettingsState> named
                = CharacterSets::parseCharset(*options.charset, settings.characterSet);
        if (!named)
            return usageError(io, QStringLiteral("unknown character set %1").arg(quoted(*options.charset)));
        settings.characterSet = CharacterSets::applyState(settings.characterSet, *named);
    }
    if (Derivation::digestLength(settings.hashIndex) == 0) {
        if (options.hashIndex)
            return usageError(io,
                              QStringLiteral("no hash function has the index %1").arg(*options.hashIndex));
        return refuse(io,
                      QStringLiteral("%1 names no hash function (SelectedHashfunction=%2): see --hash")
                              .arg(escapeControls(options.settingsFile))
                              .arg(loaded.hashIndex));
    }
    const CharacterSets::Choice choice = CharacterSets::resolve(settings.characterSet);
    if (choice.output == CharacterSets::Output::Mapped && choice.set.isEmpty())
        return refuse(io, refusalMessage(Derivation::Refusal::EmptyCharacterSet));

    QString masterPassword;
    if (const int status = readMasterPassword(options.passwordFromStdin, io, masterPassword))
        return status;
    Derivation::Result result
            = Derivation::derive(publicString, masterPassword, settings.hashIndex, settings.characterSet);
    wipe(masterPassword);
    if (result.refusal != Derivation::Refusal::None)
        return refuse(io, refusalMessage(result.refusal));

    QString text = clipboardText(result);
    wipe(result.password);
    if (hasLoneSurrogate(text)) {
        say(io,
            QStringLiteral("note: this password holds halves of characters beyond U+FFFF, which UTF-8 "
                           "cannot carry; each is printed as '?', as the window's Copy gives it"));
    }
    QByteArray out = text.toUtf8();
    wipe(text);
    out.append('\n');
    const int status = writeOutput(io, out);
    wipe(out);
    return status;
}

int runFingerprint(const Options &options, const Io &io)
{
    QString masterPassword;
    if (const int status = readMasterPassword(options.passwordFromStdin, io, masterPassword))
        return status;
    if (masterPassword.isEmpty())
        return refuse(io, refusalMessage(Derivation::Refusal::EmptyMasterPassword));
    const QByteArray line = Fingerprint::describe(Fingerprint::of(masterPassword)).toUtf8() + '\n';
    wipe(masterPassword);
    return writeOutput(io, line);
}

int run(const QList<QByteArray> &arguments, const Io &io)
{
    QStringList texts{QStringLiteral("morlix-cli")};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        std::optional<QString> text = decodeUtf8(arguments[i]);
        if (!text)
            return usageError(io,
                              QStringLiteral("argument %1 is not valid UTF-8: %2")
                                      .arg(i)
                                      .arg(escapeBytes(arguments[i])));
        texts << *text;
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
            "Makes Morlix passwords from a terminal, from the same strings and settings files.\n\n"
            "Commands:\n"
            "  list          print the tree of public strings\n"
            "  make PUBLIC   print the password for PUBLIC, one of the strings that list shows;\n"
            "                the master password is read from the terminal (or the first line of\n"
            "                standard input with --password-stdin)\n"
            "  fingerprint   print the master password's fingerprint, the three symbols that the\n"
            "                window shows in its password field, in words\n\n"
            "Exit status: 0 done; 2 no password can be made; 64 usage error; 66 a file named\n"
            "with --strings or --settings cannot be read; 74 the output could not be written."));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Show this help."));
    const QCommandLineOption versionOption(QStringLiteral("version"), QStringLiteral("Show the version."));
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
    const QCommandLineOption unlistedOption(
            QStringLiteral("unlisted"),
            QStringLiteral("Make the password for a PUBLIC string that is not in the strings file."));
    parser.addOptions({helpOption, versionOption, stringsOption, settingsOption, hashOption, charsetOption,
                       stdinOption, unlistedOption});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("list, make or fingerprint"));

    if (!parser.parse(texts))
        return usageError(io, escapeControls(parser.errorText()));
    if (parser.isSet(helpOption)) {
        // The toolkit's first line names the program by the path it was started with.
        const QString help = parser.helpText();
        return writeOutput(io, usageLine + help.mid(help.indexOf(QLatin1Char('\n'))).toUtf8());
    }
    if (parser.isSet(versionOption))
        return writeOutput(io, QByteArrayLiteral("morlix-cli " MORLIX_VERSION "\n"));

    Options options;
    options.stringsNamed = parser.isSet(stringsOption);
    options.settingsNamed = parser.isSet(settingsOption);
    options.stringsFile
            = options.stringsNamed ? parser.value(stringsOption) : portableFilePath(stringsFileName);
    options.settingsFile
            = options.settingsNamed ? parser.value(settingsOption) : portableFilePath(settingsFileName);
    options.passwordFromStdin = parser.isSet(stdinOption);
    options.unlisted = parser.isSet(unlistedOption);
    if (parser.isSet(hashOption)) {
        options.hashIndex = Derivation::hashIndexFromName(parser.value(hashOption));
        if (!options.hashIndex)
            return usageError(
                    io, QStringLiteral("unknown hash function %1").arg(quoted(parser.value(hashOption))));
    }
    if (parser.isSet(charsetOption)) {
        options.charset = parser.value(charsetOption);
        if (!CharacterSets::parseCharset(*options.charset, {}))
            return usageError(io, QStringLiteral("unknown character set %1").arg(quoted(*options.charset)));
    }

    const QStringList positional = parser.positionalArguments();
    const QString command = positional.value(0);
    if (command == QLatin1String("list")) {
        if (positional.size() != 1)
            return usageError(io, QStringLiteral("list takes no arguments"));
    } else if (command == QLatin1String("make")) {
        if (positional.size() != 2)
            return usageError(io, QStringLiteral("make takes exactly one public string"));
    } else if (command == QLatin1String("fingerprint")) {
        if (positional.size() != 1)
            return usageError(io, QStringLiteral("fingerprint takes no arguments"));
        return runFingerprint(options, io);
    } else {
        return usageError(io,
                          positional.isEmpty() ? QStringLiteral("no command given")
                                               : QStringLiteral("unknown command %1").arg(quoted(command)));
    }
    const bool usesDefaults
            = !options.stringsNamed || (command == QLatin1String("make") && !options.settingsNamed);
    if (usesDefaults && !executablePathIsUtf8()) {
        return usageError(io,
                          QStringLiteral("the folder morlix-cli runs from is not valid UTF-8, so its files "
                                         "cannot be found there; name them with --strings and --settings"));
    }
    return command == QLatin1String("list") ? runList(options, io) : runMake(options, positional[1], io);
}

bool claimStandardStreams()
{
    for (int fd : {STDIN_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) < 0) {
            const int opened = open("/dev/null", O_RDWR);
            if (opened >= 0 && opened != fd) {
                dup2(opened, fd);
                close(opened);
            }
        }
    }
    if (fcntl(STDOUT_FILENO, F_GETFD) >= 0)
        return true;
    say({}, QStringLiteral("cannot write to standard output: it is closed"));
    return false;
}

} // namespace Cli
