#pragma once

class QAbstractItemView;
class QAction;
class QModelIndex;
class QTreeView;
class TreeModel;

// The tree view shows the strings model through Find's filter. Edits and everything that reads the
// current item go through these: the model behind the view, and an index turned from the view's
// into the model's and back.
TreeModel *treeModelOf(const QAbstractItemView *view);
QModelIndex toTreeModel(const QModelIndex &viewIndex);
QModelIndex toView(const QAbstractItemView *view, const QModelIndex &modelIndex);

// While the tree holds no item, its empty area says how to add the first one: the Insert Child
// command with its shortcut, or the right-click menu. Painted only; never an item.
void showHintWhileEmpty(QTreeView *view, const QAction *insertChild);

// Typing in the tree finds an item anywhere in it, also inside closed folders, and opens the
// folders above it; with the timing and matching of Qt's own type-ahead. Once the typed text
// matches nothing, the item that was current before the typing is current again and the folders
// the typing opened close.
void searchWholeTreeWhileTyping(QTreeView *view);
