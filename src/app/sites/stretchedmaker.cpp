#include "app/sites/stretchedmaker.h"

StretchedMaker::StretchedMaker(QObject *parent) : QObject(parent)
{
    // One at a time: each takes 64 MiB, and a queued job that is out of date is skipped.
    pool.setMaxThreadCount(1);
}

StretchedMaker::~StretchedMaker()
{
    // A running job posts its result to this object: it must end while the object is alive.
    ++generation;
    pool.clear();
    pool.waitForDone();
}

void StretchedMaker::start(const Request &request)
{
    const quint64 job = ++generation;
    setWorking(true);
    pool.start([this, job, request] {
        if (job != generation)
            return;
        Derivation::Result result
                = SiteRecord::derive(request.label, request.masterPassword, request.settings);
        QMetaObject::invokeMethod(
                this, [this, job, result] { deliver(job, result); }, Qt::QueuedConnection);
    });
}

void StretchedMaker::cancel()
{
    ++generation;
    setWorking(false);
}

void StretchedMaker::deliver(quint64 job, const Derivation::Result &result)
{
    if (job != generation)
        return;
    setWorking(false);
    emit made(result);
}

void StretchedMaker::setWorking(bool value)
{
    if (working == value)
        return;
    working = value;
    emit workingChanged(working);
}
