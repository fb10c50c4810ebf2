#include "app/tree/stringsfind.h"

#include "app/tree/stringsview.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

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

    // Inside the field at its end, beside the clear button, where the text never runs under it.
    noMatch = new QLabel(findField);
    noMatch->setObjectName(QStringLiteral("qlFindNoMatch"));
    noMatch->setForegroundRole(QPalette::PlaceholderText);
    noMatch->hide();
    // Qt places the clear button after the field's own resize: follow the button itself too.
    for (QToolButton *button : findField->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        button->installEventFilter(this);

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
    placeNoMatch();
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

void StringsFind::placeNoMatch()
{
    if (noMatch->isHidden()) {
        findField->setTextMargins(0, 0, 0, 0);
        return;
    }
    // Worked out as if left to right; the field's buttons (its clear button) stand at the end.
    const Qt::LayoutDirection direction = findField->layoutDirection();
    const QRect field = findField->rect();
    const int frame = findField->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, findField);
    const int gap = noMatch->fontMetrics().averageCharWidth() / 2 + 2;
    const int start = field.left() + frame + gap;
    int end = field.right() - frame - gap;
    for (const QToolButton *button : findField->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
        if (button->isVisibleTo(findField))
            end = std::min(end, QStyle::visualRect(direction, field, button->geometry()).left() - gap);
    }
    // At most half the room, so that the query stays readable; elided where the room is less.
    const int room = std::max(0, end - start + 1);
    const QString text
            = noMatch->fontMetrics().elidedText(noMatchText(), Qt::ElideRight, std::max(room / 2, 0));
    const int width = std::min(noMatch->fontMetrics().horizontalAdvance(text), room);
    const QRect hint(end - width + 1, field.top(), width, field.height());
    noMatch->setText(text);
    noMatch->setToolTip(text == noMatchText() ? QString() : noMatchText());
    noMatch->setGeometry(QStyle::visualRect(direction, field, hint));
    const int margin = width + gap;
    if (direction == Qt::RightToLeft)
        findField->setTextMargins(margin, 0, 0, 0);
    else
        findField->setTextMargins(0, 0, margin, 0);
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
    const bool button = watched != findField && watched != view;
    if (button
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show
            || event->type() == QEvent::Hide)) {
        placeNoMatch();
        return QObject::eventFilter(watched, event);
    }
    if (watched == findField
        && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange
            || event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::StyleChange)) {
        placeNoMatch();
        return QObject::eventFilter(watched, event);
    }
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
