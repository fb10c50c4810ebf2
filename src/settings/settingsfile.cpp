/*
 * Reads the known keys of an INI file into a settings record and writes them back among the file's
 * other lines. One table drives both ways: storeValue turns a key's raw text into a field and
 * lineFor turns the field into a line, while layoutOf finds where the keys stand. Saving builds
 * the new bytes from the contents replaceFile hands it, after checking that these may be
 * overwritten, and parses the result again to see that it holds what was asked for.
 */
#include "settings/settingsfile.h"

#include "derive/derivation.h"
#include "settings/inisyntax.h"

#include <array>

namespace SettingsFile {

namespace {

// Selects how a value is parsed in storeValue and written in lineFor, so a new kind needs a case
// in both. Boolean reaches its field through the key's flag pointer; the others each name a field
// of their own.
enum class Kind { Integer, Boolean, Text, ClearDelay, BackUp, ForgetOnLock, ForgetAfterMinutes };

struct Key
{
    const char *name;
    Kind kind;
    // Set for every Boolean key in the table and null for the others; both switches follow it for
    // Boolean alone.
    bool CharacterSettingsState::*flag = nullptr;
};

// The eighteen keys in the order they are read and written; the flags' defaults are the record's.
constexpr std::array<Key, 18> keys{{
        {"SelectedHashfunction", Kind::Integer},
        {"CharacterAllSelected", Kind::Boolean, &CharacterSettingsState::characterAllSelected},
        {"CharacterGroupedSelected", Kind::Boolean, &CharacterSettingsState::characterGroupedSelected},
        {"CharactersHexLowercaseSelected", Kind::Boolean,
         &CharacterSettingsState::charactersHexLowercaseSelected},
        {"CharactersHexUppercaseSelected", Kind::Boolean,
         &CharacterSettingsState::charactersHexUppercaseSelected},
        {"CharactersCustomSelected", Kind::Boolean, &CharacterSettingsState::charactersCustomSelected},
        {"GroupAlphaLowercaseSelected", Kind::Boolean, &CharacterSettingsState::groupAlphaLowercaseSelected},
        {"GroupAlphaUppercaseSelected", Kind::Boolean, &CharacterSettingsState::groupAlphaUppercaseSelected},
        {"GroupNumSelected", Kind::Boolean, &CharacterSettingsState::groupNumSelected},
        {"GroupSpecial1Selected", Kind::Boolean, &CharacterSettingsState::groupSpecial1Selected},
        {"GroupSpecial2Selected", Kind::Boolean, &CharacterSettingsState::groupSpecial2Selected},
        {"GroupSpecial3Selected", Kind::Boolean, &CharacterSettingsState::groupSpecial3Selected},
        {"GroupSpecial4Selected", Kind::Boolean, &CharacterSettingsState::groupSpecial4Selected},
        {"CustomCharacterSet", Kind::Text},
        {"ClearClipboardAfterSeconds", Kind::ClearDelay},
        {"BackupBeforeSaving", Kind::BackUp},
        {"ForgetMasterPasswordOnLock", Kind::ForgetOnLock},
        {"ForgetMasterPasswordAfterMinutes", Kind::ForgetAfterMinutes},
}};
constexpr int keyCount = int(keys.size());

// Case matters: "groupnumselected" is not a known key, and a save leaves its line as it stands. -1
// means unknown.
int keyIndex(const QString &name)
{
    for (int i = 0; i < keyCount; ++i) {
        if (name == QLatin1String(keys[size_t(i)].name))
            return i;
    }
    return -1;
}

// Stores the value a key's raw text stands for; false when it is none that the save writes.
bool storeValue(const Key &key, QByteArrayView raw, Settings &settings)
{
    const std::optional<QString> value = IniSyntax::textOf(raw);
    if (!value)
        return false;
    const QString &text = *value;
    switch (key.kind) {
    case Kind::Integer: {
        bool ok = false;
        // The whole text has to be a number: "12x" fails and leaves the default. A number outside
        // the hash table is stored all the same, for parse to flag.
        const int value = text.toInt(&ok);
        if (ok)
            settings.hashIndex = value;
        return ok;
    }
    case Kind::Boolean:
    case Kind::BackUp:
    case Kind::ForgetOnLock: {
        // Upper and lower case are both accepted, but no other word or number: "TRUE" counts, "1"
        // and "yes" are malformed.
        const bool isTrue = text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        if (!isTrue && text.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0)
            return false;
        if (key.kind == Kind::BackUp)
            settings.backupBeforeSaving = isTrue;
        else if (key.kind == Kind::ForgetOnLock)
            settings.forgetMasterPasswordOnLock = isTrue;
        else
            settings.characterSet.*key.flag = isTrue;
        return true;
    }
    case Kind::Text:
        settings.characterSet.customCharacterSet = text;
        return true;
    case Kind::ClearDelay: {
        // The window offers one delay: any other positive number (a hand-edited file) means that one.
        bool ok = false;
        // 25 is stored as 10, while 0 and -3 are stored as 0.
        const int value = text.toInt(&ok);
        if (ok)
            settings.clearClipboardAfterSeconds = value > 0 ? clearClipboardSeconds : 0;
        return ok;
    }
    case Kind::ForgetAfterMinutes: {
        // A number of minutes written by hand is honoured within a day; beyond it, or below 0, it is
        // more likely a slip than a wish, and is reported.
        bool ok = false;
        const int value = text.toInt(&ok);
        // 1440 is the last value accepted; 1441 is malformed.
        if (!ok || value < 0 || value > forgetUnusedMostMinutes)
            return false;
        settings.forgetMasterPasswordAfterMinutes = value;
        return true;
    }
    }
    return false;
}

// The offsets in line hold for the bytes layoutOf was given, so they must be used with that same
// data.
struct KeyLine
{
    int key;
    IniSyntax::Line line;
};

struct Layout
{
    qsizetype bodyStart = 0; // after a byte order mark
    qsizetype generalHeaderEnd = -1; // where the first "[General]" line ends
    QList<KeyLine> keyLines; // the eighteen keys in the General section, in file order
};

// Walks the logical lines once, tracking whether the current section is General. The section may
// come back: keys under a second "[General]" count as well, while the remembered header end stays
// that of the first.
Layout layoutOf(QByteArrayView data)
{
    Layout layout;
    // The mark's three bytes are stepped over, so that a "[" right behind it still opens its line
    // as a header.
    layout.bodyStart = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    qsizetype pos = layout.bodyStart;
    bool inGeneral = true; // keys before any section header belong to it too
    while (const std::optional<IniSyntax::Line> line = IniSyntax::nextLine(data, pos)) {
        const QByteArrayView text = line->textIn(data);
        if (text.front() == '[') {
            inGeneral = IniSyntax::isGeneralHeader(text);
            if (inGeneral && layout.generalHeaderEnd < 0)
                layout.generalHeaderEnd = line->end;
            continue;
        }
        if (!inGeneral || line->equals < 0)
            continue;
        const int key = keyIndex(IniSyntax::keyOf(data, *line));
        if (key >= 0)
            layout.keyLines.append({key, *line});
    }
    return layout;
}

// Gives the line without a line end: when a line is replaced the old one stays, and when a line is
// added the caller appends its own. differingKeys also uses the result as the form in which two
// values are compared.
QByteArray lineFor(int key, const Settings &settings)
{
    const Key &k = keys[size_t(key)];
    QByteArray value;
    switch (k.kind) {
    case Kind::Integer:
        value = QByteArray::number(settings.hashIndex);
        break;
    case Kind::Boolean:
        value = settings.characterSet.*k.flag ? "true" : "false";
        break;
    case Kind::Text:
        value = IniSyntax::escapedText(settings.characterSet.customCharacterSet);
        break;
    case Kind::ClearDelay:
        value = QByteArray::number(settings.clearClipboardAfterSeconds);
        break;
    case Kind::BackUp:
        value = settings.backupBeforeSaving ? "true" : "false";
        break;
    case Kind::ForgetOnLock:
        value = settings.forgetMasterPasswordOnLock ? "true" : "false";
        break;
    case Kind::ForgetAfterMinutes:
        value = QByteArray::number(settings.forgetMasterPasswordAfterMinutes);
        break;
    }
    return QByteArray(k.name) + '=' + value;
}

// What a save should write for these settings: what they read back as.
Settings asStored(Settings settings)
{
    QString &custom = settings.characterSet.customCharacterSet;
    // Half of a surrogate pair on its own has no UTF-8 form, so it becomes U+FFFD; a proper pair
    // is stepped over whole. "a", a lone D83D and "b" become "a", U+FFFD and "b", while D83D DE00
    // stays.
    for (qsizetype i = 0; i < custom.size(); ++i) {
        if (custom[i].isHighSurrogate() && i + 1 < custom.size() && custom[i + 1].isLowSurrogate())
            ++i;
        else if (custom[i].isSurrogate())
            custom[i] = QChar::ReplacementCharacter;
    }
    return settings;
}

bool validHashIndex(int index)
{
    return index >= 0 && index < Derivation::hashCount;
}

QString outOfRange(int index)
{
    return QStringLiteral("SelectedHashfunction=%1 names no hash function.").arg(index);
}

} // namespace

// Starts from a record of defaults and overwrites the fields whose key is present and well formed,
// so one bad value does not cost the others. Problems are gathered into a single error at the end,
// with the usable settings still returned beside it.
Loaded parse(QByteArrayView bytes)
{
    Loaded loaded;
    const Layout layout = layoutOf(bytes);
    // The last of repeated keys counts, as in QSettings.
    std::array<const KeyLine *, keys.size()> last{};
    // The pointers go into layout.keyLines, which must not change while they are in use.
    for (const KeyLine &keyLine : layout.keyLines)
        last[size_t(keyLine.key)] = &keyLine;
    for (int key = 0; key < keyCount; ++key) {
        const KeyLine *found = last[size_t(key)];
        if (found
            && !storeValue(keys[size_t(key)], IniSyntax::rawValueOf(bytes, found->line), loaded.settings))
            loaded.malformedKeys << QLatin1String(keys[size_t(key)].name);
    }
    loaded.hashIndexOutOfRange = !validHashIndex(loaded.settings.hashIndex);
    QStringList problems;
    if (!loaded.malformedKeys.isEmpty()) {
        problems << QStringLiteral("Malformed values, which take their defaults: %1.")
                            .arg(loaded.malformedKeys.join(QStringLiteral(", ")));
    }
    if (loaded.hashIndexOutOfRange)
        problems << outOfRange(loaded.settings.hashIndex);
    if (!problems.isEmpty())
        loaded.error = FileError{FileError::Code::Malformed, problems.join(QLatin1Char(' ')), {}};
    return loaded;
}

Loaded read(const QString &fileName)
{
    const FileContents file = readRegularFile(fileName);
    if (file.unreadable()) {
        Loaded loaded;
        loaded.error = file.error;
        return loaded;
    }
    return parse(file.bytes);
}

// Copies the file from one known key to the next and puts a new line in place of each first
// occurrence. Keys that are absent are added as one block. An empty file therefore yields
// "[General]" followed by the eighteen lines in table order.
QByteArray withSettings(QByteArrayView file, const Settings &settings)
{
    const Layout layout = layoutOf(file);
    std::array<bool, keys.size()> present{};
    for (const KeyLine &keyLine : layout.keyLines)
        present[size_t(keyLine.key)] = true;
    QByteArray missing;
    for (int key = 0; key < keyCount; ++key) {
        if (!present[size_t(key)])
            missing += lineFor(key, settings) + '\n';
    }

    // Missing keys go right below the first "[General]" line, when it ends at a line end (at the end
    // of the file it may still be inside quotes), or else with a header of their own at the top.
    qsizetype insertAt = layout.bodyStart;
    const qsizetype headerEnd = layout.generalHeaderEnd;
    if (!missing.isEmpty() && headerEnd >= 0 && headerEnd < file.size()
        && (file[headerEnd] == '\n' || file[headerEnd] == '\r')) {
        insertAt = IniSyntax::afterLineEnd(file, headerEnd);
    } else if (!missing.isEmpty()) {
        // Lines that stood before the first header belong to General already, so a "[General]"
        // above them does not move them to another section.
        missing.prepend("[General]\n");
        if (QByteArrayView(file).sliced(insertAt).trimmed().startsWith('['))
            missing += '\n';
    }

    QByteArray out;
    out.reserve(file.size() + missing.size() + 512);
    std::array<bool, keys.size()> written{};
    qsizetype copied = 0;
    // copied marks how much of the file has been dealt with. The block goes in during the first
    // call that reaches insertAt, in the middle of the stretch being copied if need be, and
    // clearing it keeps later calls from adding it again.
    auto copyUpTo = [&](qsizetype pos) {
        if (!missing.isEmpty() && insertAt <= pos && insertAt >= copied) {
            out += QByteArrayView(file).sliced(copied, insertAt - copied);
            out += missing;
            missing.clear();
            copied = insertAt;
        }
        out += QByteArrayView(file).sliced(copied, pos - copied);
    };
    for (const KeyLine &keyLine : layout.keyLines) {
        copyUpTo(keyLine.line.start);
        // The first occurrence takes the new value although parse reads the last: the later ones
        // are dropped below, so both name the same line.
        if (!written[size_t(keyLine.key)]) {
            out += lineFor(keyLine.key, settings);
            written[size_t(keyLine.key)] = true;
            // Resuming at the end of the old value keeps the line's own LF or CR LF, and a comment
            // after ";" as well.
            copied = keyLine.line.end;
        } else {
            copied = IniSyntax::afterLineEnd(file,
                                             keyLine.line.end); // a repeated key would override the first
        }
    }
    copyUpTo(file.size());
    return out;
}

QStringList differingKeys(const Settings &a, const Settings &b)
{
    // Compared as they are written, so that only what a save would change counts.
    QStringList differing;
    // Differences that a write would remove do not count: a lone surrogate and U+FFFD give the
    // same line.
    for (int key = 0; key < keyCount; ++key) {
        if (lineFor(key, asStored(a)) != lineFor(key, asStored(b)))
            differing << QLatin1String(keys[size_t(key)].name);
    }
    return differing;
}

// Everything is decided inside the callback, on the contents replaceFile passes in, and the
// callback returns either the new bytes or the reason against them. With IfUnread::Ask the checks
// run in order: readable, well formed, index in the file, index to write, then the comparison with
// expected. Replace skips them all, expected included.
SaveOutcome save(const QString &fileName, const Settings &settings, IfUnread ifUnread,
                 const std::optional<Settings> &expected, BackUp backUp)
{
    const Settings stored = asStored(settings);
    const bool replaceUnread = ifUnread == IfUnread::Replace;
    auto refusal = [](const QString &message) { return FileError{FileError::Code::Malformed, message, {}}; };
    return replaceFile(
            fileName,
            [&](const FileContents &current) -> std::variant<QByteArray, FileError> {
                if (!replaceUnread && current.unreadable())
                    return refusal(current.error->message);
                const Loaded before = parse(current.bytes);
                if (!replaceUnread && !before.malformedKeys.isEmpty())
                    return refusal(QStringLiteral("Malformed values: %1")
                                           .arg(before.malformedKeys.join(QStringLiteral(", "))));
                // An index the window could not select, in the file or about to be written into it.
                if (!replaceUnread && before.hashIndexOutOfRange)
                    return refusal(outOfRange(before.settings.hashIndex));
                if (!replaceUnread && !validHashIndex(settings.hashIndex))
                    return refusal(outOfRange(settings.hashIndex));
                if (!replaceUnread && expected) {
                    const QStringList changed = differingKeys(before.settings, *expected);
                    if (!changed.isEmpty()) {
                        return FileError{FileError::Code::Changed,
                                         QStringLiteral("Keys that differ: %1.")
                                                 .arg(changed.join(QStringLiteral(", "))),
                                         {}};
                    }
                }
                QByteArray bytes = withSettings(current.bytes, settings);
                const Loaded after = parse(bytes);
                // The new bytes have to read back as the record asked for. Values that storeValue
                // would alter or reject fail here too: a clear delay of 25 is written as 25 but
                // reads back as 10.
                if (!after.malformedKeys.isEmpty() || after.settings != stored) {
                    // Lines that swallow what follows them (an open quote): only a fresh file holds the keys.
                    if (!replaceUnread)
                        return refusal(QStringLiteral(
                                "The keys cannot be set without changing other lines of the file."));
                    bytes = withSettings(QByteArray(), settings);
                }
                return bytes;
            },
            backUp);
}

} // namespace SettingsFile
