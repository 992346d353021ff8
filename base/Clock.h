#pragma once
// The one source of "today": the local date of the system's clock, or the day a test fixes. Every
// reader of the date asks clock(); a test puts a FixedClock in force for its lifetime.
#include <QDate>

namespace vantrel {

class Clock {
public:
    virtual ~Clock() = default;
    // Today's date in the local time zone; cheap enough to ask once per record.
    virtual QDate today() const = 0;
};

// The clock in force; the system's clock unless a FixedClock is.
const Clock &clock();

// A clock that always says the same day; in force from its construction to its destruction (the clock
// it replaced comes back).
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDate day);
    ~FixedClock() override;
    FixedClock(const FixedClock &) = delete;
    FixedClock &operator=(const FixedClock &) = delete;
    QDate today() const override { return day_; }
    void setDay(QDate day) { day_ = day; }

private:
    QDate day_;
    const Clock *previous_;
};

} // namespace vantrel
