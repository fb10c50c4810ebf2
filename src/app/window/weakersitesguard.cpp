#include "app/window/weakersitesguard.h"

#include "app/tree/stringsview.h"
#include "app/widgets/messageboxes.h"
#include "strings/itempath.h"
#include "strings/treemodel.h"

WeakerSitesGuard::WeakerSitesGuard(QWidget *window, StringsView *tree)
    : QObject(window), window(window), tree(tree)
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

bool WeakerSitesGuard::mayMake(const QModelIndex &item)
{
    const auto found = std::find_if(entries.cbegin(), entries.cend(), [&](const Entry &entry) {
        return entry.item.isValid() && entry.item == item;
    });
    if (found == entries.cend())
        return true;
    const WeakerSite site = found->site;
    entries.erase(found);
    // Changed since (Site Settings, Undo, another change on disk): what the user sees now is theirs.
    if (item.data(TreeModel::ExtraTextRole).toString() != site.extraText)
        return true;
    return MessageBoxes::exec(
                   MessageBoxes::weakerSiteBeforeMaking(site.label, site.bitsBefore, site.bitsAfter), window)
            == MessageBoxes::Answer::Ok;
}
