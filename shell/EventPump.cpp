/*
 * Limits how often a long pass enters Qt's event loop, and counts and times the runs.
 */
#include "shell/EventPump.h"

#include <QCoreApplication>

namespace vantrel {

EventPump::EventPump(int intervalMs) : intervalMs_(intervalMs) {}

bool EventPump::process(const std::function<void()> &beforeRun)
{
    ++requests_;
    if (sinceLast_.isValid() && sinceLast_.elapsed() < intervalMs_)
        return false;
    if (beforeRun)
        beforeRun();
    processNow();
    return true;
}

void EventPump::processNow()
{
    ++runs_;
    QElapsedTimer inLoop;
    inLoop.start();
    QCoreApplication::processEvents();
    loopNs_ += inLoop.nsecsElapsed();
    // Restarted after the loop, so time spent on events does not count towards the interval.
    sinceLast_.start();
}

} // namespace vantrel
