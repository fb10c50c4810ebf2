#include "strings/treesearch.h"

#include <QAbstractItemModel>

#include <array>

namespace TreeSearch {

QModelIndex nextInTree(const QAbstractItemModel &model, const QModelIndex &index)
{
    if (model.rowCount(index) > 0)
        return model.index(0, 0, index);
    for (QModelIndex at = index; at.isValid(); at = at.parent()) {
        if (at.row() + 1 < model.rowCount(at.parent()))
            return model.index(at.row() + 1, 0, at.parent());
    }
    return model.index(0, 0);
}

QModelIndex previousInTree(const QAbstractItemModel &model, const QModelIndex &index)
{
    // The last item at the deepest level under `from`, or `from` itself when it has no children.
    const auto lastBelow = [&model](QModelIndex from) {
        for (int rows = model.rowCount(from); rows > 0; rows = model.rowCount(from))
            from = model.index(rows - 1, 0, from);
        return from;
    };
    if (!index.isValid())
        return {};
    if (index.row() > 0)
        return lastBelow(model.index(index.row() - 1, 0, index.parent()));
    if (index.parent().isValid())
        return index.parent();
    return lastBelow(QModelIndex());
}

namespace {

// Steps through the items in reading order, keeping the way down from the root: a step never asks
// an item for its parent, which a tree model answers by searching the parent's children, so a
// whole walk costs time linear in the tree however wide or deep it is.
class Walk
{
public:
    Walk(const QAbstractItemModel &model, const QModelIndex &start) : model(model)
    {
        for (QModelIndex at = start.siblingAtColumn(0); at.isValid(); at = at.parent()) {
            const QModelIndex parent = at.parent();
            path.prepend({parent, at.row(), model.rowCount(parent)});
        }
    }

    QModelIndex current() const
    {
        return path.isEmpty() ? QModelIndex() : model.index(path.last().row, 0, path.last().parent);
    }

    void next()
    {
        const QModelIndex at = current();
        if (const int children = model.rowCount(at); children > 0) {
            path.append({at, 0, children});
            return;
        }
        while (!path.isEmpty()) {
            if (++path.last().row < path.last().rows)
                return;
            path.removeLast();
        }
        if (const int rows = model.rowCount(); rows > 0)
            path.append({QModelIndex(), 0, rows});
    }

private:
    struct Level
    {
        QModelIndex parent;
        int row;
        int rows;
    };

    const QAbstractItemModel &model;
    QList<Level> path;
};

using Folded = FindQuery::Folded;

Folded foldOf(QChar character)
{
    QChar base = character;
    if (base.decompositionTag() == QChar::Canonical)
        base = base.decomposition().front();
    return {character.toCaseFolded().unicode(), base.toCaseFolded().unicode()};
}

// Labels hold only Latin-1, so the text's side is a table lookup.
const std::array<Folded, 256> latin1Folded = [] {
    std::array<Folded, 256> folded{};
    for (char16_t unit = 0; unit < 256; ++unit)
        folded[unit] = foldOf(QChar(unit));
    return folded;
}();

Folded foldedForFind(QChar character)
{
    return character.unicode() < 256 ? latin1Folded[character.unicode()] : foldOf(character);
}

// A plain letter in the query finds its accented forms too; an accented one only itself.
bool sameForFind(Folded text, Folded query)
{
    return text.caseOnly == query.caseOnly || (query.plain == query.caseOnly && text.plain == query.plain);
}

} // namespace

bool containsForFind(QStringView text, QStringView query)
{
    return FindQuery(query).isIn(text);
}

FindQuery::FindQuery(QStringView query)
{
    for (QChar character : query)
        folded.append(foldedForFind(character));
}

bool FindQuery::isIn(QStringView text) const
{
    // A plain scan without folded copies keeps a keystroke over 100,000 labels fast.
    for (qsizetype start = 0; start + folded.size() <= text.size(); ++start) {
        qsizetype i = 0;
        while (i < folded.size() && sameForFind(foldedForFind(text[start + i]), folded[i]))
            ++i;
        if (i == folded.size())
            return true;
    }
    return false;
}

QModelIndex findFrom(const QAbstractItemModel &model, const QModelIndex &start, const QString &prefix,
                     const std::function<bool(const QModelIndex &)> &accept)
{
    const QModelIndex first = start.isValid() ? start.siblingAtColumn(0) : model.index(0, 0);
    if (!first.isValid())
        return {};
    Walk walk(model, first);
    QModelIndex at = first;
    do {
        if (at.data(Qt::DisplayRole).toString().startsWith(prefix, Qt::CaseInsensitive)
            && (!accept || accept(at)))
            return at;
        walk.next();
        at = walk.current();
    } while (at != first);
    return {};
}

} // namespace TreeSearch
