#include "app/secret/secretclipboard.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <memory>

namespace {

// The empty text left on the clipboard at exit. It tells when a reader has asked for it: a
// compositor or clipboard manager that keeps a copy of its own has then replaced the password.
class EmptyText : public QMimeData
{
public:
    explicit EmptyText(std::shared_ptr<bool> asked) : asked(std::move(asked)) { setText(QString()); }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        *asked = true;
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    std::shared_ptr<bool> asked;
};

} // namespace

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
    // While the event loop can still run: the clearing must leave the process before it ends.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &SecretClipboard::clearAtExit);
}

SecretClipboard::~SecretClipboard()
{
    // At exit: nothing of ours is left behind for a clipboard manager to keep. The window that
    // listens to the count is being destroyed too, so clearing must not report back.
    disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
    if (delay.count() > 0 && !clearedAtExit)
        clearIfOurs();
}

void SecretClipboard::clearAtExit()
{
    disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
    clearedAtExit = true;
    if (delay.count() <= 0)
        return;
    clearSelectionIfOurs();
    if (!isOurs(QClipboard::Clipboard))
        return;
    auto asked = std::make_shared<bool>(false);
    QGuiApplication::clipboard()->setMimeData(new EmptyText(asked), QClipboard::Clipboard);
    // Qt's Wayland clipboard reads the text itself while taking it (to offer it as UTF-8 too): only
    // a read after this one is a reader's.
    *asked = false;
    // The requests must leave before the connection closes, and a reader that keeps copies must
    // have had the empty text: X11 has a round trip for the first; for the second, and on Wayland
    // (Qt 6.4 offers no round trip there), events are processed until someone asked for the text,
    // for a second at most, which is all a desktop without such a reader waits. A compositor drops
    // whatever a client sent just before it hung up, so leaving sooner would leave the password.
    QGuiApplication::sync();
    QTimer bound; // wakes the wait below when nobody asks
    bound.setSingleShot(true);
    bound.setTimerType(Qt::PreciseTimer);
    bound.start(exitFlushBound);
    while (!*asked && bound.isActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents(); // the answer written out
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

QMimeData *SecretClipboard::ourCopy(QClipboard::Mode mode) const
{
    const QMimeData *current = QGuiApplication::clipboard()->mimeData(mode);
    if (!current)
        return nullptr;
    const auto mine = std::find_if(ours.cbegin(), ours.cend(),
                                   [current](const QPointer<QMimeData> &copy) { return copy == current; });
    return mine == ours.cend() ? nullptr : mine->data();
}

bool SecretClipboard::isOurs(QClipboard::Mode mode) const
{
    return ourCopy(mode) != nullptr;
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
    // Every new copy of ours restarts the count: the copy buttons, and the result box's own Ctrl+C;
    // the same copy offered again keeps it. Another program's copy ends it: there is nothing of ours
    // left to clear.
    if (mode != QClipboard::Clipboard)
        return;
    if (QMimeData *copy = ourCopy(mode)) {
        if (copy == reported)
            return;
        reported = copy;
        if (delay.count() > 0)
            startCount();
        emit copied();
        return;
    }
    reported = nullptr;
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
