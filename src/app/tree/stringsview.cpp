#include "app/tree/stringsview.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

bool StringsView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (trigger == SelectedClicked) {
        // The view opens the editor when its double-click interval has passed, through
        // edit(index, AllEditTriggers): keys typed before then must reach the search first.
        const bool started = QTreeView::edit(index, trigger, event);
        if (started) {
            clickEdit = ClickEdit::Pending;
            installEventFilter(this); // again: ahead of every filter installed since
        }
        return started;
    }
    if (trigger == AllEditTriggers && event == nullptr && clickEdit != ClickEdit::None) {
        const bool cancelled = clickEdit == ClickEdit::Cancelled;
        clickEdit = ClickEdit::None;
        if (cancelled)
            return true; // the user typed to search meanwhile: no editor, and no warning from the view
        const bool opened = QTreeView::edit(index, trigger, event);
        if (opened && indexWidget(index)) {
            clickOpenedEditor = indexWidget(index);
            clickOpenedEditor->installEventFilter(this);
        }
        return opened;
    }
    clickEdit = ClickEdit::None;
    return QTreeView::edit(index, trigger, event);
}

bool StringsView::isTyping(const QEvent *event)
{
    if (event->type() == QEvent::InputMethod)
        return !static_cast<const QInputMethodEvent *>(event)->commitString().isEmpty();
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    return !key->text().isEmpty() && key->text().at(0).isPrint()
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

void StringsView::handOverToSearch(QEvent *typed)
{
    QWidget *editor = clickOpenedEditor;
    clickOpenedEditor = nullptr;
    closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    setFocus(Qt::OtherFocusReason);
    // A copy, since the editor's event is still being delivered.
    if (typed->type() == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(typed);
        QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                        ushort(key->count()));
        QCoreApplication::sendEvent(this, &again);
    } else {
        const auto *input = static_cast<const QInputMethodEvent *>(typed);
        QInputMethodEvent again(input->preeditString(), input->attributes());
        again.setCommitString(input->commitString(), input->replacementStart(), input->replacementLength());
        QCoreApplication::sendEvent(this, &again);
    }
}

bool StringsView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        if (clickEdit == ClickEdit::Pending && isTyping(event))
            clickEdit = ClickEdit::Cancelled; // and the search goes on with the key
        return false;
    }
    if (watched != clickOpenedEditor)
        return QTreeView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
        if (isTyping(event)) {
            handOverToSearch(event);
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            // A move, Backspace or Delete: the user works in the editor from now on.
            watched->removeEventFilter(this);
            clickOpenedEditor = nullptr;
        }
        break;
    case QEvent::MouseButtonPress:
        watched->removeEventFilter(this);
        clickOpenedEditor = nullptr;
        break;
    default:
        break;
    }
    return false;
}
