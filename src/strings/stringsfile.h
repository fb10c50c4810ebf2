#pragma once

#include "io/filecontents.h"
#include "io/fileerror.h"
#include "io/fileversion.h"
#include "io/replacefile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

class TreeModel;

// The strings file: one line per item in depth-first order, four spaces of indentation per level,
// TAB between an item's texts, LF after every line, one Latin-1 byte per character.
namespace StringsFile {

struct Line
{
    int depth = 0; // at most one more than the line before's
    // The line without its indentation and surrounding white space: its texts with the TABs between.
    QString content;

    // Every TAB-separated text, none empty: TABs in a row separate like one.
    QStringList texts() const;
    // The first of them, sharing content's memory when it is the only one.
    QString firstText() const;
    // The texts after the first, joined by one TAB (a site's own settings, or a note); empty if none.
    QString extraText() const;
};

// The text a file's bytes stand for: Latin-1, up to the first zero byte.
QString textOf(QByteArrayView bytes);

// The items that text describes. A line nests one level deeper than the one before whenever it is
// indented more (however much more), and goes back to the level it is indented like; blank lines
// are skipped, and surrounding white space is trimmed.
QList<Line> parse(QStringView text);

// The tree's lines: each item's text, and its extra text after one TAB when it has one.
QByteArray bytesOf(const TreeModel &model);
// The same for lines (a merge's): the label, and the texts after it joined by one TAB.
QByteArray bytesOf(const QList<Line> &lines);

// The edited text as the file will give it back; empty when the file cannot hold it.
QString normalizedText(const QString &text);
// The first character of text that the file would save as "?", as a code point.
std::optional<char32_t> firstCharacterAboveLatin1(QStringView text);

struct Contents
{
    QList<Line> lines;
    FileVersion version; // unknown when the file was not read whole
    std::optional<FileError> error; // why it was not read whole; none when it was, or is missing
};

// A missing file has no lines and no error.
Contents read(const QString &fileName);
// The same from bytes already read (or refused) by readRegularFile.
Contents contentsOf(const FileContents &file);

// Writes the tree, unless the file no longer holds what expected says (Code::Changed, nothing
// written). Without expected, whatever the file holds is replaced.
SaveOutcome save(const QString &fileName, const TreeModel &model, const std::optional<FileVersion> &expected,
                 BackUp backUp = BackUp::No);
// The same for bytes made by bytesOf or from lines.
SaveOutcome save(const QString &fileName, const QByteArray &bytes, const std::optional<FileVersion> &expected,
                 BackUp backUp = BackUp::No);

} // namespace StringsFile
