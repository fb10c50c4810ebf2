#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A dbus-daemon of the test's own, standing in for the session or the system bus: it allows every
// name and every message, and ends with this object.
class PrivateBus
{
public:
    PrivateBus() = default;
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;
    ~PrivateBus()
    {
        daemon.kill();
        daemon.waitForFinished();
    }

    // Starts the daemon; its address is then address().
    bool start()
    {
        const QString config = folder.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!folder.isValid() || !file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                  "<auth>EXTERNAL</auth><policy context=\"default\">"
                                  "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                           .arg(folder.path())
                           .toUtf8());
        file.close();
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                      QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        if (!daemon.waitForStarted())
            return false;
        while (!daemon.canReadLine() && daemon.waitForReadyRead(10000)) {
        }
        busAddress = QString::fromUtf8(daemon.readLine()).trimmed();
        return !busAddress.isEmpty();
    }
    QString address() const { return busAddress; }

private:
    QTemporaryDir folder;
    QProcess daemon;
    QString busAddress;
};
