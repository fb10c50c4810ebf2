/*
 * Runs jobs one at a time on a single thread and hands each outcome back through the event loop.
 * post() puts a job in `next`, replacing one still waiting; runJobs() takes it out and runs it
 * unlocked; a queued call then brings the outcome to finish() on this object's thread. The mutex
 * guards `next` and `stopping`, while the atomic `generation` is compared without it to drop
 * outdated work.
 */
#include "app/widgets/latestworker.h"

#include <new>
#include <system_error>

LatestWorker::LatestWorker(QObject *parent) : QObject(parent) { }

LatestWorker::~LatestWorker()
{
    ++generation;
    {
        const std::lock_guard lock(mutex);
        // Set under the mutex: otherwise the worker could test the condition, miss the
        // notification and then sleep, and join() would wait for ever.
        stopping = true;
        next = nullptr;
    }
    wake.notify_one();
    if (thread.joinable())
        thread.join();
}

void LatestWorker::post(std::function<std::function<void()>()> job)
{
    const quint64 ticket = ++generation;
    setWorking(true);
    {
        const std::lock_guard lock(mutex);
        next = [this, ticket, job = std::move(job)] {
            if (ticket != generation)
                return;
            std::function<void()> delivery;
            QString problem;
            try {
                delivery = job();
            } catch (const std::bad_alloc &) {
                problem = QStringLiteral("not enough memory");
            }
            QMetaObject::invokeMethod(
                    this, [this, ticket, delivery, problem] { finish(ticket, delivery, problem); },
                    Qt::QueuedConnection);
        };
    }
    if (!thread.joinable()) {
        try {
            thread = std::thread([this] { runJobs(); });
        } catch (const std::system_error &error) {
            {
                const std::lock_guard lock(mutex);
                next = nullptr;
            }
            // Queued like a result, so that the caller's start() returns before anyone hears of it.
            const QString reason = QString::fromLocal8Bit(error.code().message());
            QMetaObject::invokeMethod(
                    this, [this, ticket, reason] { finish(ticket, {}, reason); }, Qt::QueuedConnection);
            return;
        }
    }
    wake.notify_one();
}

void LatestWorker::runJobs()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || next; });
            if (stopping)
                return;
            job = std::move(next);
            // A moved-from std::function may still test as set, which would wake the loop again
            // for a job already taken.
            next = nullptr;
        }
        job();
    }
}

void LatestWorker::finish(quint64 ticket, const std::function<void()> &delivery, const QString &problem)
{
    if (ticket != generation)
        return;
    // Working goes off before the delivery, so that a start() made inside deliver() leaves it on.
    setWorking(false);
    if (delivery)
        delivery();
    else
        emit failed(problem);
}

void LatestWorker::cancel()
{
    ++generation;
    {
        const std::lock_guard lock(mutex);
        next = nullptr;
    }
    setWorking(false);
}

void LatestWorker::setWorking(bool value)
{
    if (working == value)
        return;
    working = value;
    emit workingChanged(working);
}
