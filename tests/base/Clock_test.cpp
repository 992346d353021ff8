/*
 * Checks that the clock in force reports the system's local date by default, and that a FixedClock
 * takes its place while it lives, can be nested, and gives way to the previous one when destroyed.
 */
#include "base/Clock.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(Clock, SystemClockSaysTheLocalDate)
{
    const QDate before = QDate::currentDate();
    const QDate got = clock().today();
    // Midnight may pass between the two readings, so the next day is accepted too.
    EXPECT_TRUE(got == before || got == before.addDays(1)) << got.toString().toStdString();
}

TEST(Clock, FixedClockIsInForceForItsLifetime)
{
    const QDate system = clock().today();
    {
        const FixedClock outer(QDate(1998, 3, 15));
        EXPECT_EQ(clock().today(), QDate(1998, 3, 15));
        {
            FixedClock inner(QDate(2026, 12, 24));
            EXPECT_EQ(clock().today(), QDate(2026, 12, 24));
            inner.setDay(QDate(2027, 1, 1));
            EXPECT_EQ(clock().today(), QDate(2027, 1, 1));
        }
        EXPECT_EQ(clock().today(), QDate(1998, 3, 15));
    }
    const QDate after = clock().today();
    EXPECT_TRUE(after == system || after == system.addDays(1));
}

} // namespace
} // namespace vantrel
