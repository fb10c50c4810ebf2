#pragma once

#include "io/savefile.h"

#include <QAbstractItemModel>
#include <QStringList>

#include <optional>

class TreeItem;

// The tree of public strings as an editable item model, read from and written to the strings file.
class TreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    using SaveResult = ::SaveResult;

    TreeModel(const QStringList &headers, const QString &data, QObject *parent = nullptr);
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

    // Writes the tree through a temporary file that replaces the old one only when complete, so
    // a failure at any point leaves the previous file whole.
    bool saveToFile(const QString &fileName) const;
    SaveResult save(const QString &fileName) const;

    // The tree as the strings file holds it: Latin-1, four spaces per level, TAB between columns.
    QByteArray toFileBytes() const;

    // The text a strings file stands for: its bytes as Latin-1 up to the first zero byte.
    static QString textFromFileBytes(const QByteArray &bytes);
    // The same for a file; a missing or unreadable file (or one that is no regular file) is an empty
    // text, not an error.
    static QString textFromFile(const QString &fileName);

    // The edited text as the strings file will give it back; empty when the file cannot hold it.
    static QString normalizedText(const QString &text);
    // The first character of text that the Latin-1 strings file would save as "?", as a code point.
    static std::optional<char32_t> firstCharacterAboveLatin1(QStringView text);

    // How many items lie below index, at any depth.
    static qsizetype descendantCount(const QModelIndex &index);

private:
    TreeItem *getItem(const QModelIndex &index) const;
    // Appends the items that the lines of data describe under parent.
    void setupModelData(QStringView data, TreeItem *parent);

    TreeItem *rootItem;
};
