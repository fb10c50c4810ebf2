#pragma once

#include <QModelIndex>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <functional>

class QAbstractItemModel;

namespace TreeSearch {

// The item after `index` when the whole tree is read top to bottom with every folder open; after the
// last item, the first again.
QModelIndex nextInTree(const QAbstractItemModel &model, const QModelIndex &index);

// The first item from `start` on, in that reading order and round past the end, whose text begins
// with `prefix`, ignoring case (as the views' type-ahead matches), and that accept (when given)
// takes; invalid when none does. Linear in the tree: no step asks an item for its parent.
QModelIndex findFrom(const QAbstractItemModel &model, const QModelIndex &start, const QString &prefix,
                     const std::function<bool(const QModelIndex &)> &accept = {});

// The item before `index` in that reading order; before the first item, the last.
QModelIndex previousInTree(const QAbstractItemModel &model, const QModelIndex &index);

// Find's matching: `query` anywhere in `text`, ignoring case; a letter typed without an accent also
// finds its accented forms, so "cafe", "CAFÉ" and "Café" all find "café", and "é" finds "café" but
// not "cafe". Plain letters find the letters they spell: "ss" finds "ß", "ae" "æ", "oe" "œ", "o"
// "ø", "th" "þ" and "d" "ð", capitals too; "ß" finds only "ß", and "œ", which no label can hold,
// finds "oe". An empty query is in every text.
bool containsForFind(QStringView text, QStringView query);

// The same test with the query folded once, for one query over many texts.
class FindQuery
{
public:
    explicit FindQuery(QStringView query);
    bool isIn(QStringView text) const;
    bool isEmpty() const { return units.isEmpty(); }

private:
    // A query character as it is compared: case folded, matching a label's character as it is
    // (exact), or a letter of the label's plain spelling.
    struct Unit
    {
        char16_t unit;
        bool exact;
    };
    QVarLengthArray<Unit, 32> units;
};

} // namespace TreeSearch
