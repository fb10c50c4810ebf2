#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QDBusPendingCallWatcher;

// Hears the screen lock and sleep on D-Bus: the screen savers' ActiveChanged(true) on the session
// bus; logind's PrepareForSleep(true), and Lock or LockedHint on this login session, on the system
// bus. Unlocking and waking are heard as nothing. Nothing here blocks: this session's object is
// asked for without waiting, so a slow or missing bus never holds up the window.
class ScreenLockWatcher : public QObject
{
    Q_OBJECT

public:
    explicit ScreenLockWatcher(QObject *parent = nullptr);

    // What cannot be heard here, one sentence each; empty when everything can.
    QStringList unheard() const;

signals:
    void screenLocked();
    void sleeping();
    // unheard() changed: logind answered about this session.
    void unheardChanged();

private slots:
    void handleScreenSaverActive(bool active);
    void handlePrepareForSleep(bool start);
    void handleSessionLock();
    void handleSessionProperties(const QString &interface, const QVariantMap &changed,
                                 const QStringList &invalidated);

private:
    void findSession(bool bySessionId);
    void handleSessionFound(QDBusPendingCallWatcher *call, bool bySessionId);

    bool noThread = false; // Qt D-Bus could not have the thread it runs on
    bool sessionBus = false;
    bool systemBus = false;
    bool logindAnswered = false;
    bool logindPresent = false;
    bool sessionFound = false;
};
