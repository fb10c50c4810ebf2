#include "app/tree/stringsview.h"

#include "strings/stringsfilter.h"
#include "strings/treemodel.h"
#include "strings/treesearch.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSet>

#include <algorithm>

StringsView::StringsView(QWidget *parent) : QTreeView(parent), labels(new StringsItemDelegate(this))
{
    setItemDelegate(labels);
}

void StringsView::setTreeModel(TreeModel *model)
{
    tree = model;
    filter = new StringsFilter(model, this);
    setModel(filter);
    // The current item that the new query hides stops being current as it does when it is removed,
    // with the signals that empty the result box and disable the row commands.
    connect(filter, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
        if (currentIndex().isValid() && !filter->isShown(itemOf(currentIndex())))
            selectionModel()->clear();
    });
    // The tree model's rows decide the empty tree's hint, not the rows Find shows.
    QWidget *area = viewport();
    auto repaint = [area] { area->update(); };
    connect(model, &QAbstractItemModel::rowsInserted, area, repaint);
    connect(model, &QAbstractItemModel::rowsRemoved, area, repaint);
    connect(model, &QAbstractItemModel::modelReset, area, repaint);
}

void StringsView::setLabelSink(StringsItemDelegate::LabelSink sink)
{
    // The editor's index is the view's; the edit is the tree model's.
    labels->setLabelSink([this, sink = std::move(sink)](const QModelIndex &index, const QString &text) {
        return sink(itemOf(index), text);
    });
}

void StringsView::showHintWhileEmpty(const QAction *insertChildAction)
{
    insertChild = insertChildAction;
    viewport()->update();
}

QModelIndex StringsView::viewIndexOf(const QModelIndex &item) const
{
    return filter ? filter->mapFromSource(item) : item;
}

QModelIndex StringsView::itemOf(const QModelIndex &viewIndex) const
{
    return filter ? filter->mapToSource(viewIndex) : viewIndex;
}

void StringsView::setFindQuery(const QString &query)
{
    filter->setQuery(query);
}

bool StringsView::showsAnyItem() const
{
    return model() && model()->rowCount() > 0;
}

qsizetype StringsView::shownCount() const
{
    return filter ? filter->shownCount() : 0;
}

QModelIndex StringsView::firstMatch() const
{
    return filter ? itemOf(filter->firstMatch()) : QModelIndex();
}

QModelIndex StringsView::firstSiteMatch() const
{
    return filter ? itemOf(filter->firstSiteMatch()) : QModelIndex();
}

QModelIndex StringsView::nextMatch(bool forward) const
{
    return filter ? itemOf(filter->nextMatch(currentIndex(), forward)) : QModelIndex();
}

QModelIndex StringsView::currentItem() const
{
    return itemOf(currentIndex());
}

void StringsView::setCurrentItem(const QModelIndex &item)
{
    const QModelIndex index = viewIndexOf(item);
    if (index.isValid())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clear();
}

void StringsView::showItem(const QModelIndex &item)
{
    const QModelIndex index = viewIndexOf(item);
    if (!index.isValid())
        return;
    for (QModelIndex folder = index.parent(); folder.isValid(); folder = folder.parent())
        expand(folder);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

QWidget *StringsView::editItem(const QModelIndex &item, Qt::FocusReason reason)
{
    const QModelIndex index = viewIndexOf(item);
    if (!index.isValid())
        return nullptr;
    // An item in a closed folder has no place on screen, and so no editor: every folder on the way
    // opens first.
    for (QModelIndex folder = index.parent(); folder.isValid(); folder = folder.parent())
        expand(folder);
    scrollTo(index);
    setFocus(reason);
    QTreeView::edit(index);
    return indexWidget(index);
}

QList<QPersistentModelIndex> StringsView::expandedItems() const
{
    // Only the open folders are walked: a closed one hides nothing that is open.
    QList<QPersistentModelIndex> open;
    if (!model())
        return open;
    QList<QModelIndex> pending{QModelIndex()};
    while (!pending.isEmpty()) {
        const QModelIndex folder = pending.takeLast();
        for (int row = 0; row < model()->rowCount(folder); ++row) {
            const QModelIndex child = model()->index(row, 0, folder);
            if (isExpanded(child)) {
                open.append(itemOf(child));
                pending.append(child);
            }
        }
    }
    return open;
}

void StringsView::setExpandedItems(const QList<QPersistentModelIndex> &items)
{
    collapseAll();
    for (const QPersistentModelIndex &item : items) {
        if (item.isValid())
            expand(viewIndexOf(item));
    }
}

void StringsView::keyboardSearch(const QString &search)
{
    // What is no character (a control key's text) goes where it always went.
    if (!tree || search.isEmpty() || !search.at(0).isPrint()) {
        QTreeView::keyboardSearch(search);
        return;
    }
    searchWholeTree(search);
}

void StringsView::searchWholeTree(const QString &text)
{
    // Walked in the tree model itself, where a step costs nothing; Find's filter would build its
    // mapping of every folder the walk passes. Only the match, if it is shown, is mapped to the view.
    const QModelIndex current = currentItem();
    const bool continued
            = sinceLastKey.isValid() && sinceLastKey.elapsed() <= QApplication::keyboardInputInterval();
    sinceLastKey.start();
    bool skipCurrent = false;
    if (continued) {
        typed += text;
    } else {
        typed = text;
        skipCurrent = current.isValid();
        openedBySearch.clear();
        beforeTyping = currentIndex();
    }
    // "ppp" steps through the items that begin with "p".
    const bool sameKey = typed.size() > 1 && typed.count(typed.back()) == typed.size();
    if (sameKey)
        skipCurrent = true;

    QModelIndex start = current.isValid() ? current.siblingAtColumn(0) : tree->index(0, 0);
    if (skipCurrent && start.isValid())
        start = TreeSearch::nextInTree(*tree, start);
    const auto shown = [this](const QModelIndex &item) { return filter->isShown(item); };
    const QModelIndex match
            = viewIndexOf(TreeSearch::findFrom(*tree, start, sameKey ? typed.left(1) : typed, shown));
    if (!match.isValid()) {
        // No partial match stays current: Make Morlix would work on an item nobody asked for.
        for (const QPersistentModelIndex &folder : std::as_const(openedBySearch)) {
            if (folder.isValid())
                collapse(folder);
        }
        openedBySearch.clear();
        if (currentIndex() != beforeTyping)
            setCurrentIndex(beforeTyping);
        return;
    }

    // Open the folders above the match; close again those this search opened for an earlier
    // match, so that typing "paypal" leaves only the way to it open.
    QList<QPersistentModelIndex> path;
    for (QModelIndex folder = match.parent(); folder.isValid(); folder = folder.parent())
        path.append(folder);
    std::reverse(path.begin(), path.end());
    // A set, so that a path thousands of folders deep is not compared folder by folder.
    const QSet<QPersistentModelIndex> onPath(path.cbegin(), path.cend());
    for (const QPersistentModelIndex &folder : std::as_const(openedBySearch)) {
        if (folder.isValid() && !onPath.contains(folder))
            collapse(folder);
    }
    openedBySearch.removeIf([&](const QPersistentModelIndex &folder) { return !onPath.contains(folder); });
    for (const QPersistentModelIndex &folder : std::as_const(path)) {
        if (!isExpanded(folder)) {
            expand(folder);
            openedBySearch << folder;
        }
    }
    setCurrentIndex(match);
}

QPoint StringsView::contextMenuPosition() const
{
    return keyboardMenuAt.value_or(QCursor::pos());
}

bool StringsView::event(QEvent *event)
{
    // The platform's own menu key event (X11 sends one for the Menu key, before the key itself) is
    // placed at the mouse pointer by Qt; answered here, it is the one request for that key press:
    // the key that follows goes to the menu, which is open by then.
    if (event->type() == QEvent::ContextMenu && contextMenuPolicy() == Qt::CustomContextMenu
        && static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
        event->accept();
        requestMenuAtCurrentItem();
        return true;
    }
    return QTreeView::event(event);
}

void StringsView::keyPressEvent(QKeyEvent *event)
{
    const bool menuKey
            = event->key() == Qt::Key_Menu && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if ((menuKey || shiftF10) && contextMenuPolicy() == Qt::CustomContextMenu) {
        event->accept();
        requestMenuAtCurrentItem();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void StringsView::requestMenuAtCurrentItem()
{
    const QModelIndex current = currentIndex();
    QPoint at; // the empty area's top left, when no item is current or in sight
    if (current.isValid()) {
        scrollTo(current);
        // Below the label, so that the menu does not hide which item it is for.
        const QRect item = visualRect(current).intersected(viewport()->rect());
        if (!item.isEmpty())
            at = (isRightToLeft() ? item.bottomRight() : item.bottomLeft()) + QPoint(0, 1);
    }
    const QScopedValueRollback<std::optional<QPoint>> answering(keyboardMenuAt, viewport()->mapToGlobal(at));
    emit customContextMenuRequested(at);
}

void StringsView::focusInEvent(QFocusEvent *event)
{
    QTreeView::focusInEvent(event); // makes the first item current when none is
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    if (!selectionModel()->isSelected(current))
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Qt names an item only when the current one changes, and says the tree got the focus after
    // this returns: a screen reader would hear just "tree".
    QMetaObject::invokeMethod(this, &StringsView::nameCurrentItem, Qt::QueuedConnection);
}

void StringsView::nameCurrentItem()
{
    if (!hasFocus() || !QAccessible::isActive())
        return;
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(this);
    QAccessibleInterface *item = tree ? tree->focusChild() : nullptr;
    if (!item)
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(tree->indexOfChild(item));
    QAccessible::updateAccessibility(&focus);
}

void StringsView::paintEvent(QPaintEvent *event)
{
    QTreeView::paintEvent(event);
    // The tree model's rows, not the view's: Find showing no match says so itself.
    if (!insertChild || !tree || tree->rowCount() > 0)
        return;
    const QString hint = QStringLiteral("%1 (%2) or right-click: add a public string")
                                 .arg(insertChild->iconText(),
                                      insertChild->shortcut().toString(QKeySequence::NativeText));
    QWidget *area = viewport();
    QPainter painter(area);
    painter.setPen(area->palette().color(QPalette::PlaceholderText));
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 3;
    // Wrapped rather than cut off when the font is large.
    painter.drawText(area->rect().adjusted(margin, margin, -margin, -margin),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, hint);
}

bool StringsView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (trigger == SelectedClicked) {
        // The view opens the editor when its double-click interval has passed, through
        // edit(index, AllEditTriggers); a character typed before then goes to the search instead.
        const bool started = QTreeView::edit(index, trigger, event);
        if (started)
            clickEdit = ClickEdit::Pending;
        return started;
    }
    if (trigger == AnyKeyPressed && isTyping(event)) {
        // Qt asks here before it hands a typed character (a key or committed input-method text) to
        // keyboardSearch: an editor that a click has yet to open gives way to the search.
        if (clickEdit == ClickEdit::Pending)
            clickEdit = ClickEdit::Cancelled;
        return QTreeView::edit(index, trigger, event);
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
    if (!event)
        return false;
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
