/*
 * Keeps a tree of nodes in which each parent owns its children through raw pointers and deletes
 * them with itself. A node's values are split between an inline first column and a separately
 * allocated vector for the rest, and the column edits join them into one list, change it and split
 * it again. Work on a whole subtree runs over a list of pending nodes instead of recursing. A
 * node's row is a cached hint that is checked on use, so an edit may leave hints stale at the
 * price of a later search.
 */
#include "strings/treeitem.h"

#include <algorithm>
#include <utility>

// Only the pointer to the parent is stored: the item is not in the parent's child list until
// insertChildren or insertChild puts it there.
TreeItem::TreeItem(const QVector<QVariant> &data, TreeItem *parent) : parentItem(parent)
{
    setColumnValues(std::vector<QVariant>(data.begin(), data.end()));
}

TreeItem::TreeItem(int columns, TreeItem *parent) : parentItem(parent)
{
    setColumnValues(std::vector<QVariant>(size_t(qMax(columns, 0))));
}

std::vector<QVariant> TreeItem::columnValues() const
{
    std::vector<QVariant> values;
    if (columns > 0)
        values.push_back(firstColumn);
    if (otherColumns)
        values.insert(values.end(), otherColumns->begin(), otherColumns->end());
    return values;
}

// Keeps the rule that data and setData index by: otherColumns exists only with two or more columns
// and then holds columns - 1 values, so column 2 is its element 1.
void TreeItem::setColumnValues(std::vector<QVariant> values)
{
    columns = int(values.size());
    firstColumn = values.empty() ? QVariant() : std::move(values.front());
    if (values.size() > 1)
        otherColumns = std::make_unique<std::vector<QVariant>>(std::make_move_iterator(values.begin() + 1),
                                                               std::make_move_iterator(values.end()));
    else
        otherColumns.reset();
}

TreeItem::~TreeItem()
{
    // Iterative, so that a strings file nested thousands of levels deep cannot overflow the stack.
    std::vector<TreeItem *> pending = std::move(childItems);
    while (!pending.empty()) {
        TreeItem *item = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), item->childItems.begin(), item->childItems.end());
        // The children are already pending, so emptying the list keeps the nested destructor from
        // deleting them a second time.
        item->childItems.clear();
        delete item;
    }
}

TreeItem *TreeItem::child(int number) const
{
    return number >= 0 && size_t(number) < childItems.size() ? childItems[size_t(number)] : nullptr;
}

int TreeItem::childCount() const
{
    return int(childItems.size());
}

int TreeItem::columnCount() const
{
    return columns;
}

int TreeItem::childNumber() const
{
    if (!parentItem)
        return 0;
    const auto &siblings = parentItem->childItems;
    // An item adopted from another folder brings its old hint, which may lie past the end here,
    // hence the bound before the access.
    if (size_t(rowHint) < siblings.size() && siblings[size_t(rowHint)] == this)
        return rowHint;
    rowHint = int(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
    return rowHint;
}

void TreeItem::renumberChildrenFrom(int position)
{
    for (size_t row = size_t(qMax(position, 0)); row < childItems.size(); ++row)
        childItems[row]->rowHint = int(row);
}

QVariant TreeItem::data(int column) const
{
    if (column < 0 || column >= columns)
        return QVariant();
    return column == 0 ? firstColumn : (*otherColumns)[size_t(column - 1)];
}

void TreeItem::setExtraText(const QString &text)
{
    // Empty text is stored as null, which bytesOf takes to mean that no TAB is written.
    if (text.isEmpty())
        extra.reset();
    else
        extra = std::make_unique<QString>(text);
}

bool TreeItem::setData(int column, const QVariant &value)
{
    if (column < 0 || column >= columns)
        return false;
    (column == 0 ? firstColumn : (*otherColumns)[size_t(column - 1)]) = value;
    return true;
}

TreeItem *TreeItem::parent() const
{
    return parentItem;
}

bool TreeItem::insertChildren(int position, int count, int columns)
{
    if (position < 0 || size_t(position) > childItems.size())
        return false;
    // Each new item goes in front of the one before; they are all alike, so the order does not
    // show. A count of zero or less adds nothing and still returns true.
    for (int row = 0; row < count; ++row)
        childItems.insert(childItems.begin() + position, new TreeItem(columns, this));
    renumberChildrenFrom(position);
    return true;
}

bool TreeItem::removeChildren(int position, int count)
{
    if (position < 0 || size_t(position) + size_t(qMax(count, 0)) > childItems.size())
        return false;
    for (int row = 0; row < count; ++row) {
        // The next child moves into the same position after each erase: removing 2 at position 1
        // from A B C D deletes B, then C.
        delete childItems[size_t(position)];
        childItems.erase(childItems.begin() + position);
    }
    renumberChildrenFrom(position);
    return true;
}

std::unique_ptr<TreeItem> TreeItem::takeChild(int position)
{
    if (position < 0 || size_t(position) >= childItems.size())
        return nullptr;
    std::unique_ptr<TreeItem> taken(childItems[size_t(position)]);
    // Later siblings keep hints one too high, which childNumber corrects when asked.
    childItems.erase(childItems.begin() + position);
    taken->parentItem = nullptr;
    return taken;
}

bool TreeItem::insertChild(int position, std::unique_ptr<TreeItem> item)
{
    if (!item || position < 0 || size_t(position) > childItems.size())
        return false;
    item->parentItem = this;
    childItems.insert(childItems.begin() + position, item.release());
    return true;
}

bool TreeItem::insertColumns(int position, int columns)
{
    if (position < 0 || position > this->columns)
        return false;
    // Every descendant, without recursion.
    QList<TreeItem *> pending{this};
    while (!pending.isEmpty()) {
        TreeItem *item = pending.takeLast();
        // Only the top item's range was checked on entry; a descendant with fewer columns than
        // position is left unchanged.
        if (columns > 0 && position <= item->columns) {
            std::vector<QVariant> values = item->columnValues();
            values.insert(values.begin() + position, size_t(columns), QVariant());
            item->setColumnValues(std::move(values));
        }
        pending.append(QList<TreeItem *>(item->childItems.begin(), item->childItems.end()));
    }
    return true;
}

bool TreeItem::removeColumns(int position, int columns)
{
    if (position < 0 || qsizetype(position) + qMax(columns, 0) > this->columns)
        return false;
    QList<TreeItem *> pending{this};
    while (!pending.isEmpty()) {
        TreeItem *item = pending.takeLast();
        // A descendant that lacks part of the range loses nothing: removing 2 columns at position
        // 1 leaves a two-column item whole, since 3 > 2.
        if (columns > 0 && position + columns <= item->columns) {
            std::vector<QVariant> values = item->columnValues();
            values.erase(values.begin() + position, values.begin() + position + columns);
            item->setColumnValues(std::move(values));
        }
        pending.append(QList<TreeItem *>(item->childItems.begin(), item->childItems.end()));
    }
    return true;
}
