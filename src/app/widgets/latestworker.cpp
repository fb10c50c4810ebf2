#include "app/widgets/latestworker.h"

LatestWorker::LatestWorker(QObject *parent) : QObject(parent)
{
    pool.setMaxThreadCount(1);
}

LatestWorker::~LatestWorker()
{
    ++generation;
    pool.clear();
    pool.waitForDone();
}

void LatestWorker::post(std::function<std::function<void()>()> job)
{
    const quint64 ticket = ++generation;
    setWorking(true);
    pool.start([this, ticket, job = std::move(job)] {
        if (ticket != generation)
            return;
        const std::function<void()> delivery = job();
        QMetaObject::invokeMethod(
                this,
                [this, ticket, delivery] {
                    if (ticket != generation)
                        return;
                    setWorking(false);
                    delivery();
                },
                Qt::QueuedConnection);
    });
}

void LatestWorker::cancel()
{
    ++generation;
    setWorking(false);
}

void LatestWorker::setWorking(bool value)
{
    if (working == value)
        return;
    working = value;
    emit workingChanged(working);
}
