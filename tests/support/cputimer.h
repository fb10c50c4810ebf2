#pragma once

#include <QtGlobal>

#include <ctime>

// The processor time this process has used since start(), in milliseconds, all its threads
// together. A bound on work (a hang, a step that grew quadratic) measured this way holds on a busy
// machine too, where the wall clock also counts the time that other programs had the processors.
class CpuTimer
{
public:
    CpuTimer() { start(); }
    void start() { began = now(); }
    qint64 elapsed() const { return (now() - began) / 1000000; }

private:
    static qint64 now()
    {
        timespec time{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
        return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
    }
    qint64 began = 0;
};
