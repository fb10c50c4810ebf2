#include "strings/stringsfilter.h"

#include "strings/treemodel.h"
#include "strings/treesearch.h"

StringsFilter::StringsFilter(TreeModel *source, QObject *parent) : QSortFilterProxyModel(parent), tree(source)
{
    // Connected before the proxy connects its own handlers, so that a row is kept before the
    // proxy asks whether to show it.
    connect(tree, &QAbstractItemModel::rowsInserted, this, &StringsFilter::keepInserted);
    connect(tree, &QAbstractItemModel::modelReset, this, [this] {
        if (!currentQuery.isEmpty())
            shown = collectShown();
    });
    // Until the layout change is announced the rows are as they were; from then on the mapping
    // that the proxy builds anew is the query's, and so is every answer.
    connect(this, &QAbstractItemModel::layoutChanged, this, [this] { announcing = false; });
    setDynamicSortFilter(false);
    setSourceModel(tree);
}

void StringsFilter::setQuery(const QString &query)
{
    if (query == currentQuery)
        return;
    announcing = true;
    announced = std::move(shown);
    currentQuery = query;
    matcher = TreeSearch::FindQuery(currentQuery);
    shown = currentQuery.isEmpty() ? Rows() : collectShown();
    // One layout change rather than the rows taken out and put back range by range: a view
    // updates once instead of once a range, which is what makes a keystroke fast in a large tree.
    invalidate();
    announced = {};
}

bool StringsFilter::isShown(const QModelIndex &sourceIndex) const
{
    return sourceIndex.isValid() && shown.contains(tree->itemOf(sourceIndex));
}

StringsFilter::Rows StringsFilter::collectShown()
{
    // Pre-order, so the folders above an item are the last ones seen at each shallower depth.
    std::vector<const TreeItem *> items;
    std::vector<bool> isShown;
    items.reserve(size_t(shownItems));
    isShown.reserve(size_t(shownItems));
    QList<size_t> path; // the positions in `items` of the folders above, and of the item
    int insideMatchAt = -1; // depth of the matching folder the walk is inside; -1 when none
    shownItems = 0;
    tree->forEachItem([&](const TreeItem &item, int depth) {
        path.resize(depth + 1);
        path[depth] = items.size();
        items.push_back(&item);
        isShown.push_back(false);
        if (insideMatchAt >= depth)
            insideMatchAt = -1;
        if (insideMatchAt < 0) {
            if (!matcher.isIn(item.data(0).toString()))
                return;
            insideMatchAt = depth;
        }
        // The item and the folders above it: stop at the first already shown, whose own are too.
        for (qsizetype level = depth; level >= 0 && !isShown[path[level]]; --level) {
            isShown[path[level]] = true;
            ++shownItems;
        }
    });
    Rows rows;
    rows.listsHidden = 2 * shownItems > qsizetype(items.size());
    rows.listed.reserve(rows.listsHidden ? qsizetype(items.size()) - shownItems : shownItems);
    for (size_t i = 0; i < items.size(); ++i) {
        if (isShown[i] != rows.listsHidden)
            rows.listed.insert(items[i]);
    }
    return rows;
}

void StringsFilter::keepInserted(const QModelIndex &parent, int first, int last)
{
    if (currentQuery.isEmpty())
        return;
    for (QModelIndex folder = parent; folder.isValid(); folder = folder.parent())
        shown.show(tree->itemOf(folder));
    // With what lies below: undo brings a whole subtree back.
    for (int row = first; row <= last; ++row) {
        QList<QModelIndex> pending{tree->index(row, 0, parent)};
        while (!pending.isEmpty()) {
            const QModelIndex index = pending.takeLast();
            shown.show(tree->itemOf(index));
            ++shownItems;
            for (int child = 0; child < tree->rowCount(index); ++child)
                pending.append(tree->index(child, 0, index));
        }
    }
}

bool StringsFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    return isShown(tree->index(sourceRow, 0, sourceParent));
}

bool StringsFilter::isMatch(const QModelIndex &index) const
{
    return index.isValid() && !currentQuery.isEmpty() && matcher.isIn(index.data(Qt::DisplayRole).toString());
}

bool StringsFilter::hasChildren(const QModelIndex &parent) const
{
    const QModelIndex sourceParent = mapToSource(parent);
    if (parent.isValid() && !sourceParent.isValid())
        return false;
    const int rows = tree->rowCount(sourceParent);
    // While a new query is announced, the rows as they still are.
    const Rows &rowsShown = announcing ? announced : shown;
    for (int row = 0; row < rows; ++row) {
        if (rowsShown.contains(tree->itemOf(tree->index(row, 0, sourceParent))))
            return true;
    }
    return false;
}

QModelIndex StringsFilter::firstMatch() const
{
    const QModelIndex first = index(0, 0);
    if (!first.isValid() || isMatch(first))
        return first.isValid() ? first : QModelIndex();
    return nextMatch(first, true);
}

QModelIndex StringsFilter::firstSiteMatch() const
{
    const QModelIndex first = firstMatch();
    for (QModelIndex at = first; at.isValid(); at = nextMatch(at, true)) {
        if (!sourceModel()->hasChildren(mapToSource(at)))
            return at;
    }
    return first;
}

QModelIndex StringsFilter::nextMatch(const QModelIndex &from, bool forward) const
{
    if (!from.isValid())
        return firstMatch();
    const QModelIndex start = from.siblingAtColumn(0);
    const QModelIndex first = index(0, 0);
    QModelIndex at = start;
    while (true) {
        // Reading order ends at the last item and begins at the first: no wrapping round.
        if (!forward && at == first)
            return {};
        at = forward ? TreeSearch::nextInTree(*this, at) : TreeSearch::previousInTree(*this, at);
        if (!at.isValid() || (forward && at == first) || at == start)
            return {};
        if (isMatch(at))
            return at;
    }
}
