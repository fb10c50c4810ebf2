#include "app/secret/passwordfield.h"

#include "app/secret/secretclipboard.h"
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
    connect(this, &QLineEdit::textChanged, this, &PasswordField::takeBackIfEmptied);
}

void PasswordField::setSecretClipboard(SecretClipboard *clipboard)
{
    secretClipboard = clipboard;
}

bool PasswordField::forget()
{
    if (text().isEmpty())
        return false;
    // text() and displayText() share the field's own buffers (the second holds the password only with
    // Hide off). setText, unlike clear(), leaves no undo step behind.
    wipeShared(text());
    wipeShared(displayText());
    setText(QString());
    return true;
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
    case QEvent::ContextMenu:
        return withoutSelectionExport([&] { return QLineEdit::event(event); });
    default:
        return QLineEdit::event(event);
    }
}

void PasswordField::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy) {
        copySelection();
        event->accept();
        return;
    }
    if (event == QKeySequence::Cut && echoMode() == QLineEdit::Normal) {
        cutSelection();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event); // Cut in a hidden field deletes without copying, as Qt does
}

void PasswordField::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's Copy and Cut, known by the shortcuts they show, go to the secret clipboard instead.
    const auto shows = [](const QAction *action, QKeySequence::StandardKey key) {
        return action->text().section(QLatin1Char('\t'), 1)
                == QKeySequence(key).toString(QKeySequence::NativeText);
    };
    for (QAction *action : menu->actions()) {
        const bool copies = shows(action, QKeySequence::Copy);
        const bool cuts = shows(action, QKeySequence::Cut);
        if (!copies && !cuts)
            continue;
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this,
                copies ? &PasswordField::copySelection : &PasswordField::cutSelection);
    }
    menu->popup(event->globalPos());
}

void PasswordField::copySelection()
{
    // Hidden, the password is not copied at all, as in any password field.
    if (echoMode() != QLineEdit::Normal || !hasSelectedText() || !secretClipboard)
        return;
    QMimeData *data = secretClipboard->secretMimeData(selectedText());
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    copied = data;
}

void PasswordField::cutSelection()
{
    if (isReadOnly() || echoMode() != QLineEdit::Normal || !hasSelectedText())
        return;
    copySelection();
    del();
}

void PasswordField::takeBackIfEmptied()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (text().isEmpty() && copied && clipboard->mimeData(QClipboard::Clipboard) == copied)
        clipboard->clear(QClipboard::Clipboard);
}
