#include "app/secret/secretclipboard.h"

#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>

SecretClipboard::SecretClipboard(QObject *parent) : QObject(parent)
{
    clearTimer.setSingleShot(true);
    clearTimer.setTimerType(Qt::PreciseTimer);
    tick.setTimerType(Qt::PreciseTimer);
    connect(&clearTimer, &QTimer::timeout, this, [this] {
        const bool emptied = clearIfOurs();
        stopCount();
        if (emptied)
            emit cleared();
    });
    tick.setInterval(1000);
    connect(&tick, &QTimer::timeout, this, [this] { emit secondsLeftChanged(secondsLeft()); });
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this,
            &SecretClipboard::handleClipboardChanged);
}

SecretClipboard::~SecretClipboard()
{
    // At exit: nothing of ours is left behind for a clipboard manager to keep. The window that
    // listens to the count is being destroyed too, so clearing must not report back.
    disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
    if (delay.count() > 0)
        clearIfOurs();
}

QMimeData *SecretClipboard::markedSecret(const QString &text)
{
    auto *mimeData = new QMimeData;
    mimeData->setText(text);
    mimeData->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    return mimeData;
}

QMimeData *SecretClipboard::secretMimeData(const QString &text)
{
    ours.removeAll(nullptr);
    QMimeData *mimeData = markedSecret(text);
    ours.append(mimeData);
    return mimeData;
}

void SecretClipboard::copy(const QString &text)
{
    QGuiApplication::clipboard()->setMimeData(secretMimeData(text), QClipboard::Clipboard);
}

bool SecretClipboard::isOurs(QClipboard::Mode mode) const
{
    const QMimeData *current = QGuiApplication::clipboard()->mimeData(mode);
    return current && std::any_of(ours.cbegin(), ours.cend(), [current](const QPointer<QMimeData> &mine) {
               return mine == current;
           });
}

void SecretClipboard::empty(QClipboard::Mode mode)
{
    // An empty text rather than giving the selection up: a clipboard manager takes over a selection
    // that its owner gives up and would bring the password back from its history.
    QGuiApplication::clipboard()->setText(QString(), mode);
}

bool SecretClipboard::clearSelectionIfOurs()
{
    const bool ours = QGuiApplication::clipboard()->supportsSelection() && isOurs(QClipboard::Selection);
    if (ours)
        empty(QClipboard::Selection);
    return ours;
}

bool SecretClipboard::clearIfOurs()
{
    const bool ours = isOurs(QClipboard::Clipboard);
    if (ours)
        empty(QClipboard::Clipboard);
    clearSelectionIfOurs();
    return ours;
}

bool SecretClipboard::clearNow()
{
    const bool selection = clearSelectionIfOurs();
    const bool clipboard = clearIfOurs();
    stopCount();
    if (clipboard)
        emit cleared();
    return clipboard || selection;
}

void SecretClipboard::handleClipboardChanged(QClipboard::Mode mode)
{
    // Every copy of ours restarts the count: the copy buttons, and the result box's own Ctrl+C.
    // Another program's copy ends it: there is nothing of ours left to clear.
    if (mode != QClipboard::Clipboard)
        return;
    if (isOurs(mode)) {
        if (delay.count() > 0)
            startCount();
        emit copied();
        return;
    }
    if (delay.count() > 0)
        stopCount();
    // Our own clearing empties it, and so may a clipboard manager after it: that is no other copy.
    const QMimeData *now = QGuiApplication::clipboard()->mimeData(mode);
    if (now && !now->formats().isEmpty() && !(now->hasText() && now->text().isEmpty()))
        emit replaced();
}

void SecretClipboard::setClearDelay(std::chrono::milliseconds newDelay)
{
    delay = newDelay;
    if (delay.count() > 0 && isOurs(QClipboard::Clipboard))
        startCount(); // switched on with a password already on the clipboard
    else
        stopCount();
}

int SecretClipboard::secondsLeft() const
{
    if (!clearTimer.isActive())
        return 0;
    // Read on the second ticks, so rounded to the nearest; never 0 while still pending.
    return qMax(1, int((deadline.remainingTime() + 500) / 1000));
}

void SecretClipboard::startCount()
{
    deadline.setRemainingTime(delay);
    clearTimer.start(delay);
    tick.start();
    emit secondsLeftChanged(secondsLeft());
}

void SecretClipboard::stopCount()
{
    const bool wasCounting = clearTimer.isActive() || tick.isActive();
    clearTimer.stop();
    tick.stop();
    if (wasCounting)
        emit secondsLeftChanged(0);
}
