/*
 * Subscribes to D-Bus signals on the session and system buses and turns them into screenLocked()
 * and sleeping(). The constructor makes the fixed subscriptions at once, but the login session's
 * object path has to be asked of logind first, so the session's own signals are connected only
 * when that reply arrives. The flags set along the way are what unheard() reads to say which
 * sources are missing, and unheardChanged() tells when the reply has settled them.
 */
#include "app/secret/screenlockwatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <system_error>
#include <thread>

#include <unistd.h>

namespace {

const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");

// The screen savers whose ActiveChanged says the screen is locked (or blanked, which locks it).
struct ScreenSaver
{
    const char *service;
    const char *path;
};
constexpr ScreenSaver screenSavers[]{
        {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
        {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"},
        {"org.xfce.ScreenSaver", "/org/xfce/ScreenSaver"},
};

// Qt D-Bus runs on a thread of its own and waits for it without end when it cannot be started (a
// process limit): the window would hang at start. So a thread is tried first.
bool threadsCanStart()
{
    try {
        // A thread that cannot be started throws std::system_error from the constructor. The join
        // is required: destroying a std::thread that is still joinable ends the program.
        std::thread([] {}).join();
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

} // namespace

ScreenLockWatcher::ScreenLockWatcher(QObject *parent) : QObject(parent)
{
    // This has to come before the first use of QDBusConnection. On failure both bus flags stay
    // false, which is why unheard() looks at noThread before them.
    noThread = !threadsCanStart();
    if (noThread)
        return;
    // Each signal is heard only from the owner of its service name, so another program on the bus
    // cannot pose as the screen saver or logind.
    QDBusConnection session = QDBusConnection::sessionBus();
    sessionBus = session.isConnected();
    if (sessionBus) {
        for (const ScreenSaver &saver : screenSavers) {
            const QString service = QLatin1String(saver.service);
            // The service name is passed a second time as the interface, so an entry added to the
            // table must use one name for both. SLOT() is matched as text at run time: renaming a
            // handler without changing it here still compiles, but the signal is no longer
            // delivered.
            session.connect(service, QLatin1String(saver.path), service, QStringLiteral("ActiveChanged"),
                            this, SLOT(handleScreenSaverActive(bool)));
        }
    }

    QDBusConnection system = QDBusConnection::systemBus();
    systemBus = system.isConnected();
    if (systemBus) {
        system.connect(login1, login1Path, managerInterface, QStringLiteral("PrepareForSleep"), this,
                       SLOT(handlePrepareForSleep(bool)));
        // With the variable unset or empty there is no id to ask for, and the lookup goes by
        // process id straight away.
        findSession(!qEnvironmentVariableIsEmpty("XDG_SESSION_ID"));
    }
}

// Until logind has answered, its part counts as not missing, so a caller that asks early has to
// ask again on unheardChanged(). The system bus adds one sentence at most, the broadest that
// applies.
QStringList ScreenLockWatcher::unheard() const
{
    QStringList missing;
    if (noThread)
        return {tr("Screen locks and sleep cannot be heard: the system gave Morlix no thread for the "
                   "buses.")};
    if (!sessionBus)
        missing << tr("Screen savers cannot be heard: there is no session bus.");
    if (!systemBus)
        missing << tr("Sleep and the session's lock cannot be heard: there is no system bus.");
    else if (logindAnswered && !logindPresent)
        missing << tr("Sleep and the session's lock cannot be heard: there is no logind.");
    else if (logindAnswered && !sessionFound)
        missing << tr("The session's lock cannot be heard: logind does not know this session.");
    return missing;
}

void ScreenLockWatcher::findSession(bool bySessionId)
{
    QDBusMessage call = QDBusMessage::createMethodCall(login1, login1Path, managerInterface,
                                                       bySessionId ? QStringLiteral("GetSession")
                                                                   : QStringLiteral("GetSessionByPID"));
    if (bySessionId)
        call << qEnvironmentVariable("XDG_SESSION_ID");
    else
        call << quint32(getpid());
    // As a child of this object, the watcher goes with it if the reply is still pending, and the
    // handler is then not called.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, bySessionId](QDBusPendingCallWatcher *finished) {
                handleSessionFound(finished, bySessionId);
            });
}

void ScreenLockWatcher::handleSessionFound(QDBusPendingCallWatcher *call, bool bySessionId)
{
    // Deleted later because the watcher is still emitting the signal that led here.
    call->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *call;
    if (reply.isError()) {
        // A session id that logind does not know (a nested or stale one): try this process's own.
        if (bySessionId && reply.error().type() != QDBusError::ServiceUnknown) {
            // The retry passes false, so a second failure falls through to the flags below and
            // cannot loop. ServiceUnknown is not retried, as the other lookup would ask the same
            // absent service.
            findSession(false);
            return;
        }
        logindAnswered = true;
        // Any error but ServiceUnknown counts as logind being there without knowing the session,
        // since sessionFound stays false.
        logindPresent = reply.error().type() != QDBusError::ServiceUnknown;
        emit unheardChanged();
        return;
    }
    const QString path = reply.value().path();
    QDBusConnection system = QDBusConnection::systemBus();
    // Subscribing on the path from the reply limits these signals to this session; another user's
    // lock is not heard.
    system.connect(login1, path, sessionInterface, QStringLiteral("Lock"), this, SLOT(handleSessionLock()));
    system.connect(login1, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                   QStringLiteral("PropertiesChanged"), this,
                   SLOT(handleSessionProperties(QString, QVariantMap, QStringList)));
    logindAnswered = logindPresent = sessionFound = true;
    emit unheardChanged();
}

void ScreenLockWatcher::handleScreenSaverActive(bool active)
{
    if (active)
        emit screenLocked();
}

void ScreenLockWatcher::handlePrepareForSleep(bool start)
{
    if (start)
        emit sleeping();
}

void ScreenLockWatcher::handleSessionLock()
{
    emit screenLocked();
}

void ScreenLockWatcher::handleSessionProperties(const QString &interface, const QVariantMap &changed,
                                                const QStringList &)
{
    // A change that does not mention LockedHint yields an invalid QVariant, which reads as false.
    // One lock may come through here, through Lock and through a screen saver, so screenLocked()
    // can be emitted more than once for it.
    if (interface == sessionInterface && changed.value(QStringLiteral("LockedHint")).toBool())
        emit screenLocked();
}
