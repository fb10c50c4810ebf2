#include "strings/treesearch.h"

#include <QAbstractItemModel>
#include <QList>

namespace TreeSearch {

namespace {

// Steps through the items in reading order, keeping the way down from the root: a step never asks
// an item for its parent, which a tree model answers by searching the parent's children, so a
// whole walk costs time linear in the tree however wide or deep it is.
class Walk
{
public:
    Walk(const QAbstractItemModel &model, const QModelIndex &start) : model(model)
    {
        for (QModelIndex at = start.siblingAtColumn(0); at.isValid(); at = at.parent()) {
            const QModelIndex parent = at.parent();
            path.prepend({parent, at.row(), model.rowCount(parent)});
        }
    }

    QModelIndex current() const
    {
        return path.isEmpty() ? QModelIndex() : model.index(path.last().row, 0, path.last().parent);
    }

    void next()
    {
        const QModelIndex at = current();
        if (const int children = model.rowCount(at); children > 0) {
            path.append({at, 0, children});
            return;
        }
        while (!path.isEmpty()) {
            if (++path.last().row < path.last().rows)
                return;
            path.removeLast();
        }
        if (const int rows = model.rowCount(); rows > 0)
            path.append({QModelIndex(), 0, rows});
    }

private:
    struct Level
    {
        QModelIndex parent;
        int row;
        int rows;
    };

    const QAbstractItemModel &model;
    QList<Level> path;
};

} // namespace

QModelIndex nextInTree(const QAbstractItemModel &model, const QModelIndex &index)
{
    if (!index.isValid())
        return model.index(0, 0);
    Walk walk(model, index);
    walk.next();
    return walk.current();
}

QModelIndex findFrom(const QAbstractItemModel &model, const QModelIndex &start, const QString &prefix)
{
    const QModelIndex first = start.isValid() ? start.siblingAtColumn(0) : model.index(0, 0);
    if (!first.isValid())
        return {};
    Walk walk(model, first);
    QModelIndex at = first;
    do {
        if (at.data(Qt::DisplayRole).toString().startsWith(prefix, Qt::CaseInsensitive))
            return at;
        walk.next();
        at = walk.current();
    } while (at != first);
    return {};
}

} // namespace TreeSearch
