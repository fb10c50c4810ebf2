#pragma once

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>

// Runs slow work off the GUI thread where only the newest answer matters: each start() replaces what
// was asked before, a result that is out of date when it arrives is dropped, and a queued job that is
// out of date is skipped without running. One job at a time: each may take much memory.
class LatestWorker : public QObject
{
    Q_OBJECT

public:
    explicit LatestWorker(QObject *parent = nullptr);
    // Waits for a running job, which posts its result to this object.
    ~LatestWorker() override;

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
    // The pending result, if any, will not be delivered.
    void cancel();
    bool isWorking() const { return working; }

signals:
    // On when a job is asked for, off when its result is delivered or it is cancelled.
    void workingChanged(bool working);

private:
    void post(std::function<std::function<void()>()> job);
    void setWorking(bool value);

    bool working = false;
    // Bumped by every start and cancel: the ticket a job was given tells whether it is still the latest.
    std::atomic<quint64> generation = 0;
    QThreadPool pool;
};
