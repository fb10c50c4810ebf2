#include "app/window/weakersitesguard.h"

#include "app/tree/stringsview.h"
#include "app/widgets/messageboxes.h"
#include "derive/strength.h"
#include "strings/itempath.h"
#include "strings/treemodel.h"

namespace {

bool sameWindowSettings(const SiteRecord::Settings &a, const SiteRecord::Settings &b)
{
    return a.hashIndex == b.hashIndex && a.choice == b.choice;
}

} // namespace

WeakerSitesGuard::WeakerSitesGuard(QWidget *window, StringsView *tree,
                                   std::function<SiteRecord::Settings()> windowSettings)
    : QObject(window), window(window), tree(tree), windowSettings(std::move(windowSettings))
{
    // Reading the file again resets the model, which ends every persistent index: each site is found
    // again by the path its item had just before.
    const TreeModel *model = tree->treeModel();
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        for (Entry &entry : entries) {
            if (entry.item.isValid())
                entry.site.path = pathOf(*this->tree->treeModel(), entry.item);
        }
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        for (Entry &entry : entries)
            entry.item = indexAt(*this->tree->treeModel(), entry.site.path);
    });
}

void WeakerSitesGuard::remember(const QList<WeakerSite> &sites)
{
    const TreeModel &model = *tree->treeModel();
    for (const WeakerSite &site : sites) {
        const QPersistentModelIndex item(indexAt(model, site.path));
        if (!item.isValid())
            continue;
        entries.removeIf([&](const Entry &entry) { return !entry.item.isValid() || entry.item == item; });
        entries.append({item, site});
    }
}

void WeakerSitesGuard::windowChanged(const SiteRecord::Settings &before, const SiteRecord::Settings &after)
{
    // Changed again before any Make: weaker than what the sites were made with at first.
    if (!windowBefore || !sameWindowSettings(windowAfter, before)) {
        windowBefore = before;
        askedAboutWindow.clear();
    }
    windowAfter = after;
}

bool WeakerSitesGuard::mayMake(const QModelIndex &item)
{
    // A record changed since (Site Settings, Undo) is what the user chose, and asks nothing; the
    // site stays remembered for as long as the weaker record may come back (Redo).
    const QString extra = item.data(TreeModel::ExtraTextRole).toString();
    const auto found = std::find_if(entries.cbegin(), entries.cend(), [&](const Entry &entry) {
        return entry.item.isValid() && entry.item == item && entry.site.extraText == extra;
    });
    if (found == entries.cend())
        return mayMakeAfterWindowChange(item);
    const WeakerSite site = found->site;
    entries.erase(found);
    return MessageBoxes::exec(
                   MessageBoxes::weakerSiteBeforeMaking(site.label, site.bitsBefore, site.bitsAfter), window)
            == MessageBoxes::Answer::Ok;
}

bool WeakerSitesGuard::mayMakeAfterWindowChange(const QModelIndex &item)
{
    if (!windowBefore || !item.isValid())
        return true;
    const SiteRecord::Settings now = windowSettings();
    if (!sameWindowSettings(now, windowAfter)) {
        windowBefore.reset(); // the user chose these
        return true;
    }
    const ItemPath path = pathOf(*tree->treeModel(), item);
    if (askedAboutWindow.contains(path))
        return true;
    const QString extra = item.data(TreeModel::ExtraTextRole).toString();
    const SiteRecord::Effect before
            = SiteRecord::effectOf(extra, windowBefore->hashIndex, windowBefore->choice);
    const auto weaker = Strength::weakening(&before, SiteRecord::effectOf(extra, now.hashIndex, now.choice));
    if (!weaker)
        return true;
    askedAboutWindow << path;
    return MessageBoxes::exec(
                   MessageBoxes::weakerWindowSettingsBeforeMaking(item.data(Qt::DisplayRole).toString(),
                                                                  weaker->bitsBefore, weaker->bitsAfter),
                   window)
            == MessageBoxes::Answer::Ok;
}
