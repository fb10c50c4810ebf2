#include "app/tree/treeeditcommands.h"

#include "app/tree/stringsview.h"
#include "strings/itempath.h"
#include "strings/treeitem.h"
#include "strings/treemodel.h"

#include <QHash>

#include <vector>

namespace TreeEdit {

Path pathOf(const QModelIndex &index)
{
    Path path;
    for (QModelIndex at = index.siblingAtColumn(0); at.isValid(); at = at.parent())
        path.prepend(at.row());
    return path;
}

QModelIndex indexAt(const TreeModel *model, const Path &path)
{
    QModelIndex index;
    for (int row : path)
        index = model->index(row, 0, index);
    return index;
}

namespace {

// The open folders by their labels, as one tree of steps, so that a tree as deep as it has lines, or
// a folder of 300,000 open ones, is remembered and found again in time linear in its size.
class OpenFolders
{
public:
    OpenFolders(const TreeModel &model, const QList<QPersistentModelIndex> &folders)
    {
        steps.emplace_back();
        for (const QPersistentModelIndex &folder : folders) {
            if (const TreeItem *item = model.itemOf(folder))
                steps[size_t(stepOf(item))].open = true;
        }
    }

    // The same folders in another tree, as far as it has them.
    QList<QPersistentModelIndex> in(const TreeModel &model) const
    {
        QList<QPersistentModelIndex> found;
        std::vector<std::pair<int, QModelIndex>> pending{{0, QModelIndex()}};
        while (!pending.empty()) {
            const auto [step, index] = pending.back();
            pending.pop_back();
            if (steps[size_t(step)].open)
                found << index;
            if (steps[size_t(step)].children.empty())
                continue;
            QHash<QString, QList<int>> rows;
            for (int row = 0; row < model.rowCount(index); ++row)
                rows[model.index(row, 0, index).data().toString()].append(row);
            for (const int child : steps[size_t(step)].children) {
                const Step &next = steps[size_t(child)];
                const QList<int> matching = rows.value(next.label);
                if (next.occurrence < matching.size())
                    pending.emplace_back(child, model.index(matching[next.occurrence], 0, index));
            }
        }
        return found;
    }

private:
    struct Step
    {
        QString label;
        int occurrence = 0;
        bool open = false;
        std::vector<int> children;
    };

    int stepOf(const TreeItem *item)
    {
        // Up to the first item already known (or the top), then down again adding the steps.
        std::vector<const TreeItem *> above;
        const TreeItem *at = item;
        while (at->parent() && !known.contains(at)) {
            above.push_back(at);
            at = at->parent();
        }
        int step = at->parent() ? known.value(at) : 0;
        for (auto it = above.rbegin(); it != above.rend(); ++it) {
            steps.push_back({(*it)->data(0).toString(), occurrenceAmongSiblings(*it), false, {}});
            const int added = int(steps.size() - 1);
            steps[size_t(step)].children.push_back(added);
            known.insert(*it, added);
            step = added;
        }
        return step;
    }

    // Counted once per folder, not once per item.
    int occurrenceAmongSiblings(const TreeItem *item)
    {
        const TreeItem *parent = item->parent();
        auto found = occurrences.find(parent);
        if (found == occurrences.end()) {
            std::vector<int> counts(size_t(parent->childCount()));
            QHash<QString, int> seen;
            for (int row = 0; row < parent->childCount(); ++row)
                counts[size_t(row)] = seen[parent->child(row)->data(0).toString()]++;
            found = occurrences.insert(parent, counts);
        }
        return (*found)[size_t(item->childNumber())];
    }

    std::vector<Step> steps; // 0 is the top, above the top-level items
    QHash<const TreeItem *, int> known;
    QHash<const TreeItem *, std::vector<int>> occurrences;
};

} // namespace

Command::Command(TreeModel *model, StringsView *view, const QString &text, QUndoCommand *parent)
    : QUndoCommand(text, parent), model(model), view(view)
{ }

void Command::makeCurrent(const Path &path) const
{
    // Hidden by Find's filter, or gone: nothing is current rather than another item.
    view->setCurrentItem(indexAt(model, path));
}

EditItem::EditItem(TreeModel *model, StringsView *view, const QModelIndex &index, QVariant value,
                   const QString &text, int role, QUndoCommand *parent)
    : Command(model, view, text, parent),
      path(pathOf(index)),
      column(index.column()),
      role(role),
      before(index.data(role)),
      after(std::move(value))
{ }

void EditItem::redo()
{
    const QModelIndex index = indexAt(model, path).siblingAtColumn(column);
    if (!model->setData(index, after, role) || index.data(role) == before) {
        setObsolete(true); // nothing changed: not worth an Undo
        return;
    }
    after = index.data(role); // as the model keeps it
    // Committed as the user moved on to another item: the edit must not call them back.
    if (pushed)
        makeCurrent(path);
    pushed = true;
}

void EditItem::undo()
{
    model->setData(indexAt(model, path).siblingAtColumn(column), before, role);
    makeCurrent(path);
}

InsertItem::InsertItem(TreeModel *model, StringsView *view, const QModelIndex &parent, int row,
                       QVariant value, const QString &text)
    : Command(model, view, text),
      parentPath(pathOf(parent)),
      row(row),
      value(std::move(value)),
      currentBefore(pathOf(view->currentItem()))
{ }

void InsertItem::redo()
{
    const QModelIndex parent = indexAt(model, parentPath);
    if (!model->insertRows(row, 1, parent)) {
        setObsolete(true);
        return;
    }
    for (int column = 0; column < model->columnCount(parent); ++column)
        model->setData(model->index(row, column, parent), value, Qt::EditRole);
    makeCurrent(parentPath + Path{row});
}

void InsertItem::undo()
{
    model->removeRows(row, 1, indexAt(model, parentPath));
    makeCurrent(currentBefore);
}

RemoveItem::RemoveItem(TreeModel *model, StringsView *view, const QModelIndex &index, const QString &text)
    : Command(model, view, text), parentPath(pathOf(index.parent())), row(index.row())
{ }

RemoveItem::~RemoveItem() = default;

void RemoveItem::redo()
{
    // Which item becomes current is the view's choice, as for any removed row.
    removed = model->takeRow(row, indexAt(model, parentPath));
    if (!removed)
        setObsolete(true);
}

void RemoveItem::undo()
{
    if (model->putRow(row, indexAt(model, parentPath), std::move(removed)))
        makeCurrent(parentPath + Path{row});
}

ReplaceTree::ReplaceTree(TreeModel *model, StringsView *view, QList<StringsFile::Line> lines,
                         const QString &text)
    : Command(model, view, text),
      before(StringsFile::parse(StringsFile::textOf(StringsFile::bytesOf(*model)))),
      after(std::move(lines))
{ }

void ReplaceTree::redo()
{
    show(after);
}

void ReplaceTree::undo()
{
    show(before);
}

void ReplaceTree::show(const QList<StringsFile::Line> &lines)
{
    const ItemPath current = ::pathOf(*model, view->currentItem());
    const OpenFolders open(*model, view->expandedItems());
    model->resetItems(lines);
    view->setExpandedItems(open.in(*model));
    view->setCurrentItem(::indexAt(*model, current));
}

} // namespace TreeEdit
