/*
 * Carries out each command of the terminal program and turns its outcome into an exit status. run
 * parses the arguments and hands the options to one run function; where a command needs files, it
 * takes them through readInput, so a file is read once and the same bytes are checked and parsed.
 * make and show both get their site from siteFor, which is why show reports the settings make
 * would use. Failures travel as early returns: a helper prints the reason and the caller passes
 * the status on. Results leave through writeOutput or a save, messages through say.
 * claimStandardStreams has to run before all of this, while no file is open yet.
 */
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
#include "import/siteimport.h"
#include "io/filecontents.h"
#include "io/replacefile.h"
#include "io/utf8.h"
#include "secure/wipe.h"
#include "settings/effectivesettings.h"
#include "settings/settingsfile.h"
#include "strings/stringsfile.h"
#include "strings/stringsmerge.h"
#include "strings/treemodel.h"

#include <QDate>
#include <QFileInfo>

#include <array>

#include <fcntl.h>
#include <unistd.h>

namespace Cli {

namespace {

// Why a file read by readRegularFile cannot be used; nothing when it can, or when it may be missing
// and is.
std::optional<QString> whyUnreadable(const QString &fileName, const FileContents &file, bool named)
{
    // Asked before the read's own outcome, so that a folder is named as one whatever error the
    // read gave. QFileInfo follows links, so a link to a folder counts as well.
    if (QFileInfo(fileName).isDir())
        return QStringLiteral("it is a folder");
    // A file the user named must exist. A default one may be absent, and then the caller goes on
    // with a FileContents whose missing() is true.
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
    // The two optionals have opposite senses: a value here is the reason for failure, while
    // readInput returns a value for success. The reason is already printed when nullopt goes back,
    // so callers only return a status.
    if (const std::optional<QString> why = whyUnreadable(fileName, file, named)) {
        say(io, QStringLiteral("cannot read %1: %2").arg(escapeControls(fileName), *why));
        return std::nullopt;
    }
    return file;
}

// Prints and gives the status in one expression, for requests that are well formed but cannot be
// met. usageError is the counterpart for a wrong command line and adds the usage line.
int refuse(const Io &io, const QString &message)
{
    say(io, message);
    return exitRefused;
}

// The site make and show use, or the exit status once the user has been told why there is none.
// The notes on what the options replace come first, as they are found.
std::variant<ResolvedSite, int> siteFor(const Options &options, const QString &publicString, const Io &io)
{
    // The strings file is read before the settings file, so when both are unreadable only the
    // strings file is reported.
    const std::optional<FileContents> strings = readInput(io, options.stringsFile, options.stringsNamed);
    if (!strings)
        return exitNoInput;
    const std::optional<FileContents> settings = readInput(io, options.settingsFile, options.settingsNamed);
    if (!settings)
        return exitNoInput;
    SiteResolution resolution = resolveSite(options, publicString, *strings, settings->bytes);
    // Printed before the outcome is looked at, so the notes appear even when the site is then
    // refused. as_const keeps the loop from detaching the list.
    for (const QString &note : std::as_const(resolution.notes))
        say(io, QStringLiteral("note: ") + note);
    // The refusal's kind picks the exit status: Usage ends as a usage error, every other kind as
    // exitRefused.
    if (const auto *refusal = std::get_if<SiteRefusal>(&resolution.outcome)) {
        return refusal->kind == SiteRefusal::Kind::Usage ? usageError(io, refusal->message)
                                                         : refuse(io, refusal->message);
    }
    return std::get<ResolvedSite>(std::move(resolution.outcome));
}

} // namespace

// The listing is gathered in memory and written by one call at the end, so an unreadable settings
// file leaves standard output empty instead of cut short.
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
        // Depth 0 has no indent and depth 2 has eight spaces. The label is escaped before it is
        // encoded, so a control character in it cannot break the line or pass for the TAB before
        // the marks.
        out += QByteArray(4 * line.depth, ' ') + escapeControls(line.firstText()).toUtf8();
        // The item's extra text is laid over the global hash and character set, so the same record
        // can come out differently under another settings file.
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
        // An item without a record, or with a plain note, gets no mark for its kind, but it still
        // goes through the weakness check below.
        case SiteRecord::Kind::None:
        case SiteRecord::Kind::Note:
            break;
        }
        // Kinds that make no password are left out, since their settings would never be used.
        // Marks can add up: a valid but weak record ends in a TAB and "[own settings] [weak
        // settings]".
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
    // A reference into site, as is settings below, so site has to outlive them both.
    const ResolvedSite &resolved = std::get<ResolvedSite>(site);
    const SiteRecord::Settings &settings = resolved.effect.settings;

    // Said before the master password is asked for, so that the user can stop here.
    const QString weak = Strength::weakWarning(settings);
    if (!weak.isEmpty())
        say(io, QStringLiteral("warning: ") + weak);
    QString masterPassword;
    // Zero means that masterPassword has been filled in; any other value is the exit status to end
    // with.
    if (const int status = readMasterPassword(options.passwordFromStdin, io, masterPassword))
        return status;
    // The stretched scheme takes about 0.1 s here: nothing else waits for it.
    Derivation::Result result = SiteRecord::derive(resolved.label, masterPassword, settings);
    // Wiped before the refusal is looked at, so the refused path and the successful one both leave
    // without it.
    wipe(masterPassword);
    if (result.refusal != Derivation::Refusal::None)
        return refuse(io, refusalMessage(result.refusal));

    // Only a warning: the password is printed all the same. The text below dereferences the
    // requirement, so breaksRule must be true only for a record that holds one.
    if (SiteRecord::breaksRule(resolved.effect, result.password)) {
        say(io,
            QStringLiteral("warning: this password does not meet the site's rule (require=%1); Site "
                           "Settings in the window finds the first counter that does")
                    .arg(SiteRecord::requirementWord(*resolved.effect.requirement)));
    }
    // The password now exists twice, in result and in text. The copy in result goes at once, which
    // has to come after breaksRule, its last reader.
    QString text = clipboardText(result);
    wipe(result.password);
    // Has to look at the UTF-16 text before toUtf8: afterwards a replaced half could not be told
    // from a real '?'. U+1F600, for example, is the pair D83D DE00, and a length limit that cuts
    // between them leaves D83D alone.
    if (hasLoneSurrogate(text)) {
        say(io,
            QStringLiteral("note: this password holds halves of characters beyond U+FFFF, which UTF-8 "
                           "cannot carry; each is printed as '?', as the window's Copy gives it"));
    }
    QByteArray out = text.toUtf8();
    wipe(text);
    out.append('\n');
    // The status is kept instead of returned directly, so that the encoded copy is wiped whether
    // or not the write succeeded.
    const int status = writeOutput(io, out);
    wipe(out);
    return status;
}

namespace {

// show for a site on lp2 or mpw: every field of its record, none of the window's.
QString peerSettingsText(const ResolvedSite &resolved)
{
    const SiteRecord::Settings &settings = resolved.effect.settings;
    // Builds one output line: the value is escaped, and the source follows in brackets only if
    // there is one. For example, "counter", "3" and a source of "X" give "counter: 3 (X)", while
    // an empty source gives "counter: 3".
    const auto line = [](const char *name, const QString &value, const QString &source) {
        return QLatin1String(name) + QStringLiteral(": ") + escapeControls(value)
                + (source.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(source)) + u'\n';
    };
    QString text = line("site", resolved.place, {});
    if (!settings.publicText.isEmpty())
        text += line("public", settings.publicText, resolved.publicSource);
    // Whatever is not LessPass falls through to the mpw lines. That holds only while runShow sends
    // peer schemes here and lp2 and mpw are the only ones; a further peer scheme needs a branch of
    // its own.
    if (settings.scheme == SiteRecord::Scheme::LessPass) {
        const LessPass::Profile &p = settings.lessPass;
        QStringList groups;
        const std::array<std::pair<bool, const char *>, 4> named{{{p.rules.lowercase, "lowercase"},
                                                                  {p.rules.uppercase, "uppercase"},
                                                                  {p.rules.digits, "digits"},
                                                                  {p.rules.symbols, "symbols"}}};
        // Spells out the rules beside their short word: with only lowercase and digits in use, the
        // brackets hold "lowercase digits". The order is that of the array.
        for (const auto &[used, name] : named) {
            if (used)
                groups << QLatin1String(name);
        }
        text += line("scheme", QStringLiteral("lp2 (LessPass 2)"), resolved.schemeSource);
        text += line("login", p.login, resolved.loginSource);
        text += line("rules",
                     SiteRecord::rulesWord(p.rules) + QStringLiteral(" (") + groups.join(u' ') + u')',
                     resolved.rulesSource);
        text += line("length", QString::number(p.length), resolved.lengthSource);
        text += line("counter", QString::number(p.counter), resolved.counterSource);
        return text;
    }
    const SiteRecord::SpectreSettings &m = settings.spectre;
    text += line("scheme", QStringLiteral("mpw (Master Password / Spectre)"), resolved.schemeSource);
    text += line("name", m.fullName, resolved.nameSource);
    text += line("type", Spectre::templateWord(m.site.type), resolved.typeSource);
    text += line("algorithm", QString::number(m.algorithm), resolved.algorithmSource);
    text += line("purpose", Spectre::purposeWord(m.site.purpose), resolved.purposeSource);
    // Left out when empty, like the public text, so the absence of the line means that no context
    // is set.
    if (!m.site.context.isEmpty())
        text += line("context", m.site.context, resolved.contextSource);
    text += line("counter", QString::number(m.site.counter), resolved.counterSource);
    return text;
}

} // namespace

// Takes the same way to the site as runMake but stops before the master password, which it neither
// asks for nor needs.
int runShow(const Options &options, const QString &publicString, const Io &io)
{
    const std::variant<ResolvedSite, int> site = siteFor(options, publicString, io);
    if (const int *status = std::get_if<int>(&site))
        return *status;
    const ResolvedSite &resolved = std::get<ResolvedSite>(site);
    const SiteRecord::Settings &settings = resolved.effect.settings;
    // Hash, character set and full length mean nothing for these schemes, so they leave before any
    // of those is worked out.
    if (SiteRecord::isPeerScheme(settings.scheme))
        return writeOutput(io, peerSettingsText(resolved).toUtf8());
    const auto from = [](const QString &source) {
        return source.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(source);
    };
    const bool stretched = settings.scheme == SiteRecord::Scheme::Stretched;
    // The longest password the site can have. For the stretched scheme it is a constant; otherwise
    // it depends on the hash and on the set's resolved output characters, so changing either
    // changes this number.
    const int full = stretched
            ? Stretched::maxLength
            : Derivation::fullLength(settings.hashIndex, CharacterSets::resolve(settings.choice).output);
    // A stored length of 0 stands for no limit. With a full length of 64, a length of 16 prints
    // "16 of 64" and 0 prints "full, 64".
    const QString length = settings.variation.length > 0
            ? QStringLiteral("%1 of %2").arg(settings.variation.length).arg(full)
            : QStringLiteral("full, %1").arg(full);
    // The stretched scheme has no hash function: its line says which scheme instead.
    const QString hashLine = stretched ? QStringLiteral("scheme: a1") + from(resolved.schemeSource)
                                       : QStringLiteral("hash: ")
                    + Derivation::hashNames().value(settings.hashIndex) + from(resolved.hashSource);
    // Carries its own newline, so that the format below has no blank line when there is no public
    // text.
    QString publicLine;
    if (!settings.publicText.isEmpty())
        publicLine = QStringLiteral("public: ") + escapeControls(settings.publicText)
                + from(resolved.publicSource) + u'\n';
    // The set as a record writes it: a custom text's controls and spaces are %XXXX, never raw.
    QString text = QStringLiteral("site: %1\n%2%3\nset: %4%5\nlength: %6%7\ncounter: %8%9\n")
                           .arg(escapeControls(resolved.place), publicLine, hashLine,
                                SiteRecord::characterSetWord(settings.choice), from(resolved.setSource),
                                length, from(resolved.lengthSource))
                           .arg(settings.variation.counter)
                           .arg(from(resolved.counterSource));
    // The rule explains the counter: it is the first whose password meets it. Only a record holds one.
    if (resolved.effect.requirement)
        text += QStringLiteral("require: ")
                + escapeControls(SiteRecord::requirementWord(*resolved.effect.requirement))
                + QStringLiteral(" (this site's record)\n");
    return writeOutput(io, text.toUtf8());
}

int runImport(const Options &options, const QString &fileName, const Io &io)
{
    std::optional<FileContents> exported = readInput(io, fileName, true);
    if (!exported)
        return exitNoInput;
    std::variant<SiteImport::Sites, SiteImport::Error> parsed = SiteImport::parse(exported->bytes);
    // Done before the parse result is checked, so a rejected export is wiped too. From here on
    // only the parsed sites are used.
    wipe(exported->bytes); // a LessPass CSV holds passwords
    if (const auto *error = std::get_if<SiteImport::Error>(&parsed))
        return refuse(io,
                      QStringLiteral("cannot import %1: %2").arg(escapeControls(fileName), error->message));
    const SiteImport::Sites &sites = std::get<SiteImport::Sites>(parsed);
    const QString folder = options.into.value_or(SiteImport::folderName(sites.source, QDate::currentDate()));
    // The folder becomes a label, so it must be one the strings file can hold unchanged: if
    // normalizing alters it, the label read back would differ from the one asked for. An empty
    // name is refused as well.
    if (StringsFile::normalizedText(folder) != folder || folder.isEmpty())
        return usageError(
                io, QStringLiteral("--into %1 cannot be a label of the strings file").arg(quoted(folder)));

    const std::optional<FileContents> strings = readInput(io, options.stringsFile, options.stringsNamed);
    if (!strings)
        return exitNoInput;
    // Stricter than list, which only prints: the tree read here is written out again, so a file
    // with an error is refused instead of being saved with something lost.
    const StringsFile::Contents contents = StringsFile::contentsOf(*strings);
    if (contents.error)
        return refuse(io,
                      QStringLiteral("cannot read %1: %2")
                              .arg(escapeControls(options.stringsFile), contents.error->message));

    // Nothing is added before the master password is known to be the export's.
    if (sites.source == SiteImport::Source::Spectre) {
        // Asked for only with a Spectre export; a LessPass import runs without a master password.
        QString masterPassword;
        if (const int status = readMasterPassword(options.passwordFromStdin, io, masterPassword))
            return status;
        const SiteImport::KeyCheck check = SiteImport::checkMasterPassword(sites, masterPassword);
        wipe(masterPassword);
        // Kept apart from a mismatch, so that a lack of memory is not reported as a wrong master
        // password.
        if (check == SiteImport::KeyCheck::OutOfMemory)
            return refuse(io,
                          QStringLiteral("the key ID check could not have the 32 MiB of memory it needs"));
        // Tests for the one good result, so any other outcome of the check refuses the import.
        if (check != SiteImport::KeyCheck::Matches)
            return refuse(io, QStringLiteral("This master password does not give the export's key ID"));
    }

    TreeModel model({QStringLiteral("Strings")}, contents.lines);
    // Must be worked out before addTo: it compares the export with what the folder already holds,
    // and afterwards the new items would count as present.
    const SiteImport::Plan plan = SiteImport::planFor(sites, SiteImport::itemsIn(model, folder));
    SiteImport::addTo(model, folder, plan.added);
    // Printed before the output is written, so a failed save is reported after a summary of what
    // would have been added.
    for (const QString &line : SiteImport::summary(sites, plan, folder).split(u'\n'))
        say(io, line);
    if (!options.output)
        return writeOutput(io, StringsFile::bytesOf(model));
    // As Save Strings: the file is replaced whole, and not if it changed since it was read.
    const bool sameFile = QFileInfo(*options.output) == QFileInfo(options.stringsFile);
    // When the output is the strings file itself, the version is the one from the first read, so a
    // change made since, such as during the password prompt, is noticed. Any other output file has
    // its version taken now.
    const FileVersion expected = sameFile ? contents.version : readRegularFile(*options.output).version();
    const SaveOutcome saved = StringsFile::save(*options.output, model, expected);
    if (!saved.saved()) {
        say(io,
            QStringLiteral("cannot save %1: %2").arg(escapeControls(*options.output), saved.error->message));
        return exitIoError;
    }
    return exitOk;
}

int runFingerprint(const Options &options, const Io &io)
{
    QString masterPassword;
    if (const int status = readMasterPassword(options.passwordFromStdin, io, masterPassword))
        return status;
    // An empty password can be read without an error. make leaves this refusal to the derivation;
    // no derivation runs here, so it is checked by hand.
    if (masterPassword.isEmpty())
        return refuse(io, refusalMessage(Derivation::Refusal::EmptyMasterPassword));
    const QByteArray line = Fingerprint::describe(Fingerprint::of(masterPassword)).toUtf8() + '\n';
    wipe(masterPassword);
    return writeOutput(io, line);
}

int runMerge(const Options &options, const QString &base, const QString &ours, const QString &theirs,
             const Io &io)
{
    // Read whole or not at all: a zero byte would lose what follows it in the merged file.
    std::array<QList<StringsFile::Line>, 3> lines;
    // The position carries the meaning from here on: 0 is the base, 1 ours and 2 theirs, in lines
    // as in names.
    const std::array<QString, 3> names{base, ours, theirs};
    for (size_t i = 0; i < names.size(); ++i) {
        const std::optional<FileContents> file = readInput(io, names[i], true);
        if (!file)
            return exitNoInput;
        StringsFile::Contents contents = StringsFile::contentsOf(*file);
        // Counted as unusable input, so the status is exitNoInput, where import answers the same
        // error with exitRefused.
        if (contents.error) {
            say(io,
                QStringLiteral("cannot read %1: %2").arg(escapeControls(names[i]), contents.error->message));
            return exitNoInput;
        }
        lines[i] = std::move(contents.lines);
    }

    const StringsMerge::Result result = StringsMerge::merge(&lines[0], lines[1], lines[2]);
    // Any conflict ends the command before the merged bytes are asked for, so neither standard
    // output nor the output file is touched.
    if (!result.conflicts().isEmpty()) {
        const auto value = [](const QString &text) {
            return text.isEmpty() ? QStringLiteral("not set") : quoted(text);
        };
        for (const StringsMerge::Conflict &conflict : result.conflicts()) {
            QStringList parts;
            for (const PathStep &step : conflict.path) {
                // Equal labels under one parent are told apart by a number. occurrence counts from
                // 0, so the first "Mail" prints plain and the one with occurrence 1 prints as
                // "Mail (2)".
                parts << pathPart(step.label)
                                + (step.occurrence > 0 ? QStringLiteral(" (%1)").arg(step.occurrence + 1)
                                                       : QString());
            }
            for (const RecordMerge::FieldConflict &field : conflict.fields) {
                say(io,
                    QStringLiteral("conflict at %1: %2 is %3 in %4 and %5 in %6")
                            .arg(quoted(parts.join(QLatin1Char('/'))), field.field, value(field.ours),
                                 escapeControls(ours), value(field.theirs), escapeControls(theirs)));
            }
        }
        // Counts items, not printed lines: one item with two conflicting fields gives two lines
        // above and a count of 1.
        const qsizetype count = result.conflicts().size();
        say(io,
            count == 1 ? QStringLiteral("nothing written: 1 item changed both ways")
                       : QStringLiteral("nothing written: %1 items changed both ways").arg(count));
        return exitRefused;
    }

    const QByteArray merged = result.bytes();
    if (!options.output)
        return writeOutput(io, merged);
    // As Save Strings writes: through this user's own links only, never half a file.
    const SaveOutcome saved = replaceFile(*options.output, merged);
    if (!saved.saved()) {
        // The error is there to dereference because the save failed. Its path, when set, is put
        // before the message, as it may name another place than the output file given.
        const FileError &error = *saved.error;
        say(io,
            QStringLiteral("cannot write %1: %2")
                    .arg(escapeControls(*options.output),
                         error.path.isEmpty() ? error.message
                                              : error.path + QStringLiteral(": ") + error.message));
        return exitIoError;
    }
    return exitOk;
}

int run(const QList<QByteArray> &arguments, const Io &io)
{
    const std::variant<Invocation, int> parsed = parseArguments(arguments, io);
    if (const int *status = std::get_if<int>(&parsed))
        return *status;
    const Invocation &call = std::get<Invocation>(parsed);
    // Without a default label, so that a compiler can warn when a command is added to the enum but
    // not here.
    switch (call.command) {
    case Command::List:
        return runList(call.options, io);
    case Command::Make:
        return runMake(call.options, call.publicString, io);
    case Command::Show:
        return runShow(call.options, call.publicString, io);
    case Command::Fingerprint:
        return runFingerprint(call.options, io);
    case Command::Import:
        return runImport(call.options, call.importFile, io);
    case Command::Merge:
        // at() needs all three names, so the parser must not hand over a merge with fewer.
        return runMerge(call.options, call.files.at(0), call.files.at(1), call.files.at(2), io);
    }
    return exitUsage; // no other command parses
}

bool claimStandardStreams()
{
    // Standard output is left out on purpose: /dev/null in its place would swallow the result and
    // let the program report success.
    for (int fd : {STDIN_FILENO, STDERR_FILENO}) {
        // F_GETFD changes nothing and fails on a closed descriptor, which makes it a plain test
        // for an open one.
        if (fcntl(fd, F_GETFD) < 0) {
            const int opened = open("/dev/null", O_RDWR);
            // open takes the lowest free number. With only 0 closed it returns 0, already the
            // right place. With 1 and 2 closed it returns 1, which is copied to 2 and closed
            // again, so standard output is still found closed below.
            if (opened >= 0 && opened != fd) {
                dup2(opened, fd);
                close(opened);
            }
        }
    }
    if (fcntl(STDOUT_FILENO, F_GETFD) >= 0)
        return true;
    // Comes after the loop, so standard error has been dealt with before the message is written to
    // it.
    say({}, QStringLiteral("cannot write to standard output: it is closed"));
    return false;
}

} // namespace Cli
