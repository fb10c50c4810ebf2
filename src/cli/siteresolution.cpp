/*
 * Turns the options of one call, the strings file and the settings file into either a fully
 * resolved site or a refusal with a message, plus notes on what the call changes. resolveSite
 * drives it all: it settles the label, finds the matching items, reads their record, lets the
 * options edit that record and computes the effect from the result. Two tables carry the rules for
 * options: one says how an option replaces a field and where its setting came from, the other
 * which options belong to one peer scheme. The order matters, because a record that makes no
 * password is refused before the options touch it, and the combination of options is judged after
 * all of them are applied. Paths are built by escaping labels and taken apart by the reverse scan,
 * so the two must stay in step.
 */
#include "cli/siteresolution.h"

#include "charset/charactersets.h"
#include "cli/output.h"
#include "derive/stretched.h"
#include "settings/effectivesettings.h"
#include "settings/settingsfile.h"
#include "strings/stringsfile.h"

#include <algorithm>

namespace Cli {

namespace {

using SiteRecord::Record;

// Takes a code point, not a UTF-16 unit, so a character above U+FFFF is shown whole. For the euro
// sign the text starts with '€' (U+20AC).
QString notLatin1Message(char32_t character)
{
    // arg() pads to four digits and writes hex letters in lower case; toUpper gives U+20AC instead
    // of U+20ac and leaves the prefix as it is.
    QString shown = QStringLiteral("U+%1").arg(uint(character), 4, 16, QLatin1Char('0')).toUpper();
    // A lone surrogate is no character that could be printed, so for it the message keeps the bare
    // number.
    if (!QChar::isSurrogate(character))
        shown = quoted(QString::fromUcs4(&character, 1)) + QStringLiteral(" (") + shown + QLatin1Char(')');
    return shown
            + QStringLiteral(" cannot be used in a public string: the strings file holds only Latin-1 "
                             "characters, and every other character counts as '?' in the password, "
                             "so different public strings would give the same password");
}

// The label a --path ends with, undoing its escapes; nothing for a path that ends in a lone "\".
std::optional<QString> lastLabelOf(const QString &path)
{
    // Holds the text since the last unescaped slash, so what is left at the end is the last label.
    // The path a\/b/c\\d yields c\d: the first slash is part of a label, the second clears it.
    QString label;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path[i] == QLatin1Char('\\')) {
            // Steps onto the escaped character, which is then taken as it is. Without this step an
            // escaped slash would be seen by the next round as a separator and cut the label
            // short.
            if (++i == path.size())
                return std::nullopt;
            label += path[i];
        } else if (path[i] == QLatin1Char('/')) {
            // A path that ends in a plain slash leaves the label empty, which resolveSite then
            // refuses.
            label.clear();
        } else {
            label += path[i];
        }
    }
    return label;
}

// An item of the strings file as make and show find it.
struct Item
{
    QString path; // as --path names it
    QString label;
    // The site's record is read from this text; items with the same label may carry different
    // ones.
    QString extraText;
};

// Flattens the tree into a list in file order, giving each item its full path. The order counts,
// since resolveSite takes the place and the record from the first match.
QList<Item> itemsOf(const FileContents &strings)
{
    // The window's tree holds each line's first text, and so does what this program finds.
    QList<Item> items;
    QStringList folders; // the paths of the items above the current line, one per depth
    for (const StringsFile::Line &line : StringsFile::parse(StringsFile::textOf(strings.bytes))) {
        // Cuts the list back to the ancestors of this line, so last() is its parent. With depths
        // 0, 1, 1 and labels A, x, y the list is A, A/x when y comes; it shrinks to A, and y gets
        // the path A/y and not A/x/y.
        folders.resize(line.depth);
        Item item;
        item.label = line.firstText();
        // The label is escaped before it is joined, so a slash inside it cannot pass for a level
        // of the tree. An item at depth 0 gets no leading slash.
        item.path
                = (folders.isEmpty() ? QString() : folders.last() + QLatin1Char('/')) + pathPart(item.label);
        item.extraText = line.extraText();
        folders << item.path;
        items << item;
    }
    return items;
}

// An option that replaces a field of the site's record for this call. A new option for a record's
// field is one more row of overrides.
struct Override
{
    QLatin1StringView option;
    // The member of ResolvedSite that tells where the setting came from: the option, the site's
    // record, the settings file, or empty for a built-in default.
    QString ResolvedSite::*source;
    bool fileByDefault; // without the field the setting is the settings file's, not a default
    bool notedOnlyWhenChanged; // the note says so only when the option gives the field another value
    // Must be true before apply is called: the apply functions dereference or copy the option's
    // value without testing it again.
    bool (*given)(const Options &);
    // The field as the record writes it; nothing when the record leaves it out.
    std::optional<QString> (*field)(const Record &);
    // Puts the option's value into the record (the file's set is what a record without set= uses),
    // or says why it cannot.
    std::optional<SiteRefusal> (*apply)(const Options &, const CharacterSettingsState &fileSet, Record &);
};

// The template argument is a pointer to an optional member of Options, so a new optional option
// gets its test without a function of its own.
template<auto option>
bool given(const Options &options)
{
    return (options.*option).has_value();
}

// The option's value in place of the field's, both of one type.
template<auto option, auto field>
std::optional<SiteRefusal> replace(const Options &options, const CharacterSettingsState &, Record &record)
{
    // Copies the whole optional. The option has been found given by then, so the field ends up set
    // even when the site's record left it out.
    record.*field = options.*option;
    return std::nullopt;
}

// This and the field functions below return the key=value text that the notes quote. Nothing means
// that the record is silent there, so an option has nothing of the site's to replace and no note
// is made.
std::optional<QString> hashField(const Record &record)
{
    if (!record.hashIndex)
        return std::nullopt;
    return QStringLiteral("hash=") + Derivation::hashNames().value(*record.hashIndex);
}

std::optional<QString> setField(const Record &record)
{
    if (!record.characterSet)
        return std::nullopt;
    return QStringLiteral("set=") + SiteRecord::characterSetWord(*record.characterSet);
}

// --charset's groups or text apply to the set the site has, the record's or the file's.
std::optional<SiteRefusal> replaceSet(const Options &options, const CharacterSettingsState &fileSet,
                                      Record &record)
{
    // The base is needed twice: parseCharset reads the option against it, and applyState puts the
    // result onto it. A site with its own set= therefore keeps building on that set, not on the
    // file's.
    const CharacterSettingsState base = record.characterSet.value_or(fileSet);
    const std::optional<CharacterSettingsState> named = CharacterSets::parseCharset(*options.charset, base);
    if (!named)
        return SiteRefusal{SiteRefusal::Kind::Usage, charsetError(*options.charset)};
    // From here the record has a set of its own, so the settings file's set no longer decides for
    // this call.
    record.characterSet = CharacterSets::applyState(base, *named);
    return std::nullopt;
}

std::optional<QString> lengthField(const Record &record)
{
    if (!record.length)
        return std::nullopt;
    return QStringLiteral("len=%1").arg(*record.length);
}

std::optional<QString> counterField(const Record &record)
{
    if (!record.counter)
        return std::nullopt;
    return QStringLiteral("counter=%1").arg(*record.counter);
}

// As --scheme names it.
QString schemeWord(SiteRecord::Scheme scheme)
{
    // There is no default label, so a compiler that checks enum switches can point out a scheme
    // added without a word here. Fast leaves by break and shares the return below.
    switch (scheme) {
    case SiteRecord::Scheme::Stretched:
        return QStringLiteral("a1");
    case SiteRecord::Scheme::LessPass:
        return QStringLiteral("lp2");
    case SiteRecord::Scheme::Spectre:
        return QStringLiteral("mpw");
    case SiteRecord::Scheme::Fast:
        break;
    }
    return QStringLiteral("fast");
}

std::optional<QString> schemeField(const Record &record)
{
    // Fast is what a record without scheme= means, so it counts as an absent field. As a result,
    // --scheme a1 on a fast site adds no "replaces" note.
    if (record.scheme == SiteRecord::Scheme::Fast)
        return std::nullopt;
    return QStringLiteral("scheme=") + schemeWord(record.scheme);
}

// Shared by the free-text fields. The table needs functions that take just a Record, so each key
// gets a small wrapper that fixes the member and the key.
template<auto field>
std::optional<QString> textField(const Record &record, const char *key)
{
    // Tests for presence, not for content: a field that is set but empty is still written, as its
    // key and an equals sign.
    if (!(record.*field))
        return std::nullopt;
    return QLatin1String(key) + u'=' + SiteRecord::escapedText(*(record.*field));
}

std::optional<QString> publicField(const Record &record)
{
    return textField<&Record::publicText>(record, "public");
}

std::optional<QString> loginField(const Record &record)
{
    return textField<&Record::login>(record, "login");
}

std::optional<QString> nameField(const Record &record)
{
    return textField<&Record::fullName>(record, "name");
}

std::optional<QString> contextField(const Record &record)
{
    return textField<&Record::context>(record, "context");
}

std::optional<QString> rulesField(const Record &record)
{
    if (!record.rules)
        return std::nullopt;
    return QStringLiteral("rules=") + SiteRecord::rulesWord(*record.rules);
}

std::optional<QString> typeField(const Record &record)
{
    if (!record.type)
        return std::nullopt;
    return QStringLiteral("type=") + Spectre::templateWord(*record.type);
}

std::optional<QString> algorithmField(const Record &record)
{
    if (!record.algorithm)
        return std::nullopt;
    return QStringLiteral("algo=%1").arg(*record.algorithm);
}

std::optional<QString> purposeField(const Record &record)
{
    if (!record.purpose)
        return std::nullopt;
    return QStringLiteral("purpose=") + Spectre::purposeWord(*record.purpose);
}

// An empty text is no text: public= and context= are never empty in a record.
template<auto option, auto field>
std::optional<SiteRefusal> replaceText(const Options &options, const CharacterSettingsState &, Record &record)
{
    // An empty --public or --context thus removes the site's field for this call instead of
    // storing an empty one.
    record.*field = (options.*option)->isEmpty() ? std::nullopt : options.*option;
    return std::nullopt;
}

// auth is what no purpose= means.
std::optional<SiteRefusal> replacePurpose(const Options &options, const CharacterSettingsState &,
                                          Record &record)
{
    // The default is stored as an absent field, so asking for it by name and leaving it out give
    // the same record.
    record.purpose = options.purpose == Spectre::Purpose::Authentication ? std::nullopt : options.purpose;
    return std::nullopt;
}

// Needs its own function because a record's scheme is a plain value and not an optional, so the
// general replace cannot assign to it.
std::optional<SiteRefusal> replaceScheme(const Options &options, const CharacterSettingsState &,
                                         Record &record)
{
    record.scheme = *options.scheme;
    return std::nullopt;
}

// In the order the notes come.
const Override overrides[] = {
        {QLatin1StringView("--hash"), &ResolvedSite::hashSource, true, false, given<&Options::hashIndex>,
         hashField, replace<&Options::hashIndex, &Record::hashIndex>},
        {QLatin1StringView("--charset"), &ResolvedSite::setSource, true, false, given<&Options::charset>,
         setField, replaceSet},
        {QLatin1StringView("--length"), &ResolvedSite::lengthSource, false, false, given<&Options::length>,
         lengthField, replace<&Options::length, &Record::length>},
        {QLatin1StringView("--counter"), &ResolvedSite::counterSource, false, false, given<&Options::counter>,
         counterField, replace<&Options::counter, &Record::counter>},
        {QLatin1StringView("--scheme"), &ResolvedSite::schemeSource, false, true, given<&Options::scheme>,
         schemeField, replaceScheme},
        {QLatin1StringView("--public"), &ResolvedSite::publicSource, false, false,
         given<&Options::publicText>, publicField, replaceText<&Options::publicText, &Record::publicText>},
        {QLatin1StringView("--login"), &ResolvedSite::loginSource, false, false, given<&Options::login>,
         loginField, replace<&Options::login, &Record::login>},
        {QLatin1StringView("--rules"), &ResolvedSite::rulesSource, false, false, given<&Options::rules>,
         rulesField, replace<&Options::rules, &Record::rules>},
        {QLatin1StringView("--name"), &ResolvedSite::nameSource, false, false, given<&Options::fullName>,
         nameField, replace<&Options::fullName, &Record::fullName>},
        {QLatin1StringView("--type"), &ResolvedSite::typeSource, false, false, given<&Options::type>,
         typeField, replace<&Options::type, &Record::type>},
        {QLatin1StringView("--algo"), &ResolvedSite::algorithmSource, false, false,
         given<&Options::algorithm>, algorithmField, replace<&Options::algorithm, &Record::algorithm>},
        {QLatin1StringView("--purpose"), &ResolvedSite::purposeSource, false, false, given<&Options::purpose>,
         purposeField, replacePurpose},
        {QLatin1StringView("--context"), &ResolvedSite::contextSource, false, false, given<&Options::context>,
         contextField, replaceText<&Options::context, &Record::context>},
};

// The options that only a peer scheme takes, and which one.
struct PeerOption
{
    // An option listed here is refused unless the scheme of the call is the one beside it. A new
    // option that belongs to one peer scheme needs a row here as well as one in overrides.
    QLatin1StringView option;
    bool (*given)(const Options &);
    SiteRecord::Scheme scheme;
};
const PeerOption peerOptions[] = {
        {QLatin1StringView("--login"), given<&Options::login>, SiteRecord::Scheme::LessPass},
        {QLatin1StringView("--rules"), given<&Options::rules>, SiteRecord::Scheme::LessPass},
        {QLatin1StringView("--name"), given<&Options::fullName>, SiteRecord::Scheme::Spectre},
        {QLatin1StringView("--type"), given<&Options::type>, SiteRecord::Scheme::Spectre},
        {QLatin1StringView("--algo"), given<&Options::algorithm>, SiteRecord::Scheme::Spectre},
        {QLatin1StringView("--purpose"), given<&Options::purpose>, SiteRecord::Scheme::Spectre},
        {QLatin1StringView("--context"), given<&Options::context>, SiteRecord::Scheme::Spectre},
};

// A site moved to a peer scheme for this call starts from that peer's defaults: none of its own
// fields mean the same there.
Record peerDefaults(SiteRecord::Scheme scheme)
{
    // Expects a peer scheme: whatever is not LessPass is filled in as Spectre. The caller tests
    // isPeerScheme first.
    Record record;
    record.scheme = scheme;
    if (scheme == SiteRecord::Scheme::LessPass) {
        const LessPass::Profile defaults;
        record.login = defaults.login;
        record.rules = defaults.rules;
        record.length = quint32(defaults.length);
        record.counter = defaults.counter;
    } else {
        // The full name has no default and stays unset, so a site moved to Spectre without --name
        // is turned down by peerOptionsProblem.
        const Spectre::Site defaults;
        record.type = defaults.type;
        record.algorithm = Spectre::latestAlgorithm;
        record.counter = defaults.counter;
    }
    return record;
}

// Why the options leave a site on a peer scheme without a password, in the options' words.
QString peerOptionsProblem(const Record &record)
{
    // Writing the record and reading it back puts the options' combination through the same checks
    // as a record from the strings file, so no second set of rules has to be kept in step.
    const SiteRecord::Reading checked = SiteRecord::read(SiteRecord::write(record));
    const bool lessPass = record.scheme == SiteRecord::Scheme::LessPass;
    switch (checked.flaw) {
    case SiteRecord::Flaw::None:
        return {};
    case SiteRecord::Flaw::PeerIncomplete:
        return lessPass ? QStringLiteral("the LessPass scheme needs --login, --rules, --length and --counter")
                        : QStringLiteral("the Spectre scheme needs the user's full name: add --name NAME");
    case SiteRecord::Flaw::PeerLength:
        return QStringLiteral("--length %1, but the LessPass scheme makes %2 to %3 characters")
                .arg(*record.length)
                .arg(LessPass::minLength)
                .arg(LessPass::maxLength);
    case SiteRecord::Flaw::CounterFromZero:
        return lessPass ? QStringLiteral("--counter 0, but the LessPass scheme counts from 1")
                        : QStringLiteral("--counter 0, but the Spectre scheme counts from 1 (its counter 0 "
                                         "changes with time, so its passwords cannot be made again)");
    // Flaws without wording of their own use the general text, with "this call" in place of the
    // site's name. The -1 and the empty state stand for the window's settings, which a peer scheme
    // does not use.
    default:
        return SiteRecord::refusalText(QStringLiteral("this call"),
                                       SiteRecord::effectOf(checked, -1, CharacterSettingsState()));
    }
}

// Why the options leave a stretched site without a password, in the options' words; empty when they
// do not. The record's own faults were refused before the options were applied.
QString stretchedOptionsProblem(const Record &record)
{
    // The same round trip as for the peer schemes. The record must already hold a character set,
    // because the case for too short a length dereferences it.
    const SiteRecord::Reading checked = SiteRecord::read(SiteRecord::write(record));
    switch (checked.flaw) {
    case SiteRecord::Flaw::StretchedIncomplete:
        return QStringLiteral("the stretched scheme needs a length: add --length N (1 to %1)")
                .arg(Stretched::maxLength);
    case SiteRecord::Flaw::StretchedLength:
        return QStringLiteral("--length %1, but the stretched scheme makes at most %2 characters")
                .arg(*record.length)
                .arg(Stretched::maxLength);
    // The bound is the number of character classes in the set: with four classes, --length 3 is
    // refused and the message asks for at least 4.
    case SiteRecord::Flaw::LengthBelowClasses:
        return QStringLiteral("length %1 is too short for set=%2 on the stretched scheme: it needs at least "
                              "%3 characters, one of each kind the set asks for")
                .arg(*record.length)
                .arg(SiteRecord::characterSetWord(*record.characterSet))
                .arg(Stretched::alphabetFor(*record.characterSet).classes.size());
    default:
        return {};
    }
}

} // namespace

// The reverse of lastLabelOf: a label escaped here and read back there comes out unchanged.
QString pathPart(const QString &label)
{
    QString part = label;
    // Backslashes must go first. The label a/b becomes a\/b; in the other order the backslash just
    // added would be doubled to a\\/b, and the slash would count as a separator again.
    part.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    part.replace(QLatin1Char('/'), QLatin1String("\\/"));
    return part;
}

// The wording for each reason a derivation can be refused. resolveSite uses it too for an empty
// public string and an empty character set, so both read the same wherever they are found.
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
    case Derivation::Refusal::CharacterSetTooLarge:
        return QStringLiteral("the character set has more than 65536 characters, more than the stretched "
                              "scheme can draw from");
    case Derivation::Refusal::LengthOutOfRange:
    case Derivation::Refusal::LengthBelowClasses:
        return QStringLiteral("the length does not fit the character set on the stretched scheme");
    case Derivation::Refusal::OutOfMemory:
        return QStringLiteral("the stretched scheme could not have the 64 MiB of memory it needs");
    case Derivation::Refusal::UserKeyOutOfMemory:
        return QStringLiteral(
                "the Master Password / Spectre scheme could not have the 32 MiB of memory its user key "
                "needs");
    case Derivation::Refusal::StreamExhausted:
        return QStringLiteral("these settings find no password that holds a character of every kind the "
                              "character set asks for: choose a longer length or fewer groups");
    // No refusal gives an empty text, so a caller should test for None before it prints the
    // result.
    case Derivation::Refusal::None:
        break;
    }
    return {};
}

// Asks for no master password and derives nothing: it decides whether the site can be made and
// with which settings. Each early return carries a refusal; a resolved site is returned at the
// very end.
SiteResolution resolveSite(const Options &options, const QString &publicString, const FileContents &strings,
                           const QByteArray &settings)
{
    SiteResolution resolution;
    // Returns a copy of the resolution, so notes gathered before the refusal go out with it.
    const auto refuse = [&resolution](SiteRefusal::Kind kind, const QString &message) {
        resolution.outcome = SiteRefusal{kind, message};
        return resolution;
    };
    // Usage is for options that do not fit together or do not fit the scheme; the other kind is
    // for a site or a setting that gives no password.
    const auto usage = [&](const QString &message) { return refuse(SiteRefusal::Kind::Usage, message); };
    const auto refused = [&](const QString &message) { return refuse(SiteRefusal::Kind::Refused, message); };

    ResolvedSite resolved;
    resolved.label = publicString;
    if (options.path) {
        const std::optional<QString> last = lastLabelOf(*options.path);
        if (!last)
            return usage(QStringLiteral("the path %1 ends in a lone \\").arg(quoted(*options.path)));
        // With --path the public string may be left out, but when both are given they must agree:
        // the path Mail/work goes with work and not with home.
        if (!publicString.isEmpty() && publicString != *last)
            return usage(QStringLiteral("the path %1 does not end with %2")
                                 .arg(quoted(*options.path), quoted(publicString)));
        resolved.label = *last;
    }
    if (resolved.label.isEmpty())
        return refused(refusalMessage(Derivation::Refusal::EmptyPublicString));
    // The window refuses such a label, and a listed string cannot hold one: --unlisted must not
    // make what the window cannot.
    if (const std::optional<char32_t> character = StringsFile::firstCharacterAboveLatin1(resolved.label))
        return refused(notLatin1Message(*character));

    // Collects all matches and not just the first, because one label may stand in several places.
    // A path is compared as text, so it must be escaped just as pathPart does it.
    QList<Item> found;
    for (const Item &item : itemsOf(strings)) {
        if (options.path ? item.path == *options.path : item.label == resolved.label)
            found << item;
    }
    // An unlisted site has no path, so its label stands in for the place in messages.
    resolved.place = found.isEmpty() ? resolved.label : found.first().path;
    // --unlisted helps a bare label only. A path names a place in the file, so one that is not
    // found is refused even with --unlisted.
    if (found.isEmpty() && (options.path || !options.unlisted)) {
        const QString file = escapeControls(options.stringsFile)
                + (strings.missing() ? QStringLiteral(" (there is no such file)") : QString());
        if (options.path)
            return refused(QStringLiteral("no item of %1 has the path %2").arg(file, quoted(*options.path)));
        return refused(QStringLiteral("%1 is not in %2; --unlisted makes it anyway")
                               .arg(quoted(resolved.label), file));
    }
    const QString extraText = found.isEmpty() ? QString() : found.first().extraText;
    // Several matches are fine as long as their records say the same, since the choice between
    // them then changes nothing. With no match the test holds trivially and an unlisted site goes
    // on.
    if (!std::all_of(found.begin(), found.end(),
                     [&](const Item &item) { return SiteRecord::sameRecord(item.extraText, extraText); })) {
        QStringList places;
        for (const Item &item : found)
            places << quoted(item.path);
        return refused(QStringLiteral("%1 names %2 items with different settings: %3; choose one with --path")
                               .arg(options.path ? quoted(*options.path) : quoted(resolved.label))
                               .arg(found.size())
                               .arg(places.join(QStringLiteral(", "))));
    }

    // Not const, because the options edit the record inside it and effectOf later takes the whole
    // reading.
    SiteRecord::Reading reading = SiteRecord::read(extraText);
    const QString site = escapeControls(resolved.place);
    // Comes before the options on purpose: an option must not cover up a record that cannot be
    // read as it stands.
    if (SiteRecord::makesNoPassword(reading.kind))
        return refused(SiteRecord::refusalText(site, SiteRecord::effectOf(reading, -1, {})));

    // Malformed values take their defaults, as in the window.
    const SettingsFile::Settings loaded = SettingsFile::parse(settings).settings;
    // The settings as loaded are kept beside the effective ones, since the refusal for an unknown
    // hash function quotes the number from the file.
    const SettingsFile::Settings global = effectiveSettings(loaded);

    // The options replace the record's fields for this call, and say so where the site had its own.
    Record &record = reading.record;
    // record is a reference into reading, so each change below reaches effectOf. The kind is set
    // because from here on the record is the one the options make, even for a site that had none.
    reading.kind = SiteRecord::Kind::Valid;
    // The fields the site itself holds, which the notes speak of.
    Record ownFields = record;
    // Applies when either side of the change is a peer scheme. A move between fast and stretched
    // skips it and keeps the site's fields, such as its length and set.
    if (options.scheme && *options.scheme != record.scheme
        && (SiteRecord::isPeerScheme(*options.scheme) || SiteRecord::isPeerScheme(record.scheme))) {
        // A copy is needed: record is overwritten below, while its old public text, scheme and
        // field list are still wanted.
        const Record own = record;
        // Keeps just the scheme and the public text, the fields that survive the move. With the
        // others left in, the loop below would credit dropped values to the site and note them as
        // replaced.
        ownFields = Record();
        ownFields.scheme = own.scheme;
        ownFields.publicText = own.publicText;
        record = SiteRecord::isPeerScheme(*options.scheme) ? peerDefaults(*options.scheme) : Record();
        record.publicText = own.publicText;
        record.scheme = own.scheme; // the --scheme row below notes the change of scheme
        // Lists the fields that are lost, skipping the first word of the written record. A fast
        // site with len=12 and counter=2 moved to lp2 gets one note that names both; scheme= and
        // public= are left out because they are not dropped here.
        QStringList dropped = SiteRecord::write(own).split(u' ').mid(1);
        dropped.removeIf([](const QString &field) {
            return field.startsWith(QLatin1String("scheme=")) || field.startsWith(QLatin1String("public="));
        });
        if (!dropped.isEmpty()) {
            resolution.notes << QStringLiteral(
                                        "--scheme %1 starts from its own defaults: this site's %2 %3 not "
                                        "used for this call")
                                        .arg(schemeWord(*options.scheme), dropped.join(u' '),
                                             dropped.size() == 1 ? QStringLiteral("is")
                                                                 : QStringLiteral("are"));
        }
    }
    for (const PeerOption &peer : peerOptions) {
        // The option has to be asked first: record.scheme still holds the site's old scheme until
        // the loop over overrides has run.
        const SiteRecord::Scheme scheme = options.scheme.value_or(record.scheme);
        if (peer.given(options) && scheme != peer.scheme)
            return usage(QStringLiteral("%1 applies to --scheme %2 only")
                                 .arg(peer.option, schemeWord(peer.scheme)));
    }
    const QString fromSite = QStringLiteral("this site's record");
    const QString fromFile = escapeControls(options.settingsFile);
    for (const Override &override : overrides) {
        // Read from ownFields and not from record, which may by now hold a peer's defaults that
        // the site never had.
        const std::optional<QString> own = override.field(ownFields);
        // Sets the source as if the option were absent; the last line of the loop overwrites it
        // when the option is given.
        resolved.*override.source = own ? fromSite : override.fileByDefault ? fromFile : QString();
        if (!override.given(options))
            continue;
        if (const std::optional<SiteRefusal> refusal = override.apply(options, global.characterSet, record))
            return refuse(refusal->kind, refusal->message);
        // Just the --scheme row compares values: --scheme a1 on a site that has scheme=a1 stays
        // silent, while --length 12 on a site with len=12 is still noted.
        if (own && (!override.notedOnlyWhenChanged || override.field(record) != own))
            resolution.notes
                    << QStringLiteral("%1 replaces this site's %2 for this call").arg(override.option, *own);
        resolved.*override.source = override.option;
    }
    if (SiteRecord::isPeerScheme(record.scheme)) {
        const QString scheme = record.scheme == SiteRecord::Scheme::LessPass
                ? QStringLiteral("LessPass (lp2)")
                : QStringLiteral("Spectre (mpw)");
        // Refused rather than ignored, so nobody believes the option had an effect. When both are
        // given, the message names --hash.
        if (options.hashIndex || options.charset) {
            return usage(
                    QStringLiteral("%1 does not apply to the %2 scheme, which uses no window setting")
                            .arg(options.hashIndex ? QStringLiteral("--hash") : QStringLiteral("--charset"),
                                 scheme));
        }
        // Must follow the loop, because a field such as the name may be missing until its option
        // has been applied.
        const QString problem = peerOptionsProblem(record);
        if (!problem.isEmpty())
            return usage(problem);
    }
    if (record.scheme == SiteRecord::Scheme::Stretched) {
        if (options.hashIndex)
            return usage(QStringLiteral("--hash does not apply to the stretched scheme (scheme=a1)"));
        // The option itself is an error, but a hash the site already has is merely set aside: a
        // fast site with hash= may have been moved here by --scheme a1.
        if (record.hashIndex) {
            resolution.notes << QStringLiteral(
                                        "the stretched scheme uses no hash function: this site's hash=%1 is "
                                        "not used for this call")
                                        .arg(Derivation::hashNames().value(*record.hashIndex));
            record.hashIndex.reset();
        }
        // As Site Settings does, a stretched site pins the character set it starts from.
        if (!record.characterSet) {
            // Also required by the check that follows, which reads the set without testing for it.
            record.characterSet = global.characterSet;
            resolved.setSource = fromFile;
        }
        const QString problem = stretchedOptionsProblem(record);
        if (!problem.isEmpty())
            return usage(problem);
    }

    // Fills what the record leaves open from the file's hash and set. Both the record and the
    // global settings must be final by this point.
    resolved.effect = SiteRecord::effectOf(reading, global.hashIndex, global.characterSet);
    const SiteRecord::Settings &effective = resolved.effect.settings;
    const bool fast = effective.scheme == SiteRecord::Scheme::Fast;
    // A digest length of 0 marks an index that stands for no hash function. Other schemes do not
    // get here, and a damaged effect has its own messages below.
    if (fast && resolved.effect.kind != SiteRecord::Kind::Damaged
        && Derivation::digestLength(effective.hashIndex) == 0) {
        return refused(QStringLiteral("%1 names no hash function (SelectedHashfunction=%2): see --hash")
                               .arg(fromFile)
                               .arg(loaded.hashIndex));
    }
    if (resolved.effect.kind == SiteRecord::Kind::Damaged) {
        // The most characters this hash gives with this kind of output, which is the limit the
        // messages below quote.
        const int full = Derivation::fullLength(effective.hashIndex,
                                                CharacterSets::resolve(effective.choice).output);
        const QString hash = Derivation::hashNames().value(effective.hashIndex);
        // Asked first because the number typed is the plainest cause, even when --scheme or --hash
        // was given as well.
        if (options.length)
            return refused(QStringLiteral("--length %1, but %2 makes %3 characters")
                                   .arg(*options.length)
                                   .arg(hash)
                                   .arg(full));
        // Only the options can have made it so: the record itself was read whole above.
        if (options.scheme)
            return refused(QStringLiteral("--scheme fast, but this site's %1 is more than %2 makes (%3 "
                                          "characters)")
                                   .arg(resolved.effect.field)
                                   .arg(hash)
                                   .arg(full));
        // What remains is a change such as a --hash with a shorter digest, which can leave the
        // site's own length above the new limit.
        return refused(SiteRecord::refusalText(site, resolved.effect));
    }
    const CharacterSets::Choice choice = CharacterSets::resolve(effective.choice);
    // An empty set matters just where the output is mapped onto characters of the set. Peer
    // schemes bring their own characters and are left out.
    if (!SiteRecord::isPeerScheme(effective.scheme) && choice.output == CharacterSets::Output::Mapped
        && choice.set.isEmpty())
        return refused(refusalMessage(Derivation::Refusal::EmptyCharacterSet));
    // effective refers into resolved, so it must not be used after this move.
    resolution.outcome = std::move(resolved);
    return resolution;
}

} // namespace Cli
