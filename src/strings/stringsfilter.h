#pragma once

#include "strings/treesearch.h"

#include <QSet>
#include <QSortFilterProxyModel>

class TreeItem;
class TreeModel;

// The tree as Find shows it: the items whose label holds the query, the folders above them and
// everything inside a folder that matches. Every edit goes through to the TreeModel, so the unsaved
// rule and undo see the real tree; the rows shown change only with the query, so an item that is
// renamed, or inserted or brought back by undo while a query stands, stays in view.
class StringsFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit StringsFilter(TreeModel *source, QObject *parent = nullptr);

    // Empty: the whole tree. Announced as a layout change: items shown before and after keep their
    // persistent indexes (a view's current item, its open folders); the others' become invalid
    // without rowsRemoved, so a listener that must know sees layoutAboutToBeChanged, asks isShown.
    void setQuery(const QString &query);
    QString query() const { return currentQuery; }

    // How many items the query shows, at every level (for an empty query, not counted: 0).
    qsizetype shownCount() const { return shownItems; }
    // Whether the tree model's item is among the rows shown for the query.
    bool isShown(const QModelIndex &sourceIndex) const;
    // Whether the item's own label holds the query (a folder shown for its items does not).
    bool isMatch(const QModelIndex &index) const;
    // The first match at or after `from` (forward) or before it (backward) in reading order, without
    // wrapping round; invalid when there is none. An invalid `from` starts at the first item.
    QModelIndex firstMatch() const;
    QModelIndex nextMatch(const QModelIndex &from, bool forward) const;
    // The first match that is a site (an item without children in the tree), so that Make right
    // after Find makes a site's password; the first match when only folders match.
    QModelIndex firstSiteMatch() const;

    // Answered from the tree without building the proxy's row mapping for the folder: a view asks
    // this of every row it lays out, and most folders are never opened.
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    // The items shown, kept as the smaller of the two lists: the shown ones, or the hidden ones
    // (a first letter typed shows nearly everything).
    struct Rows
    {
        QSet<const TreeItem *> listed;
        bool listsHidden = true; // the empty list of hidden items: everything shown
        bool contains(const TreeItem *item) const { return listed.contains(item) != listsHidden; }
        void show(const TreeItem *item)
        {
            if (listsHidden)
                listed.remove(item);
            else
                listed.insert(item);
        }
    };

    void keepInserted(const QModelIndex &parent, int first, int last);
    Rows collectShown();

    TreeModel *tree;
    QString currentQuery;
    TreeSearch::FindQuery matcher{QStringView()};
    // Decided once per query in one walk over the tree, rather than by Qt's recursive filtering:
    // that asks again for every level and recurses as deep as the tree, which a file can make
    // as deep as it has lines.
    Rows shown;
    qsizetype shownItems = 0;
    // What hasChildren answers from while listeners learn of a new query, before the rows change.
    bool announcing = false;
    Rows announced;
};
