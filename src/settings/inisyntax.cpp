/*
 * Splits INI data into lines and converts keys and values between their escaped form and plain
 * text, following the rules of QSettings. nextLine() walks the data through a position the caller
 * keeps and gives offsets, not copies; keyOf() and rawValueOf() cut the two sides of a line out by
 * those offsets, and textOf() turns the raw value into text. escapedText() goes the other way, and
 * writes its escapes and quotes so that textOf() reads them back. No state is kept between calls.
 */
#include "settings/inisyntax.h"

#include <QStringDecoder>

namespace IniSyntax {

namespace {

bool isIniSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The bytes at which nextLine() has something to decide; it passes over the others.
bool isLineSpecial(char c)
{
    return c == '=' || c == '\\' || c == '"' || c == ';' || c == '\n' || c == '\r';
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

// The range test comes before the narrowing to char: U+0141 would otherwise be cut to 0x41 and
// pass for 'A'.
bool isHexDigit(char16_t c)
{
    return c < 0x80 && hexValue(char(c)) >= 0;
}

// Removes blanks from the end but never goes below limit, which guards characters that came from
// an escape or from quotes.
void chopTrailingSpaces(QString &text, qsizetype limit)
{
    qsizetype size = text.size();
    while (size > limit && (text[size - 1] == QLatin1Char(' ') || text[size - 1] == QLatin1Char('\t')))
        --size;
    text.truncate(size);
}

// The value as text; nothing when an unquoted comma makes the value a list.
std::optional<QString> unescapedValue(QByteArrayView raw)
{
    static constexpr char simpleEscapes[][2]
            = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
               {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text;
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
    // Length of the text that the final chop must leave alone. The value a\t followed by two
    // blanks gives "a", a tab and two blanks with a limit of 2, so the escaped tab stays and the
    // blanks go.
    qsizetype chopLimit = 0;
    while (i < size) {
        const char c = raw[i];
        if (c == '\\') {
            if (++i >= size) {
                // A backslash as the last byte is dropped, but it keeps the blanks before it.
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
                // Takes as many digits as follow and keeps the low 16 bits: \101 runs through 1, 8
                // and 65 and gives 'A'. Because there is no digit limit, escapedText() has to
                // escape a hex digit that comes right after a numeric escape.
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
            // An unknown escape also ends here and vanishes with its letter: a\qb reads as "ab".
            chopLimit = text.size();
            continue;
        }
        if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                // Blanks after a closing quote are not part of the value, so "a" followed by a
                // blank and b reads as "ab".
                skipSpaces();
                chopLimit = text.size();
            }
            continue;
        }
        if (c == ',' && !inQuotes)
            return std::nullopt; // the rest no longer matters: none of the keys holds a list
        // Starting one past i lets a run open with a quoted comma and makes the loop advance every
        // time. The bytes that end a run are ASCII, so they never split a well-formed UTF-8
        // sequence.
        qsizetype j = i + 1;
        while (j < size && raw[j] != '\\' && raw[j] != '"' && raw[j] != ',')
            ++j;
        text += QString(utf8(raw.sliced(i, j - i)));
        i = j;
    }
    if (chop && !quoted)
        chopTrailingSpaces(text, chopLimit);
    return text;
}

} // namespace

// Gives the next line that is neither blank nor a comment, as offsets into data, with equals at -1
// when there is no unquoted '='. pos is left on the byte that ended the line, not after it; the
// next call skips it. Nothing comes back once only blanks and comments remain.
std::optional<Line> nextLine(QByteArrayView data, qsizetype &pos)
{
    const qsizetype size = data.size();
    bool inQuotes = false;
    Line line;
    qsizetype start = pos;
    while (start < size && isIniSpace(data[start]))
        ++start;
    qsizetype i = start;
    while (i < size) {
        const char c = data[i++];
        if (!isLineSpecial(c))
            continue;
        if (c == '=') {
            // Only the first '=' outside quotes divides key from value: k=a=b has the value a=b.
            if (!inQuotes && line.equals == -1)
                line.equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                // Inside quotes a line end is ordinary content, so a quote left open carries the
                // line on to the next quote or the end of the data.
                --i;
                break;
            }
        } else if (c == '\\') {
            // The escaped byte is stepped over unseen, so \" does not toggle the quotes and an
            // escaped line end, CR LF counting as one, continues the line.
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
            // The line begins anew after the comment, so several comment lines in a row are
            // skipped in the same call.
            start = i;
        } else if (!inQuotes) {
            // Leaves the ';' for the next call, which sees it as the start of a comment: a=1;b
            // yields a=1 and the rest is skipped.
            --i;
            break;
        }
    }
    pos = i;
    line.start = start;
    line.end = i;
    if (i <= start)
        return std::nullopt;
    return line;
}

// The line must begin with '[', which is cut off unchecked. A missing ']' is tolerated: the rest
// of the line is then the name.
bool isGeneralHeader(QByteArrayView line)
{
    const qsizetype close = line.indexOf(']');
    const QByteArrayView name = (close < 0 ? line.sliced(1) : line.sliced(1, close - 1)).trimmed();
    return name.compare("general", Qt::CaseInsensitive) == 0;
}

// Needs a line whose equals is not -1. Blanks before the '=' are dropped, a backslash becomes '/',
// and %XX or %UXXXX becomes one UTF-16 unit.
QString keyOf(QByteArrayView data, const Line &line)
{
    qsizetype keyEnd = line.equals;
    while (keyEnd > line.start && (data[keyEnd - 1] == ' ' || data[keyEnd - 1] == '\t'))
        --keyEnd;
    const QString decoded = QString::fromUtf8(data.sliced(line.start, keyEnd - line.start));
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
        // For %U20AC at index 0, first is 2 and digits is 4, giving U+20AC and moving i to 6. When
        // the digits are cut short or not hex, the '%' stands for itself.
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

// Also needs an equals other than -1. The result is a view into data, which must outlive it, and
// blanks around the value are still there.
QByteArrayView rawValueOf(QByteArrayView data, const Line &line)
{
    return data.sliced(line.equals + 1, line.end - line.equals - 1);
}

// Nothing means the value is no plain text: it holds a raw NUL byte, is a list, or is one of the
// typed forms below.
std::optional<QString> textOf(QByteArrayView raw)
{
    if (raw.contains('\0'))
        return std::nullopt;
    std::optional<QString> text = unescapedValue(raw);
    if (!text || !text->startsWith(QLatin1Char('@')))
        return text;
    // Undoes the doubling by escapedText(): "@@home" is the text "@home".
    if (text->startsWith(QLatin1String("@@"))) {
        text->remove(0, 1);
        return text;
    }
    if (text->endsWith(QLatin1Char(')'))) {
        // The prefix is 8 characters long, so "@String(ab)" gives "ab".
        if (text->startsWith(QLatin1String("@String(")))
            return text->sliced(8).chopped(1);
        for (const char *typed : {"@ByteArray(", "@Variant(", "@DateTime(", "@Rect(", "@Size(", "@Point("}) {
            if (text->startsWith(QLatin1String(typed)))
                return std::nullopt;
        }
        if (*text == QLatin1String("@Invalid()"))
            return std::nullopt;
    }
    return text; // any other "@..." is a text, as QSettings reads it
}

// Makes a value that textOf() reads back as the same text, except that a lone surrogate half comes
// back as U+FFFD.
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
        // Unquoted, a ';' would end the line in nextLine() and a ',' would make the value a list.
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        // U+0001 followed by 'b' becomes \x1\x62, since \x1b would read as a single character. The
        // flag stays set, because the escape just written is numeric too and the next digit would
        // join it.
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
                // The pair is converted in one go, and the extra step keeps its low half from
                // being met again as a lone one.
                out += value.sliced(i, 2).toUtf8();
                ++i;
            } else if (QChar::isSurrogate(c)) {
                out += "\xEF\xBF\xBD"; // UTF-8 has no form for a lone half
            } else {
                out += QStringView(value).sliced(i, 1).toUtf8();
            }
        }
    }
    // Reading skips blanks at the front and chops them at the end, so a text that has them there
    // needs quotes.
    if (needsQuotes || (!out.isEmpty() && (out.front() == ' ' || out.back() == ' ')))
        out = '"' + out + '"';
    return out;
}

// Steps over one line end at most, be it CR LF, CR or LF, so a blank line that follows is kept.
// Elsewhere, or at the end of data, pos comes back unchanged.
qsizetype afterLineEnd(QByteArrayView data, qsizetype pos)
{
    if (pos < data.size() && data[pos] == '\r')
        ++pos;
    if (pos < data.size() && data[pos] == '\n')
        ++pos;
    return pos;
}

} // namespace IniSyntax
