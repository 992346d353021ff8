/*
 * Answers every question about the date through one replaceable pointer. The system clock stands
 * behind it until a FixedClock takes over, and nested fixed clocks must end in reverse order,
 * since each puts back the one it found.
 */
#include "base/Clock.h"

#include <ctime>

namespace vantrel {
namespace {

class SystemClock final : public Clock {
public:
    QDate today() const override
    {
        // The local date changes only at midnight: it is worked out again once a day.
        thread_local time_t validFrom = 1, validUntil = 0;
        thread_local QDate cached;
        const time_t now = std::time(nullptr);
        // The starting range, 1 to 0, is empty, so a thread's first call converts.
        if (now >= validFrom && now < validUntil)
            return cached;
        std::tm tm{};
        localtime_r(&now, &tm);
        cached = QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
        std::tm next = tm;
        // mktime carries an overlong day over: 31 January plus one becomes 1 February.
        next.tm_mday += 1;
        next.tm_hour = next.tm_min = next.tm_sec = 0;
        next.tm_isdst = -1;
        // A clock set back before this moment misses the range and is converted afresh.
        validFrom = now;
        validUntil = std::mktime(&next);
        return cached;
    }
};

const SystemClock systemClock;
const Clock *current = &systemClock;

} // namespace

const Clock &clock() { return *current; }

FixedClock::FixedClock(QDate day) : day_(day), previous_(current) { current = this; }

FixedClock::~FixedClock() { current = previous_; }

} // namespace vantrel
