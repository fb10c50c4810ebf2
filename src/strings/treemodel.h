#pragma once

#include "strings/stringsfile.h"
#include "strings/treeitem.h"

#include <QAbstractItemModel>
#include <QList>
#include <QStringList>

#include <memory>
#include <utility>

// The tree of public strings as an editable item model. Edited texts are kept as the strings file
// will give them back.
class TreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    // An item's extra text (a site's own settings or a note) as a QString, empty when it has none.
    static constexpr int ExtraTextRole = Qt::UserRole + 1;

    // One column per header; an item per line, under the line before it that is one level up.
    TreeModel(const QStringList &headers, const QList<StringsFile::Line> &lines, QObject *parent = nullptr);
    ~TreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    bool insertRows(int position, int rows, const QModelIndex &parent = QModelIndex()) override;
    bool insertColumns(int position, int columns, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int position, int rows, const QModelIndex &parent = QModelIndex()) override;
    bool removeColumns(int position, int columns, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Removes the item at row under parent with its subtree and hands it over, texts and all, so
    // that putRow can bring it back exactly; null when there is no such row.
    std::unique_ptr<TreeItem> takeRow(int row, const QModelIndex &parent = QModelIndex());
    // Puts an item that takeRow gave back in as the row under parent; false when row is out of range
    // or its columns do not fit the model.
    bool putRow(int row, const QModelIndex &parent, std::unique_ptr<TreeItem> item);
    // Replaces every item with the ones the lines describe (a file read again, a merge), as one reset.
    void resetItems(const QList<StringsFile::Line> &lines);

    // How many items lie below index, at any depth.
    static qsizetype descendantCount(const QModelIndex &index);
    // The item an index of this model stands for; null for the root and for another model's index.
    const TreeItem *itemOf(const QModelIndex &index) const;

    // Calls visit(item, depth) for every item in depth-first pre-order, the top level at depth 0:
    // for writers of the whole tree, faster than through indexes.
    template<class Visit>
    void forEachItem(Visit &&visit) const;

private:
    bool setExtraText(const QModelIndex &index, const QString &text);
    TreeItem *getItem(const QModelIndex &index) const;
    // Appends the items that the lines describe under parent.
    void setupModelData(const QList<StringsFile::Line> &lines, TreeItem *parent);

    TreeItem *rootItem;
};

template<class Visit>
void TreeModel::forEachItem(Visit &&visit) const
{
    // An explicit stack, children pushed last-first: a tree read from a file can be as deep as it has lines.
    QList<std::pair<const TreeItem *, int>> pending;
    for (int row = rootItem->childCount() - 1; row >= 0; --row)
        pending.append({rootItem->child(row), 0});
    while (!pending.isEmpty()) {
        const auto [item, depth] = pending.takeLast();
        visit(*item, depth);
        for (int row = item->childCount() - 1; row >= 0; --row)
            pending.append({item->child(row), depth + 1});
    }
}
