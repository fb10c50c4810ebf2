#pragma once

#include <QObject>

#include <chrono>
#include <optional>

class PasswordField;
class QAction;
class QPlainTextEdit;
class QWidget;
class ScreenLockWatcher;
class SecretClipboard;
class SiteCommands;
class UnusedTimer;

// Forgets the master password when the screen locks, the computer sleeps or the window goes unused,
// as Options › Forget Master Password says: the field, the password shown, the fingerprint, work
// still being made, Site Settings and the old/new view, and the clipboard's copy go; the tree's
// edits stay. Nothing comes back on unlocking.
class MasterPasswordGuard : public QObject
{
    Q_OBJECT

public:
    enum class Reason { ScreenLocked, Sleeping, Unused };

    // What forgetting empties or closes; the window owns all of it.
    struct Parts
    {
        PasswordField *field;
        QPlainTextEdit *result;
        QWidget *tree; // a label being typed there keeps the focus
        SiteCommands *sites;
        SecretClipboard *clipboard;
        QAction *onLock;
        QAction *whenUnused;
    };

    MasterPasswordGuard(const Parts &parts, QObject *parent);

    // The minutes of morlix.ini on the option (0: off, and the offered 5 when it is switched on).
    static void showUnusedMinutes(QAction *whenUnused, int minutes);
    // What Save Settings writes for the option.
    static int unusedMinutes(const QAction *whenUnused);
    // The words that say why the field is empty: shown in the emptied result box, whose description
    // tells a screen reader the same, until a master password is typed again.
    static QString forgottenText(Reason reason, int minutes);

    void forget(Reason reason);
    // For tests: this length instead of the option's minutes.
    void setUnusedLength(std::chrono::milliseconds length);

private:
    void applyUnusedChoice();
    void say(const QString &text);
    void showWhatCannotBeHeard();

    Parts parts;
    ScreenLockWatcher *lockWatcher;
    UnusedTimer *unusedTimer;
    QString onLockToolTip;
    std::optional<std::chrono::milliseconds> lengthForTests;
};
