#pragma once

#include <QObject>

class QAction;
class QModelIndex;
class QTreeView;

// The tree's editing commands (Insert Child, Insert Row, Remove Row) and the state of their actions,
// worked through the view's model and its current index.
class TreeCommands : public QObject
{
    Q_OBJECT

public:
    // The actions that need a current item are enabled only while there is one.
    TreeCommands(QTreeView *view, QAction *insertRowAction, QAction *removeRowAction);

    void updateActions();
    void insertChild();
    void insertRow();
    void removeRow();

private:
    // Asks before an item with items below it goes; a single item goes without a question.
    bool mayRemove(const QModelIndex &index);

    QTreeView *view;
    QAction *insertRowAction;
    QAction *removeRowAction;
};
