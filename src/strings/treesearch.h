#pragma once

#include <QModelIndex>
#include <QString>

class QAbstractItemModel;

namespace TreeSearch {

// The item after `index` when the whole tree is read top to bottom with every folder open; after the
// last item, the first again.
QModelIndex nextInTree(const QAbstractItemModel &model, const QModelIndex &index);

// The first item from `start` on, in that reading order and round past the end, whose text begins
// with `prefix`, ignoring case (as the views' type-ahead matches); invalid when none does.
QModelIndex findFrom(const QAbstractItemModel &model, const QModelIndex &start, const QString &prefix);

} // namespace TreeSearch
