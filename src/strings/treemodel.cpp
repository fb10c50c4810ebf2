#include "strings/treemodel.h"

#include "strings/treeitem.h"

#include <QFile>

TreeModel::TreeModel(const QStringList &headers, const QString &data, QObject *parent)
    : QAbstractItemModel(parent)
{
    QVector<QVariant> rootData;
    rootData.reserve(headers.size());
    for (const QString &header : headers)
        rootData << header;
    rootItem = new TreeItem(rootData);
    setupModelData(data, rootItem);
}

TreeModel::~TreeModel()
{
    delete rootItem;
}

TreeItem *TreeModel::getItem(const QModelIndex &index) const
{
    if (index.isValid()) {
        if (auto *item = static_cast<TreeItem *>(index.internalPointer()))
            return item;
    }
    return rootItem;
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex &parent) const
{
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
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return getItem(index)->data(index.column());
}

std::optional<char32_t> TreeModel::firstCharacterAboveLatin1(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() <= 0xFF)
            continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            return QChar::surrogateToUcs4(c, text[i + 1]);
        return c.unicode();
    }
    return std::nullopt;
}

QString TreeModel::normalizedText(const QString &text)
{
    // Above Latin-1, every character would be saved as "?" and count as "?" in the password, so
    // the label shown would not be the label saved, and different labels would give one password.
    if (firstCharacterAboveLatin1(text))
        return {};
    // The file cannot hold control characters (TAB splits columns, LF splits lines, a zero byte
    // ends the file) nor surrounding white space (it is indentation, or trimmed away on reading).
    QString cleaned = text;
    for (QChar &c : cleaned) {
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    }
    return cleaned.trimmed();
}

bool TreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole)
        return false;
    QVariant stored = value;
    if (value.typeId() == QMetaType::QString) {
        const QString text = normalizedText(value.toString());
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

qsizetype TreeModel::descendantCount(const QModelIndex &index)
{
    // Pending items in a list, not recursion: a tree read from a file can be as deep as it has lines.
    const QAbstractItemModel *model = index.model();
    if (!model)
        return 0;
    qsizetype count = 0;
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
    if (rows <= 0)
        return true;
    beginInsertRows(parent, position, position + rows - 1);
    const bool success = parentItem->insertChildren(position, rows, rootItem->columnCount());
    endInsertRows();
    return success;
}

bool TreeModel::removeRows(int position, int rows, const QModelIndex &parent)
{
    TreeItem *parentItem = getItem(parent);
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

QByteArray TreeModel::toFileBytes() const
{
    QByteArray out;
    for (int row = 0; row < rootItem->childCount(); ++row)
        rootItem->child(row)->saveToFile(out, 0);
    return out;
}

TreeModel::SaveResult TreeModel::save(const QString &fileName) const
{
    return saveFileAtomically(fileName, toFileBytes());
}

bool TreeModel::saveToFile(const QString &fileName) const
{
    return save(fileName) == SaveResult::Saved;
}

QString TreeModel::textFromFileBytes(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    return QString::fromLatin1(bytes.constData(), end < 0 ? bytes.size() : end);
}

QString TreeModel::textFromFile(const QString &fileName)
{
    return textFromFileBytes(readRegularFile(fileName).bytes);
}

void TreeModel::setupModelData(QStringView data, TreeItem *parent)
{
    QList<TreeItem *> parents{parent};
    QList<qsizetype> indentations{0};
    const int columns = rootItem->columnCount();

    // Views into the text, so that only the stored column texts are allocated.
    qsizetype lineStart = 0;
    while (lineStart <= data.size()) {
        qsizetype lineEnd = data.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0)
            lineEnd = data.size();
        const QStringView line = data.sliced(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;

        qsizetype position = 0;
        while (position < line.size() && line[position] == QLatin1Char(' '))
            ++position;
        const QStringView lineData = line.sliced(position).trimmed();
        if (lineData.isEmpty())
            continue;

        if (position > indentations.last()) {
            // Deeper than the current level nests exactly one level, under the last item added.
            TreeItem *last = parents.last();
            if (last->childCount() > 0) {
                parents << last->child(last->childCount() - 1);
                indentations << position;
            }
        } else {
            while (position < indentations.last() && !parents.isEmpty()) {
                parents.pop_back();
                indentations.pop_back();
            }
        }

        TreeItem *parentItem = parents.last();
        parentItem->insertChildren(parentItem->childCount(), 1, columns);
        TreeItem *item = parentItem->child(parentItem->childCount() - 1);
        // Columns are separated by TABs; empty parts are dropped, so TABs in a row act as one.
        int column = 0;
        for (QStringView part : lineData.tokenize(QLatin1Char('\t'), Qt::SkipEmptyParts)) {
            if (!item->setData(column++, part.toString()))
                break;
        }
    }
}
