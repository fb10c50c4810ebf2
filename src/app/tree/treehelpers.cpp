#include "app/tree/treehelpers.h"

#include "strings/treemodel.h"
#include "strings/treesearch.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QSet>
#include <QTreeView>

#include <algorithm>

namespace {

class EmptyTreeHint : public QObject
{
public:
    EmptyTreeHint(QTreeView *view, const QAction *insertChild)
        : QObject(view), view(view), insertChild(insertChild)
    {
        view->viewport()->installEventFilter(this);
    }

    void watch(const QAbstractItemModel *model)
    {
        QWidget *viewport = view->viewport();
        auto repaint = [viewport] { viewport->update(); };
        connect(model, &QAbstractItemModel::rowsInserted, viewport, repaint);
        connect(model, &QAbstractItemModel::rowsRemoved, viewport, repaint);
        connect(model, &QAbstractItemModel::modelReset, viewport, repaint);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The tree model's rows, not the view's: Find showing no match says so itself.
        if (event->type() != QEvent::Paint || painting || !treeModelOf(view)
            || treeModelOf(view)->rowCount() > 0)
            return QObject::eventFilter(watched, event);

        // Let the view paint its empty area first, then write on it.
        painting = true;
        QCoreApplication::sendEvent(watched, event);
        painting = false;

        const QString hint = QStringLiteral("%1 (%2) or right-click: add a public string")
                                     .arg(insertChild->iconText(),
                                          insertChild->shortcut().toString(QKeySequence::NativeText));
        QWidget *viewport = view->viewport();
        QPainter painter(viewport);
        painter.setPen(viewport->palette().color(QPalette::PlaceholderText));
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 3;
        // Wrapped rather than cut off when the font is large.
        painter.drawText(viewport->rect().adjusted(margin, margin, -margin, -margin),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, hint);
        return true;
    }

private:
    QTreeView *view;
    const QAction *insertChild;
    bool painting = false;
};

class WholeTreeTypeAhead : public QObject
{
public:
    explicit WholeTreeTypeAhead(QTreeView *view) : QObject(view), view(view)
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != view || !view->model())
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::KeyPress)
            return keyPressed(static_cast<QKeyEvent *>(event));
        if (event->type() == QEvent::InputMethod) {
            auto *input = static_cast<QInputMethodEvent *>(event);
            if (input->commitString().isEmpty())
                return false;
            search(input->commitString());
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The keys that QTreeView itself turns into a search; everything else stays the view's.
    bool keyPressed(QKeyEvent *key)
    {
        const QString text = key->text();
        if (text.isEmpty() || !text.at(0).isPrint()
            || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;

        // What the view does with these keys before it searches, as it does.
        const QModelIndex current = view->currentIndex();
        if (current.isValid()) {
            switch (key->key()) {
            case Qt::Key_Asterisk:
                if (view->itemsExpandable())
                    view->expandRecursively(current);
                break;
            case Qt::Key_Plus:
                if (view->itemsExpandable())
                    view->expand(current);
                break;
            case Qt::Key_Minus:
                if (view->itemsExpandable())
                    view->collapse(current);
                break;
            case Qt::Key_Space:
                view->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
                break;
            default:
                break;
            }
        }
        search(text);
        key->accept();
        return true;
    }

    // QAbstractItemView::keyboardSearch over the whole model instead of the rows on screen.
    void search(const QString &text)
    {
        // Walked in the tree model itself, where a step costs nothing; Find's filter between it and
        // the view would build its mapping of every folder the walk passes. Only the match, if
        // it is shown, is mapped to the view.
        const TreeModel *tree = treeModelOf(view);
        const QAbstractItemModel &model
                = tree ? static_cast<const QAbstractItemModel &>(*tree) : *view->model();
        const QModelIndex current = toTreeModel(view->currentIndex());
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
            beforeTyping = view->currentIndex();
        }
        // "ppp" steps through the items that begin with "p".
        const bool sameKey = typed.size() > 1 && typed.count(typed.back()) == typed.size();
        if (sameKey)
            skipCurrent = true;

        QModelIndex start = current.isValid() ? current.siblingAtColumn(0) : model.index(0, 0);
        if (skipCurrent && start.isValid())
            start = TreeSearch::nextInTree(model, start);
        const auto shown = [this](const QModelIndex &index) { return toView(view, index).isValid(); };
        const QModelIndex match
                = toView(view, TreeSearch::findFrom(model, start, sameKey ? typed.left(1) : typed, shown));
        if (!match.isValid()) {
            // No partial match stays current: Make Morlix would work on an item nobody asked for.
            for (const QPersistentModelIndex &folder : std::as_const(openedBySearch)) {
                if (folder.isValid())
                    view->collapse(folder);
            }
            openedBySearch.clear();
            if (view->currentIndex() != beforeTyping)
                view->setCurrentIndex(beforeTyping);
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
                view->collapse(folder);
        }
        openedBySearch.removeIf(
                [&](const QPersistentModelIndex &folder) { return !onPath.contains(folder); });
        for (const QPersistentModelIndex &folder : std::as_const(path)) {
            if (!view->isExpanded(folder)) {
                view->expand(folder);
                openedBySearch << folder;
            }
        }
        view->setCurrentIndex(match);
    }

    QTreeView *view;
    QString typed;
    QElapsedTimer sinceLastKey;
    QList<QPersistentModelIndex> openedBySearch;
    QPersistentModelIndex beforeTyping;
};

} // namespace

TreeModel *treeModelOf(const QAbstractItemView *view)
{
    QAbstractItemModel *model = view->model();
    if (auto *proxy = qobject_cast<QAbstractProxyModel *>(model))
        model = proxy->sourceModel();
    return qobject_cast<TreeModel *>(model);
}

QModelIndex toTreeModel(const QModelIndex &viewIndex)
{
    if (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(viewIndex.model()))
        return proxy->mapToSource(viewIndex);
    return viewIndex;
}

QModelIndex toView(const QAbstractItemView *view, const QModelIndex &modelIndex)
{
    if (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(view->model()))
        return proxy->mapFromSource(modelIndex);
    return modelIndex;
}

void showHintWhileEmpty(QTreeView *view, const QAction *insertChild)
{
    auto *hint = new EmptyTreeHint(view, insertChild);
    if (const TreeModel *model = treeModelOf(view))
        hint->watch(model);
}

void searchWholeTreeWhileTyping(QTreeView *view)
{
    new WholeTreeTypeAhead(view);
}
