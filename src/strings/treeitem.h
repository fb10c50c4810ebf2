#pragma once

#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

// One node of the tree of public strings: a value per column and the children it owns.
class TreeItem
{
public:
    explicit TreeItem(const QVector<QVariant> &data, TreeItem *parent = nullptr);
    ~TreeItem();

    TreeItem(const TreeItem &) = delete;
    TreeItem &operator=(const TreeItem &) = delete;

    TreeItem *child(int number) const;
    int childCount() const;
    int columnCount() const;
    int childNumber() const;
    QVariant data(int column) const;
    bool setData(int column, const QVariant &value);
    TreeItem *parent() const;

    // What the item's line holds after its texts: a site's own settings or a note; null for none.
    const QString *extraText() const { return extra.get(); }
    void setExtraText(const QString &text);

    bool insertChildren(int position, int count, int columns);
    bool removeChildren(int position, int count);
    // Detaches a child with its subtree, which the caller then owns; null for no such child.
    std::unique_ptr<TreeItem> takeChild(int position);
    // Adopts a detached item with its subtree as the child at position; false (and the item is
    // deleted) when position is out of range.
    bool insertChild(int position, std::unique_ptr<TreeItem> item);
    bool insertColumns(int position, int columns);
    bool removeColumns(int position, int columns);

private:
    TreeItem(int columns, TreeItem *parent);
    void renumberChildrenFrom(int position);

    // All the columns' values, for the rare column commands.
    std::vector<QVariant> columnValues() const;
    void setColumnValues(std::vector<QVariant> values);

    // Sized for trees of a million items: an item is 88 bytes, one allocation of 96 with glibc
    // (a byte more costs 16). std::vector grows from exactly one element, and the one column that
    // is the common case is kept inline, the others behind a pointer that is nearly always null.
    std::vector<TreeItem *> childItems;
    QVariant firstColumn;
    std::unique_ptr<std::vector<QVariant>> otherColumns;
    TreeItem *parentItem;
    // The item's position among its siblings, as last known: childNumber() checks it before it
    // searches, so that parent() costs no search over a folder of 300,000 items (type-ahead,
    // Find and the view ask it for every item they step through).
    mutable int rowHint = 0;
    int columns = 0;
    // One pointer for the items without, which are nearly all.
    std::unique_ptr<QString> extra;
};
