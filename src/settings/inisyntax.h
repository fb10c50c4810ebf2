#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// An INI file split and escaped exactly as QSettings does it, so that every file reads as it did
// and QSettings reads what is written here; only typed values ("@Variant(...)") are never decoded.
namespace IniSyntax {

// One logical line of the file, as offsets into it.
struct Line
{
    qsizetype start = 0;
    qsizetype end = 0; // before its LF, CR or the ';' of a comment, or at the end of the file
    qsizetype equals = -1; // the first '=' outside quotes; -1 in a line without one

    QByteArrayView textIn(QByteArrayView data) const { return data.sliced(start, end - start); }
};

// The line that begins at or after pos, skipping blank lines and comments; pos moves past it.
// Nothing at the end of the data. A quoted value may span physical lines.
std::optional<Line> nextLine(QByteArrayView data, qsizetype &pos);

// Whether a line that opens with '[' starts the General section (any case, spaces ignored).
bool isGeneralHeader(QByteArrayView line);

// The key of a line with an '=': spaces before the '=' go, "%41" and "%U0041" stand for their
// character, a backslash for a slash.
QString keyOf(QByteArrayView data, const Line &line);
// The bytes after the '=' as they stand.
QByteArrayView rawValueOf(QByteArrayView data, const Line &line);

// The text a raw value stands for: surrounding spaces go, quotes group, backslash escapes ("\n",
// "\x263a", "\0") stand for their character, "@@" for "@". Nothing for a list (an unquoted comma)
// or for a value QSettings would decode as a type.
std::optional<QString> textOf(QByteArrayView raw);

// The text as a value QSettings writes: raw UTF-8, C escapes for controls, quotes where punctuation
// or surrounding spaces need them, "@String(...)" around a zero character. Unlike QSettings, U+FEFF
// is escaped too, so that it is not lost on reading.
QByteArray escapedText(const QString &text);

// Past the CR, LF or CR LF at pos, if there is one.
qsizetype afterLineEnd(QByteArrayView data, qsizetype pos);

} // namespace IniSyntax
