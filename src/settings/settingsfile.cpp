#include "settings/settingsfile.h"

#include <QStringDecoder>

#include <array>

namespace SettingsFile {

namespace {

enum class Kind { Integer, Boolean, Text, ClearDelay };

struct Key
{
    const char *name;
    Kind kind;
    bool CharacterSettingsState::*flag = nullptr;
};

// The fifteen keys in the order they are read and written; the flags' defaults are the record's.
constexpr std::array<Key, 15> keys{{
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
}};
constexpr int keyCount = int(keys.size());

// The file is split into lines, keys and values the way QSettings splits an INI file, so that every
// file reads as it did; only the typed values QSettings would decode are refused.
bool isIniSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isLineSpecial(char c)
{
    return c == '=' || c == '\\' || c == '"' || c == ';' || c == '\n' || c == '\r';
}

struct Line
{
    qsizetype start = 0;
    qsizetype end = 0; // a line ends before its LF, CR or the ';' of a comment, or at the end
    qsizetype equals = -1; // the first '=' outside quotes
};

// A quoted value may span physical lines; a ';' at the start of a line makes it a comment.
bool nextLine(QByteArrayView data, qsizetype &pos, Line &line)
{
    const qsizetype size = data.size();
    bool inQuotes = false;
    line.equals = -1;
    qsizetype start = pos;
    while (start < size && isIniSpace(data[start]))
        ++start;
    qsizetype i = start;
    while (i < size) {
        const char c = data[i++];
        if (!isLineSpecial(c))
            continue;
        if (c == '=') {
            if (!inQuotes && line.equals == -1)
                line.equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < size) {
                const char escaped = data[i++];
                if (i < size
                    && ((escaped == '\n' && data[i] == '\r') || (escaped == '\r' && data[i] == '\n')))
                    ++i;
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (i == start + 1) { // ';' opening a comment line
            while (i < size && data[i] != '\n' && data[i] != '\r')
                ++i;
            while (i < size && isIniSpace(data[i]))
                ++i;
            start = i;
        } else if (!inQuotes) {
            --i;
            break;
        }
    }
    pos = i;
    line.start = start;
    line.end = i;
    return i > start;
}

bool isGeneralHeader(QByteArrayView text)
{
    const qsizetype close = text.indexOf(']');
    const QByteArrayView name = (close < 0 ? text.sliced(1) : text.sliced(1, close - 1)).trimmed();
    return name.compare("general", Qt::CaseInsensitive) == 0;
}

// "%41" and "%U0041" stand for a character, a backslash for a slash.
QString unescapedKey(QByteArrayView key)
{
    const QString decoded = QString::fromUtf8(key);
    QString result;
    for (qsizetype i = 0; i < decoded.size();) {
        const QChar c = decoded[i];
        if (c == QLatin1Char('\\')) {
            result += QLatin1Char('/');
            ++i;
            continue;
        }
        if (c != QLatin1Char('%') || i == decoded.size() - 1) {
            result += c;
            ++i;
            continue;
        }
        const bool wide = decoded[i + 1] == QLatin1Char('U');
        const qsizetype first = i + 1 + (wide ? 1 : 0);
        const int digits = wide ? 4 : 2;
        bool ok = false;
        const ushort code = first + digits <= decoded.size()
                ? QStringView(decoded).sliced(first, digits).toUShort(&ok, 16)
                : 0;
        if (!ok) {
            result += c;
            ++i;
            continue;
        }
        result += QChar(code);
        i = first + digits;
    }
    return result;
}

int keyIndex(const QString &name)
{
    for (int i = 0; i < keyCount; ++i) {
        if (name == QLatin1String(keys[size_t(i)].name))
            return i;
    }
    return -1;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void chopTrailingSpaces(QString &text, qsizetype limit)
{
    qsizetype size = text.size();
    while (size > limit && (text[size - 1] == QLatin1Char(' ') || text[size - 1] == QLatin1Char('\t')))
        --size;
    text.truncate(size);
}

// The value as text: surrounding spaces go, quotes group, backslash escapes ("\n", "\x263a", "\0")
// stand for their character. False when an unquoted comma makes the value a list.
bool unescapedValue(QByteArrayView raw, QString &text)
{
    static constexpr char simpleEscapes[][2]
            = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
               {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    QStringDecoder utf8(QStringDecoder::Utf8);
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    bool chop = true;
    const qsizetype size = raw.size();
    qsizetype i = 0;
    auto skipSpaces = [&] {
        while (i < size && (raw[i] == ' ' || raw[i] == '\t'))
            ++i;
    };
    skipSpaces();
    qsizetype chopLimit = 0;
    while (i < size) {
        const char c = raw[i];
        if (c == '\\') {
            if (++i >= size) {
                chop = false;
                break;
            }
            const char code = raw[i++];
            bool simple = false;
            for (const auto &escape : simpleEscapes) {
                if (code == escape[0]) {
                    text += QLatin1Char(escape[1]);
                    simple = true;
                }
            }
            if (simple) {
                chopLimit = text.size();
                continue;
            }
            if (code == 'x' || (code >= '0' && code <= '7')) {
                const bool hex = code == 'x';
                if (hex && (i >= size || hexValue(raw[i]) < 0)) {
                    if (i >= size) {
                        chop = false;
                        break;
                    }
                    chopLimit = text.size(); // "\x" without a digit stands for nothing
                    continue;
                }
                char16_t value = hex ? 0 : char16_t(code - '0');
                while (i < size && (hex ? hexValue(raw[i]) >= 0 : raw[i] >= '0' && raw[i] <= '7'))
                    value = char16_t((value << (hex ? 4 : 3)) + (hex ? hexValue(raw[i++]) : raw[i++] - '0'));
                text += QChar(value);
                if (i >= size) {
                    chop = false;
                    break;
                }
                chopLimit = text.size();
                continue;
            }
            if ((code == '\n' || code == '\r') && i < size && (raw[i] == '\n' || raw[i] == '\r')
                && raw[i] != code)
                ++i; // an escaped line end joins the lines
            chopLimit = text.size();
            continue;
        }
        if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipSpaces();
                chopLimit = text.size();
            }
            continue;
        }
        if (c == ',' && !inQuotes) {
            isList = true; // the rest no longer matters: no designed key holds a list
            break;
        }
        qsizetype j = i + 1;
        while (j < size && raw[j] != '\\' && raw[j] != '"' && raw[j] != ',')
            ++j;
        text += QString(utf8(raw.sliced(i, j - i)));
        i = j;
    }
    if (chop && !quoted && !isList)
        chopTrailingSpaces(text, chopLimit);
    return !isList;
}

// The text a value stands for, or false for a list or a value QSettings would decode as a type.
bool textOf(QByteArrayView raw, QString &text)
{
    if (raw.contains('\0') || !unescapedValue(raw, text))
        return false;
    if (!text.startsWith(QLatin1Char('@')))
        return true;
    if (text.startsWith(QLatin1String("@@"))) {
        text.remove(0, 1);
        return true;
    }
    if (text.endsWith(QLatin1Char(')'))) {
        if (text.startsWith(QLatin1String("@String("))) {
            text = text.sliced(8).chopped(1);
            return true;
        }
        for (const char *typed : {"@ByteArray(", "@Variant(", "@DateTime(", "@Rect(", "@Size(", "@Point("}) {
            if (text.startsWith(QLatin1String(typed)))
                return false;
        }
        if (text == QLatin1String("@Invalid()"))
            return false;
    }
    return true; // any other "@..." is a text, as QSettings reads it
}

bool valueOf(const Key &key, QByteArrayView raw, Settings &settings)
{
    QString text;
    if (!textOf(raw, text))
        return false;
    switch (key.kind) {
    case Kind::Integer: {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (ok)
            settings.hashIndex = value;
        return ok;
    }
    case Kind::Boolean: {
        const bool isTrue = text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        if (!isTrue && text.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0)
            return false;
        settings.characterSet.*key.flag = isTrue;
        return true;
    }
    case Kind::Text:
        settings.characterSet.customCharacterSet = text;
        return true;
    case Kind::ClearDelay: {
        // The window offers one delay: any other positive number (a hand-edited file) means that one.
        bool ok = false;
        const int value = text.toInt(&ok);
        if (ok)
            settings.clearClipboardAfterSeconds = value > 0 ? clearClipboardSeconds : 0;
        return ok;
    }
    }
    return false;
}

struct KeyLine
{
    int key;
    Line line;
};

struct Layout
{
    qsizetype bodyStart = 0; // after a byte order mark
    qsizetype generalHeaderEnd = -1; // where the first "[General]" line ends
    QList<KeyLine> keyLines; // the fifteen keys in the General section, in file order
};

Layout layoutOf(QByteArrayView data)
{
    Layout layout;
    layout.bodyStart = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    qsizetype pos = layout.bodyStart;
    bool inGeneral = true; // keys before any section header belong to it too
    Line line;
    while (nextLine(data, pos, line)) {
        const QByteArrayView text = data.sliced(line.start, line.end - line.start);
        if (text.front() == '[') {
            inGeneral = isGeneralHeader(text);
            if (inGeneral && layout.generalHeaderEnd < 0)
                layout.generalHeaderEnd = line.end;
            continue;
        }
        if (!inGeneral || line.equals < 0)
            continue;
        qsizetype keyEnd = line.equals;
        while (keyEnd > line.start && (data[keyEnd - 1] == ' ' || data[keyEnd - 1] == '\t'))
            --keyEnd;
        const int key = keyIndex(unescapedKey(data.sliced(line.start, keyEnd - line.start)));
        if (key >= 0)
            layout.keyLines.append({key, line});
    }
    return layout;
}

bool isHexDigit(char16_t c)
{
    return c < 0x80 && hexValue(char(c)) >= 0;
}

// The custom text as QSettings writes it: raw UTF-8, C escapes for controls, quotes where
// punctuation or surrounding spaces need them, "@String(...)" around a zero character. Unlike
// QSettings, U+FEFF is escaped too, so that it is not lost on reading.
QByteArray escapedText(const QString &text)
{
    QString value = text;
    if (value.contains(QChar(0)))
        value = QStringLiteral("@String(") + value + QLatin1Char(')');
    else if (value.startsWith(QLatin1Char('@')))
        value.prepend(QLatin1Char('@'));

    QByteArray out;
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        if (escapeNextIfDigit && isHexDigit(c)) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (c) {
        case 0:
            out += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(c);
            break;
        default:
            // U+FEFF as the first character a UTF-8 decoder sees is taken for a byte order mark.
            if (c <= 0x1F || c == 0xFEFF) {
                out += "\\x" + QByteArray::number(c, 16);
                escapeNextIfDigit = true;
            } else if (QChar::isHighSurrogate(c) && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
                out += value.sliced(i, 2).toUtf8();
                ++i;
            } else if (QChar::isSurrogate(c)) {
                out += "\xEF\xBF\xBD"; // UTF-8 has no form for a lone half
            } else {
                out += QStringView(value).sliced(i, 1).toUtf8();
            }
        }
    }
    if (needsQuotes || (!out.isEmpty() && (out.front() == ' ' || out.back() == ' ')))
        out = '"' + out + '"';
    return out;
}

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
        value = escapedText(settings.characterSet.customCharacterSet);
        break;
    case Kind::ClearDelay:
        value = QByteArray::number(settings.clearClipboardAfterSeconds);
        break;
    }
    return QByteArray(k.name) + '=' + value;
}

qsizetype afterLineEnd(QByteArrayView data, qsizetype pos)
{
    if (pos < data.size() && data[pos] == '\r')
        ++pos;
    if (pos < data.size() && data[pos] == '\n')
        ++pos;
    return pos;
}

// What a save should write for these settings: what they read back as.
Settings asStored(Settings settings)
{
    QString &custom = settings.characterSet.customCharacterSet;
    for (qsizetype i = 0; i < custom.size(); ++i) {
        if (custom[i].isHighSurrogate() && i + 1 < custom.size() && custom[i + 1].isLowSurrogate())
            ++i;
        else if (custom[i].isSurrogate())
            custom[i] = QChar::ReplacementCharacter;
    }
    return settings;
}

} // namespace

Loaded parse(const QByteArray &bytes)
{
    Loaded loaded;
    const Layout layout = layoutOf(bytes);
    // The last of repeated keys counts, as in QSettings.
    std::array<const KeyLine *, keys.size()> last{};
    for (const KeyLine &keyLine : layout.keyLines)
        last[size_t(keyLine.key)] = &keyLine;
    for (int key = 0; key < keyCount; ++key) {
        const KeyLine *found = last[size_t(key)];
        if (!found)
            continue;
        const QByteArrayView raw = QByteArrayView(bytes).sliced(found->line.equals + 1,
                                                                found->line.end - found->line.equals - 1);
        if (!valueOf(keys[size_t(key)], raw, loaded.settings))
            loaded.malformedKeys << QLatin1String(keys[size_t(key)].name);
    }
    return loaded;
}

Loaded read(const QString &fileName)
{
    const ReadOutcome file = readRegularFile(fileName);
    if (!file.error.isEmpty()) {
        Loaded loaded;
        loaded.problem = file.error;
        return loaded;
    }
    return parse(file.bytes);
}

Settings load(const QString &fileName)
{
    return read(fileName).settings;
}

QByteArray withSettings(const QByteArray &file, const Settings &settings)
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
        insertAt = afterLineEnd(file, headerEnd);
    } else if (!missing.isEmpty()) {
        missing.prepend("[General]\n");
        if (QByteArrayView(file).sliced(insertAt).trimmed().startsWith('['))
            missing += '\n';
    }

    QByteArray out;
    out.reserve(file.size() + missing.size() + 512);
    std::array<bool, keys.size()> written{};
    qsizetype copied = 0;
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
        if (!written[size_t(keyLine.key)]) {
            out += lineFor(keyLine.key, settings);
            written[size_t(keyLine.key)] = true;
            copied = keyLine.line.end;
        } else {
            copied = afterLineEnd(file, keyLine.line.end); // a repeated key would override the first
        }
    }
    copyUpTo(file.size());
    return out;
}

SaveOutcome saveFile(const QString &fileName, const Settings &settings, bool replaceUnread)
{
    const Settings stored = asStored(settings);
    return replaceFile(
            fileName, [&](const ReadOutcome &current, QString &reason) -> std::optional<QByteArray> {
                const Loaded before = parse(current.bytes);
                if (!replaceUnread && !current.error.isEmpty()) {
                    reason = current.error;
                    return std::nullopt;
                }
                if (!replaceUnread && !before.malformedKeys.isEmpty()) {
                    reason = QStringLiteral("Malformed values: %1")
                                     .arg(before.malformedKeys.join(QStringLiteral(", ")));
                    return std::nullopt;
                }
                QByteArray bytes = withSettings(current.bytes, settings);
                const Loaded after = parse(bytes);
                if (!after.malformedKeys.isEmpty() || after.settings != stored) {
                    // Lines that swallow what follows them (an open quote): only a fresh file holds the keys.
                    if (!replaceUnread) {
                        reason = QStringLiteral(
                                "The keys cannot be set without changing other lines of the file.");
                        return std::nullopt;
                    }
                    bytes = withSettings(QByteArray(), settings);
                }
                return bytes;
            });
}

bool save(const QString &fileName, const Settings &settings)
{
    return saveFile(fileName, settings, true).saved();
}

} // namespace SettingsFile
