#pragma once

#include "derive/recordmerge.h"
#include "strings/itempath.h"
#include "strings/stringsfile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Three-way merge of strings files: the base (what both sides started from), ours (the window's
// tree, or the first file) and theirs (the file as it is now, or a sync tool's copy). An item is
// known by its path of labels from the top, the n-th of equal sibling labels counting as its own.
namespace StringsMerge {

// The lines with the item at path given a new extra text (a site's record or a note, empty for
// none); nothing when there is no such item. For a change made in the window that must reach a file
// that others may have changed.
std::optional<QList<StringsFile::Line>> withExtraText(const QList<StringsFile::Line> &lines,
                                                      const ItemPath &path, const QString &extraText);

enum class Side { Ours, Theirs };

// An item changed on both sides to different lines: a label renamed two ways, a record field set
// to two values, two notes. The user answers for the item as a whole.
struct Conflict
{
    ItemPath path; // in ours
    QList<RecordMerge::FieldConflict> fields; // "label" first when it is one of them
    // The item's line with each answer: every field that merged, and that side's values for the rest.
    QString oursLabel;
    QString oursExtra;
    QString theirsLabel;
    QString theirsExtra;
    std::optional<Side> answer;
};

// An item whose line is not the same after the merge as in ours: for those who watch what a change
// of a file does to a site (its password, how strong its settings are).
struct ItemChange
{
    ItemPath before; // in ours; empty for an item ours did not have
    ItemPath after; // in the merge; empty for an item it removes
    QString label; // after the merge, or as ours had it when removed
    std::optional<QString> extraBefore; // nothing when ours did not have the item
    std::optional<QString> extraAfter; // nothing when the merge removes it
};

// How the change list names theirs: "Added x (from the file)", "Kept y (removed in the file, ...)".
struct Wording
{
    QString theirs = QStringLiteral("the file");
};

class Result
{
public:
    Result();
    ~Result();
    Result(Result &&) noexcept;
    Result &operator=(Result &&) noexcept;

    QList<Conflict> &conflicts();
    const QList<Conflict> &conflicts() const;
    // Every conflict has an answer: the lines are ready.
    bool decided() const;

    // The merged tree; a conflict without an answer takes ours.
    QList<StringsFile::Line> lines() const;
    // The lines as Save Strings writes them (StringsFile::bytesOf).
    QByteArray bytes() const;

    // What the merge does to ours, in the user's words and the tree's order.
    QStringList changes() const;
    QList<ItemChange> changedItems() const;

    // The merged tree and what it came from; only merge() fills it in.
    struct Data;
    Data &data() { return *d; }

private:
    std::unique_ptr<Data> d;
};

// A three-way merge; with no base, a two-way union in which every item both sides have but hold
// different lines for is a conflict.
Result merge(const QList<StringsFile::Line> *base, const QList<StringsFile::Line> &ours,
             const QList<StringsFile::Line> &theirs, const Wording &wording = {});

} // namespace StringsMerge
