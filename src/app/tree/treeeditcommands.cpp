#include "app/tree/treeeditcommands.h"

#include "app/tree/stringsview.h"
#include "strings/itempath.h"
#include "strings/treemodel.h"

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
    QList<ItemPath> open;
    for (const QPersistentModelIndex &folder : view->expandedItems())
        open << ::pathOf(*model, folder);
    model->resetItems(lines);
    QList<QPersistentModelIndex> reopened;
    for (const ItemPath &folder : std::as_const(open)) {
        if (const QModelIndex index = ::indexAt(*model, folder); index.isValid())
            reopened << index;
    }
    view->setExpandedItems(reopened);
    view->setCurrentItem(::indexAt(*model, current));
}

} // namespace TreeEdit
