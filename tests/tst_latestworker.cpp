#include "app/widgets/latestworker.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>

// What the worker did with each job: which ran, which result was delivered, which was disposed of.
struct Log
{
    std::atomic<int> ran[4] = {};
    int delivered[4] = {};
    std::atomic<int> disposed[4] = {};
};

class TestLatestWorker : public QObject
{
    Q_OBJECT

private slots:
    void onlyTheNewestResultArrivesAndEveryResultIsDisposed();
    void aResultPendingWhenTheWorkerGoesIsDisposed();
};

void TestLatestWorker::onlyTheNewestResultArrivesAndEveryResultIsDisposed()
{
    Log log;
    QSemaphore started;
    QSemaphore release;
    LatestWorker worker;
    QSignalSpy working(&worker, &LatestWorker::workingChanged);
    const auto start = [&](int id, bool hold) {
        worker.start(
                [&log, &started, &release, id, hold] {
                    if (hold) {
                        started.release();
                        release.acquire();
                    }
                    ++log.ran[id];
                    return id;
                },
                [&log](int &id) { ++log.delivered[id]; }, [&log](int &id) { ++log.disposed[id]; });
    };
    // Job 0 runs, held, while 1 and 2 queue behind it and 3 replaces them all.
    start(0, true);
    started.acquire();
    start(1, false);
    start(2, false);
    start(3, false);
    release.release();
    QTRY_COMPARE_WITH_TIMEOUT(log.delivered[3], 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(log.disposed[0].load(), 1, 10000);
    QCOMPARE(log.ran[0].load(), 1);
    QCOMPARE(log.ran[1].load(), 0); // skipped: out of date before its turn
    QCOMPARE(log.ran[2].load(), 0);
    QCOMPARE(log.delivered[0], 0); // ran, but a later start had come
    QCOMPARE(log.disposed[3].load(), 1);
    QCOMPARE(working.size(), 2); // on once, off once
    QVERIFY(!worker.isWorking());

    // A cancel drops a result that is being made; the worker takes new jobs afterwards.
    start(1, true);
    started.acquire();
    worker.cancel();
    QVERIFY(!worker.isWorking());
    release.release();
    QTRY_COMPARE_WITH_TIMEOUT(log.disposed[1].load(), 1, 10000);
    QCOMPARE(log.delivered[1], 0);
    start(2, false);
    QTRY_COMPARE_WITH_TIMEOUT(log.delivered[2], 1, 10000);
}

void TestLatestWorker::aResultPendingWhenTheWorkerGoesIsDisposed()
{
    Log log;
    {
        LatestWorker worker;
        worker.start([&log] { return ++log.ran[0], 0; }, [&log](int &id) { ++log.delivered[id]; },
                     [&log](int &id) { ++log.disposed[id]; });
        // The job has posted its result, which no event loop has handed on yet.
        while (log.ran[0] == 0)
            QTest::qSleep(5);
    }
    QCoreApplication::sendPostedEvents();
    QCOMPARE(log.delivered[0], 0);
    QCOMPARE(log.disposed[0].load(), 1);
}

QTEST_GUILESS_MAIN(TestLatestWorker)
#include "tst_latestworker.moc"
