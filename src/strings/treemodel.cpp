/*
 * Presents a tree of TreeItem nodes to Qt views as an editable model. The root item is never shown
 * as a row: its data are the header texts, and its column count is the model's. Each index carries
 * a pointer to its item, which getItem turns back, with the root standing in for an invalid index.
 * The row and column methods check their range first, then change the items between the matching
 * begin and end calls that keep attached views in step.
 */
#include "strings/treemodel.h"

TreeModel::TreeModel(const QStringList &headers, const QList<StringsFile::Line> &lines, QObject *parent)
    : QAbstractItemModel(parent)
{
    QVector<QVariant> rootData;
    rootData.reserve(headers.size());
    for (const QString &header : headers)
        rootData << header;
    // The root must have its columns before setupModelData runs, which reads their number to size
    // each new item.
    rootItem = new TreeItem(rootData);
    setupModelData(lines, rootItem);
}

TreeModel::~TreeModel()
{
    delete rootItem;
}

TreeItem *TreeModel::getItem(const QModelIndex &index) const
{
    // An invalid index means the top level, so methods with a default parent work on the root
    // without a special case.
    if (index.isValid()) {
        if (auto *item = static_cast<TreeItem *>(index.internalPointer()))
            return item;
    }
    return rootItem;
}

const TreeItem *TreeModel::itemOf(const QModelIndex &index) const
{
    // The model check comes before the cast in getItem, since another model's internal pointer
    // need not be a TreeItem.
    return index.isValid() && index.model() == this ? getItem(index) : nullptr;
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // Children hang from column 0 only, the usual convention for Qt tree models.
    if (parent.isValid() && parent.column() != 0)
        return {};
    if (TreeItem *childItem = getItem(parent)->child(row))
        return createIndex(row, column, childItem);
    return {};
}

QModelIndex TreeModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    TreeItem *parentItem = getItem(index)->parent();
    // A top-level item's parent is the root, which has no index of its own, so the answer is the
    // invalid index that index() takes for the top level.
    if (!parentItem || parentItem == rootItem)
        return {};
    return createIndex(parentItem->childNumber(), 0, parentItem);
}

int TreeModel::rowCount(const QModelIndex &parent) const
{
    return getItem(parent)->childCount();
}

int TreeModel::columnCount(const QModelIndex &) const
{
    return rootItem->columnCount();
}

QVariant TreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // Extra text belongs to the item, not to a cell, so the column plays no part.
    if (role == ExtraTextRole) {
        const QString *extra = getItem(index)->extraText();
        return extra ? *extra : QString();
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return getItem(index)->data(index.column());
}

bool TreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role == ExtraTextRole)
        return setExtraText(index, value.toString());
    if (role != Qt::EditRole)
        return false;
    // Text is compared and stored in normalized form, so an edit that normalizing undoes counts as
    // no change. Text that normalizes to nothing is refused; values of other types are stored as
    // given.
    QVariant stored = value;
    if (value.typeId() == QMetaType::QString) {
        const QString text = StringsFile::normalizedText(value.toString());
        if (text.isEmpty())
            return false;
        stored = text;
    }
    TreeItem *item = getItem(index);
    if (index.isValid() && item->data(index.column()) == stored)
        return true; // nothing changed, so nothing to announce
    if (!item->setData(index.column(), stored))
        return false;
    emit dataChanged(index, index);
    return true;
}

std::unique_ptr<TreeItem> TreeModel::takeRow(int row, const QModelIndex &parent)
{
    TreeItem *parentItem = getItem(parent);
    if (row < 0 || row >= parentItem->childCount())
        return nullptr;
    // The range is checked before this call because an announced removal can't be withdrawn.
    // Afterwards the caller owns the item, but persistent indexes to it are invalid, even if
    // putRow brings it back.
    beginRemoveRows(parent, row, row);
    std::unique_ptr<TreeItem> taken = parentItem->takeChild(row);
    endRemoveRows();
    return taken;
}

bool TreeModel::putRow(int row, const QModelIndex &parent, std::unique_ptr<TreeItem> item)
{
    TreeItem *parentItem = getItem(parent);
    // A row equal to the child count appends. The item is taken by value, so a refused one is
    // destroyed here and the caller can't try again with it.
    if (!item || row < 0 || row > parentItem->childCount() || item->columnCount() != rootItem->columnCount())
        return false;
    beginInsertRows(parent, row, row);
    parentItem->insertChild(row, std::move(item));
    endInsertRows();
    return true;
}

void TreeModel::resetItems(const QList<StringsFile::Line> &lines)
{
    beginResetModel();
    // Only the children go; the root stays and with it the headers.
    rootItem->removeChildren(0, rootItem->childCount());
    setupModelData(lines, rootItem);
    endResetModel();
}

bool TreeModel::setExtraText(const QModelIndex &index, const QString &text)
{
    // Only what the file gives back as the same extra text: no line breaks or zero characters, no
    // white space at the ends, nothing above Latin-1, no empty part between TABs.
    const bool fits = text.trimmed() == text && !text.contains(QLatin1Char('\n')) && !text.contains(QChar(0))
            && !text.contains(QLatin1String("\t\t")) && !text.startsWith(QLatin1Char('\t'))
            && !StringsFile::firstCharacterAboveLatin1(text);
    // An invalid index has to be refused here, as getItem would answer it with the root.
    if (!index.isValid() || !fits)
        return false;
    TreeItem *item = getItem(index);
    const QString *old = item->extraText();
    // No extra text and an empty one count as equal, so clearing what is already clear sends no
    // signal.
    if ((old ? *old : QString()) == text)
        return true;
    item->setExtraText(text);
    emit dataChanged(index, index, {ExtraTextRole});
    return true;
}

qsizetype TreeModel::descendantCount(const QModelIndex &index)
{
    // Pending items in a list, not recursion: a tree read from a file can be as deep as it has lines.
    const QAbstractItemModel *model = index.model();
    if (!model)
        return 0;
    qsizetype count = 0;
    // The index itself is not counted: an item with two children, one of which has three of its
    // own, gives 2 + 3 = 5.
    QList<QModelIndex> pending{index};
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeLast();
        const int rows = model->rowCount(parent);
        count += rows;
        for (int row = 0; row < rows; ++row)
            pending << model->index(row, 0, parent);
    }
    return count;
}

QVariant TreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return rootItem->data(section);
    return {};
}

bool TreeModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (role != Qt::EditRole || orientation != Qt::Horizontal)
        return false;
    if (!rootItem->setData(section, value))
        return false;
    emit headerDataChanged(orientation, section, section);
    return true;
}

bool TreeModel::insertRows(int position, int rows, const QModelIndex &parent)
{
    TreeItem *parentItem = getItem(parent);
    // Announcing a range that the item then refuses would corrupt every attached view.
    if (position < 0 || position > parentItem->childCount())
        return false;
    // Zero rows must return before the announcement, whose last row would otherwise lie before its
    // first.
    if (rows <= 0)
        return true;
    // Both ends are inclusive: three rows at position 2 are announced as 2 to 4.
    beginInsertRows(parent, position, position + rows - 1);
    const bool success = parentItem->insertChildren(position, rows, rootItem->columnCount());
    endInsertRows();
    return success;
}

bool TreeModel::removeRows(int position, int rows, const QModelIndex &parent)
{
    TreeItem *parentItem = getItem(parent);
    // The sum is made in qsizetype so that a huge row count can't overflow int and slip past the
    // check.
    if (position < 0 || qsizetype(position) + qMax(rows, 0) > parentItem->childCount())
        return false;
    if (rows <= 0)
        return true;
    beginRemoveRows(parent, position, position + rows - 1);
    const bool success = parentItem->removeChildren(position, rows);
    endRemoveRows();
    return success;
}

bool TreeModel::insertColumns(int position, int columns, const QModelIndex &parent)
{
    if (position < 0 || position > rootItem->columnCount())
        return false;
    if (columns <= 0)
        return true;
    beginInsertColumns(parent, position, position + columns - 1);
    const bool success = rootItem->insertColumns(position, columns);
    endInsertColumns();
    return success;
}

bool TreeModel::removeColumns(int position, int columns, const QModelIndex &parent)
{
    if (position < 0 || qsizetype(position) + qMax(columns, 0) > rootItem->columnCount())
        return false;
    if (columns <= 0)
        return true;
    beginRemoveColumns(parent, position, position + columns - 1);
    const bool success = rootItem->removeColumns(position, columns);
    endRemoveColumns();
    // Items without columns have nothing to show, so the rows go too. This waits for
    // endRemoveColumns because removeRows makes its own announcement, and the two must not nest.
    if (rootItem->columnCount() == 0)
        removeRows(0, rowCount());
    return success;
}

Qt::ItemFlags TreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

// Sends no row signals, so call it only while no view follows, as in the constructor, or inside a
// model reset.
void TreeModel::setupModelData(const QList<StringsFile::Line> &lines, TreeItem *parent)
{
    // parents[d] takes the items of depth d; the last item added opens the next level.
    QList<TreeItem *> parents{parent};
    const int columns = rootItem->columnCount();
    for (const StringsFile::Line &line : lines) {
        // Cuts the list back to the line's level. Depths 0, 1, 3, 1 give sizes 1, 2, 3, 2: the
        // line at depth 3 skips a level and goes under the item just before it, and the last
        // becomes a sibling of the second. The lower bound keeps the given parent in place.
        parents.resize(qBound(qsizetype(1), qsizetype(line.depth) + 1, parents.size()));
        TreeItem *parentItem = parents.last();
        parentItem->insertChildren(parentItem->childCount(), 1, columns);
        TreeItem *item = parentItem->child(parentItem->childCount() - 1);
        // One column, the common case: the first text, and the rest as the item's extra text.
        if (columns == 1) {
            item->setData(0, line.firstText());
            item->setExtraText(line.extraText());
        } else if (columns > 1) {
            const QStringList texts = line.texts();
            // Texts beyond the last column are dropped, and columns without a text stay as they
            // were created.
            for (int column = 0; column < qMin(columns, int(texts.size())); ++column)
                item->setData(column, texts[column]);
        }
        parents << item;
    }
}
