#pragma once

#include <QList>
#include <QString>

#include <optional>

// Three-way merge of what an item's line holds after its label: a site's record field by field, any
// other text (a note, a damaged record, one from a newer Morlix) as a whole.
namespace RecordMerge {

// A field changed to different values on the two sides. A field is a record's key ("counter",
// "len", ...) or, for text merged whole, "note" or "settings". Values are as written; empty for a
// field that is not set.
struct FieldConflict
{
    QString field;
    QString base; // empty also when the base is unknown
    QString ours;
    QString theirs;
};

struct Outcome
{
    QString text; // the merged text; meaningful only without conflicts
    QList<FieldConflict> conflicts;
    // The whole text for each answer to the conflicts, with every field that did merge.
    QString oursAnswer;
    QString theirsAnswer;

    bool conflicted() const { return !conflicts.isEmpty(); }
};

// Without a base (a two-way union) every difference is a conflict.
Outcome merge(const std::optional<QString> &base, const QString &ours, const QString &theirs);

// The fields that differ between two texts, each with its value in from and in to.
struct FieldChange
{
    QString field;
    QString from;
    QString to;
};
QList<FieldChange> changes(const QString &from, const QString &to);

// In the user's words: "Counter", "3"; "Length", "full length".
QString fieldName(const QString &field);
QString valueWords(const QString &field, const QString &value);

} // namespace RecordMerge
