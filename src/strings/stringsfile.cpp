#include "strings/stringsfile.h"

#include "strings/treeitem.h"
#include "strings/treemodel.h"

namespace StringsFile {

QStringList Line::texts() const
{
    return content.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
}

QString Line::firstText() const
{
    // Trimmed, the content starts with a text.
    const qsizetype tab = content.indexOf(QLatin1Char('\t'));
    return tab < 0 ? content : content.first(tab);
}

QString Line::extraText() const
{
    const qsizetype tab = content.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return {};
    return content.sliced(tab + 1).split(QLatin1Char('\t'), Qt::SkipEmptyParts).join(QLatin1Char('\t'));
}

QString textOf(QByteArrayView bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    return QString::fromLatin1(bytes.first(end < 0 ? bytes.size() : end));
}

QList<Line> parse(QStringView text)
{
    QList<Line> lines;
    lines.reserve(text.count(QLatin1Char('\n')) + 1);
    // The indentation of each open level; a level opens only under an item, so never before the first.
    QList<qsizetype> indentations{0};
    // Views into the text, so that only the content kept is allocated.
    qsizetype lineStart = 0;
    while (lineStart <= text.size()) {
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        const QStringView line = text.sliced(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;

        qsizetype indentation = 0;
        while (indentation < line.size() && line[indentation] == QLatin1Char(' '))
            ++indentation;
        const QStringView content = line.sliced(indentation).trimmed();
        if (content.isEmpty())
            continue;

        if (indentation > indentations.last()) {
            if (!lines.isEmpty())
                indentations << indentation;
        } else {
            while (indentation < indentations.last())
                indentations.pop_back();
        }
        lines.append({int(indentations.size() - 1), content.toString()});
    }
    return lines;
}

namespace {

// Latin-1, with '?' for every code unit above U+00FF, written in place: a temporary array per item
// would cost more than the conversion.
void appendLatin1(QByteArray &out, QStringView text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char *byte = out.data() + start;
    for (const QChar c : text)
        *byte++ = c.unicode() <= 0xFF ? char(c.unicode()) : '?';
}

} // namespace

QByteArray bytesOf(const QList<Line> &lines)
{
    QByteArray out;
    for (const Line &line : lines) {
        for (int i = 0; i < line.depth; ++i)
            out.append("    ", 4);
        // TABs in a row separate like one, as the window reads them and saves them again.
        appendLatin1(out, line.firstText());
        if (const QString extra = line.extraText(); !extra.isEmpty()) {
            out.append('\t');
            appendLatin1(out, extra);
        }
        out.append('\n');
    }
    return out;
}

QByteArray bytesOf(const TreeModel &model)
{
    QByteArray out;
    const auto append = [&out](const QString &text) { appendLatin1(out, text); };
    model.forEachItem([&](const TreeItem &item, int depth) {
        for (int i = 0; i < depth; ++i)
            out.append("    ", 4);
        for (int column = 0; column < item.columnCount(); ++column) {
            if (column > 0)
                out.append('\t');
            append(item.data(column).toString());
        }
        // No TAB without an extra text: a file without records saves byte for byte as before.
        if (const QString *extra = item.extraText()) {
            out.append('\t');
            append(*extra);
        }
        out.append('\n');
    });
    return out;
}

std::optional<char32_t> firstCharacterAboveLatin1(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() <= 0xFF)
            continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            return QChar::surrogateToUcs4(c, text[i + 1]);
        return c.unicode();
    }
    return std::nullopt;
}

QString normalizedText(const QString &text)
{
    // Above Latin-1, every character would be saved as "?" and count as "?" in the password, so
    // the label shown would not be the label saved, and different labels would give one password.
    if (firstCharacterAboveLatin1(text))
        return {};
    // The file cannot hold control characters (TAB splits texts, LF splits lines, a zero byte
    // ends the file) nor surrounding white space (it is indentation, or trimmed away on reading).
    QString cleaned = text;
    for (QChar &c : cleaned) {
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    }
    return cleaned.trimmed();
}

Contents contentsOf(const FileContents &file)
{
    Contents contents;
    contents.lines = parse(textOf(file.bytes));
    contents.version = file.version();
    if (file.unreadable())
        contents.error = file.error;
    // The text ends at a zero byte; what follows would be lost by the next save.
    if (!file.error && file.bytes.contains('\0')) {
        contents.version = FileVersion::unknown();
        contents.error = FileError{FileError::Code::Malformed,
                                   QStringLiteral("It holds a zero byte, and nothing after it is read."),
                                   {}};
    }
    return contents;
}

Contents read(const QString &fileName)
{
    return contentsOf(readRegularFile(fileName));
}

SaveOutcome save(const QString &fileName, const TreeModel &model, const std::optional<FileVersion> &expected,
                 BackUp backUp)
{
    return save(fileName, bytesOf(model), expected, backUp);
}

SaveOutcome save(const QString &fileName, const QByteArray &bytes, const std::optional<FileVersion> &expected,
                 BackUp backUp)
{
    if (!expected)
        return replaceFile(fileName, bytes, backUp);
    return replaceFile(
            fileName,
            [&](const FileContents &current) -> std::variant<QByteArray, FileError> {
                if (current.version().matches(*expected))
                    return bytes;
                // The message is why the file cannot be read now; empty when it holds other bytes than those
                // read.
                return FileError{FileError::Code::Changed,
                                 current.unreadable() ? current.error->message : QString(),
                                 {}};
            },
            backUp);
}

} // namespace StringsFile
