#include "strings/treeitem.h"

#include <utility>

TreeItem::TreeItem(const QVector<QVariant> &data, TreeItem *parent)
    : itemData(data), parentItem(parent)
{
}

TreeItem::~TreeItem()
{
    // Iterative, so that a strings file nested thousands of levels deep cannot overflow the stack.
    QList<TreeItem *> pending = std::move(childItems);
    while (!pending.isEmpty()) {
        TreeItem *item = pending.takeLast();
        pending.append(item->childItems);
        item->childItems.clear();
        delete item;
    }
}

TreeItem *TreeItem::child(int number) const
{
    return number >= 0 && number < childItems.size() ? childItems.at(number) : nullptr;
}

int TreeItem::childCount() const
{
    return int(childItems.size());
}

int TreeItem::columnCount() const
{
    return int(itemData.size());
}

int TreeItem::childNumber() const
{
    return parentItem ? int(parentItem->childItems.indexOf(const_cast<TreeItem *>(this))) : 0;
}

QVariant TreeItem::data(int column) const
{
    return column >= 0 && column < itemData.size() ? itemData.at(column) : QVariant();
}

bool TreeItem::setData(int column, const QVariant &value)
{
    if (column < 0 || column >= itemData.size())
        return false;
    itemData[column] = value;
    return true;
}

TreeItem *TreeItem::parent() const
{
    return parentItem;
}

bool TreeItem::insertChildren(int position, int count, int columns)
{
    if (position < 0 || position > childItems.size())
        return false;
    for (int row = 0; row < count; ++row)
        childItems.insert(position, new TreeItem(QVector<QVariant>(columns), this));
    return true;
}

bool TreeItem::removeChildren(int position, int count)
{
    if (position < 0 || qsizetype(position) + qMax(count, 0) > childItems.size())
        return false;
    for (int row = 0; row < count; ++row)
        delete childItems.takeAt(position);
    return true;
}

bool TreeItem::insertColumns(int position, int columns)
{
    if (position < 0 || position > itemData.size())
        return false;
    // Every descendant, without recursion.
    QList<TreeItem *> pending{this};
    while (!pending.isEmpty()) {
        TreeItem *item = pending.takeLast();
        for (int column = 0; column < columns; ++column)
            item->itemData.insert(position, QVariant());
        pending.append(item->childItems);
    }
    return true;
}

bool TreeItem::removeColumns(int position, int columns)
{
    if (position < 0 || qsizetype(position) + qMax(columns, 0) > itemData.size())
        return false;
    QList<TreeItem *> pending{this};
    while (!pending.isEmpty()) {
        TreeItem *item = pending.takeLast();
        for (int column = 0; column < columns; ++column)
            item->itemData.remove(position);
        pending.append(item->childItems);
    }
    return true;
}

void TreeItem::saveToFile(QByteArray &out, int depth) const
{
    // Depth-first pre-order with an explicit stack: children are pushed last-first.
    QList<std::pair<const TreeItem *, int>> pending{{this, depth}};
    while (!pending.isEmpty()) {
        const auto [item, level] = pending.takeLast();
        for (int i = 0; i < level; ++i)
            out.append("    ", 4);
        for (qsizetype column = 0; column < item->itemData.size(); ++column) {
            if (column > 0)
                out.append('\t');
            // Latin-1, with '?' for every code unit above U+00FF.
            out.append(item->itemData.at(column).toString().toLatin1());
        }
        out.append('\n');
        for (qsizetype i = item->childItems.size() - 1; i >= 0; --i)
            pending.append({item->childItems.at(i), level + 1});
    }
}
