/*
 * Carries out the tree's editing actions as undo commands. An edit is built from the current item
 * and goes through push(), which runs it at once on the stack and then refreshes the actions that
 * need a current item. A command learns only while it runs whether the model accepts it, so the
 * inserts compare the stack's index before and after the push, and open the editor only on
 * success. The Undo and Redo actions follow the stack's own signals.
 */
#include "app/tree/treecommands.h"

#include "app/tree/stringsview.h"
#include "app/tree/treeeditcommands.h"
#include "app/widgets/messageboxes.h"
#include "strings/stringsfile.h"
#include "strings/treemodel.h"

#include <QAction>
#include <QLineEdit>

#include <algorithm>

namespace {
const QString newItemText = QStringLiteral("[No data]");

QString quotedLabel(const QModelIndex &index)
{
    return QStringLiteral("“%1”").arg(index.data(Qt::DisplayRole).toString());
}
} // namespace

TreeCommands::TreeCommands(StringsView *view, const Actions &actions)
    : QObject(view), view(view), actions(actions)
{
    // A push can drop the Redo history without moving the index: each of these may change alone.
    connect(&stack, &QUndoStack::indexChanged, this, &TreeCommands::updateUndoActions);
    connect(&stack, &QUndoStack::canUndoChanged, this, &TreeCommands::updateUndoActions);
    connect(&stack, &QUndoStack::canRedoChanged, this, &TreeCommands::updateUndoActions);
    connect(&stack, &QUndoStack::undoTextChanged, this, &TreeCommands::updateUndoActions);
    connect(&stack, &QUndoStack::redoTextChanged, this, &TreeCommands::updateUndoActions);
    // The first shortcut is the one that menus show; both trigger the action.
    actions.redo->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // An empty stack has sent no signal yet, so the first state is set by hand.
    updateUndoActions();
}

TreeCommands::~TreeCommands()
{
    // The stack announces its clearing while it ends, after the actions may have gone.
    disconnect(&stack, nullptr, this, nullptr);
}

TreeModel *TreeCommands::model() const
{
    // On the tree model itself: while Find shows part of the tree, the view's rows are not the tree's.
    return view->treeModel();
}

void TreeCommands::updateActions()
{
    updateEnabled();
    const QModelIndex current = view->currentIndex();
    if (current.isValid())
        view->closePersistentEditor(current);
}

void TreeCommands::updateEnabled()
{
    // Insert Child is not in this group: without a current item it adds at the top level.
    const bool hasCurrent = view->currentItem().isValid();
    actions.insertRow->setEnabled(hasCurrent);
    actions.removeRow->setEnabled(hasCurrent);
    actions.rename->setEnabled(hasCurrent);
}

void TreeCommands::updateUndoActions()
{
    actions.undo->setEnabled(stack.canUndo());
    actions.undo->setText(stack.canUndo() ? QStringLiteral("Undo ") + stack.undoText()
                                          : QStringLiteral("Undo"));
    actions.redo->setEnabled(stack.canRedo());
    actions.redo->setText(stack.canRedo() ? QStringLiteral("Redo ") + stack.redoText()
                                          : QStringLiteral("Redo"));
}

// The stack takes ownership and calls redo() before returning. A command that marked itself
// obsolete is deleted there, so callers must not touch the pointer afterwards.
void TreeCommands::push(QUndoCommand *command)
{
    // Not updateActions(): a Rename is pushed while its editor is still being committed.
    stack.push(command);
    updateEnabled();
}

bool TreeCommands::editItem(const QModelIndex &index, const QVariant &value, int role, const QString &name)
{
    // An edit that changes nothing pushes nothing: it would throw away the Redo history.
    if (index.data(role) == value)
        return true;
    // The command may be gone after this, so the result is read back from the item.
    push(new TreeEdit::EditItem(model(), view, index, value, name, role));
    return index.data(role) == value;
}

void TreeCommands::undo()
{
    stack.undo();
    // Undoing an insert made with nothing current leaves nothing current again, and the row
    // actions must go grey.
    updateEnabled();
}

void TreeCommands::redo()
{
    stack.redo();
    updateEnabled();
}

bool TreeCommands::isNewSinceSave(const QModelIndex &index) const
{
    return std::any_of(newItems.cbegin(), newItems.cend(),
                       [&](const QPersistentModelIndex &item) { return item == index; });
}

void TreeCommands::forgetNewItems()
{
    newItems.clear();
}

void TreeCommands::editNewItem()
{
    // Indexes of items removed since then have become invalid; the others have followed their
    // rows.
    newItems.removeIf([](const QPersistentModelIndex &item) { return !item.isValid(); });
    // Relies on the insert's redo() having made the new item current.
    newItems << QPersistentModelIndex(view->currentItem());
    if (auto *editor = qobject_cast<QLineEdit *>(view->editItem(view->currentItem(), Qt::OtherFocusReason)))
        editor->selectAll();
}

void TreeCommands::insertChild()
{
    const QModelIndex parent = view->currentItem();
    TreeModel *model = this->model();

    // The insert fills one cell per column, so a parent without columns needs its first one
    // beforehand.
    if (model->columnCount(parent) == 0 && !model->insertColumn(0, parent))
        return;
    // An accepted push raises the index by one even when it drops Redo steps: at 2 of 5 commands
    // it becomes 3. A refused one leaves it at 2.
    const int before = stack.index();
    push(new TreeEdit::InsertItem(model, view, parent, 0, newItemText, QStringLiteral("Insert Child")));
    if (stack.index() == before)
        return; // the model refused
    for (int column = 0; column < model->columnCount(parent); ++column) {
        if (!model->headerData(column, Qt::Horizontal, Qt::DisplayRole).isValid()) {
            model->setHeaderData(column, Qt::Horizontal, QStringLiteral("[No header]"), Qt::EditRole);
        }
    }
    editNewItem();
}

void TreeCommands::insertRow()
{
    const QModelIndex current = view->currentItem();
    if (!current.isValid())
        return;
    const int before = stack.index();
    // With the current item at row 2, the new one becomes row 3 under the same parent.
    push(new TreeEdit::InsertItem(model(), view, current.parent(), current.row() + 1, newItemText,
                                  QStringLiteral("Insert Row")));
    if (stack.index() != before)
        editNewItem();
}

bool TreeCommands::mayRemove(const QModelIndex &index)
{
    const qsizetype below = TreeModel::descendantCount(index);
    if (below == 0)
        return true;
    const QString label = index.data(Qt::DisplayRole).toString();
    // Any answer but Remove keeps the item.
    return MessageBoxes::exec(MessageBoxes::removeRow(label, below), view->window())
            == MessageBoxes::Answer::Remove;
}

void TreeCommands::removeRow()
{
    const QModelIndex current = view->currentItem();
    if (!current.isValid() || !mayRemove(current))
        return;
    // The label is read before push() takes the item out of the tree.
    push(new TreeEdit::RemoveItem(model(), view, current,
                                  QStringLiteral("Remove Row ") + quotedLabel(current)));
}

void TreeCommands::rename()
{
    view->editItem(view->currentItem(), Qt::ShortcutFocusReason);
}

void TreeCommands::commitLabel(const QModelIndex &index, const QString &text)
{
    const QString label = index.data(Qt::EditRole).toString();
    // The plain comparison catches an untouched label that is not itself in normalized form; the
    // second catches typed text that normalizes to the present label.
    if (text == label || StringsFile::normalizedText(text) == label)
        return;
    // The command's text keeps the old label, as it is built before the new one is set.
    push(new TreeEdit::EditItem(model(), view, index, text, QStringLiteral("Rename ") + quotedLabel(index)));
}
