#pragma once

#include <QList>
#include <QModelIndex>
#include <QString>

class TreeItem;
class TreeModel;

// Where an item is, the same in any copy of the file: the labels from the top level down, each
// with its number among the siblings that have the same label.
struct PathStep
{
    QString label;
    int occurrence = 0; // 0 for the first sibling with this label

    bool operator==(const PathStep &) const = default;
};
using ItemPath = QList<PathStep>;

// "Mail › bank.example", with "(2)" after a label that is the second of its siblings.
QString pathText(const ItemPath &path);

// How many earlier siblings of the item have its label.
int occurrenceOf(const TreeItem &item);
// The path of an index of the model (column 0's item); empty for the root.
ItemPath pathOf(const TreeModel &model, const QModelIndex &index);
// The index in column 0 of the item at path; invalid when the model has no such item.
QModelIndex indexAt(const TreeModel &model, const ItemPath &path);
