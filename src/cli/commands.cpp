#include "cli/commands.h"

#include "charset/charactersets.h"
#include "cli/output.h"
#include "cli/siteresolution.h"
#include "derive/clipboardtext.h"
#include "derive/derivation.h"
#include "derive/fingerprint.h"
#include "derive/siterecord.h"
#include "derive/strength.h"
#include "derive/stretched.h"
#include "io/filecontents.h"
#include "io/utf8.h"
#include "secure/wipe.h"
#include "settings/effectivesettings.h"
#include "settings/settingsfile.h"
#include "strings/stringsfile.h"

#include <QFileInfo>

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

int refuse(const Io &io, const QString &message)
{
    say(io, message);
    return exitRefused;
}

// The site make and show use, or the exit status once the user has been told why there is none.
// The notes on what the options replace come first, as they are found.
std::variant<ResolvedSite, int> siteFor(const Options &options, const QString &publicString, const Io &io)
{
    const std::optional<FileContents> strings = readInput(io, options.stringsFile, options.stringsNamed);
    if (!strings)
        return exitNoInput;
    const std::optional<FileContents> settings = readInput(io, options.settingsFile, options.settingsNamed);
    if (!settings)
        return exitNoInput;
    SiteResolution resolution = resolveSite(options, publicString, *strings, settings->bytes);
    for (const QString &note : std::as_const(resolution.notes))
        say(io, QStringLiteral("note: ") + note);
    if (const auto *refusal = std::get_if<SiteRefusal>(&resolution.outcome)) {
        return refusal->kind == SiteRefusal::Kind::Usage ? usageError(io, refusal->message)
                                                         : refuse(io, refusal->message);
    }
    return std::get<ResolvedSite>(std::move(resolution.outcome));
}

} // namespace

int runList(const Options &options, const Io &io)
{
    const std::optional<FileContents> strings = readInput(io, options.stringsFile, options.stringsNamed);
    if (!strings)
        return exitNoInput;
    // No file yet is the window's empty tree, not an error; but an empty output alone would look
    // like a file without strings.
    if (strings->missing()) {
        say(io,
            QStringLiteral("%1: there is no such file, so there are no public strings yet")
                    .arg(escapeControls(options.stringsFile)));
        return exitOk;
    }
    const std::optional<FileContents> settings = readInput(io, options.settingsFile, options.settingsNamed);
    if (!settings)
        return exitNoInput;
    // A record is damaged or weak only over the settings it leaves to the file, as make sees it.
    const SettingsFile::Settings global = effectiveSettings(SettingsFile::parse(settings->bytes).settings);
    QByteArray out;
    // A TAB and the marks after an item: a label never holds a TAB (it prints as \x09).
    for (const StringsFile::Line &line : StringsFile::parse(StringsFile::textOf(strings->bytes))) {
        out += QByteArray(4 * line.depth, ' ') + escapeControls(line.firstText()).toUtf8();
        const SiteRecord::Effect effect
                = SiteRecord::effectOf(line.extraText(), global.hashIndex, global.characterSet);
        QByteArrayList marks;
        switch (effect.kind) {
        case SiteRecord::Kind::Valid:
            marks << "[own settings]";
            break;
        case SiteRecord::Kind::Damaged:
            marks << "[damaged settings]";
            break;
        case SiteRecord::Kind::Newer:
            marks << "[settings of a newer Morlix]";
            break;
        case SiteRecord::Kind::None:
        case SiteRecord::Kind::Note:
            break;
        }
        if (!SiteRecord::makesNoPassword(effect.kind) && Strength::isWeak(effect.settings))
            marks << "[weak settings]";
        if (!marks.isEmpty())
            out += '\t' + marks.join(' ');
        out += '\n';
    }
    return writeOutput(io, out);
}

int runMake(const Options &options, const QString &publicString, const Io &io)
{
    const std::variant<ResolvedSite, int> site = siteFor(options, publicString, io);
    if (const int *status = std::get_if<int>(&site))
        return *status;
    const ResolvedSite &resolved = std::get<ResolvedSite>(site);
    const SiteRecord::Settings &settings = resolved.effect.settings;

    // Said before the master password is asked for, so that the user can stop here.
    const QString weak = Strength::weakWarning(settings);
    if (!weak.isEmpty())
        say(io, QStringLiteral("warning: ") + weak);
    QString masterPassword;
    if (const int status = readMasterPassword(options.passwordFromStdin, io, masterPassword))
        return status;
    // The stretched scheme takes about 0.1 s here: nothing else waits for it.
    Derivation::Result result = SiteRecord::derive(resolved.label, masterPassword, settings);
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

int runShow(const Options &options, const QString &publicString, const Io &io)
{
    const std::variant<ResolvedSite, int> site = siteFor(options, publicString, io);
    if (const int *status = std::get_if<int>(&site))
        return *status;
    const ResolvedSite &resolved = std::get<ResolvedSite>(site);
    const SiteRecord::Settings &settings = resolved.effect.settings;
    const auto from = [](const QString &source) {
        return source.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(source);
    };
    const bool stretched = settings.scheme == SiteRecord::Scheme::Stretched;
    const int full = stretched
            ? Stretched::maxLength
            : Derivation::fullLength(settings.hashIndex, CharacterSets::resolve(settings.choice).output);
    const QString length = settings.variation.length > 0
            ? QStringLiteral("%1 of %2").arg(settings.variation.length).arg(full)
            : QStringLiteral("full, %1").arg(full);
    // The stretched scheme has no hash function: its line says which scheme instead.
    const QString hashLine = stretched ? QStringLiteral("scheme: a1") + from(resolved.schemeSource)
                                       : QStringLiteral("hash: ")
                    + Derivation::hashNames().value(settings.hashIndex) + from(resolved.hashSource);
    // The set as a record writes it: a custom text's controls and spaces are %XXXX, never raw.
    const QString text = QStringLiteral("site: %1\n%2\nset: %3%4\nlength: %5%6\ncounter: %7%8\n")
                                 .arg(escapeControls(resolved.place), hashLine,
                                      SiteRecord::characterSetWord(settings.choice), from(resolved.setSource),
                                      length, from(resolved.lengthSource))
                                 .arg(settings.variation.counter)
                                 .arg(from(resolved.counterSource));
    return writeOutput(io, text.toUtf8());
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
    const std::variant<Invocation, int> parsed = parseArguments(arguments, io);
    if (const int *status = std::get_if<int>(&parsed))
        return *status;
    const Invocation &call = std::get<Invocation>(parsed);
    switch (call.command) {
    case Command::List:
        return runList(call.options, io);
    case Command::Make:
        return runMake(call.options, call.publicString, io);
    case Command::Show:
        return runShow(call.options, call.publicString, io);
    case Command::Fingerprint:
        return runFingerprint(call.options, io);
    }
    return exitUsage; // no other command parses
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
