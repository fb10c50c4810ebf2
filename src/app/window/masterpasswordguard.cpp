/*
 * Empties the master password, the shown result and the clipboard copy when the screen locks, the
 * computer sleeps or a set time passes without use. Signals from the lock watcher and the unused
 * timer lead to one routine, which clears each part and then explains itself in the empty result
 * box. Two checkable actions hold the user's choices: the lock choice is read when a signal
 * arrives, while the unused choice is turned into a length for the timer whenever its action
 * changes. The minutes live in that action's data, so they outlast its being unchecked.
 */
#include "app/window/masterpasswordguard.h"

#include "app/secret/passwordfield.h"
#include "app/secret/screenlockwatcher.h"
#include "app/secret/secretclipboard.h"
#include "app/secret/unusedtimer.h"
#include "app/sites/sitecommands.h"
#include "app/widgets/accessibility.h"
#include "settings/settingsfile.h"

#include <QAction>
#include <QPlainTextEdit>

MasterPasswordGuard::MasterPasswordGuard(const Parts &parts, QObject *parent)
    : QObject(parent),
      parts(parts),
      lockWatcher(new ScreenLockWatcher(this)),
      unusedTimer(new UnusedTimer(this)),
      onLockToolTip(parts.onLock->toolTip())
{
    setObjectName(QStringLiteral("masterPasswordGuard"));
    // The action is checked when the signal comes, not when connecting, so toggling it needs no
    // reconnecting. The member is reached through this because the constructor's parameter of the
    // same name is gone by then.
    const auto onLock = [this](Reason reason) {
        return [this, reason] {
            if (this->parts.onLock->isChecked())
                forget(reason);
        };
    };
    connect(lockWatcher, &ScreenLockWatcher::screenLocked, this, onLock(Reason::ScreenLocked));
    connect(lockWatcher, &ScreenLockWatcher::sleeping, this, onLock(Reason::Sleeping));
    connect(lockWatcher, &ScreenLockWatcher::unheardChanged, this,
            &MasterPasswordGuard::showWhatCannotBeHeard);
    showWhatCannotBeHeard();

    connect(unusedTimer, &UnusedTimer::unused, this, [this] { forget(Reason::Unused); });
    connect(parts.sites, &SiteCommands::makingChanged, unusedTimer, &UnusedTimer::setBusy);
    connect(parts.whenUnused, &QAction::toggled, this, &MasterPasswordGuard::applyUnusedChoice);
    // New minutes set on an action that stays checked do not emit toggled, so changed is needed as
    // well.
    connect(parts.whenUnused, &QAction::changed, this, &MasterPasswordGuard::applyUnusedChoice);
    applyUnusedChoice();

    // A new master password makes the words about the old one stale.
    connect(parts.field, &QLineEdit::textChanged, this, [this](const QString &text) {
        // An emptied field leaves the words standing, since they explain why it is empty.
        if (!text.isEmpty())
            say(QString());
    });
}

void MasterPasswordGuard::showUnusedMinutes(QAction *whenUnused, int minutes)
{
    // Zero or less means off, yet the action still needs a number to offer: 0 gives the default
    // minutes, unchecked, while 5 gives 5, checked.
    const int offered = minutes > 0 ? minutes : SettingsFile::forgetUnusedMinutes;
    whenUnused->setData(offered);
    whenUnused->setText(offered == 1 ? tr("After 1 Minute Without Use")
                                     : tr("After %1 Minutes Without Use").arg(offered));
    whenUnused->setToolTip(tr("Empty the master password, the password shown and its copy on the clipboard "
                              "when no key, click or wheel reaches Morlix for %1")
                                   .arg(offered == 1 ? tr("1 minute") : tr("%1 minutes").arg(offered)));
    // Comes after the data, because toggling makes a connected guard read the minutes at once.
    whenUnused->setChecked(minutes > 0);
}

int MasterPasswordGuard::unusedMinutes(const QAction *whenUnused)
{
    return whenUnused->isChecked() ? whenUnused->data().toInt() : 0;
}

QString MasterPasswordGuard::forgottenText(Reason reason, int minutes)
{
    switch (reason) {
    case Reason::ScreenLocked:
        return tr("Master password forgotten (screen locked)");
    case Reason::Sleeping:
        return tr("Master password forgotten (computer sleeping)");
    case Reason::Unused:
        break;
    }
    return minutes == 1 ? tr("Master password forgotten (1 minute without use)")
                        : tr("Master password forgotten (%1 minutes without use)").arg(minutes);
}

void MasterPasswordGuard::forget(Reason reason)
{
    // Every part is emptied, whatever the others held; the line speaks only when one held anything.
    bool forgotten = parts.sites->forget();
    // The call stands left of the || so that it runs even when something was already forgotten;
    // swapped, short-circuiting would skip it.
    forgotten = parts.field->forget() || forgotten;
    if (!parts.result->document()->isEmpty()) {
        parts.result->clear();
        forgotten = true;
    }
    forgotten = parts.clipboard->clearNow() || forgotten;
    if (!forgotten)
        return;
    say(forgottenText(reason, unusedMinutes(parts.whenUnused)));
    // The window's focus, which it keeps while the screen is locked and another window is active.
    QWidget *focus = parts.field->window()->focusWidget();
    // Focus on a widget inside the tree, such as an open item editor, is left alone; focus on the
    // tree itself, elsewhere or nowhere moves to the field.
    if (!(focus && focus != parts.tree && parts.tree->isAncestorOf(focus)))
        parts.field->setFocus(Qt::OtherFocusReason);
}

void MasterPasswordGuard::say(const QString &text)
{
    // The line below the box has no room for these words; the box is empty and wide. A screen
    // reader is told at once, as of every other thing that happened.
    if (parts.result->placeholderText() == text)
        return;
    parts.result->setPlaceholderText(text);
    Accessibility::announce(parts.result, text);
}

void MasterPasswordGuard::setUnusedLength(std::chrono::milliseconds length)
{
    lengthForTests = length;
    applyUnusedChoice();
}

void MasterPasswordGuard::applyUnusedChoice()
{
    const int minutes = unusedMinutes(parts.whenUnused);
    std::chrono::milliseconds length = std::chrono::minutes(minutes);
    // The replacement length counts only while the choice is on; unchecked, the length stays zero.
    if (minutes > 0 && lengthForTests)
        length = *lengthForTests;
    // Changes of the action's text or tooltip also lead here, and they must not set the same
    // length again.
    if (length != unusedTimer->length())
        unusedTimer->setLength(length);
}

void MasterPasswordGuard::showWhatCannotBeHeard()
{
    const QStringList unheard = lockWatcher->unheard();
    // Built from the tooltip saved at construction, so repeated calls replace the added lines
    // instead of piling them up.
    parts.onLock->setToolTip(unheard.isEmpty()
                                     ? onLockToolTip
                                     : onLockToolTip + QLatin1Char('\n') + unheard.join(QLatin1Char('\n')));
}
