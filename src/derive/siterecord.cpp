/*
 * Reads and writes the one-line record "morlix/1 key=value ..." that holds a site's settings, and
 * turns it into the settings a password is made with. read() sorts a text into nothing, a plain
 * note, a newer version, a damaged record or a valid one; effectOf() lays a valid record over the
 * window's choices, and derive() hands the result to the function of its scheme. write() and
 * pinned() lead back from settings to text. A flaw travels with the text it concerns to
 * refusalText(), which takes that text apart again, so the two ends must agree on its form. The
 * last part tests passwords against a site's rule and looks for a counter that meets it.
 */
#include "derive/siterecord.h"

#include "charset/charactersets.h"
#include "derive/stretched.h"
#include "secure/wipe.h"

#include <algorithm>
#include <array>

namespace SiteRecord {

namespace {

// Any text with this prefix is judged as a record, so a mistake after it gives a damaged record
// and not a note.
constexpr QStringView recordPrefix = u"morlix/";
constexpr QStringView version1 = u"morlix/1";
constexpr QStringView stretchedScheme = u"a1";
constexpr QStringView lessPassScheme = u"lp2";
constexpr QStringView spectreScheme = u"mpw";

// Fast has no word and gives an empty string, because a record on that scheme carries no scheme=
// at all.
QString schemeWord(Scheme scheme)
{
    switch (scheme) {
    case Scheme::Stretched:
        return stretchedScheme.toString();
    case Scheme::LessPass:
        return lessPassScheme.toString();
    case Scheme::Spectre:
        return spectreScheme.toString();
    case Scheme::Fast:
        break;
    }
    return {};
}

} // namespace

QString supportedText()
{
    // The schemes a record may name; "fast" is the one a record without scheme= uses.
    const QStringList schemes{QStringLiteral("fast"), stretchedScheme.toString(), lessPassScheme.toString(),
                              spectreScheme.toString()};
    // Four schemes give "fast, a1, lp2 and mpw"; the case of a single one keeps " and " from
    // standing without anything before it.
    const QString listed = schemes.size() == 1
            ? schemes.front()
            : QStringList(schemes.first(schemes.size() - 1)).join(QStringLiteral(", "))
                    + QStringLiteral(" and ") + schemes.back();
    return QStringLiteral("Site settings: %1 (schemes %2)").arg(version1.toString(), listed);
}

// One spelling per number, so that a record reads back as the same bytes it was written from.
std::optional<quint32> parseNumber(QStringView text)
{
    // 4294967295 has ten digits, and ten nines still fit in 64 bits, so the sum below cannot
    // overflow before the range check. "0" passes, "007" does not.
    if (text.isEmpty() || text.size() > 10 || (text.size() > 1 && text[0] == u'0'))
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value > 0xFFFFFFFFu)
        return std::nullopt;
    return quint32(value);
}

namespace {

// Gives -1 for anything but a hexadecimal digit. Both cases are read, though escapeCustom() writes
// uppercase: %00e9 is accepted and comes back as %00E9.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// The custom text of a record: printable ASCII stands for itself, %XXXX for any one UTF-16 unit.
std::optional<QString> unescapeCustom(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // Spaces, control characters and all beyond ASCII must come escaped, which keeps a value
        // from being cut at the spaces between fields.
        if (u < 0x21 || u > 0x7E)
            return std::nullopt;
        if (u != u'%') {
            out.append(QChar(u));
            continue;
        }
        // An escape takes five units counting the % sign. In "a%00E" the % is at 1 and only four
        // units remain, so the text is refused rather than read past its end.
        if (text.size() - i < 5)
            return std::nullopt;
        char16_t value = 0;
        for (int k = 1; k <= 4; ++k) {
            const int digit = hexDigit(text[i + k]);
            if (digit < 0)
                return std::nullopt;
            // Four digits fill the 16 bits exactly: 00E9 gives 0, 0, 14 and then 14 * 16 + 9 =
            // 233.
            value = char16_t(value << 4 | digit);
        }
        out.append(QChar(value));
        // Leaves i on the last digit; the loop's own step then moves to the next unit.
        i += 4;
    }
    return out;
}

QString escapeCustom(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Works on UTF-16 units, so a character beyond the first 65536 becomes two escapes: U+1F600 is
    // written %D83D%DE00. The % sign itself becomes %0025, or it would read back as the start of
    // an escape, and a space becomes %0020.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x21 && u <= 0x7E && u != u'%')
            out.append(c);
        else
            out.append(QStringLiteral("%%1").arg(uint(u), 4, 16, QLatin1Char('0')).toUpper());
    }
    return out;
}

std::optional<int> hashIndexFromRecordName(QStringView name)
{
    // Names only: a record that says hash=9 would read differently to a person than to Morlix.
    const QStringList names = Derivation::hashNames();
    // The index is a place in Derivation::hashNames(). Case is ignored here, and write() puts back
    // the spelling of that list.
    for (int i = 0; i < names.size(); ++i) {
        if (name.compare(names[i], Qt::CaseInsensitive) == 0)
            return i;
    }
    return std::nullopt;
}

// One entry per key, in the order the writer uses. A scheme this Morlix does not know is damaged
// rather than "unknown field", which names the problem better.
struct Field
{
    // Compared with its case, unlike the names of hash functions: Len= is an unknown field.
    QStringView key;
    // What read() reports when parse returns false.
    Flaw badValue;
    // Stores the value in the record's member for this key. It may have changed the record even
    // when it returns false, so the record must be dropped then, as read() does.
    bool (*parse)(QStringView value, Record &record);
};

// A TEXT field: escaped as custom: is; empty only where allowEmpty.
bool parseText(QStringView value, std::optional<QString> &text, bool allowEmpty)
{
    // An allowed empty value stays apart from a field that is not there: text then holds an empty
    // string, not nothing.
    text = unescapeCustom(value);
    return text && (allowEmpty || !text->isEmpty());
}

// FieldPosition below numbers these entries and read() finds a field's place by them, so an entry
// added, moved or removed here needs the same change there.
const std::array<Field, 15> fields = {{
        {u"hash", Flaw::BadHash,
         [](QStringView value, Record &record) {
             record.hashIndex = hashIndexFromRecordName(value);
             return record.hashIndex.has_value();
         }},
        {u"set", Flaw::BadCharacterSet,
         [](QStringView value, Record &record) {
             // The base is a default state and not the window's, so that the word alone decides
             // what is read.
             record.characterSet = parseCharacterSetWord(value, CharacterSettingsState());
             return record.characterSet.has_value();
         }},
        {u"len", Flaw::BadLength,
         [](QStringView value, Record &record) {
             // len=0 is refused because full length is said by leaving the field out.
             record.length = parseNumber(value);
             return record.length.has_value() && *record.length >= 1;
         }},
        {u"counter", Flaw::BadCounter,
         [](QStringView value, Record &record) {
             // counter=0 passes here, as the scheme may not be known yet. read() refuses it later
             // for the schemes that count from 1.
             record.counter = parseNumber(value);
             return record.counter.has_value();
         }},
        {u"scheme", Flaw::UnknownScheme,
         [](QStringView value, Record &record) {
             // Fast is not in the list, so scheme=fast is refused; leaving the field out is its
             // one spelling.
             for (Scheme scheme : {Scheme::Stretched, Scheme::LessPass, Scheme::Spectre}) {
                 if (value == schemeWord(scheme)) {
                     record.scheme = scheme;
                     return true;
                 }
             }
             return false;
         }},
        {u"public", Flaw::BadText,
         [](QStringView value, Record &record) { return parseText(value, record.publicText, false); }},
        {u"login", Flaw::BadText,
         [](QStringView value, Record &record) { return parseText(value, record.login, true); }},
        {u"rules", Flaw::BadRules,
         [](QStringView value, Record &record) {
             record.rules = parseRules(value);
             return record.rules.has_value();
         }},
        {u"name", Flaw::BadText,
         [](QStringView value, Record &record) { return parseText(value, record.fullName, true); }},
        {u"type", Flaw::BadType,
         [](QStringView value, Record &record) {
             record.type = Spectre::templateFromWord(value);
             return record.type.has_value();
         }},
        {u"algo", Flaw::BadAlgorithm,
         [](QStringView value, Record &record) {
             // A single digit from 0 to latestAlgorithm, which is 3, so both algo=4 and algo=03
             // are refused.
             if (value.size() != 1 || value[0] < u'0' || value[0] > QChar(u'0' + Spectre::latestAlgorithm))
                 return false;
             record.algorithm = value[0].unicode() - u'0';
             return true;
         }},
        {u"purpose", Flaw::BadPurpose,
         [](QStringView value, Record &record) {
             // purpose=auth leaves the record's member empty, but read() still notes the field as
             // written, so it damages a record of another scheme like any other purpose.
             const std::optional<Spectre::Purpose> purpose = Spectre::purposeFromWord(value);
             // auth is what no purpose= means: one record either way.
             if (purpose != Spectre::Purpose::Authentication)
                 record.purpose = purpose;
             return purpose.has_value();
         }},
        {u"context", Flaw::BadText,
         [](QStringView value, Record &record) { return parseText(value, record.context, false); }},
        {u"require", Flaw::BadRequirement,
         [](QStringView value, Record &record) {
             record.requirement = parseRequirement(value);
             return record.requirement.has_value();
         }},
        {u"note", Flaw::BadText,
         [](QStringView value, Record &record) { return parseText(value, record.note, true); }},
}};

// The places of the entries in fields, in the same order. usedBy() also relies on hash, set, len
// and counter being the first four.
enum FieldPosition {
    HashField,
    SetField,
    LengthField,
    CounterField,
    SchemeField,
    PublicField,
    LoginField,
    RulesField,
    NameField,
    TypeField,
    AlgorithmField,
    PurposeField,
    ContextField,
    RequireField,
    NoteField,
};

using Written = std::array<QStringView, fields.size()>; // each field as it stands, once seen

// The fields each scheme uses; any other field that is written damages the record.
constexpr std::array<FieldPosition, 4> lessPassNeeds = {LoginField, RulesField, LengthField, CounterField};
// Both lists hold only what a record of the scheme must have, since read() uses them to find what
// is missing as well. purpose and context are optional and are named in usedBy() instead.
constexpr std::array<FieldPosition, 4> spectreNeeds = {NameField, TypeField, AlgorithmField, CounterField};

// Tells whether a field may stand in a record of this scheme, not whether it must. The scheme, the
// site text and the note go with every scheme.
bool usedBy(Scheme scheme, FieldPosition field)
{
    if (field == SchemeField || field == PublicField || field == NoteField)
        return true;
    switch (scheme) {
    case Scheme::Fast:
    case Scheme::Stretched:
        // Positions up to CounterField are hash, set, len and counter. hash is let through for the
        // stretched scheme too, because read() refuses that pair earlier with a flaw of its own.
        return field <= CounterField || field == RequireField;
    case Scheme::LessPass:
        return std::find(lessPassNeeds.begin(), lessPassNeeds.end(), field) != lessPassNeeds.end();
    case Scheme::Spectre:
        return field == PurposeField || field == ContextField
                || std::find(spectreNeeds.begin(), spectreNeeds.end(), field) != spectreNeeds.end();
    }
    return false;
}

// Keeps a copy of the text at fault but no record, so that nobody goes on with the fields read
// before the flaw.
Reading damaged(Flaw flaw, QStringView field)
{
    Reading reading;
    reading.kind = Kind::Damaged;
    reading.flaw = flaw;
    reading.field = field.toString();
    return reading;
}

} // namespace

// Checks go from the outside in: the prefix, the version, each field by itself, and then the
// fields together, since scheme= may stand after the fields it governs. The first flaw met is the
// one reported, so the order of the checks decides which message the user sees.
Reading read(QStringView extraText)
{
    Reading reading;
    if (extraText.isEmpty())
        return reading;
    if (!extraText.startsWith(recordPrefix)) {
        reading.kind = Kind::Note;
        return reading;
    }

    const qsizetype versionEnd = extraText.indexOf(u' ');
    const QStringView versionWord = versionEnd < 0 ? extraText : extraText.first(versionEnd);
    // Any version number above 1 is newer, also one too large to count; 0 and 01 are no versions.
    const QStringView digits = versionWord.sliced(recordPrefix.size());
    // morlix/12 goes on to be a newer version, while morlix/1x, morlix/01 and a bare morlix/ are
    // damaged.
    const bool isVersion = !digits.isEmpty() && digits[0] != u'0'
            && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!isVersion)
        return damaged(Flaw::BadVersion, versionWord);
    // The rest of a newer record is not looked at, as its grammar may differ. Only the version
    // word, such as morlix/2, is kept for the message.
    if (versionWord != version1) {
        reading.kind = Kind::Newer;
        reading.field = versionWord.toString();
        return reading;
    }

    Record record;
    Written written{};
    // Without a space the text is just morlix/1, a valid record that sets nothing.
    if (versionEnd >= 0) {
        for (QStringView field : extraText.sliced(versionEnd + 1).tokenize(u' ')) {
            // tokenize() keeps empty parts, so a double space or one at the end turns up here as
            // an empty field.
            if (field.isEmpty())
                return damaged(Flaw::Spacing, field);
            const qsizetype equals = field.indexOf(u'=');
            const QStringView key = equals < 0 ? field : field.first(equals);
            const auto known = std::find_if(fields.begin(), fields.end(),
                                            [&](const Field &f) { return f.key == key; });
            if (equals < 0 || known == fields.end())
                return damaged(Flaw::UnknownField, field);
            // A field has the same place in written as in the table. An empty view there means not
            // seen yet, which is certain because a field that got this far holds at least its key
            // and the = sign.
            const auto position = std::size_t(known - fields.begin());
            if (!written[position].isEmpty())
                return damaged(Flaw::RepeatedField, field);
            written[position] = field;
            if (!known->parse(field.sliced(equals + 1), record))
                return damaged(known->badValue, field);
        }
    }
    if (record.scheme == Scheme::Stretched && record.hashIndex)
        return damaged(Flaw::StretchedWithHash, written[HashField]);
    // For the fast scheme this would be a bare "scheme=", so the message field below leaves it
    // out; refusalText() knows the fast scheme by that missing second word.
    const QString schemeText = QStringLiteral("scheme=") + schemeWord(record.scheme);
    for (size_t position = 0; position < written.size(); ++position) {
        if (!written[position].isEmpty() && !usedBy(record.scheme, FieldPosition(position))) {
            return damaged(Flaw::NotOfScheme,
                           written[position].toString()
                                   + (record.scheme == Scheme::Fast ? QString() : u' ' + schemeText));
        }
    }
    // Completeness is checked first, because the length and the counter are read below without
    // asking whether they are there.
    if (isPeerScheme(record.scheme)) {
        const auto &needs = record.scheme == Scheme::LessPass ? lessPassNeeds : spectreNeeds;
        if (std::any_of(needs.begin(), needs.end(), [&](FieldPosition f) { return written[f].isEmpty(); }))
            return damaged(Flaw::PeerIncomplete, schemeText);
        if (record.scheme == Scheme::LessPass
            && (*record.length < quint32(LessPass::minLength)
                || *record.length > quint32(LessPass::maxLength)))
            return damaged(Flaw::PeerLength, written[LengthField]);
        if (*record.counter == 0)
            return damaged(Flaw::CounterFromZero, written[CounterField].toString() + u' ' + schemeText);
    }
    if (record.scheme == Scheme::Stretched) {
        // Has to come before the two length checks, which read both values without a further test.
        if (!record.characterSet || !record.length)
            return damaged(Flaw::StretchedIncomplete, u"scheme=a1");
        // This bound also lets effectOf() turn the length into an int without checking it again.
        if (*record.length > quint32(Stretched::maxLength))
            return damaged(Flaw::StretchedLength, written[LengthField]);
        // Its message names both fields, so that it can say how many characters the set needs.
        if (*record.length < quint32(Stretched::alphabetFor(*record.characterSet).classes.size())) {
            return damaged(Flaw::LengthBelowClasses,
                           written[SetField].toString() + u' ' + written[LengthField].toString());
        }
    }
    reading.kind = Kind::Valid;
    reading.record = record;
    return reading;
}

// Writes only what is set, in a fixed order for the scheme, so the same record gives the same text
// each time. Nothing is checked: a record with length 0 would come out as len=0, which read()
// refuses.
QString write(const Record &record)
{
    QString text = version1.toString();
    const auto add = [&](const char *key, const QString &value) {
        text += u' ' + QLatin1String(key) + u'=' + value;
    };
    const auto addText = [&](const char *key, const std::optional<QString> &value) {
        if (value)
            add(key, escapeCustom(*value));
    };
    const auto addNumber = [&](const char *key, const std::optional<quint32> &value) {
        if (value)
            add(key, QString::number(*value));
    };
    // hash, set and require are left out here even if the record holds them, because read() takes
    // a record of these schemes that has one of them as damaged.
    if (isPeerScheme(record.scheme)) {
        add("scheme", schemeWord(record.scheme));
        addText("public", record.publicText);
        addText("login", record.login);
        if (record.rules)
            add("rules", rulesWord(*record.rules));
        addText("name", record.fullName);
        if (record.type)
            add("type", Spectre::templateWord(*record.type));
        if (record.algorithm)
            add("algo", QString::number(*record.algorithm));
        addNumber("len", record.length);
        addNumber("counter", record.counter);
        // The parser stores no purpose for auth, and leaving it out here as well keeps the two in
        // step for a record filled in by other code.
        if (record.purpose && *record.purpose != Spectre::Purpose::Authentication)
            add("purpose", Spectre::purposeWord(*record.purpose));
        addText("context", record.context);
        addText("note", record.note);
        return text;
    }
    // From here the scheme is fast or stretched, and the fields that belong to the peer schemes
    // are not written.
    if (record.hashIndex)
        add("hash", Derivation::hashNames().value(*record.hashIndex));
    if (record.characterSet)
        add("set", characterSetWord(*record.characterSet));
    addNumber("len", record.length);
    addNumber("counter", record.counter);
    if (record.scheme == Scheme::Stretched)
        add("scheme", stretchedScheme.toString());
    addText("public", record.publicText);
    if (record.requirement)
        add("require", requirementWord(*record.requirement));
    addText("note", record.note);
    return text;
}

// Gives other code the escaping that the record's own text fields use, so that both spell a text
// alike.
QString escapedText(const QString &text)
{
    return escapeCustom(text);
}

// One digit each for lowercase, uppercase, digits and symbols, in that order: everything but
// symbols is 1110. parseRules() reads them by the same places.
QString rulesWord(const LessPass::Rules &rules)
{
    QString digits;
    for (bool used : {rules.lowercase, rules.uppercase, rules.digits, rules.symbols})
        digits += used ? u'1' : u'0';
    return digits;
}

std::optional<LessPass::Rules> parseRules(QStringView word)
{
    if (word.size() != 4
        || !std::all_of(word.begin(), word.end(), [](QChar c) { return c == u'0' || c == u'1'; }))
        return std::nullopt;
    const LessPass::Rules rules{word[0] == u'1', word[1] == u'1', word[2] == u'1', word[3] == u'1'};
    // 0000 is refused, as a rule must allow at least one kind of character.
    return rules.any() ? std::optional(rules) : std::nullopt;
}

// The old note is dropped first, so that a record with nothing else in it equals an empty one. The
// result is then the bare note, or an empty text for an empty note. A note that itself begins with
// morlix/ would be read as a record, so it goes into note= even when there are no settings.
QString withNote(Record record, const QString &note)
{
    record.note.reset();
    if (record == Record() && !note.startsWith(recordPrefix))
        return note;
    if (!note.isEmpty())
        record.note = note;
    return write(record);
}

// The way back from withNote(): the whole text when it is a plain note, the value of note= in a
// valid record. Damaged and newer records give an empty string, even if a note= stands in them.
QString noteOf(QStringView extraText)
{
    const Reading reading = read(extraText);
    if (reading.kind == Kind::Note)
        return extraText.toString();
    return reading.kind == Kind::Valid ? reading.record.note.value_or(QString()) : QString();
}

// The modes are tried in this order, and the first one selected decides, should a state have
// several set at once.
QString characterSetWord(const CharacterSettingsState &state)
{
    if (state.charactersHexLowercaseSelected)
        return QStringLiteral("hexl");
    if (state.charactersHexUppercaseSelected)
        return QStringLiteral("hexu");
    if (state.characterAllSelected)
        return QStringLiteral("all");
    if (state.characterGroupedSelected) {
        QString bits = QStringLiteral("grouped:");
        // One digit for each flag, in the order of groupFlags; a change to that order would change
        // what records already written mean.
        for (bool CharacterSettingsState::*flag : CharacterSets::groupFlags)
            bits += state.*flag ? u'1' : u'0';
        return bits;
    }
    // Custom, and also no mode at all: both stand for the custom text's set, empty for the latter.
    return QStringLiteral("custom:")
            + escapeCustom(state.charactersCustomSelected ? state.customCharacterSet : QString());
}

std::optional<CharacterSettingsState> parseCharacterSetWord(QStringView word,
                                                            const CharacterSettingsState &base)
{
    // Only the custom text is escaped in a record. It is unescaped here, after the seven
    // characters of "custom:", so that parseCharset() gets the plain characters; every other word
    // goes to it as it is.
    if (!word.startsWith(u"custom:"))
        return CharacterSets::parseCharset(word, base);
    const std::optional<QString> custom = unescapeCustom(word.sliced(7));
    if (!custom)
        return std::nullopt;
    return CharacterSets::parseCharset(QString(QStringLiteral("custom:") + *custom), base);
}

// Starts from the window's hash function and character set and lets a valid record replace them
// one at a time, so what the record leaves out follows the window. For any other kind the window's
// settings come back together with the kind, and a caller has to ask makesNoPassword() before
// using them.
Effect effectOf(const Reading &reading, int globalHashIndex, const CharacterSettingsState &globalChoice)
{
    Effect effect;
    effect.kind = reading.kind;
    effect.flaw = reading.flaw;
    effect.field = reading.field;
    effect.settings.hashIndex = globalHashIndex;
    effect.settings.choice = globalChoice;
    if (reading.kind != Kind::Valid)
        return effect;

    const Record &record = reading.record;
    effect.settings.scheme = record.scheme;
    effect.settings.publicText = record.publicText.value_or(QString());
    effect.requirement = record.requirement;
    if (record.scheme == Scheme::LessPass) {
        // read() checked that every field is there and in range.
        effect.settings.lessPass = {*record.login, *record.rules, int(*record.length), *record.counter};
        return effect;
    }
    if (record.scheme == Scheme::Spectre) {
        // read() made sure of name, algo, counter and type, which is why they are read without a
        // test; purpose and context may be missing. The site's name stays unset here, since
        // derive() fills it in from the label.
        SpectreSettings &spectre = effect.settings.spectre;
        spectre.fullName = *record.fullName;
        spectre.algorithm = *record.algorithm;
        spectre.site.counter = *record.counter;
        spectre.site.type = *record.type;
        spectre.site.purpose = record.purpose.value_or(Spectre::Purpose::Authentication);
        spectre.site.context = record.context.value_or(QString());
        return effect;
    }
    if (record.hashIndex) {
        effect.settings.hashIndex = *record.hashIndex;
        // Tells a value the record names from one taken over from the window, even when the two
        // are equal.
        effect.ownHash = true;
    }
    if (record.characterSet) {
        effect.settings.choice = *record.characterSet;
        effect.ownCharacterSet = true;
    }
    effect.settings.variation.counter = record.counter.value_or(0);
    if (record.length && record.scheme == Scheme::Stretched) {
        effect.settings.variation.length = int(*record.length); // read() checked it
    } else if (record.length) {
        // Has to wait until the hash function and character set are settled, as the full length is
        // worked out from both. A record with len= alone may thus fit one choice in the window and
        // be too long for another, so read() cannot decide this.
        const int full = Derivation::fullLength(effect.settings.hashIndex,
                                                CharacterSets::resolve(effect.settings.choice).output);
        // An unknown hash function is refused by the derivation with its own message.
        if (full > 0 && *record.length > quint32(full)) {
            // The settings stay in the effect, because refusalText() works out the full length
            // from them again.
            effect.kind = Kind::Damaged;
            effect.flaw = Flaw::LengthBeyondFull;
            effect.field = QStringLiteral("len=%1").arg(*record.length);
            return effect;
        }
        effect.settings.variation.length = int(*record.length);
    }
    return effect;
}

Effect effectOf(QStringView extraText, int globalHashIndex, const CharacterSettingsState &globalChoice)
{
    return effectOf(read(extraText), globalHashIndex, globalChoice);
}

// The settings of these kinds could not be read. effectOf() gives the window's settings beside
// them, and a password made from those would not be the site's own.
bool makesNoPassword(Kind kind)
{
    return kind == Kind::Damaged || kind == Kind::Newer;
}

// A plain note says nothing about settings, so it counts the same as an empty text.
bool followsWindow(Kind kind)
{
    return kind == Kind::None || kind == Kind::Note;
}

// Among valid records, only one on the fast scheme that lacks hash= or set= depends on the window.
// The stretched scheme uses no hash function and read() insists on its set, and the peer schemes
// use neither.
bool takesWindowSettings(const Reading &reading)
{
    if (reading.kind != Kind::Valid)
        return followsWindow(reading.kind);
    const Record &record = reading.record;
    return record.scheme == Scheme::Fast && (!record.hashIndex || !record.characterSet);
}

// Writes the given hash function and character set into a text that would otherwise follow the
// window, so that later changes there no longer alter its password. Only gaps are filled: a record
// with its own hash= keeps it and gains set=. Length and counter are not taken from settings. A
// text that does not depend on the window, a damaged or newer one included, comes back unchanged.
QString pinnedText(QStringView extraText, const Settings &settings)
{
    const Reading reading = read(extraText);
    if (!takesWindowSettings(reading))
        return extraText.toString();
    Record record = reading.kind == Kind::Valid ? reading.record : Record();
    const Record full = pinned(settings);
    if (!record.hashIndex)
        record.hashIndex = full.hashIndex;
    if (!record.characterSet)
        record.characterSet = full.characterSet;
    // The plain text would be lost once a record takes its place, so it moves into note=.
    if (reading.kind == Kind::Note)
        record.note = extraText.toString();
    return write(record);
}

// Compares what goes into the password, not how the record spells it, so the site's rule is left
// out. Effects that make no password are not the same as anything, not even as each other.
bool sameSettings(const Effect &a, const Effect &b)
{
    if (makesNoPassword(a.kind) || makesNoPassword(b.kind))
        return false;
    const Settings &x = a.settings;
    const Settings &y = b.settings;
    if (x.scheme != y.scheme || x.publicText != y.publicText)
        return false;
    if (x.scheme == Scheme::LessPass)
        return x.lessPass == y.lessPass;
    if (x.scheme == Scheme::Spectre)
        return x.spectre == y.spectre;
    // Resolved first, so that two ways of choosing the same characters count as equal. The hash
    // function is compared for the fast scheme alone, as the stretched one does not use it.
    const CharacterSets::Choice setX = CharacterSets::resolve(x.choice);
    const CharacterSets::Choice setY = CharacterSets::resolve(y.choice);
    return x.scheme == y.scheme && x.publicText == y.publicText
            && (x.scheme != Scheme::Fast || x.hashIndex == y.hashIndex) && setX.output == setY.output
            && setX.set == setY.set && x.variation.counter == y.variation.counter
            && x.variation.length == y.variation.length;
}

// Two texts that both follow the window are the same even if their notes differ, and neither
// equals a valid record. Valid records are compared by their fields, so order does not matter; a
// damaged or newer one has to match character for character.
bool sameRecord(QStringView a, QStringView b)
{
    const Reading first = read(a);
    const Reading second = read(b);
    if (followsWindow(first.kind) || followsWindow(second.kind))
        return followsWindow(first.kind) && followsWindow(second.kind);
    if (first.kind == Kind::Valid && second.kind == Kind::Valid)
        return first.record == second.record;
    return a == b;
}

// Returns an empty string unless the record is damaged or newer. Most cases quote effect.field;
// those that split it rely on the layout that read() gave it for that flaw.
QString refusalText(const QString &label, const Effect &effect)
{
    if (effect.kind == Kind::Newer) {
        return QStringLiteral("The settings of \"%1\" were made by a newer Morlix (%2). Update Morlix to "
                              "make this site's password; its settings are kept as they are.")
                .arg(label, effect.field);
    }
    if (effect.kind != Kind::Damaged)
        return {};
    QString reason;
    switch (effect.flaw) {
    case Flaw::Spacing:
        reason = QStringLiteral("its fields must be separated by single spaces");
        break;
    case Flaw::BadVersion:
        reason = QStringLiteral("%1 is not a version").arg(effect.field);
        break;
    case Flaw::UnknownField:
        reason = QStringLiteral("%1 is not a setting Morlix knows").arg(effect.field);
        break;
    case Flaw::RepeatedField:
        // Names only the key: a second counter=2 gives "counter is given twice".
        reason = QStringLiteral("%1 is given twice").arg(effect.field.section(u'=', 0, 0));
        break;
    case Flaw::BadHash:
        reason = QStringLiteral("%1 names no hash function of Morlix").arg(effect.field);
        break;
    case Flaw::BadCharacterSet:
        reason = QStringLiteral("%1 is not a character set").arg(effect.field);
        break;
    case Flaw::BadLength:
        reason = QStringLiteral("%1 is not a length (1 or more, no leading zeros)").arg(effect.field);
        break;
    case Flaw::BadCounter:
        reason = QStringLiteral("%1 is not a counter (0 to 4294967295, no leading zeros)").arg(effect.field);
        break;
    case Flaw::UnknownScheme:
        reason = QStringLiteral("%1 is a scheme this Morlix cannot make").arg(effect.field);
        break;
    case Flaw::StretchedWithHash:
        reason = QStringLiteral("%1, but the stretched scheme (scheme=a1) uses no hash function")
                         .arg(effect.field);
        break;
    case Flaw::StretchedIncomplete:
        reason = QStringLiteral("the stretched scheme (scheme=a1) needs both set= and len=");
        break;
    case Flaw::StretchedLength:
        reason = QStringLiteral("%1, but the stretched scheme makes at most %2 characters")
                         .arg(effect.field)
                         .arg(Stretched::maxLength);
        break;
    case Flaw::LengthBelowClasses: {
        // The field is "set=... len=..." for this flaw. Neither part can hold a space, since
        // read() cut them at spaces, so the two sections are exact. Dropping the four characters
        // of "set=" leaves the word to parse again.
        const QString set = effect.field.section(u' ', 0, 0);
        const std::optional<CharacterSettingsState> choice
                = parseCharacterSetWord(QStringView(set).sliced(4), CharacterSettingsState());
        reason = QStringLiteral("%1, but %2 needs at least %3 characters: one of each kind it must hold")
                         .arg(effect.field.section(u' ', 1, 1), set)
                         .arg(choice ? Stretched::alphabetFor(*choice).classes.size() : 0);
        break;
    }
    case Flaw::LengthBeyondFull: {
        // These are the settings effectOf() measured the length against, so the number shown is
        // the limit that was exceeded.
        const int hash = effect.settings.hashIndex;
        const int full = Derivation::fullLength(hash, CharacterSets::resolve(effect.settings.choice).output);
        reason = QStringLiteral("%1, but %2 makes %3 characters")
                         .arg(effect.field, Derivation::hashNames().value(hash))
                         .arg(full);
        break;
    }
    case Flaw::BadRequirement:
        reason = QStringLiteral("%1 is not a rule (lower, upper, digit and one-of:TEXT, comma-separated, in "
                                "this order, at least one)")
                         .arg(effect.field);
        break;
    case Flaw::BadText:
        reason = effect.field.endsWith(u'=')
                ? QStringLiteral("%1 names no text").arg(effect.field)
                : QStringLiteral("%1 is not a text (printable ASCII, any other character as %XXXX)")
                          .arg(effect.field);
        break;
    case Flaw::BadRules:
        reason = QStringLiteral("%1 is not a rule (four digits 0 or 1 for lowercase, uppercase, digits and "
                                "symbols, at least one 1)")
                         .arg(effect.field);
        break;
    case Flaw::BadType:
        reason = QStringLiteral("%1 is not a type (maximum, long, medium, short, basic, pin, name or phrase)")
                         .arg(effect.field);
        break;
    case Flaw::BadAlgorithm:
        reason = QStringLiteral("%1 is not an algorithm (0 to 3)").arg(effect.field);
        break;
    case Flaw::BadPurpose:
        reason = QStringLiteral("%1 is not a purpose (auth, ident or rec)").arg(effect.field);
        break;
    case Flaw::NotOfScheme: {
        // The second word is missing when the record is on the fast scheme, and scheme is then
        // empty.
        const QString field = effect.field.section(u' ', 0, 0);
        const QString scheme = effect.field.section(u' ', 1, 1);
        const QString key = field.section(u'=', 0, 0);
        // The owner is found by key: rules=1110 without a scheme= gives "rules=1110 belongs to
        // scheme=lp2, not to the fast scheme". A len= gets here only from scheme=mpw, the one
        // scheme without a length, hence "the other schemes".
        const QString owner = QStringList{u"hash"_qs, u"set"_qs, u"require"_qs}.contains(key)
                ? QStringLiteral("the fast and the stretched scheme")
                : QStringList{u"login"_qs, u"rules"_qs}.contains(key) ? QStringLiteral("scheme=lp2")
                : QStringList{u"len"_qs, u"counter"_qs}.contains(key) ? QStringLiteral("the other schemes")
                                                                      : QStringLiteral("scheme=mpw");
        reason = QStringLiteral("%1 belongs to %2, not to %3")
                         .arg(field, owner, scheme.isEmpty() ? QStringLiteral("the fast scheme") : scheme);
        break;
    }
    case Flaw::PeerIncomplete:
        reason = effect.field == QLatin1String("scheme=lp2")
                ? QStringLiteral("the LessPass scheme (scheme=lp2) needs login=, rules=, len= and counter=")
                : QStringLiteral("the Spectre scheme (scheme=mpw) needs name=, type=, algo= and counter=");
        break;
    case Flaw::PeerLength:
        reason = QStringLiteral("%1, but the LessPass scheme makes %2 to %3 characters")
                         .arg(effect.field)
                         .arg(LessPass::minLength)
                         .arg(LessPass::maxLength);
        break;
    case Flaw::CounterFromZero:
        // The field reads "counter=0 scheme=...", so its end tells which of the two schemes is
        // meant.
        reason = effect.field.endsWith(QLatin1String("scheme=mpw"))
                ? QStringLiteral(
                        "counter=0, but the Spectre scheme counts from 1 (its counter 0 changes with "
                        "time, so its passwords cannot be made again)")
                : QStringLiteral("counter=0, but the LessPass scheme counts from 1");
        break;
    case Flaw::None:
        break;
    }
    return QStringLiteral("The settings of \"%1\" are damaged: %2. Morlix makes no password for this site "
                          "until they are mended; they are kept as they are.")
            .arg(label, reason);
}

// Turns settings into a record that gives them again whatever the window shows, the reverse of
// effectOf(). Values that a missing field already stands for are left out, which keeps the record
// short and its spelling single.
Record pinned(const Settings &settings)
{
    Record record;
    record.scheme = settings.scheme;
    if (!settings.publicText.isEmpty())
        record.publicText = settings.publicText;
    if (settings.scheme == Scheme::LessPass) {
        record.login = settings.lessPass.login;
        record.rules = settings.lessPass.rules;
        record.length = quint32(settings.lessPass.length);
        record.counter = settings.lessPass.counter;
        return record;
    }
    if (settings.scheme == Scheme::Spectre) {
        const SpectreSettings &spectre = settings.spectre;
        record.fullName = spectre.fullName;
        record.type = spectre.site.type;
        record.algorithm = spectre.algorithm;
        record.counter = spectre.site.counter;
        if (spectre.site.purpose != Spectre::Purpose::Authentication)
            record.purpose = spectre.site.purpose;
        if (!spectre.site.context.isEmpty())
            record.context = spectre.site.context;
        return record;
    }
    // Left out for the stretched scheme, because read() refuses a hash function beside scheme=a1.
    if (settings.scheme == Scheme::Fast)
        record.hashIndex = settings.hashIndex;
    // As a record reads back: the mode and its own groups or text, the rest at their defaults.
    record.characterSet = parseCharacterSetWord(characterSetWord(settings.choice), CharacterSettingsState());
    // A length of 0 stands for the full length and has no spelling of its own, as len=0 is
    // damaged. A counter of 0 is what a missing counter= means.
    if (settings.variation.length > 0)
        record.length = quint32(settings.variation.length);
    if (settings.variation.counter > 0)
        record.counter = settings.variation.counter;
    return record;
}

QString summary(const Settings &settings)
{
    if (settings.scheme == Scheme::LessPass)
        return QStringLiteral("LessPass · %1 characters").arg(settings.lessPass.length);
    if (settings.scheme == Scheme::Spectre)
        return QStringLiteral("Spectre · %1").arg(Spectre::templateWord(settings.spectre.site.type));
    const CharacterSets::Choice set = CharacterSets::resolve(settings.choice);
    QString text = settings.scheme == Scheme::Fast ? Derivation::hashNames().value(settings.hashIndex)
                                                   : QStringLiteral("Stretched");
    // The number here is the size of the character set, unlike in the LessPass line above, where
    // it is the password's length. A set of 62 and a length of 16 give " · 62 characters · 16
    // long".
    text += set.output == CharacterSets::Output::Mapped
            ? QStringLiteral(" · %1 characters").arg(set.set.size())
            : QStringLiteral(" · hex");
    if (settings.variation.length > 0)
        text += QStringLiteral(" · %1 long").arg(settings.variation.length);
    return text;
}

// lower and digit with the text "!," give lower,digit,one-of:!, where the last comma belongs to
// the text, as escapeCustom() leaves commas alone. A requirement without any group gives an empty
// word, which parseRequirement() refuses.
QString requirementWord(const Requirement &requirement)
{
    QStringList groups;
    if (requirement.lower)
        groups << QStringLiteral("lower");
    if (requirement.upper)
        groups << QStringLiteral("upper");
    if (requirement.digit)
        groups << QStringLiteral("digit");
    if (!requirement.oneOf.isEmpty())
        groups << QStringLiteral("one-of:") + escapeCustom(requirement.oneOf);
    return groups.join(u',');
}

std::optional<Requirement> parseRequirement(QStringView word)
{
    // One spelling per rule: each group once, in order. one-of: comes last, so that its text may
    // hold commas.
    Requirement requirement;
    const qsizetype oneOf = word.startsWith(u"one-of:") ? 0 : word.indexOf(u",one-of:");
    QStringView names = word;
    if (oneOf >= 0) {
        // In lower,one-of:!? the comma is found at 5, so the text starts at 5 + 8 = 13 and the
        // names are the first five characters. When one-of: opens the word, the text starts at 7
        // and no names are left.
        const std::optional<QString> text = unescapeCustom(word.sliced(oneOf == 0 ? 7 : oneOf + 8));
        if (!text || text->isEmpty())
            return std::nullopt;
        requirement.oneOf = *text;
        names = word.first(oneOf);
    }
    int next = 0; // the first group that may still follow
    const std::array<std::pair<QStringView, bool Requirement::*>, 3> flags{{{u"lower", &Requirement::lower},
                                                                            {u"upper", &Requirement::upper},
                                                                            {u"digit", &Requirement::digit}}};
    // Splitting an empty view would still yield one empty name, which would be refused, so a rule
    // of one-of: alone has to skip the loop.
    if (!names.isEmpty()) {
        for (QStringView name : names.tokenize(u',')) {
            // Searching on from the last group found refuses repeats and wrong order in one go: in
            // upper,lower the search for lower starts at 2, behind its place at 0, and runs off
            // the end.
            int at = next;
            while (at < int(flags.size()) && flags[at].first != name)
                ++at;
            if (at == int(flags.size()))
                return std::nullopt;
            requirement.*flags[at].second = true;
            next = at + 1;
        }
    }
    if (!requirement.any())
        return std::nullopt;
    return requirement;
}

// A group that is not asked for counts as met. One character may serve several groups, as "a" does
// for lower and one-of:ab. Only ASCII counts as letters and digits, so "é" is no lowercase letter.
bool meets(const QString &password, const Requirement &requirement)
{
    const auto holds = [&](auto inGroup) { return std::any_of(password.begin(), password.end(), inGroup); };
    return (!requirement.lower || holds([](QChar c) { return c >= u'a' && c <= u'z'; }))
            && (!requirement.upper || holds([](QChar c) { return c >= u'A' && c <= u'Z'; }))
            && (!requirement.digit || holds([](QChar c) { return c >= u'0' && c <= u'9'; }))
            && (requirement.oneOf.isEmpty() || holds([&](QChar c) { return requirement.oneOf.contains(c); }));
}

// An empty password breaks no rule, since there is nothing to judge when none was made.
bool breaksRule(const Effect &effect, const QString &password)
{
    return effect.requirement && !password.isEmpty() && !meets(password, *effect.requirement);
}

// Tells why no counter can lead to a password that meets the rule, or returns an empty string when
// it finds no such reason. It looks at the character set and the length alone, so it costs no
// derivation.
QString ruleObstacle(const Settings &settings, const Requirement &requirement)
{
    const CharacterSets::Choice choice = CharacterSets::resolve(settings.choice);
    QString set = choice.set;
    if (choice.output == CharacterSets::Output::HexLowercase)
        set = QStringLiteral("0123456789abcdef");
    else if (choice.output == CharacterSets::Output::HexUppercase)
        set = QStringLiteral("0123456789ABCDEF");
    // Each character of the set as the groups of the rule it counts for, one bit a group.
    const std::array<std::pair<bool, const char *>, 4> groups{{{requirement.lower, "no lowercase letter"},
                                                               {requirement.upper, "no uppercase letter"},
                                                               {requirement.digit, "no digit"},
                                                               {!requirement.oneOf.isEmpty(), nullptr}}};
    // The bits stand in the order of groups above, which the loops below rely on. With one-of:a!
    // the letter "a" gives 1 | 8 = 9, and "!" gives 8.
    const auto groupsOf = [&](QChar c) {
        return unsigned(c >= u'a' && c <= u'z') | unsigned(c >= u'A' && c <= u'Z') << 1
                | unsigned(c >= u'0' && c <= u'9') << 2 | unsigned(requirement.oneOf.contains(c)) << 3;
    };
    unsigned wanted = 0;
    unsigned offered = 0;
    QList<unsigned> kinds; // the distinct kinds of character the set offers
    for (size_t group = 0; group < groups.size(); ++group)
        wanted |= unsigned(groups[group].first) << group;
    for (QChar c : std::as_const(set)) {
        // Masking with wanted makes one kind of all characters that differ only in groups the rule
        // does not ask for, so at most 15 kinds are left however large the set is.
        const unsigned kind = groupsOf(c) & wanted;
        offered |= kind;
        if (kind != 0 && !kinds.contains(kind))
            kinds << kind;
    }
    // A wanted group without any character in the set cannot be met at any length. Past this loop
    // the kinds together cover wanted, so the walk below is sure to reach it; otherwise
    // fewest[wanted] would stay at -1 and pass the length check.
    for (size_t group = 0; group < groups.size(); ++group) {
        if (!(wanted >> group & 1u) || offered >> group & 1u)
            continue;
        if (groups[group].second)
            return QStringLiteral("the character set has ") + QLatin1String(groups[group].second);
        return QStringLiteral("the character set has none of “%1”").arg(requirement.oneOf);
    }
    // The fewest characters that hold one of each: a breadth-first walk over the groups covered.
    std::array<int, 16> fewest;
    // One place for each combination of the four groups, with -1 for those not reached yet.
    fewest.fill(-1);
    fewest[0] = 0;
    QList<unsigned> reached{0};
    // Combinations are reached in order of cost, so the first visit is the cheapest. For lower,
    // digit and one-of:7 over a-z and 0-9 the kinds are 1, 4 and 12 and wanted is 13; 1 | 12 gets
    // there, so two characters do for three groups. The list grows while it is walked, hence the
    // index.
    for (qsizetype at = 0; at < reached.size() && fewest[wanted] < 0; ++at) {
        for (unsigned kind : std::as_const(kinds)) {
            const unsigned next = reached[at] | kind;
            if (fewest[next] < 0) {
                fewest[next] = fewest[reached[at]] + 1;
                reached << next;
            }
        }
    }
    const int full = settings.scheme == Scheme::Stretched
            ? Stretched::maxLength
            : Derivation::fullLength(settings.hashIndex, choice.output);
    // A length of 0 means the full one, and a longer wish is cut to it: 40 with a full length of
    // 32 is judged as 32.
    const int length = settings.variation.length > 0 ? std::min(settings.variation.length, full) : full;
    if (fewest[wanted] > length)
        return QStringLiteral("a password of %1 characters cannot hold one of each").arg(length);
    return {};
}

// Makes the password for one counter after another, from the one in settings upwards, until one
// meets the rule. It counts variation.counter, which only the fast and the stretched scheme use,
// so it is no use for a peer scheme. settings is a copy, and the caller's counter stays as it was.
// A search that ends at limit, at the last counter or because of stopped() returns with neither
// counter nor refusal set.
CounterSearch firstCounterMeeting(const QString &label, const QString &masterPassword, Settings settings,
                                  const Requirement &requirement, quint32 limit,
                                  const std::function<bool()> &stopped)
{
    CounterSearch search;
    // Otherwise a rule that cannot be met would cost a derivation for each counter up to limit.
    if (!ruleObstacle(settings, requirement).isEmpty())
        limit = 0;
    // stopped may be an empty function. It is asked before each derivation, so a stop waits for
    // one password at most.
    for (quint32 tried = 0; tried < limit && !(stopped && stopped()); ++tried) {
        Derivation::Result result = derive(label, masterPassword, settings);
        // Has to be settled before the wipe, which destroys the password that meets() looks at.
        // The wipe comes ahead of every return below, so no tried password outlives its turn; the
        // caller gets the counter alone.
        const bool found = result.refusal == Derivation::Refusal::None && meets(result.password, requirement);
        wipe(result.password);
        // A refusal ends the search and is handed on, so that the caller can tell it from a rule
        // no counter met.
        if (result.refusal != Derivation::Refusal::None) {
            search.refusal = result.refusal;
            return search;
        }
        if (found) {
            search.counter = settings.variation.counter;
            return search;
        }
        // One more step would wrap to 0 and go on with counters below the one the search began at.
        if (settings.variation.counter == 0xFFFFFFFFu)
            break;
        ++settings.variation.counter;
    }
    return search;
}

// These two need complete records and a counter of at least 1, keep their values in their own
// parts of Settings, and take nothing from the window.
bool isPeerScheme(Scheme scheme)
{
    return scheme == Scheme::LessPass || scheme == Scheme::Spectre;
}

// A public text takes the label's place, so the label can then be changed without changing the
// password. For the peer schemes the label goes through inputBytes() first, and each resulting
// byte becomes one character.
QString siteText(const QString &label, const Settings &settings)
{
    if (!settings.publicText.isEmpty())
        return settings.publicText;
    return isPeerScheme(settings.scheme) ? QString::fromLatin1(Derivation::inputBytes(label)) : label;
}

// Makes the password by the scheme in settings; label matters only where siteText() uses it. cache
// serves the Spectre scheme alone and may be null, but then each call pays for scrypt, so a caller
// that makes several passwords should pass one.
Derivation::Result derive(const QString &label, const QString &masterPassword, const Settings &settings,
                          Spectre::UserKeyCache *cache)
{
    const QString site = siteText(label, settings);
    switch (settings.scheme) {
    case Scheme::Fast:
        return Derivation::derive(site, masterPassword, settings.hashIndex, settings.choice,
                                  settings.variation);
    case Scheme::Stretched:
        return Stretched::derive(site, settings.variation.counter, Stretched::alphabetFor(settings.choice),
                                 settings.variation.length, masterPassword);
    case Scheme::LessPass:
        return LessPass::derive(site, settings.lessPass, masterPassword);
    case Scheme::Spectre:
        break;
    }
    // The site in settings carries no name yet, and password() refuses an empty one, so a copy
    // gets the site text here and settings stays untouched.
    Spectre::Site spectreSite = settings.spectre.site;
    spectreSite.name = site;
    const SpectreSettings &spectre = settings.spectre;
    return cache ? cache->derive(spectre.fullName, spectre.algorithm, spectreSite, masterPassword)
                 : Spectre::derive(spectre.fullName, spectre.algorithm, spectreSite, masterPassword);
}

} // namespace SiteRecord
