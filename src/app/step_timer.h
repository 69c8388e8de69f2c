#pragma once

#include <QObject>
#include <chrono>
#include <functional>

// Arms a one-shot timer: once `delay` has passed, `step` runs on the event loop, unless `context`
// is gone by then. Nothing cancels it.
using StepTimer = std::function<void(std::chrono::milliseconds delay, Qt::TimerType type,
    QObject *context, std::function<void()> step)>;

// The event loop's own timers.
StepTimer eventLoopTimer();
