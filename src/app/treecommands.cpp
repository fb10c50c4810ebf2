/*
 * Carries out the tree's insert and remove commands through the view's model, at the index that is
 * current in the view. Each command reads that index afresh, and stops without a message when the
 * model refuses the change. After a successful change updateActions matches the row actions to
 * whether there is still a current item. Removal passes through mayRemove first, which may put a
 * question to the user.
 */
#include "app/treecommands.h"

#include "app/messageboxes.h"
#include "strings/treemodel.h"

#include <QAction>
#include <QTreeView>

namespace {
const QString newItemText = QStringLiteral("[No data]");
}

TreeCommands::TreeCommands(QTreeView *view, QAction *insertRowAction, QAction *removeRowAction)
    : QObject(view), view(view), insertRowAction(insertRowAction), removeRowAction(removeRowAction)
{ }

void TreeCommands::updateActions()
{
    const QModelIndex current = view->selectionModel()->currentIndex();
    const bool hasCurrent = current.isValid();
    insertRowAction->setEnabled(hasCurrent);
    removeRowAction->setEnabled(hasCurrent);
    if (hasCurrent)
        view->closePersistentEditor(current);
}

void TreeCommands::insertChild()
{
    const QModelIndex parent = view->selectionModel()->currentIndex();
    QAbstractItemModel *model = view->model();

    // The column has to come before the row: under a parent with no columns the new row would have
    // no cell to fill or to make current.
    if (model->columnCount(parent) == 0 && !model->insertColumn(0, parent))
        return;
    if (!model->insertRows(0, 1, parent))
        return;
    for (int column = 0; column < model->columnCount(parent); ++column) {
        model->setData(model->index(0, column, parent), newItemText, Qt::EditRole);
        if (!model->headerData(column, Qt::Horizontal, Qt::DisplayRole).isValid()) {
            model->setHeaderData(column, Qt::Horizontal, QStringLiteral("[No header]"), Qt::EditRole);
        }
    }
    view->selectionModel()->setCurrentIndex(model->index(0, 0, parent), QItemSelectionModel::ClearAndSelect);
    updateActions();
}

void TreeCommands::insertRow()
{
    const QModelIndex current = view->selectionModel()->currentIndex();
    QAbstractItemModel *model = view->model();
    // With no current item, row is -1 and parent is the root, so the new row becomes row 0 of the
    // top level; with row 2 current it becomes row 3 under the same parent.
    const int row = current.row();
    const QModelIndex parent = current.parent();

    if (!model->insertRows(row + 1, 1, parent))
        return;
    // The actions are brought up to date before the new row gets its text, as the row is appended.
    updateActions();
    for (int column = 0; column < model->columnCount(parent); ++column)
        model->setData(model->index(row + 1, column, parent), newItemText, Qt::EditRole);
}

bool TreeCommands::mayRemove(const QModelIndex &index)
{
    if (!index.isValid())
        return true; // nothing to remove; the model refuses
    const qsizetype below = TreeModel::descendantCount(index);
    if (below == 0)
        return true;
    const QString label = index.data(Qt::DisplayRole).toString();
    // Any answer other than Remove keeps the item.
    return MessageBoxes::exec(MessageBoxes::removeRow(label, below), view->window())
            == MessageBoxes::Answer::Remove;
}

void TreeCommands::removeRow()
{
    const QModelIndex current = view->selectionModel()->currentIndex();
    if (!mayRemove(current))
        return;
    if (view->model()->removeRows(current.row(), 1, current.parent()))
        updateActions();
}
