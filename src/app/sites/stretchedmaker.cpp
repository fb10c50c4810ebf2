/*
 * Derives a site's password in a job given to LatestWorker, then emits made with the result; a
 * result's password is wiped by the third function.
 */
#include "app/sites/stretchedmaker.h"

#include "app/widgets/latestworker.h"
#include "secure/wipe.h"

StretchedMaker::StretchedMaker(QObject *parent) : QObject(parent), worker(new LatestWorker(this))
{
    connect(worker, &LatestWorker::workingChanged, this, &StretchedMaker::workingChanged);
    connect(worker, &LatestWorker::failed, this, &StretchedMaker::failed);
}

void StretchedMaker::start(const Request &request)
{
    // The job captures copies, not this: its own shared pointer keeps the cache behind keys.get()
    // alive until derive returns.
    worker->start(
            [request, keys = keys] {
                return SiteRecord::derive(request.label, request.masterPassword.text(), request.settings,
                                          keys.get());
            },
            [this](const Derivation::Result &result) { emit made(result); },
            [](Derivation::Result &result) { wipe(result.password); });
}

void StretchedMaker::cancel()
{
    worker->cancel();
}

bool StretchedMaker::isWorking() const
{
    return worker->isWorking();
}
