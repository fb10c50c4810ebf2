#include "app/secret/unusedtimer.h"

#include <QCoreApplication>
#include <QEvent>

#include <ctime>

namespace {

// CLOCK_BOOTTIME goes on while the computer sleeps, which the monotonic clock behind QTimer does not:
// a window left for an hour of sleep has been unused for that hour.
std::chrono::milliseconds now()
{
    timespec time{};
    clock_gettime(CLOCK_BOOTTIME, &time);
    return std::chrono::seconds(time.tv_sec)
            + std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(time.tv_nsec));
}

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

} // namespace

UnusedTimer::UnusedTimer(QObject *parent) : QObject(parent)
{
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &UnusedTimer::check);
}

void UnusedTimer::setLength(std::chrono::milliseconds length)
{
    if ((wanted.count() > 0) != (length.count() > 0)) {
        if (length.count() > 0)
            QCoreApplication::instance()->installEventFilter(this);
        else
            QCoreApplication::instance()->removeEventFilter(this);
    }
    wanted = length;
    timer.stop();
    used();
}

void UnusedTimer::setBusy(bool isBusy)
{
    busy = isBusy;
    used();
}

void UnusedTimer::used()
{
    lastUse = now();
    if (wanted.count() > 0 && !timer.isActive())
        timer.start(wanted);
}

void UnusedTimer::check()
{
    if (wanted.count() <= 0)
        return;
    if (busy) {
        used();
        return;
    }
    const std::chrono::milliseconds idle = now() - lastUse;
    if (idle >= wanted)
        emit unused(); // the timer rests until the next use
    else
        timer.start(wanted - idle);
}

bool UnusedTimer::eventFilter(QObject *watched, QEvent *event)
{
    // Many times per event (it is sent up the widget tree): only the time is noted here.
    if (isInput(event->type()))
        used();
    return QObject::eventFilter(watched, event);
}
