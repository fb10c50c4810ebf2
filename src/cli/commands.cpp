/*
 * Carries out the commands list, make, show and fingerprint. run decodes and checks the arguments
 * into an Options and hands it to one command. make and show share resolveSite, which reads both
 * files, finds the item, lays the options over its record and refuses what it can before the
 * master password is asked for. Errors and notes go through say, results through writeOutput, and
 * each command returns the exit status. claimStandardStreams belongs before all of this, because a
 * file opened while a standard stream is closed could take over that stream's number.
 */
#include "cli/commands.h"

#include "charset/charactersets.h"
#include "cli/output.h"
#include "derive/clipboardtext.h"
#include "derive/derivation.h"
#include "derive/fingerprint.h"
#include "derive/siterecord.h"
#include "derive/stretched.h"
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
    // Tested before the read's own error, so that a folder is named as one in the message.
    if (QFileInfo(fileName).isDir())
        return QStringLiteral("it is a folder");
    // A file the user named has to exist; a default file may simply not have been made yet.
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
    // The escaping is done inside the quotes, so control characters in the user's text reach the
    // terminal in escaped form.
    return QLatin1Char('\'') + escapeControls(text) + QLatin1Char('\'');
}

// The reason for a refusal in this program's words; the window's boxes speak of its own fields.
QString refusalMessage(Derivation::Refusal refusal)
{
    // There is no default label, so a compiler that checks switches over enums can point out a
    // refusal added without a message.
    switch (refusal) {
    case Derivation::Refusal::EmptyPublicString:
        return QStringLiteral("the public string is empty");
    case Derivation::Refusal::EmptyMasterPassword:
        return QStringLiteral("the master password is empty");
    case Derivation::Refusal::UnknownHash: // checked, with the file's value, before the password is asked for
        return QStringLiteral("no such hash function: see --hash or morlix.ini");
    case Derivation::Refusal::EmptyCharacterSet:
        return QStringLiteral("the character set is empty: see --charset or morlix.ini");
    case Derivation::Refusal::CharacterSetTooLarge:
        return QStringLiteral("the character set has more than 65536 characters, more than the stretched "
                              "scheme can draw from");
    case Derivation::Refusal::LengthOutOfRange:
    case Derivation::Refusal::LengthBelowClasses:
        return QStringLiteral("the length does not fit the character set on the stretched scheme");
    case Derivation::Refusal::OutOfMemory:
        return QStringLiteral("the stretched scheme could not have the 64 MiB of memory it needs");
    case Derivation::Refusal::StreamExhausted:
        return QStringLiteral("these settings find no password that holds a character of every kind the "
                              "character set asks for: choose a longer length or fewer groups");
    case Derivation::Refusal::None:
        break;
    }
    return {};
}

QString notLatin1Message(char32_t character)
{
    // At least four digits, filled up with zeros: 0x142 is shown as U+0142 and 0x1F511 as U+1F511.
    QString shown = QStringLiteral("U+%1").arg(uint(character), 4, 16, QLatin1Char('0')).toUpper();
    // Half of a surrogate pair is no character that could be printed, so it is shown by its number
    // alone.
    if (!QChar::isSurrogate(character))
        shown = quoted(QString::fromUcs4(&character, 1)) + QStringLiteral(" (") + shown + QLatin1Char(')');
    return shown
            + QStringLiteral(" cannot be used in a public string: the strings file holds only Latin-1 "
                             "characters, and every other character counts as '?' in the password, "
                             "so different public strings would give the same password");
}

// What follows "unknown hash function 'X'": the names the option takes.
QString hashNamesHint()
{
    // Indexes start at 0, so the highest number is one less than the count of names.
    return QStringLiteral("; use one of %1, or its number 0-%2")
            .arg(Derivation::hashNames().join(QStringLiteral(", ")))
            .arg(Derivation::hashNames().size() - 1);
}

QString charsetError(const QString &text)
{
    QString message = QStringLiteral("unknown character set %1").arg(quoted(text));
    // The hint fits when the prefix was right and the digits were not, as in grouped:11; other
    // texts get the plain message.
    if (text.startsWith(QLatin1String("grouped:")))
        message += QStringLiteral(
                "; grouped: needs seven 0/1 digits (a-z A-Z 0-9 and special groups 1\u20134)");
    return message;
}

int refuse(const Io &io, const QString &message)
{
    // For requests that are well formed but cannot give a result; misuse of the options goes
    // through usageError, which has an exit status of its own.
    say(io, message);
    return exitRefused;
}

// The default files lie beside the executable, whose path the toolkit decodes as UTF-8; bytes that
// are not UTF-8 would quietly name another file.
bool executablePathIsUtf8()
{
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the view is bounded by the length it returns. If the
    // link cannot be read, the length is -1 and the path is not objected to.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    return length < 0 || decodeUtf8(QByteArrayView(path, length)).has_value();
}

// A label in a --path: "/" separates folders, so one inside a label is "\/", and "\" is "\\".
QString pathPart(const QString &label)
{
    QString part = label;
    // Backslashes have to be doubled first; the other way round, the one just put before a "/"
    // would be doubled too. AC/DC becomes AC\/DC, and a\b becomes a\\b.
    part.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    part.replace(QLatin1Char('/'), QLatin1String("\\/"));
    return part;
}

// The label a --path ends with, undoing its escapes; nothing for a path that ends in a lone "\".
std::optional<QString> lastLabelOf(const QString &path)
{
    QString label;
    // One pass over the path in which every unescaped "/" starts a new label, so what is left at
    // the end is the text after the last one: Mail/Work gives Work, Mail\/Work gives Mail/Work,
    // and Mail/ gives an empty label.
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path[i] == QLatin1Char('\\')) {
            // Steps onto the escaped character, which is then taken as it stands, so an escaped
            // "/" does not start a new label.
            if (++i == path.size())
                return std::nullopt;
            label += path[i];
        } else if (path[i] == QLatin1Char('/')) {
            label.clear();
        } else {
            label += path[i];
        }
    }
    return label;
}

// One item of the strings file, taken out of the tree. path is in escaped form, label is the raw
// text that the password is derived from.
struct Site
{
    QString path; // as --path names it
    QString label;
    QString extraText;
};

QList<Site> sitesOf(const QList<StringsFile::Line> &lines)
{
    QList<Site> sites;
    QStringList folders; // the paths of the items above the current line, one per depth
    for (const StringsFile::Line &line : lines) {
        // Cuts the list back to the items above this line. At depths 0, 1, 1 the second child
        // drops the first child's path and keeps the parent's. This counts on a line being at most
        // one level deeper than the line before it; a larger jump would put empty paths into the
        // list.
        folders.resize(line.depth);
        Site site;
        site.label = line.firstText();
        // An item at the top has no folder part. Below Mail, the label a/b gets the path
        // Mail/a\/b.
        site.path
                = (folders.isEmpty() ? QString() : folders.last() + QLatin1Char('/')) + pathPart(site.label);
        site.extraText = line.extraText();
        // Any item can be the folder of the lines that follow, so each one is added.
        folders << site.path;
        sites << site;
    }
    return sites;
}

// Whether two items' extra texts make the same passwords: notes and no text alike, records by
// their fields, damaged or newer ones only by their bytes.
bool sameSettings(const QString &a, const QString &b)
{
    const SiteRecord::Reading first = SiteRecord::read(a);
    const SiteRecord::Reading second = SiteRecord::read(b);
    const auto followsWindow = [](SiteRecord::Kind kind) {
        return kind == SiteRecord::Kind::None || kind == SiteRecord::Kind::Note;
    };
    // Two sites without a record both follow the settings file and so agree. A site with a record
    // and one without count as different even if their values are equal now, since a change to the
    // settings file would move only one of them.
    if (followsWindow(first.kind) || followsWindow(second.kind))
        return followsWindow(first.kind) && followsWindow(second.kind);
    if (first.kind == SiteRecord::Kind::Valid && second.kind == SiteRecord::Kind::Valid)
        return first.record == second.record;
    // Reached when at least one of the two is damaged or newer. A valid record next to a damaged
    // one has another text, so the pair counts as different.
    return a == b;
}

// The settings make and show use, where each comes from, and the notes on what the options replace.
struct Resolved
{
    QString label; // the public string
    QString place; // how the item is named in messages: its path, or the public string when unlisted
    // Filled in near the end of resolveSite; its settings are meant for use once that function has
    // returned exitOk.
    SiteRecord::Effect effect;
    // Where each value comes from, as show prints it. Length, counter and scheme leave theirs
    // empty when neither the record nor an option sets them.
    QString hashSource, setSource, lengthSource, counterSource, schemeSource;
};

// Why the options leave a stretched site without a password, in the options' words; empty when they
// do not. The record's own faults were refused before the options were applied.
QString stretchedOptionsProblem(const SiteRecord::Record &record)
{
    // Writing the combined record out and reading it back lets SiteRecord's own checks judge it,
    // so the rules are not repeated here.
    const SiteRecord::Reading checked = SiteRecord::read(SiteRecord::write(record));
    switch (checked.flaw) {
    // What is missing here is the length: resolveSite has already pinned a character set by the
    // time it calls this.
    case SiteRecord::Flaw::StretchedIncomplete:
        return QStringLiteral("the stretched scheme needs a length: add --length N (1 to %1)")
                .arg(Stretched::maxLength);
    case SiteRecord::Flaw::StretchedLength:
        return QStringLiteral("--length %1, but the stretched scheme makes at most %2 characters")
                .arg(*record.length)
                .arg(Stretched::maxLength);
    // A set that asks for four kinds of character cannot be served by --length 3, for example.
    case SiteRecord::Flaw::LengthBelowClasses:
        return QStringLiteral("length %1 is too short for set=%2 on the stretched scheme: it needs at least "
                              "%3 characters, one of each kind the set asks for")
                .arg(*record.length)
                .arg(SiteRecord::characterSetWord(*record.characterSet))
                .arg(Stretched::alphabetFor(*record.characterSet).classes.size());
    // Any other outcome lets resolveSite go on, where effectOf still judges the record as a whole.
    default:
        return {};
    }
}

// Finds the item, reads its record and applies the options over it; non-zero when it cannot, once
// the user has been told why. Never asks for the master password.
int resolveSite(const Options &options, const QString &publicString, const Io &io, Resolved &resolved)
{
    // Both files are read before the item is looked for, so an unreadable file is reported ahead
    // of an unknown item.
    const std::optional<FileContents> strings = readInput(io, options.stringsFile, options.stringsNamed);
    if (!strings)
        return exitNoInput;
    const std::optional<FileContents> settingsFile
            = readInput(io, options.settingsFile, options.settingsNamed);
    if (!settingsFile)
        return exitNoInput;

    resolved.label = publicString;
    // With --path the public string may be left out. If both are given they have to agree, so a
    // mistyped path does not quietly choose another site: Mail/Work together with Home is turned
    // away.
    if (options.path) {
        const std::optional<QString> last = lastLabelOf(*options.path);
        if (!last)
            return usageError(io, QStringLiteral("the path %1 ends in a lone \\").arg(quoted(*options.path)));
        if (!publicString.isEmpty() && publicString != *last)
            return usageError(io,
                              QStringLiteral("the path %1 does not end with %2")
                                      .arg(quoted(*options.path), quoted(publicString)));
        // The escapes are undone by now, so Mail/a\/b gives a/b, the text that goes into the
        // derivation.
        resolved.label = *last;
    }
    // Also catches a path that ends in an unescaped "/", whose last label is empty.
    if (resolved.label.isEmpty())
        return refuse(io, refusalMessage(Derivation::Refusal::EmptyPublicString));
    // The window refuses such a label, and a listed string cannot hold one: --unlisted must not
    // make what the window cannot.
    if (const std::optional<char32_t> character = StringsFile::firstCharacterAboveLatin1(resolved.label))
        return refuse(io, notLatin1Message(*character));

    // Everything that can be refused without the master password is, before it is asked for.
    QList<Site> found;
    // A path is compared as a whole in its escaped form, a label as the raw text. Either can match
    // several items, since one label may occur in many folders and even twice in the same one.
    for (const Site &site : sitesOf(linesOf(*strings))) {
        if (options.path ? site.path == *options.path : site.label == resolved.label)
            found << site;
    }
    // The first match speaks for all of them in messages and settings; the comparison further down
    // refuses the call if another match would behave differently.
    resolved.place = found.isEmpty() ? resolved.label : found.first().path;
    // --unlisted helps with a bare label only. A path names a place in the tree, so an item has to
    // be there.
    if (found.isEmpty() && (options.path || !options.unlisted)) {
        const QString file = escapeControls(options.stringsFile)
                + (strings->missing() ? QStringLiteral(" (there is no such file)") : QString());
        if (options.path)
            return refuse(io,
                          QStringLiteral("no item of %1 has the path %2").arg(file, quoted(*options.path)));
        return refuse(io,
                      QStringLiteral("%1 is not in %2; --unlisted makes it anyway")
                              .arg(quoted(resolved.label), file));
    }
    // An unlisted string has no extra text, so the settings file and the options alone decide.
    const QString extraText = found.isEmpty() ? QString() : found.first().extraText;
    // Comparing each match with the first is enough to compare them all. Duplicates with equal
    // settings are no conflict, and an empty list passes.
    if (!std::all_of(found.begin(), found.end(),
                     [&](const Site &site) { return sameSettings(site.extraText, extraText); })) {
        QStringList places;
        for (const Site &site : found)
            places << quoted(site.path);
        return refuse(io,
                      QStringLiteral("%1 names %2 items with different settings: %3; choose one with --path")
                              .arg(options.path ? quoted(*options.path) : quoted(resolved.label))
                              .arg(found.size())
                              .arg(places.join(QStringLiteral(", "))));
    }

    // A working copy: the options are written into its record for this call, while the strings
    // file stays as it is.
    SiteRecord::Reading reading = SiteRecord::read(extraText);
    const QString site = escapeControls(resolved.place);
    // Refused before the options are applied, as they would otherwise be laid over fields that
    // could not be read. The global values are not loaded yet, hence the -1 and the default state.
    if (reading.kind == SiteRecord::Kind::Damaged || reading.kind == SiteRecord::Kind::Newer)
        return refuse(io, SiteRecord::refusalText(site, SiteRecord::effectOf(reading, -1, {})));

    // Malformed values take their defaults, as in the window.
    const SettingsFile::Settings loaded = SettingsFile::parse(settingsFile->bytes).settings;
    // Both forms are needed: global supplies the values used from here on, while loaded keeps the
    // hash number as it was read, for the message about a number that names no function.
    const SettingsFile::Settings global = effectiveSettings(loaded);

    // The options replace the record's fields for this call, and say so where the site had its own.
    SiteRecord::Record &record = reading.record;
    // An item without a record gets one for this call, so that the options have a place to go.
    // Whether the result holds together is judged again by effectOf.
    reading.kind = SiteRecord::Kind::Valid;
    const QString fromSite = QStringLiteral("this site's record");
    const QString fromFile = escapeControls(options.settingsFile);
    // Called where the record has a value of its own that gives way. Replacing a value of the
    // settings file stays silent.
    const auto overridden = [&](const QString &option, const QString &field) {
        say(io, QStringLiteral("note: %1 replaces this site's %2 for this call").arg(option, field));
    };
    // Each source starts as what holds without options and is overwritten where an option applies;
    // set, length, counter and scheme follow the same pattern.
    resolved.hashSource = record.hashIndex ? fromSite : fromFile;
    if (options.hashIndex) {
        if (record.hashIndex)
            overridden(QStringLiteral("--hash"),
                       QStringLiteral("hash=") + Derivation::hashNames().value(*record.hashIndex));
        // Assigned after the note, which still has to print the record's old value.
        record.hashIndex = options.hashIndex;
        resolved.hashSource = QStringLiteral("--hash");
    }
    resolved.setSource = record.characterSet ? fromSite : fromFile;
    if (options.charset) {
        // The option builds on the site's own set, or on the file's when the site has none, so the
        // parts it does not name are kept: custom:abc leaves the group ticks as they were.
        const CharacterSettingsState base = record.characterSet.value_or(global.characterSet);
        const std::optional<CharacterSettingsState> named
                = CharacterSets::parseCharset(*options.charset, base);
        if (!named)
            return usageError(io, charsetError(*options.charset));
        if (record.characterSet)
            overridden(QStringLiteral("--charset"),
                       QStringLiteral("set=") + SiteRecord::characterSetWord(*record.characterSet));
        // Passes the choice through the dialog's rules, including the cut of a custom text to
        // 32,767 units, so that the window and this program draw on the same set.
        record.characterSet = CharacterSets::applyState(base, *named);
        resolved.setSource = QStringLiteral("--charset");
    }
    // No value of the settings file stands behind a length, so without one in the record there is
    // no source to name.
    resolved.lengthSource = record.length ? fromSite : QString();
    if (options.length) {
        if (record.length)
            overridden(QStringLiteral("--length"), QStringLiteral("len=%1").arg(*record.length));
        record.length = options.length;
        resolved.lengthSource = QStringLiteral("--length");
    }
    resolved.counterSource = record.counter ? fromSite : QString();
    // Tests whether the option is present, not its value: --counter 0 is a real choice and
    // replaces a record's counter=5.
    if (options.counter) {
        if (record.counter)
            overridden(QStringLiteral("--counter"), QStringLiteral("counter=%1").arg(*record.counter));
        record.counter = options.counter;
        resolved.counterSource = QStringLiteral("--counter");
    }
    resolved.schemeSource = record.scheme == SiteRecord::Scheme::Stretched ? fromSite : QString();
    if (options.scheme) {
        // --scheme a1 on a site that already has it replaces nothing, so nothing is said.
        if (record.scheme == SiteRecord::Scheme::Stretched && *options.scheme != record.scheme)
            overridden(QStringLiteral("--scheme"), QStringLiteral("scheme=a1"));
        record.scheme = *options.scheme;
        resolved.schemeSource = QStringLiteral("--scheme");
    }
    // Comes after all options are in place, because --scheme may have switched the site to this
    // scheme or away from it.
    if (record.scheme == SiteRecord::Scheme::Stretched) {
        if (options.hashIndex)
            return usageError(io,
                              QStringLiteral("--hash does not apply to the stretched scheme (scheme=a1)"));
        // A hash in the record is dropped with a note, while --hash is an error above: the user
        // asked for that one in this very call.
        if (record.hashIndex) {
            say(io,
                QStringLiteral("note: the stretched scheme uses no hash function: this site's hash=%1 is "
                               "not used for this call")
                        .arg(Derivation::hashNames().value(*record.hashIndex)));
            record.hashIndex.reset();
        }
        // As Site Settings does, a stretched site pins the character set it starts from.
        if (!record.characterSet) {
            // Has to happen before stretchedOptionsProblem, whose message about short lengths
            // reads the character set without testing that there is one.
            record.characterSet = global.characterSet;
            resolved.setSource = fromFile;
        }
        const QString problem = stretchedOptionsProblem(record);
        if (!problem.isEmpty())
            return usageError(io, problem);
    }

    // The global hash and character set serve where neither the record nor an option has given a
    // value.
    resolved.effect = SiteRecord::effectOf(reading, global.hashIndex, global.characterSet);
    const SiteRecord::Settings &settings = resolved.effect.settings;
    const bool fast = settings.scheme == SiteRecord::Scheme::Fast;
    // A digest length of 0 marks a number without a hash function, which the settings file can
    // hold. A damaged effect is left to the more exact messages below.
    if (fast && resolved.effect.kind != SiteRecord::Kind::Damaged
        && Derivation::digestLength(settings.hashIndex) == 0) {
        return refuse(io,
                      QStringLiteral("%1 names no hash function (SelectedHashfunction=%2): see --hash")
                              .arg(fromFile)
                              .arg(loaded.hashIndex));
    }
    if (resolved.effect.kind == SiteRecord::Kind::Damaged) {
        // Asked before --scheme, so when both were given the length is named as the cause.
        if (options.length) {
            return refuse(
                    io,
                    QStringLiteral("--length %1, but %2 makes %3 characters")
                            .arg(*options.length)
                            .arg(Derivation::hashNames().value(settings.hashIndex))
                            .arg(Derivation::fullLength(settings.hashIndex,
                                                        CharacterSets::resolve(settings.choice).output)));
        }
        // Only the options can have made it so: the record itself was read whole above.
        if (options.scheme) {
            // A length that suits the stretched scheme can be more than a hash function yields, so
            // a record that was whole may stop fitting when the site is switched to fast.
            return refuse(
                    io,
                    QStringLiteral("--scheme fast, but this site's %1 is more than %2 makes (%3 "
                                   "characters)")
                            .arg(resolved.effect.field)
                            .arg(Derivation::hashNames().value(settings.hashIndex))
                            .arg(Derivation::fullLength(settings.hashIndex,
                                                        CharacterSets::resolve(settings.choice).output)));
        }
        // Left for calls with neither --length nor --scheme, for instance when --hash picks a
        // function that makes fewer characters than the record's length asks for.
        return refuse(io, SiteRecord::refusalText(site, resolved.effect));
    }
    const CharacterSets::Choice choice = CharacterSets::resolve(settings.choice);
    // grouped:0000000 ends here, before the password prompt. The hexadecimal outputs have an empty
    // set by design, so the test is limited to mapped output.
    if (choice.output == CharacterSets::Output::Mapped && choice.set.isEmpty())
        return refuse(io, refusalMessage(Derivation::Refusal::EmptyCharacterSet));
    return exitOk;
}

} // namespace

int runList(const Options &options, const Io &io)
{
    // The settings file plays no part in a listing, so an unreadable one does not stop it.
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
    QByteArray out;
    // A TAB and a mark after an item with a record: a label never holds a TAB (it prints as \x09).
    for (const StringsFile::Line &line : linesOf(*strings)) {
        // Four spaces per level: an item at depth 2 is indented by eight.
        out += QByteArray(4 * line.depth, ' ') + escapeControls(line.firstText()).toUtf8();
        switch (SiteRecord::read(line.extraText()).kind) {
        case SiteRecord::Kind::Valid:
            out += "\t[own settings]";
            break;
        case SiteRecord::Kind::Damaged:
            out += "\t[damaged settings]";
            break;
        case SiteRecord::Kind::Newer:
            out += "\t[settings of a newer Morlix]";
            break;
        // A note changes no settings, so it gets no mark and looks like an item without extra
        // text.
        case SiteRecord::Kind::None:
        case SiteRecord::Kind::Note:
            break;
        }
        out += '\n';
    }
    return writeOutput(io, out);
}

// The order keeps the secrets short-lived: all that can be settled without the master password
// comes first, then it is read, used once and wiped, and the derived text is wiped after it is
// written.
int runMake(const Options &options, const QString &publicString, const Io &io)
{
    Resolved resolved;
    if (const int status = resolveSite(options, publicString, io, resolved))
        return status;
    const SiteRecord::Settings &settings = resolved.effect.settings;

    QString masterPassword;
    if (const int status = readMasterPassword(options.passwordFromStdin, io, masterPassword))
        return status;
    // The stretched scheme takes about 0.1 s here: nothing else waits for it.
    Derivation::Result result = SiteRecord::derive(resolved.label, masterPassword, settings);
    // Wiped before the refusal is looked at, so this happens whether or not a password came out.
    wipe(masterPassword);
    if (result.refusal != Derivation::Refusal::None)
        return refuse(io, refusalMessage(result.refusal));

    QString text = clipboardText(result);
    wipe(result.password);
    // Sorting a custom set by code units pulls surrogate pairs apart, so a password can hold one
    // half alone. This has to be tested on the UTF-16 text: once encoded, a replaced half looks
    // like an ordinary question mark.
    if (hasLoneSurrogate(text)) {
        say(io,
            QStringLiteral("note: this password holds halves of characters beyond U+FFFF, which UTF-8 "
                           "cannot carry; each is printed as '?', as the window's Copy gives it"));
    }
    QByteArray out = text.toUtf8();
    wipe(text);
    out.append('\n');
    // The status is held back so that the buffer is wiped even when the write has failed.
    const int status = writeOutput(io, out);
    wipe(out);
    return status;
}

// Goes through the same resolveSite as make, so it prints the settings make would use and refuses
// the same sites, without needing the master password.
int runShow(const Options &options, const QString &publicString, const Io &io)
{
    Resolved resolved;
    if (const int status = resolveSite(options, publicString, io, resolved))
        return status;
    const SiteRecord::Settings &settings = resolved.effect.settings;
    const auto from = [](const QString &source) {
        return source.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(source);
    };
    const bool stretched = settings.scheme == SiteRecord::Scheme::Stretched;
    // The most characters the site can have: fixed for the stretched scheme, dependent on hash
    // function and output form for the fast one.
    const int full = stretched
            ? Stretched::maxLength
            : Derivation::fullLength(settings.hashIndex, CharacterSets::resolve(settings.choice).output);
    // A length of 0 stands for an unshortened password. On the stretched scheme a length of 12
    // prints as "12 of 128".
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
    // make gets this refusal from the derivation. None runs here, so the empty password has to be
    // tested for directly.
    if (masterPassword.isEmpty())
        return refuse(io, refusalMessage(Derivation::Refusal::EmptyMasterPassword));
    // The line is complete before the password is wiped and carries only the description of its
    // fingerprint.
    const QByteArray line = Fingerprint::describe(Fingerprint::of(masterPassword)).toUtf8() + '\n';
    wipe(masterPassword);
    return writeOutput(io, line);
}

// Goes in a fixed order: decode, parse, help and version, option values, command, default files.
// So --help works next to a bad option value, and a bad value found here is reported before the
// strings or settings file is read.
int run(const QList<QByteArray> &arguments, const Io &io)
{
    // The parser takes the first entry for the program's name, so a fixed one is put there and the
    // loop starts at 1, past the name the program was started with.
    QStringList texts{QStringLiteral("morlix-cli")};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // Bytes that do not decode are refused, not replaced: a public string altered on the way
        // in would lead to a different password.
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
            "  make PUBLIC   print the password for PUBLIC, one of the strings that list shows, with\n"
            "                its own settings if it has them (list marks them);\n"
            "                the master password is read from the terminal (or the first line of\n"
            "                standard input with --password-stdin)\n"
            "  show PUBLIC   print the settings that make uses for PUBLIC and where each comes\n"
            "                from (the item's own settings, the settings file or an option)\n"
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
    const QCommandLineOption pathOption(
            QStringLiteral("path"),
            QStringLiteral("Choose the item by its folders, as in Mail/NAME (a / inside a label is \\/), "
                           "when several items have the label; PUBLIC may then be left out."),
            QStringLiteral("PATH"));
    const QCommandLineOption counterOption(
            QStringLiteral("counter"),
            QStringLiteral("Use this counter (0 to 4294967295; 0 is the original password) for this call."),
            QStringLiteral("N"));
    const QCommandLineOption lengthOption(
            QStringLiteral("length"),
            QStringLiteral("Keep only the first N characters of the password for this call."),
            QStringLiteral("N"));
    const QCommandLineOption schemeOption(
            QStringLiteral("scheme"),
            QStringLiteral("Make the password on this scheme for this call: fast (a hash function, as "
                           "ever) or a1 (stretched with Argon2id, about 0.1 s; needs a length of 1 to 128)."),
            QStringLiteral("SCHEME"));
    parser.addOptions({helpOption, versionOption, stringsOption, settingsOption, hashOption, charsetOption,
                       stdinOption, unlistedOption, pathOption, counterOption, lengthOption, schemeOption});
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("list, make, show or fingerprint"));

    // parse only reports a failure, where process would end the program itself, so the message and
    // exit status stay in this function's hands.
    if (!parser.parse(texts)) {
        QString message = escapeControls(parser.errorText());
        // "make -weird" reads -weird as the options -w -e -i -r -d.
        for (const QLatin1String command : {QLatin1String("make"), QLatin1String("show")}) {
            // texts still holds the arguments as given, so the command can be found there although
            // parsing has failed.
            if (!parser.unknownOptionNames().isEmpty() && texts.contains(command)) {
                message += QStringLiteral("\nA public string that begins with '-' goes after '--': "
                                          "morlix-cli %1 -- -example")
                                   .arg(command);
                break;
            }
        }
        return usageError(io, message);
    }
    // Help wins when --version is given as well, and both are answered before any option value is
    // checked.
    if (parser.isSet(helpOption)) {
        // The toolkit's first line names the program by the path it was started with.
        const QString help = parser.helpText();
        // The text is cut at the first line break, which is kept, and usageLine takes the place of
        // what stood before it.
        return writeOutput(io, usageLine + help.mid(help.indexOf(QLatin1Char('\n'))).toUtf8());
    }
    if (parser.isSet(versionOption))
        return writeOutput(io, QByteArrayLiteral("morlix-cli " MORLIX_VERSION "\n"));

    Options options;
    // Whether a file was named is kept beside its path, because that decides if a missing file is
    // an error.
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
            return usageError(io,
                              QStringLiteral("unknown hash function %1").arg(quoted(parser.value(hashOption)))
                                      + hashNamesHint());
    }
    if (parser.isSet(charsetOption)) {
        options.charset = parser.value(charsetOption);
        // A trial run against a default state, only to check the text; parseCharset accepts or
        // rejects it whatever the base. The real base is known once the site is found, so
        // resolveSite parses the text again.
        if (!CharacterSets::parseCharset(*options.charset, {}))
            return usageError(io, charsetError(*options.charset));
    }

    // Only stored here; resolveSite checks its escapes and looks for the item.
    if (parser.isSet(pathOption))
        options.path = parser.value(pathOption);
    // One spelling per number, as in a record: no sign, spaces or leading zeros.
    const auto number = [&](const QCommandLineOption &option, std::optional<quint32> &value, quint32 least) {
        const QString text = parser.value(option);
        // Takes 0 and 42 but not 042, +42 or an empty text. The comparison admits ASCII digits
        // alone, where QChar::isDigit would also admit those of other scripts.
        const bool plain = !text.isEmpty() && (text.size() == 1 || text[0] != QLatin1Char('0'))
                && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        bool ok = false;
        const qulonglong parsed = text.toULongLong(&ok);
        // The text is read as 64 bits, so 4294967296 is seen as too large and turned away instead
        // of wrapping to 0. value is left untouched on failure.
        if (!plain || !ok || parsed > 0xFFFFFFFFull || parsed < least)
            return false;
        value = quint32(parsed);
        return true;
    };
    if (parser.isSet(counterOption) && !number(counterOption, options.counter, 0))
        return usageError(io,
                          QStringLiteral("--counter takes a number from 0 to 4294967295, not %1")
                                  .arg(quoted(parser.value(counterOption))));
    if (parser.isSet(schemeOption)) {
        const QString scheme = parser.value(schemeOption);
        if (scheme == QLatin1String("fast"))
            options.scheme = SiteRecord::Scheme::Fast;
        else if (scheme == QLatin1String("a1"))
            options.scheme = SiteRecord::Scheme::Stretched;
        else
            return usageError(io, QStringLiteral("unknown scheme %1: fast or a1").arg(quoted(scheme)));
    }
    // The lower limit is 1 because 0 stands for full length in the settings. The upper limit
    // depends on scheme, hash function and output, so it is left to resolveSite.
    if (parser.isSet(lengthOption) && !number(lengthOption, options.length, 1))
        return usageError(io,
                          QStringLiteral("--length takes a number from 1, not %1")
                                  .arg(quoted(parser.value(lengthOption))));

    const QStringList positional = parser.positionalArguments();
    // Empty when no positional argument was given, which ends in the last branch below with a
    // message of its own.
    const QString command = positional.value(0);
    if (command == QLatin1String("list")) {
        if (positional.size() != 1)
            return usageError(io, QStringLiteral("list takes no arguments"));
    } else if (command == QLatin1String("make") || command == QLatin1String("show")) {
        // One argument is enough with --path, whose last label then serves as the public string.
        if (positional.size() != 2 && !(options.path && positional.size() == 1))
            return usageError(io, QStringLiteral("%1 takes exactly one public string").arg(command));
    } else if (command == QLatin1String("fingerprint")) {
        if (positional.size() != 1)
            return usageError(io, QStringLiteral("fingerprint takes no arguments"));
        // Returns ahead of the check on the default files, since a fingerprint needs neither of
        // them.
        return runFingerprint(options, io);
    } else {
        return usageError(io,
                          positional.isEmpty() ? QStringLiteral("no command given")
                                               : QStringLiteral("unknown command %1").arg(quoted(command)));
    }
    // True when a file the command reads falls back to its default place. list reads no settings,
    // so naming --strings is enough for it.
    const bool usesDefaults
            = !options.stringsNamed || (command != QLatin1String("list") && !options.settingsNamed);
    if (usesDefaults && !executablePathIsUtf8()) {
        return usageError(io,
                          QStringLiteral("the folder morlix-cli runs from is not valid UTF-8, so its files "
                                         "cannot be found there; name them with --strings and --settings"));
    }
    if (command == QLatin1String("list"))
        return runList(options, io);
    // Empty when only --path was given; resolveSite then takes the label from the path.
    const QString publicString = positional.value(1);
    return command == QLatin1String("show") ? runShow(options, publicString, io)
                                            : runMake(options, publicString, io);
}

// Opens /dev/null in place of a closed standard input or error, so that a file opened later cannot
// get that number and be read or written by mistake. A closed standard output is reported and
// gives false, because the results would have nowhere to go.
bool claimStandardStreams()
{
    for (int fd : {STDIN_FILENO, STDERR_FILENO}) {
        // The flags themselves are not used; the call fails when the descriptor is not open.
        if (fcntl(fd, F_GETFD) < 0) {
            const int opened = open("/dev/null", O_RDWR);
            // open takes the lowest free number. With only standard input closed that is 0
            // already, and there is nothing to move. With output and error both closed it is 1, so
            // it is copied to 2 and 1 is closed again, which leaves standard output closed for the
            // test below.
            if (opened >= 0 && opened != fd) {
                dup2(opened, fd);
                close(opened);
            }
        }
    }
    if (fcntl(STDOUT_FILENO, F_GETFD) >= 0)
        return true;
    // Comes after the loop, which has dealt with a closed standard error by now.
    say({}, QStringLiteral("cannot write to standard output: it is closed"));
    return false;
}

} // namespace Cli
