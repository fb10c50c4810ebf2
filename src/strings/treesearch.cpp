#include "strings/treesearch.h"

#include <QAbstractItemModel>

namespace TreeSearch {

QModelIndex nextInTree(const QAbstractItemModel &model, const QModelIndex &index)
{
    if (model.rowCount(index) > 0)
        return model.index(0, 0, index);
    for (QModelIndex at = index; at.isValid(); at = at.parent()) {
        if (at.row() + 1 < model.rowCount(at.parent()))
            return model.index(at.row() + 1, 0, at.parent());
    }
    return model.index(0, 0);
}

QModelIndex findFrom(const QAbstractItemModel &model, const QModelIndex &start, const QString &prefix)
{
    const QModelIndex first = start.isValid() ? start.siblingAtColumn(0) : model.index(0, 0);
    if (!first.isValid())
        return {};
    QModelIndex at = first;
    do {
        if (at.data(Qt::DisplayRole).toString().startsWith(prefix, Qt::CaseInsensitive))
            return at;
        at = nextInTree(model, at);
    } while (at != first);
    return {};
}

} // namespace TreeSearch
