#pragma once
// Lets the GUI process its pending messages during a long pass. A pass asks on its own schedule (after
// every record, every tenth record of an import); the pump lets the event loop run only when at least
// the interval has gone by since it last did, so the pass's own work keeps most of the time.
#include <QElapsedTimer>
#include <cstdint>
#include <functional>

namespace vantrel {

class EventPump {
public:
    explicit EventPump(int intervalMs = 20);

    // Processes pending messages if the interval has passed since the last time; true when it did.
    // beforeRun, when given, runs just before the loop does (to show what a pass has to show).
    bool process(const std::function<void()> &beforeRun = {});
    // Processes pending messages now.
    void processNow();

    int intervalMs() const { return intervalMs_; }
    void setIntervalMs(int ms) { intervalMs_ = ms; }
    int64_t requests() const { return requests_; }   // calls of process()
    int64_t runs() const { return runs_; }           // times the event loop actually ran
    int64_t loopNanoseconds() const { return loopNs_; }   // time spent in the event loop

private:
    int intervalMs_;
    QElapsedTimer sinceLast_;
    int64_t requests_ = 0;
    int64_t runs_ = 0;
    int64_t loopNs_ = 0;
};

} // namespace vantrel
