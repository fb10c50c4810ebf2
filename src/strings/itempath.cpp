/*
 * Turns a tree item into a path of labels and back: pathOf climbs from the item to the root, and
 * indexAt walks the same steps down from the root of any model. Labels are compared exactly, so a
 * path taken from one tree finds its item in another.
 */
#include "strings/itempath.h"

#include "strings/treeitem.h"
#include "strings/treemodel.h"

#include <algorithm>

QString pathText(const ItemPath &path)
{
    QStringList parts;
    for (const PathStep &step : path) {
        // Stored occurrences count from 0 and shown ones from 1: occurrence 1 reads "(2)".
        parts << (step.occurrence == 0 ? step.label
                                       : QStringLiteral("%1 (%2)").arg(step.label).arg(step.occurrence + 1));
    }
    return parts.join(QStringLiteral(" › "));
}

int occurrenceOf(const TreeItem &item)
{
    const QString label = item.data(0).toString();
    int occurrence = 0;
    const TreeItem *parent = item.parent();
    for (int row = item.childNumber() - 1; row >= 0; --row)
        occurrence += parent->child(row)->data(0).toString() == label;
    return occurrence;
}

ItemPath pathOf(const TreeModel &model, const QModelIndex &index)
{
    // Gathered from the item up and turned round: a tree can be as deep as it has lines.
    ItemPath path;
    // The root has no parent, so it ends the climb without becoming a step.
    for (const TreeItem *item = model.itemOf(index.siblingAtColumn(0)); item && item->parent();
         item = item->parent())
        path.append({item->data(0).toString(), occurrenceOf(*item)});
    std::reverse(path.begin(), path.end());
    return path;
}

QModelIndex indexAt(const TreeModel &model, const ItemPath &path)
{
    QModelIndex index;
    for (const PathStep &step : path) {
        const int rows = model.rowCount(index);
        int seen = 0;
        QModelIndex found;
        for (int row = 0; row < rows && !found.isValid(); ++row) {
            const QModelIndex child = model.index(row, 0, index);
            // The label is tested first, so seen counts only siblings with that label.
            if (child.data(Qt::DisplayRole).toString() == step.label && seen++ == step.occurrence)
                found = child;
        }
        if (!found.isValid())
            return {};
        index = found;
    }
    return index;
}
