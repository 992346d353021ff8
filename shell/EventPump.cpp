#include "shell/EventPump.h"

#include <QCoreApplication>

namespace vantrel {

EventPump::EventPump(int intervalMs) : intervalMs_(intervalMs) {}

bool EventPump::process()
{
    ++requests_;
    if (sinceLast_.isValid() && sinceLast_.elapsed() < intervalMs_)
        return false;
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
    sinceLast_.start();
}

} // namespace vantrel
