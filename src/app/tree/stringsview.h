#pragma once

#include "app/tree/stringsitemdelegate.h"

#include <QElapsedTimer>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeView>

#include <optional>

class QAction;
class StringsFilter;
class TreeModel;

// The strings tree. It shows the tree model through Find's filter, which it owns, and speaks the
// tree model's indexes to everyone else: the current item, the item to show, edit or open, and the
// folders that are open. Its own proxy indexes stay inside.
//
// Typing finds an item anywhere in the tree, also inside closed folders, and opens the folders
// above it, with the timing and matching of Qt's own type-ahead; once the typed text matches
// nothing, the item that was current before the typing is current again and the folders the typing
// opened close.
//
// A click on the item that is already selected opens its editor a moment later, as in any file
// manager; but a user who clicked a site and starts typing to find another one means to search, not
// to rename: until something is typed into an editor opened that way, a typed character closes it
// and goes to the search, and the label stays as it was. F2, the Rename command and new items open
// editors that take the typing as usual.
//
// The Menu key and Shift+F10 ask for the tree's menu at the current item, where the keyboard works,
// rather than at the mouse pointer; with no current item, at the top left of the empty area.
class StringsView : public QTreeView
{
    Q_OBJECT

public:
    explicit StringsView(QWidget *parent = nullptr);

    // Shows model through Find's filter, once; the model is not owned.
    void setTreeModel(TreeModel *model);
    TreeModel *treeModel() const { return tree; }

    // Edits labels; where an accepted label goes, with the tree model's index: the undoable Rename.
    StringsItemDelegate *labelDelegate() const { return labels; }
    void setLabelSink(StringsItemDelegate::LabelSink sink);

    // While the tree holds no item, its empty area says how to add the first one: the Insert Child
    // command with its shortcut, or the right-click menu. Painted only; never an item.
    void showHintWhileEmpty(const QAction *insertChildAction);

    // Find's query: only the items whose label holds it are shown, with their folders. Empty: the
    // whole tree. The current item that a new query hides stops being current.
    void setFindQuery(const QString &query);
    bool showsAnyItem() const;
    // How many items the query shows, at every level (0 for an empty query).
    qsizetype shownCount() const;
    // The first match in reading order, and the one after (or before) the current item, without
    // wrapping round; invalid when there is none.
    QModelIndex firstMatch() const;
    QModelIndex nextMatch(bool forward) const;
    // What Find selects: the first match that is a site, or the first match when none is.
    QModelIndex firstSiteMatch() const;

    // Invalid when no item is current.
    QModelIndex currentItem() const;
    // The item current and the only one selected; an item Find hides, or none, leaves nothing current.
    void setCurrentItem(const QModelIndex &item);
    // The item current and in sight, the folders above it open; nothing happens for one Find hides.
    void showItem(const QModelIndex &item);
    // Opens the item's editor, in sight and with the focus, as F2 does; the editor, or null.
    QWidget *editItem(const QModelIndex &item, Qt::FocusReason reason);

    // The open folders, and exactly those open again; those Find hides stay closed.
    QList<QPersistentModelIndex> expandedItems() const;
    void setExpandedItems(const QList<QPersistentModelIndex> &items);

    // Qt's type-ahead over the whole tree model instead of the rows on screen.
    void keyboardSearch(const QString &search) override;

    // Where the menu that customContextMenuRequested asks for opens, in global coordinates: below
    // the current item while a key asks, at the mouse pointer otherwise.
    QPoint contextMenuPosition() const;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Tab into the tree selects its current item (the first one, when none is current) and names it
    // to screen readers, as the arrow keys do.
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void nameCurrentItem();
    void requestMenuAtCurrentItem();
    QModelIndex viewIndexOf(const QModelIndex &item) const;
    QModelIndex itemOf(const QModelIndex &viewIndex) const;
    void searchWholeTree(const QString &text);

    // Whether a key event is typing a character, rather than a command or a move.
    static bool isTyping(const QEvent *event);
    void handOverToSearch(QEvent *typed);

    TreeModel *tree = nullptr;
    StringsFilter *filter = nullptr;
    StringsItemDelegate *labels;
    const QAction *insertChild = nullptr;
    std::optional<QPoint> keyboardMenuAt; // while a key's menu request is being answered

    enum class ClickEdit { None, Pending, Cancelled };
    ClickEdit clickEdit = ClickEdit::None;
    QPointer<QWidget> clickOpenedEditor; // until the user works in it

    // The type-ahead's text so far, and what it changed: these are the view's own indexes.
    QString typed;
    QElapsedTimer sinceLastKey;
    QList<QPersistentModelIndex> openedBySearch;
    QPersistentModelIndex beforeTyping;
};
