#pragma once

#include <QPointer>
#include <QTreeView>

// The strings tree. A click on the item that is already selected opens its editor a moment later,
// as in any file manager; but a user who clicked a site and starts typing to find another one
// means to search, not to rename: until something is typed into an editor opened that way, a typed
// character closes it and goes to the type-ahead search, and the label stays as it was. F2, the
// Rename command and new items open editors that take the typing as usual.
class StringsView : public QTreeView
{
    Q_OBJECT

public:
    using QTreeView::QTreeView;

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether a key event is typing a character, rather than a command or a move.
    static bool isTyping(const QEvent *event);
    void handOverToSearch(QEvent *typed);

    enum class ClickEdit { None, Pending, Cancelled };
    ClickEdit clickEdit = ClickEdit::None;
    QPointer<QWidget> clickOpenedEditor; // until the user works in it
};
