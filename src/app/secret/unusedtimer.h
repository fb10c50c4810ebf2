#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

// Tells when no key, mouse or wheel event has reached any window of the application for a given
// time, counted from the last one, with the time the computer slept included. Work in progress
// (setBusy) counts as use. An application-wide event filter that only notes the time of each
// event: the one timer is armed again only when it runs out early.
class UnusedTimer : public QObject
{
    Q_OBJECT

public:
    explicit UnusedTimer(QObject *parent = nullptr);

    // Zero: never (the filter is removed). Counting starts again from now.
    void setLength(std::chrono::milliseconds length);
    std::chrono::milliseconds length() const { return wanted; }
    // While busy, time does not count; when the work ends, the count starts again.
    void setBusy(bool isBusy);
    // A use that is no input event; also checks again after the computer woke.
    void used();
    void check();

signals:
    // Once per stretch without use.
    void unused();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::chrono::milliseconds wanted{0};
    std::chrono::milliseconds lastUse{0};
    bool busy = false;
    QTimer timer;
};
