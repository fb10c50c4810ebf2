/*
 * Looks for site records that a backup and the current strings do not share. recordsLostSince
 * walks both trees side by side and pairs their items by label and occurrence, while
 * holdsRecordsMissingFrom and siteRecordCount work on flat lines. All of them rely on isSiteRecord
 * to tell a record from a note.
 */
#include "strings/lostrecords.h"

#include "derive/siterecord.h"
#include "strings/treemodel.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// The children of parent by label and occurrence, so that both trees are walked once.
QHash<std::pair<QString, int>, QModelIndex> childrenByStep(const TreeModel &model, const QModelIndex &parent)
{
    QHash<std::pair<QString, int>, QModelIndex> children;
    QHash<QString, int> seen;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex child = model.index(row, 0, parent);
        const QString label = child.data(Qt::DisplayRole).toString();
        // Two siblings "a" get the keys ("a", 0) and ("a", 1), the numbering that PathStep uses.
        children.insert({label, seen[label]++}, child);
    }
    return children;
}

} // namespace

QList<LostRecord> recordsLostSince(const QList<StringsFile::Line> &backup, const TreeModel &now)
{
    const TreeModel then({QStringLiteral("Strings")}, backup);
    QList<LostRecord> lost;
    // Pairs of the same item in both trees, with the backup's path to it; pending, not recursion.
    struct Pair
    {
        QModelIndex then;
        QModelIndex now;
        ItemPath path;
    };
    QList<Pair> pending{{QModelIndex(), QModelIndex(), {}}};
    while (!pending.isEmpty()) {
        // The last folder found is taken first, so the result is not in the order of the file.
        const Pair pair = pending.takeLast();
        const auto nowChildren = childrenByStep(now, pair.now);
        QHash<QString, int> seen;
        for (int row = 0; row < then.rowCount(pair.then); ++row) {
            const QModelIndex child = then.index(row, 0, pair.then);
            const QString label = child.data(Qt::DisplayRole).toString();
            const PathStep step{label, seen[label]++};
            const QModelIndex match = nowChildren.value({step.label, step.occurrence});
            // An item that is gone from the current tree is skipped with everything below it: a
            // deleted item is not a lost record.
            if (!match.isValid())
                continue;
            ItemPath path = pair.path;
            path << step;
            const QString record = child.data(TreeModel::ExtraTextRole).toString();
            // Only an empty text counts as a loss; a note or another record in its place does not.
            if (isSiteRecord(record) && match.data(TreeModel::ExtraTextRole).toString().isEmpty())
                lost.append({path, record});
            if (then.rowCount(child) > 0)
                pending.append({child, match, path});
        }
    }
    return lost;
}

bool isSiteRecord(const QString &extraText)
{
    const SiteRecord::Kind kind = SiteRecord::read(extraText).kind;
    return kind != SiteRecord::Kind::None && kind != SiteRecord::Kind::Note;
}

bool holdsRecordsMissingFrom(const QList<StringsFile::Line> &lines, const QList<StringsFile::Line> &backup)
{
    QSet<QString> backedUp;
    for (const StringsFile::Line &line : backup) {
        // The content holds label and record but no folder, so a record that sits under another
        // folder in the backup still counts as backed up.
        if (isSiteRecord(line.extraText()))
            backedUp.insert(line.content);
    }
    return std::any_of(lines.begin(), lines.end(), [&](const StringsFile::Line &line) {
        return isSiteRecord(line.extraText()) && !backedUp.contains(line.content);
    });
}

qsizetype siteRecordCount(const QList<StringsFile::Line> &lines)
{
    qsizetype count = 0;
    for (const StringsFile::Line &line : lines)
        count += isSiteRecord(line.extraText());
    return count;
}
