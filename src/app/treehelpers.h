#pragma once

class QAction;
class QTreeView;

// While the tree holds no item, its empty area says how to add the first one: the Insert Child
// command with its shortcut, or the right-click menu. Painted only; never an item.
void showHintWhileEmpty(QTreeView *view, const QAction *insertChild);

// Typing in the tree finds an item anywhere in it, also inside closed folders, and opens the
// folders above it; with the timing and matching of Qt's own type-ahead.
void searchWholeTreeWhileTyping(QTreeView *view);
