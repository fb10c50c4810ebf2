#pragma once

#include "derive/siterecord.h"
#include "strings/weakersites.h"

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>

#include <functional>
#include <optional>

class StringsView;
class QWidget;

// The sites a change on disk left with weaker settings, for this session: Make on such a site first
// names it, with its old and new bits, once. A change of the strings file names its sites itself; a
// change of morlix.ini weakens the sites that take the window's hash function or character set, each
// judged when Make is pressed on it. The sites follow their items through edits and through the
// tree being read again.
class WeakerSitesGuard : public QObject
{
    Q_OBJECT

public:
    // Boxes open over window; the items are tree's; windowSettings reads the window's hash function
    // and character set as Make uses them.
    WeakerSitesGuard(QWidget *window, StringsView *tree,
                     std::function<SiteRecord::Settings()> windowSettings);

    // Sites the tree now holds at their paths; a site named again replaces what was known of it.
    void remember(const QList<WeakerSite> &sites);
    // morlix.ini changed the window's settings from before to after.
    void windowChanged(const SiteRecord::Settings &before, const SiteRecord::Settings &after);
    // Before Make on item: true to go on. The first Make on a site weakened this way asks, and the
    // site is not asked about again; while its record is another (Site Settings, Undo), or the
    // window shows settings the user chose since, nothing is asked.
    bool mayMake(const QModelIndex &item);

private:
    bool mayMakeAfterWindowChange(const QModelIndex &item);

    struct Entry
    {
        QPersistentModelIndex item;
        WeakerSite site;
    };

    QWidget *window;
    StringsView *tree;
    std::function<SiteRecord::Settings()> windowSettings;
    QList<Entry> entries;
    // The window's settings before and after morlix.ini changed them, and the sites asked about.
    std::optional<SiteRecord::Settings> windowBefore;
    SiteRecord::Settings windowAfter;
    QList<ItemPath> askedAboutWindow;
};
