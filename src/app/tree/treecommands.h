#pragma once

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QUndoStack>

class QAction;
class QModelIndex;
class QUndoCommand;
class StringsView;
class QVariant;
class TreeModel;

// The tree's editing commands (Insert Child, Insert Row, Remove Row, Rename) and the state of their
// actions, worked on the tree model behind the view at the view's current index (Find may show
// only part of the tree). Every edit goes on one undo stack, kept for the whole session: Undo back
// to what was saved leaves nothing unsaved.
class TreeCommands : public QObject
{
    Q_OBJECT

public:
    struct Actions
    {
        QAction *insertRow; // these two and rename need a current item
        QAction *removeRow;
        QAction *rename;
        QAction *undo; // their texts name the command ("Undo Rename “example.org”")
        QAction *redo;
    };

    TreeCommands(StringsView *view, const Actions &actions);
    ~TreeCommands() override;

    void updateActions();
    void insertChild();
    void insertRow();
    void removeRow();
    // Opens the current item's editor, as F2 in the tree does.
    void rename();
    // A label typed into an item's editor, as one undoable Rename.
    void commitLabel(const QModelIndex &index, const QString &text);
    // Any other edit of the tree (a site's settings, say): done now, and undoable like the rest.
    void push(QUndoCommand *command);
    // The same for a new value of one item in one role; false when the model kept the old one.
    bool editItem(const QModelIndex &index, const QVariant &value, int role, const QString &name);
    // For EditItem steps made the children of one command that edits many items; push it after.
    TreeModel *model() const;

    void undo();
    void redo();

    // An item that Insert Child or Insert Row made since the strings were last saved: its label
    // makes no password anyone has kept yet, so a rename changes nothing that was set at a site.
    bool isNewSinceSave(const QModelIndex &index) const;
    // After a save of the strings, every item is as saved.
    void forgetNewItems();

private:
    // Asks before an item with items below it goes; a single item goes without a question.
    bool mayRemove(const QModelIndex &index);
    // The new item current, the tree focused and its editor open with the text selected, so that
    // typing replaces "[No data]" and Escape keeps it.
    void editNewItem();
    void updateEnabled();
    void updateUndoActions();

    StringsView *view;
    Actions actions;
    QUndoStack stack;
    QList<QPersistentModelIndex> newItems;
};
