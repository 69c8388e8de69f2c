// The mean time of a piece of work that the benchmarks repeat, in the benchmarks' own processes.
#pragma once

#include <QElapsedTimer>
#include <functional>

struct MeanTime {
    double milliseconds;
    qint64 runs;
};

// Repeats `work` until at least 300 ms have passed, so that a short piece of work is timed over
// many runs and the clock's resolution does not count.
inline MeanTime meanTime(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    qint64 runs = 0;
    while (timer.nsecsElapsed() < 300'000'000) {
        work();
        ++runs;
    }
    return { double(timer.nsecsElapsed()) / 1e6 / double(runs), runs };
}
