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

// A character as Find compares it: case folded, and without its accent (é → e) or written out in
// plain letters (ß → ss, æ → ae, œ → oe, ø → o, þ → th, ð → d), case folded too.
struct Folded
{
    char16_t caseOnly;
    std::array<char16_t, 2> plain;
    qsizetype plainLength;
};

Folded foldOf(QChar character)
{
    const QChar folded = character.toCaseFolded();
    Folded result{folded.unicode(), {}, 1};
    const auto spell = [&result](char16_t first, char16_t second = 0) {
        result.plain = {first, second};
        result.plainLength = second ? 2 : 1;
    };
    switch (folded.unicode()) {
    case u'ß':
    case u'ẞ':
        spell(u's', u's');
        return result;
    case u'æ':
        spell(u'a', u'e');
        return result;
    case u'œ':
        spell(u'o', u'e');
        return result;
    case u'ø':
        spell(u'o');
        return result;
    case u'þ':
        spell(u't', u'h');
        return result;
    case u'ð':
        spell(u'd');
        return result;
    default:
        break;
    }
    QChar base = character;
    if (base.decompositionTag() == QChar::Canonical)
        base = base.decomposition().front();
    spell(base.toCaseFolded().unicode());
    return result;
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

} // namespace

bool containsForFind(QStringView text, QStringView query)
{
    return FindQuery(query).isIn(text);
}

FindQuery::FindQuery(QStringView query)
{
    // A plain letter finds its accented and written-out forms too; an accented or special one only
    // itself. A special letter no label can hold (œ, above Latin-1) stands for its plain letters.
    for (QChar character : query) {
        const Folded folded = foldedForFind(character);
        const bool plain = folded.plainLength == 1 && folded.plain[0] == folded.caseOnly;
        if (plain || (character.unicode() > 0xFF && folded.caseOnly > 0xFF && folded.plainLength == 2)) {
            for (qsizetype i = 0; i < folded.plainLength; ++i)
                units.append({folded.plain[i], false});
        } else {
            units.append({folded.caseOnly, true});
        }
    }
}

bool FindQuery::isIn(QStringView text) const
{
    // A plain scan without folded copies keeps a keystroke over 100,000 labels fast. A match may
    // begin inside a character written out as two letters ("se" in "Straße").
    for (qsizetype start = 0; start < text.size(); ++start) {
        const qsizetype spelled = foldedForFind(text[start]).plainLength;
        for (qsizetype startLetter = 0; startLetter < spelled; ++startLetter) {
            qsizetype at = start;
            qsizetype letter = startLetter;
            qsizetype i = 0;
            for (; i < units.size() && at < text.size(); ++i) {
                const Folded folded = foldedForFind(text[at]);
                if (units[i].exact) {
                    if (letter != 0 || folded.caseOnly != units[i].unit)
                        break;
                    ++at;
                } else {
                    if (folded.plain[letter] != units[i].unit)
                        break;
                    if (++letter < folded.plainLength)
                        continue;
                    ++at;
                }
                letter = 0;
            }
            if (i == units.size())
                return true;
        }
    }
    return units.isEmpty();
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
