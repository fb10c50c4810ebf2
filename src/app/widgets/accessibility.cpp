#include "app/widgets/accessibility.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QStyle>
#include <QWidget>

namespace {

enum class Treatment { None, Masked, Silenced };

const char *const treatmentProperty = "morlixAccessibility";

QAccessible::UpdateHandler nextHandler = nullptr;

void filterUpdate(QAccessibleEvent *event);

// Hands the event on: to the handler that was there before ours (a test's recorder), or else to
// Qt's own delivery to the platform's bridge, with our filter out of the way for that one call.
// Qt then applies a table model change to its cache a second time, which its tree and list
// interfaces bear (they rebuild or drop the cache).
void deliver(QAccessibleEvent *event)
{
    if (nextHandler) {
        nextHandler(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&filterUpdate);
}

Treatment treatmentOf(const QObject *object)
{
    return object ? Treatment(object->property(treatmentProperty).toInt()) : Treatment::None;
}

QString masked(const QWidget *widget, qsizetype length)
{
    const QChar mask(widget->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, widget));
    return QString(length, mask);
}

void deliverMasked(QWidget *widget, QAccessibleEvent *event)
{
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto *original = static_cast<QAccessibleTextInsertEvent *>(event);
        QAccessibleTextInsertEvent safe(widget, original->changePosition(),
                                        masked(widget, original->textInserted().size()));
        safe.setCursorPosition(original->cursorPosition());
        deliver(&safe);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto *original = static_cast<QAccessibleTextRemoveEvent *>(event);
        QAccessibleTextRemoveEvent safe(widget, original->changePosition(),
                                        masked(widget, original->textRemoved().size()));
        safe.setCursorPosition(original->cursorPosition());
        deliver(&safe);
        return;
    }
    case QAccessible::TextUpdated: {
        const auto *original = static_cast<QAccessibleTextUpdateEvent *>(event);
        QAccessibleTextUpdateEvent safe(widget, original->changePosition(),
                                        masked(widget, original->textRemoved().size()),
                                        masked(widget, original->textInserted().size()));
        safe.setCursorPosition(original->cursorPosition());
        deliver(&safe);
        return;
    }
    case QAccessible::ValueChanged: {
        QAccessibleValueChangeEvent safe(widget, QVariant());
        deliver(&safe);
        return;
    }
    default:
        deliver(event); // the caret, focus, state: nothing of the text
    }
}

void filterUpdate(QAccessibleEvent *event)
{
    QObject *object = event->object();
    switch (treatmentOf(object)) {
    case Treatment::None:
        deliver(event);
        return;
    case Treatment::Silenced:
        return;
    case Treatment::Masked:
        deliverMasked(static_cast<QWidget *>(object), event);
        return;
    }
}

void installFilter()
{
    static const bool installed = [] {
        nextHandler = QAccessible::installUpdateHandler(&filterUpdate);
        return true;
    }();
    Q_UNUSED(installed)
}

void mark(QWidget *widget, Treatment treatment)
{
    installFilter();
    widget->setProperty(treatmentProperty, int(treatment));
}

} // namespace

void Accessibility::maskText(QWidget *widget)
{
    mark(widget, Treatment::Masked);
}

void Accessibility::silence(QWidget *widget)
{
    mark(widget, Treatment::Silenced);
}

void Accessibility::announce(QWidget *speaker, const QString &text)
{
    installFilter();
    speaker->setAccessibleDescription(text);
    QAccessibleEvent alert(speaker, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}
