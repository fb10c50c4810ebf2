#pragma once

#include "strings/weakersites.h"

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>

class StringsView;
class QWidget;

// The sites a change of the strings file on disk left with weaker settings, for this session: Make
// on such a site first names it, with its old and new bits, once. The sites follow their items
// through edits and through the tree being read again.
class WeakerSitesGuard : public QObject
{
    Q_OBJECT

public:
    // Boxes open over window; the items are tree's.
    WeakerSitesGuard(QWidget *window, StringsView *tree);

    // Sites the tree now holds at their paths; a site named again replaces what was known of it.
    void remember(const QList<WeakerSite> &sites);
    // Before Make on item: true to go on. The first Make on a remembered site asks, and the site is
    // not asked about again; a site whose record changed since is no longer remembered.
    bool mayMake(const QModelIndex &item);

private:
    struct Entry
    {
        QPersistentModelIndex item;
        WeakerSite site;
    };

    QWidget *window;
    StringsView *tree;
    QList<Entry> entries;
};
