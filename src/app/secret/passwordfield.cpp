#include "app/secret/passwordfield.h"

#include "app/widgets/accessibility.h"
#include "secure/wipe.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalBlocker>

namespace {

// QLineEdit offers every selection made with the mouse or the keyboard to PRIMARY, as soon as it is
// made, in Normal echo mode. No hook stops that, so whatever an event put there is taken back
// before the event loop runs again: until then no other program can have asked for it.
template<class Handle>
auto withoutSelectionExport(Handle &&handle)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return handle();
    bool offered = false;
    const QMetaObject::Connection watch
            = QObject::connect(clipboard, &QClipboard::selectionChanged, [&offered] { offered = true; });
    const auto cleanUp = qScopeGuard([&] {
        QObject::disconnect(watch);
        if (offered && clipboard->ownsSelection())
            clipboard->clear(QClipboard::Selection);
    });
    return handle();
}

// The field as screen readers see it: a password text in both echo modes, so that a screen reader
// neither echoes typed keys nor reads the field as it goes; its text is what the screen shows (the
// mask characters with Hide on, the password with Hide off, read only when the user asks).
class PasswordFieldAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit PasswordFieldAccessible(PasswordField *field)
        : QAccessibleWidget(field, QAccessible::EditableText)
    { }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.passwordEdit = true;
        state.selectableText = true;
        state.readOnly = field()->isReadOnly();
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? shown() : QAccessibleWidget::text(kind);
    }

    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        if (index == 0 && field()->hasSelectedText()) {
            *start = field()->selectionStart();
            *end = *start + field()->selectionLength();
        }
    }
    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { field()->deselect(); }
    void setSelection(int, int start, int end) override { field()->setSelection(start, end - start); }
    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override { field()->setCursorPosition(position); }
    QString text(int start, int end) const override { return shown().mid(start, end - start); }
    int characterCount() const override { return int(shown().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return {};
    }

private:
    PasswordField *field() const { return static_cast<PasswordField *>(widget()); }
    QString shown() const { return field()->displayText(); }
};

QAccessibleInterface *accessibleFor(const QString &className, QObject *object)
{
    if (className == QLatin1String("PasswordField") && object && object->isWidgetType())
        return new PasswordFieldAccessible(static_cast<PasswordField *>(object));
    return nullptr;
}

// Takes over what other holds, wiping what held held if no one else shares it. A buffer still shared
// (a signal's argument on its way) is let go: its last holder frees it.
void replaceHeld(QString &held, const QString &other)
{
    if (held.constData() == other.constData())
        return;
    if (held.isDetached())
        wipe(held);
    held = other;
}

bool copiesOrCuts(QKeyEvent *event)
{
    return event == QKeySequence::Copy || event == QKeySequence::Cut;
}

} // namespace

PasswordField::PasswordField(QWidget *parent) : QLineEdit(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&accessibleFor);
        return true;
    }();
    Q_UNUSED(factoryInstalled)
    Accessibility::maskText(this);
    setDragEnabled(false);
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        // An edit records at most a command for each character removed and each inserted, with a
        // separator and a selection.
        historyBound += lastLength + text.size() + 2;
        lastLength = text.size();
        holdBuffers();
        if (text.isEmpty())
            QMetaObject::invokeMethod(this, &PasswordField::forgetIfEmpty, Qt::QueuedConnection);
    });
}

PasswordField::~PasswordField()
{
    const QSignalBlocker blocker(this);
    overwriteHistory();
    wipe(heldText);
    wipe(heldDisplay);
}

bool PasswordField::forget()
{
    if (text().isEmpty())
        return false;
    // text() and displayText() share the field's own buffers (the second holds the password only with
    // Hide off); setText, unlike clear(), leaves no undo step, and the history is written over at once.
    wipeShared(text());
    wipeShared(displayText());
    setText(QString());
    const QSignalBlocker blocker(this);
    overwriteHistory();
    holdBuffers();
    return true;
}

void PasswordField::holdBuffers()
{
    replaceHeld(heldText, text());
    replaceHeld(heldDisplay, displayText());
}

void PasswordField::forgetIfEmpty()
{
    if (!text().isEmpty())
        return;
    const QSignalBlocker blocker(this);
    overwriteHistory();
    holdBuffers();
}

void PasswordField::overwriteHistory()
{
    // After the history is cleared, new commands take the slots of the old ones from the first:
    // filler is typed and removed, in steps the length limit allows, until every slot is written.
    const QString filler(std::min<qsizetype>(historyBound, 1000), u' ');
    const bool wasReadOnly = isReadOnly();
    setReadOnly(false);
    setText(QString());
    for (qsizetype written = 0; written < historyBound; written += 2 * filler.size() + 2) {
        insert(filler);
        selectAll();
        del();
    }
    setText(QString());
    setReadOnly(wasReadOnly);
    historyBound = 0;
    lastLength = 0;
}

bool PasswordField::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::InputMethod:
    case QEvent::ContextMenu: {
        const bool handled = withoutSelectionExport([&] { return QLineEdit::event(event); });
        holdBuffers();
        return handled;
    }
    case QEvent::ShortcutOverride:
        // Copy and Cut are this field's keys, so that a window-wide shortcut on them cannot copy either.
        if (copiesOrCuts(static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        return QLineEdit::event(event);
    default: {
        const bool handled = QLineEdit::event(event);
        holdBuffers(); // a change of the echo mode replaces the text shown
        return handled;
    }
    }
}

void PasswordField::keyPressEvent(QKeyEvent *event)
{
    if (copiesOrCuts(event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void PasswordField::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's Copy and Cut, known by the shortcuts they show, stay in it, disabled.
    const auto shows = [](const QAction *action, QKeySequence::StandardKey key) {
        return action->text().section(QLatin1Char('\t'), 1)
                == QKeySequence(key).toString(QKeySequence::NativeText);
    };
    for (QAction *action : menu->actions()) {
        if (shows(action, QKeySequence::Copy) || shows(action, QKeySequence::Cut)) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            action->setEnabled(false);
        }
    }
    menu->popup(event->globalPos());
}
