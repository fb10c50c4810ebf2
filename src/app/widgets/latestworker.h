#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

// Runs slow work off the GUI thread where only the newest answer matters: each start() replaces what
// was asked before, a result that is out of date when it arrives is dropped, and a queued job that is
// out of date is skipped without running. One job at a time: each may take much memory. A job that
// cannot run (no thread can be started for it, or it runs out of memory) ends in failed(), never in a
// wait without end.
class LatestWorker : public QObject
{
    Q_OBJECT

public:
    explicit LatestWorker(QObject *parent = nullptr);
    // Waits for a running job, which posts its result to this object.
    ~LatestWorker() override;
    LatestWorker(const LatestWorker &) = delete;
    LatestWorker &operator=(const LatestWorker &) = delete;

    // job() runs on the worker thread; deliver(result) on this object's thread, only while no later
    // start() or cancel() came. dispose(result) runs once the result is done with, delivered or
    // dropped: where it holds a secret, the place to wipe it.
    template<class Job, class Deliver, class Dispose = void (*)(std::invoke_result_t<Job &> &)>
    void start(
            Job job, Deliver deliver, Dispose dispose = [](std::invoke_result_t<Job &> &) {})
    {
        using Result = std::invoke_result_t<Job &>;
        post([job = std::move(job), deliver = std::move(deliver), dispose = std::move(dispose)]() mutable {
            const std::shared_ptr<Result> result(new Result(job()), [dispose](Result *done) {
                dispose(*done);
                delete done;
            });
            return std::function<void()>([result, deliver] { deliver(*result); });
        });
    }
    // The pending result, if any, will not be delivered, and a job not yet begun is dropped.
    void cancel();
    bool isWorking() const { return working; }

signals:
    // On when a job is asked for, off when its result is delivered or it is cancelled.
    void workingChanged(bool working);
    // The latest job could not be done; reason says why, in the system's words ("Resource temporarily
    // unavailable"). Working is off by then.
    void failed(const QString &reason);

private:
    void post(std::function<std::function<void()>()> job);
    void runJobs();
    // On this object's thread, unless a later start() or cancel() came since ticket.
    void finish(quint64 ticket, const std::function<void()> &delivery, const QString &problem);
    void setWorking(bool value);

    bool working = false;
    // Bumped by every start and cancel: the ticket a job was given tells whether it is still the latest.
    std::atomic<quint64> generation = 0;
    // The thread is started for the first job and waits for the next until this object goes. A
    // std::thread, not a pool, since only it says when it cannot be started.
    std::mutex mutex;
    std::condition_variable wake;
    std::function<void()> next; // the newest job not yet begun; older ones are dropped unrun
    bool stopping = false;
    std::thread thread;
};
