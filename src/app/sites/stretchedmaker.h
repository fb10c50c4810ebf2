#pragma once

#include "derive/siterecord.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>

// Makes a site's password on a worker thread, for the stretched scheme: Argon2id takes about 0.1 s, which the
// GUI thread must never wait for. Only the result of the latest request is delivered; a cancelled or
// superseded request's result is dropped.
class StretchedMaker : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QString label;
        QString masterPassword;
        SiteRecord::Settings settings;
    };

    explicit StretchedMaker(QObject *parent = nullptr);
    ~StretchedMaker() override;

    // Replaces whatever was asked before.
    void start(const Request &request);
    // The pending result, if any, will not be delivered.
    void cancel();
    bool isWorking() const { return working; }

signals:
    void workingChanged(bool working);
    // The result of the latest request, on the GUI thread.
    void made(const Derivation::Result &result);

private:
    void deliver(quint64 job, const Derivation::Result &result);
    void setWorking(bool value);

    bool working = false;
    // Bumped by every start and cancel: an older job's result is dropped, and a job that has not
    // started yet is skipped.
    std::atomic<quint64> generation = 0;
    QThreadPool pool;
};
