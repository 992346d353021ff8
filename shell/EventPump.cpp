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
    QCoreApplication::processEvents();
    sinceLast_.start();
}

} // namespace vantrel
