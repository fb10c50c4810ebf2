#pragma once

#include "derive/siterecord.h"
#include "secure/secrettext.h"

#include <QObject>

#include <memory>

class LatestWorker;

// Makes a site's password on a worker thread, for the slow schemes: Argon2id (a1) takes about 0.1 s, an
// mpw user key about 0.2 s and lp2's PBKDF2 about 16 ms, which the GUI thread must never wait for. Only
// the result of the latest request is delivered; a cancelled or superseded request's result is dropped.
class StretchedMaker : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QString label;
        SecretText masterPassword; // its own copy, wiped when the job is done with it
        SiteRecord::Settings settings;
    };

    explicit StretchedMaker(QObject *parent = nullptr);

    // Replaces whatever was asked before.
    void start(const Request &request);
    // The pending result, if any, will not be delivered.
    void cancel();
    bool isWorking() const;
    // The mpw user keys made this session, which every job uses; shared, so that they outlive a job
    // still running at exit.
    std::shared_ptr<Spectre::UserKeyCache> userKeys() const { return keys; }

signals:
    void workingChanged(bool working);
    // The result of the latest request, on the GUI thread.
    void made(const Derivation::Result &result);
    // The latest request could not be worked on (LatestWorker::failed).
    void failed(const QString &reason);

private:
    LatestWorker *worker;
    std::shared_ptr<Spectre::UserKeyCache> keys = std::make_shared<Spectre::UserKeyCache>();
};
