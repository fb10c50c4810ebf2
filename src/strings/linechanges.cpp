/*
 * Applies the changes one after another to a tree parsed from the bytes and writes that tree out
 * again.
 */
#include "strings/linechanges.h"

#include "strings/stringsfile.h"
#include "strings/treemodel.h"

std::optional<QByteArray> withLineChanges(QByteArrayView file, const QList<LineChange> &changes)
{
    TreeModel tree({QStringLiteral("Strings")}, StringsFile::parse(StringsFile::textOf(file)));
    for (const LineChange &change : changes) {
        // Looked up in the tree as the earlier changes left it, renames included.
        const QModelIndex index = indexAt(tree, change.path);
        if (!index.isValid() || !tree.setData(index, change.extraText, TreeModel::ExtraTextRole)
            || (change.label && !tree.setData(index, *change.label, Qt::EditRole)))
            return std::nullopt;
    }
    return StringsFile::bytesOf(tree);
}
