#include "step_timer.h"

#include <QTimer>

// Hands the step to Qt's single-shot timer, which drops it if the context dies first.
StepTimer eventLoopTimer()
{
    return [](std::chrono::milliseconds delay, Qt::TimerType type, QObject *context,
               std::function<void()> step) {
        QTimer::singleShot(delay, type, context, std::move(step));
    };
}
