#pragma once

#include "strings/stringsfile.h"

#include <QList>
#include <QUndoCommand>
#include <QVariant>

#include <memory>

class QModelIndex;
class StringsView;
class TreeItem;
class TreeModel;

// The undoable edits of the strings tree, one small command per kind of edit. Each names its item
// by its rows from the top: an undone Remove Row brings back other items than the ones it took
// away, so a path, unlike a model index, still finds them, and the stack undoes in order. Each
// makes its item the current one, so the user sees what was undone or done again.
namespace TreeEdit {

using Path = QList<int>;

Path pathOf(const QModelIndex &index);
QModelIndex indexAt(const TreeModel *model, const Path &path);

class Command : public QUndoCommand
{
protected:
    Command(TreeModel *model, StringsView *view, const QString &text, QUndoCommand *parent = nullptr);
    void makeCurrent(const Path &path) const;

    TreeModel *model;
    StringsView *view;
};

// A new value for one item in one role: a rename, or another edit of what a site keeps. Pushed with
// nothing to change (the same text, or one the model refuses), it leaves the stack as it was.
class EditItem : public Command
{
public:
    // With a parent, one step of a command that edits many items at once.
    EditItem(TreeModel *model, StringsView *view, const QModelIndex &index, QVariant value,
             const QString &text, int role = Qt::EditRole, QUndoCommand *parent = nullptr);
    void redo() override;
    void undo() override;

private:
    Path path;
    int column;
    int role;
    QVariant before;
    QVariant after;
    bool pushed = false; // the first redo is the edit itself, made where the user is
};

// A new item with the given text at row under parent.
class InsertItem : public Command
{
public:
    InsertItem(TreeModel *model, StringsView *view, const QModelIndex &parent, int row, QVariant value,
               const QString &text);
    void redo() override;
    void undo() override;

private:
    Path parentPath;
    int row;
    QVariant value;
    Path currentBefore;
};

// An item with everything below it, kept whole while it is out of the tree.
class RemoveItem : public Command
{
public:
    RemoveItem(TreeModel *model, StringsView *view, const QModelIndex &index, const QString &text);
    ~RemoveItem() override;
    void redo() override;
    void undo() override;

private:
    Path parentPath;
    int row;
    std::unique_ptr<TreeItem> removed;
};

// The whole tree replaced by another (the strings file read again, or merged in); undone, the tree
// as it was. The current item and the open folders are found again by their labels, and Find keeps
// its query.
class ReplaceTree : public Command
{
public:
    ReplaceTree(TreeModel *model, StringsView *view, QList<StringsFile::Line> lines, const QString &text);
    void redo() override;
    void undo() override;

private:
    void show(const QList<StringsFile::Line> &lines);

    QList<StringsFile::Line> before;
    QList<StringsFile::Line> after;
};

} // namespace TreeEdit
