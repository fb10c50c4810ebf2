#pragma once

#include <QAbstractItemModel>
#include <QString>

// The tree as text, one item a line, a dot per level: "A\n.A1\n..A1a\nB\n".
inline QString dumpTree(const QAbstractItemModel &model, const QModelIndex &parent = {}, int depth = 0)
{
    QString out;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        out += QString(depth, QLatin1Char('.')) + index.data().toString() + QLatin1Char('\n');
        out += dumpTree(model, index, depth + 1);
    }
    return out;
}

// An item as the folders down to it and its text: "Work/Clients/acme.example"; empty for none.
inline QString pathOf(const QModelIndex &index)
{
    if (!index.isValid())
        return QString();
    return (index.parent().isValid() ? pathOf(index.parent()) + QLatin1Char('/') : QString())
            + index.data().toString();
}
