#include "app/tree/stringsfind.h"

#include "app/tree/treehelpers.h"
#include "strings/stringsfilter.h"
#include "strings/treemodel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>

StringsFind::StringsFind(QTreeView *view, TreeModel *model, QAction *findAction, QWidget *fieldParent)
    : QObject(view), view(view), stringsFilter(new StringsFilter(model, this))
{
    view->setModel(stringsFilter);

    findField = new QLineEdit(fieldParent);
    findField->setObjectName(QStringLiteral("qleFind"));
    findField->setPlaceholderText(tr("Find a public string"));
    findField->setToolTip(tr("Shows only the public strings that hold this text, in any case; Up and "
                             "Down go from one to the next, Return goes to the tree, Esc closes"));
    findField->setClearButtonEnabled(true);
    findField->hide();

    // Inside the field at its end, where the text never runs under it.
    noMatch = new QLabel(noMatchText(), findField);
    noMatch->setObjectName(QStringLiteral("qlFindNoMatch"));
    noMatch->setForegroundRole(QPalette::PlaceholderText);
    auto *fieldLayout = new QHBoxLayout(findField);
    fieldLayout->setContentsMargins(0, 0, 0, 0);
    fieldLayout->addStretch();
    fieldLayout->addWidget(noMatch);
    noMatch->hide();

    // The current item that the new query hides stops being current as it does when it is removed,
    // with the signals that empty the result box and disable the row commands.
    connect(stringsFilter, &QAbstractItemModel::layoutAboutToBeChanged, this, [this, view] {
        if (view->currentIndex().isValid() && !stringsFilter->isShown(toTreeModel(view->currentIndex())))
            view->selectionModel()->clear();
    });
    connect(findAction, &QAction::triggered, this, &StringsFind::open);
    connect(findField, &QLineEdit::textChanged, this, &StringsFind::applyQuery);
    findField->installEventFilter(this);
    view->installEventFilter(this);
}

void StringsFind::open()
{
    if (!findField->isVisible()) {
        rememberExpanded();
        findField->show();
    }
    findField->setFocus(Qt::ShortcutFocusReason);
    findField->selectAll();
}

void StringsFind::close()
{
    if (!findField->isVisible())
        return;
    // The item found stays current, shown among all the others.
    const QModelIndex found = toTreeModel(view->currentIndex());
    findField->hide();
    findField->clear(); // the whole tree again
    restoreExpanded();
    if (found.isValid())
        showCurrent(toView(view, found));
    view->setFocus(Qt::OtherFocusReason);
}

void StringsFind::applyQuery(const QString &text)
{
    stringsFilter->setQuery(text);
    const bool matches = text.isEmpty() || stringsFilter->rowCount() > 0;
    noMatch->setVisible(!matches);
    findField->setTextMargins(0, 0, matches ? 0 : noMatch->sizeHint().width() + 4, 0);
    findField->setAccessibleDescription(matches ? QString() : noMatchText());
    if (text.isEmpty()) {
        restoreExpanded();
        rememberExpanded();
        if (view->currentIndex().isValid())
            view->scrollTo(view->currentIndex());
        return;
    }
    if (!matches) {
        // No item is current, as before anything was chosen.
        view->selectionModel()->clear();
        return;
    }
    // Every shown folder open while that is quick; in a larger result, the way to each match
    // opens as Up and Down reach it.
    if (stringsFilter->shownCount() <= openAllUpTo)
        view->expandAll();
    showCurrent(stringsFilter->firstMatch());
}

void StringsFind::showCurrent(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    for (QModelIndex folder = index.parent(); folder.isValid(); folder = folder.parent())
        view->expand(folder);
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    view->scrollTo(index);
}

void StringsFind::step(bool forward)
{
    const QModelIndex next = stringsFilter->nextMatch(view->currentIndex(), forward);
    if (next.isValid())
        showCurrent(next);
}

void StringsFind::rememberExpanded()
{
    // Only the open folders are walked: a closed one hides nothing that is open.
    expandedBefore.clear();
    QList<QModelIndex> pending{QModelIndex()};
    while (!pending.isEmpty()) {
        const QModelIndex folder = pending.takeLast();
        const QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(folder); ++row) {
            const QModelIndex child = model->index(row, 0, folder);
            if (view->isExpanded(child)) {
                expandedBefore.append(toTreeModel(child));
                pending.append(child);
            }
        }
    }
    remembered = true;
}

void StringsFind::restoreExpanded()
{
    if (!remembered)
        return;
    view->collapseAll();
    for (const QPersistentModelIndex &folder : std::as_const(expandedBefore)) {
        if (folder.isValid())
            view->expand(toView(view, folder));
    }
}

bool StringsFind::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !findField->isVisible())
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        close();
        return true;
    }
    if (watched != findField)
        return QObject::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        step(key->key() == Qt::Key_Down);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (key->modifiers() & Qt::ControlModifier)
            break; // Ctrl+Return makes the password, as everywhere in the window
        view->setFocus(Qt::OtherFocusReason);
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
