#include "app/tree/stringsfind.h"

#include "app/tree/stringsview.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

StringsFind::StringsFind(StringsView *view, QAction *findAction, QWidget *fieldParent)
    : QObject(view), view(view)
{
    findField = new QLineEdit(fieldParent);
    findField->setObjectName(QStringLiteral("qleFind"));
    findField->setAccessibleName(tr("Find"));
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
    const QModelIndex found = view->currentItem();
    findField->hide();
    findField->clear(); // the whole tree again
    restoreExpanded();
    view->showItem(found);
    view->setFocus(Qt::OtherFocusReason);
}

void StringsFind::applyQuery(const QString &text)
{
    view->setFindQuery(text);
    const bool matches = text.isEmpty() || view->showsAnyItem();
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
        view->setCurrentItem({});
        return;
    }
    // Every shown folder open while that is quick; in a larger result, the way to each match
    // opens as Up and Down reach it.
    if (view->shownCount() <= openAllUpTo)
        view->expandAll();
    view->showItem(view->firstSiteMatch());
}

void StringsFind::step(bool forward)
{
    view->showItem(view->nextMatch(forward));
}

void StringsFind::rememberExpanded()
{
    expandedBefore = view->expandedItems();
    remembered = true;
}

void StringsFind::restoreExpanded()
{
    if (remembered)
        view->setExpandedItems(expandedBefore);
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
