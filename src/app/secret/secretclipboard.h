#pragma once

#include <QClipboard>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class QMimeData;

// Puts passwords on the clipboard and on the X11 selection marked secret, so that clipboard managers
// keep them out of their history, and takes them off again when asked to: then, the given time
// after each copy and when this object ends, the clipboard and the selection are emptied if they
// still hold exactly what was put there (never what another program copied since). The time runs
// from the copy: a compositor that offers the same copy again (Wayland does when the window gets
// the keyboard focus back) does not start it anew. At exit the empty text reaches the display
// server before the connection closes, so that a compositor or clipboard manager that keeps a copy
// of its own keeps the empty one.
class SecretClipboard : public QObject
{
    Q_OBJECT

public:
    explicit SecretClipboard(QObject *parent = nullptr);
    ~SecretClipboard() override;

    // The text as clipboard data, marked secret.
    static QMimeData *markedSecret(const QString &text);
    // The same, recognised as this object's own from then on.
    QMimeData *secretMimeData(const QString &text);
    void copy(const QString &text);

    // Empties the selection if it still holds one of this object's texts; true when it did.
    bool clearSelectionIfOurs();
    // Empties the clipboard and the selection now if they still hold one of this object's texts, and
    // calls off a pending clear. True when it emptied something.
    bool clearNow();

    // Puts the empty text in place of our copy and waits (at most exitFlushBound) until a compositor
    // or clipboard manager has taken it; from then on nothing is tracked. Runs at quit, and as the
    // window closes on Wayland, where the compositor may cancel the selection with the window's
    // surface before the quit comes and then keep its own copy of the password.
    void clearAtExit();

    // How long the exit waits at most for the empty text to be taken by a compositor or clipboard
    // manager that keeps copies of its own.
    static constexpr std::chrono::milliseconds exitFlushBound{1000};

    // Zero: never cleared (the default).
    void setClearDelay(std::chrono::milliseconds delay);
    std::chrono::milliseconds clearDelay() const { return delay; }
    // Whole seconds until the clipboard is cleared, rounded up; 0 when nothing is pending.
    int secondsLeft() const;

signals:
    // Once a second while a clear is pending, and with 0 when it is done or called off.
    void secondsLeftChanged(int seconds);
    // A copy of ours is on the clipboard now (the copy buttons, the result box's own Ctrl+C).
    void copied();
    // The delay was over, or clearNow() came, and the clipboard still held our copy: it is empty now.
    void cleared();
    // Another program put something on the clipboard over our copy.
    void replaced();

private:
    bool isOurs(QClipboard::Mode mode) const;
    static void empty(QClipboard::Mode mode);
    // True when it emptied the clipboard.
    bool clearIfOurs();
    void handleClipboardChanged(QClipboard::Mode mode);
    // Ours on the clipboard now, or null.
    QMimeData *ourCopy(QClipboard::Mode mode) const;
    void startCount();
    void stopCount();

    QList<QPointer<QMimeData>> ours; // Qt deletes them once another program owns the clipboard
    QPointer<QMimeData> reported; // the copy that copied() was last emitted for
    bool clearedAtExit = false;
    std::chrono::milliseconds delay{0};
    QTimer clearTimer;
    QTimer tick;
    QDeadlineTimer deadline;
};
