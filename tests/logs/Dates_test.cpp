/*
 * Checks calendar arithmetic in three ways: against fixed known values, by round trips, and
 * against the C library's calendar. Day numbers go through toDateValue and fromDateValue, which
 * must undo each other. Week numbers are compared with a separately written formula. Text parsing
 * runs from a table whose cases name either a date or no result. The tests share no state, so
 * their order does not matter.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "logs/Dates.h"

using namespace vantrel;

TEST(Dates, DateValuesCountFrom30December1899)
{
    EXPECT_EQ(toDateValue({1899, 12, 30}), 0);
    EXPECT_EQ(toDateValue({1900, 1, 1}), 2);
    EXPECT_EQ(toDateValue({2000, 10, 10}), 36809);
    // The sweep starts below zero so that days before 30 December 1899 are converted too. A step
    // of 37 keeps it short while still landing on varied days and months.
    for (int64_t v = -1000; v < 100000; v += 37)
        EXPECT_EQ(toDateValue(fromDateValue(v)), v);
}

// The week number and weekday, swept over many years against the C library's calendar (tm_wday and
// tm_yday of timegm) and the rule written out independently.
TEST(Dates, WeekNumberAndWeekdayAgreeWithTheCLibraryOverManyYears)
{
    for (int year = 1971; year <= 2060; ++year) {
        std::tm jan1{};
        jan1.tm_year = year - 1900;
        jan1.tm_mday = 1;
        // timegm and gmtime both work in UTC, so the local time zone cannot shift a date by a day.
        time_t t = timegm(&jan1);
        std::tm j = *gmtime(&t);
        const int w = j.tm_wday == 0 ? 7 : j.tm_wday;
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= daysInMonth(year, m); ++d) {
                std::tm tm{};
                tm.tm_year = year - 1900;
                tm.tm_mon = m - 1;
                tm.tm_mday = d;
                time_t tt = timegm(&tm);
                std::tm r = *gmtime(&tt);
                ASSERT_EQ(weekdaySunday0({year, m, d}), r.tm_wday) << year << "-" << m << "-" << d;
                const int doy = r.tm_yday + 1;
                // Day of the year on which the second counted week begins if w <= 4, otherwise the
                // first. For 2001, w is 1 and this is 8, so day 365 gives (365 - 8) / 7 + 2 = 53.
                // For 1999, w is 5 and this is 4, so 1 January gives 0 and 4 January gives 1.
                const int firstMonday = 9 - w;
                int expected = w <= 4 ? (doy < firstMonday ? 1 : (doy - firstMonday) / 7 + 2)
                                      : (doy < firstMonday ? 0 : (doy - firstMonday) / 7 + 1);
                ASSERT_EQ(weekNumber({year, m, d}), expected) << year << "-" << m << "-" << d;
            }
    }
}

TEST(Dates, KnownWeeks)
{
    EXPECT_EQ(weekNumber({1999, 1, 1}), 0);
    EXPECT_EQ(weekdaySunday0({1999, 1, 1}), 5);
    EXPECT_EQ(weekNumber({1999, 1, 4}), 1);
    EXPECT_EQ(weekNumber({2001, 12, 31}), 53);
    EXPECT_EQ(weekNumber({2001, 1, 1}), 1);
    EXPECT_EQ(weekNumber({2000, 10, 10}), 41);
}

struct MdyCase {
    const char *name;
    const char *text;
    std::optional<CivilDate> date;
};

class ParseMdy : public testing::TestWithParam<MdyCase> {};

TEST_P(ParseMdy, ReadsMonthDayYear)
{
    auto v = parseMdy(GetParam().text);
    // Must be an ASSERT: the comparison below dereferences the expected date, which is empty in
    // the rejected cases.
    ASSERT_EQ(v.has_value(), GetParam().date.has_value());
    if (v) {
        EXPECT_EQ(fromDateValue(*v), *GetParam().date);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseMdy, testing::Values(
    MdyCase{"TableDate", "10/10/00", CivilDate{2000, 10, 10}},
    MdyCase{"Year99Is1999", "12/31/99", CivilDate{1999, 12, 31}},
    MdyCase{"Year70Is1970", "01/01/70", CivilDate{1970, 1, 1}},
    MdyCase{"Year69Is2069", "01/01/69", CivilDate{2069, 1, 1}},
    MdyCase{"FourDigitYear", "3/9/2026", CivilDate{2026, 3, 9}},
    MdyCase{"Blanks", " 03/09/26 ", CivilDate{2026, 3, 9}},
    MdyCase{"MaskBlanks", "__/__/__", std::nullopt},
    MdyCase{"Empty", "", std::nullopt},
    MdyCase{"NoSuchDay", "02/29/01", std::nullopt},
    MdyCase{"LeapDay", "02/29/00", CivilDate{2000, 2, 29}},
    MdyCase{"ThreeDigitYear", "01/01/100", std::nullopt},
    MdyCase{"TrailingText", "01/01/00x", std::nullopt},
    MdyCase{"MonthThirteen", "13/01/00", std::nullopt}),
    [](const testing::TestParamInfo<MdyCase> &i) { return std::string(i.param.name); });

TEST(Dates, OneMonthBackKeepsTheDayOrTakesTheLastDayOfTheMonth)
{
    EXPECT_EQ(oneMonthBack({2024, 3, 31}), (CivilDate{2024, 2, 29}));
    EXPECT_EQ(oneMonthBack({2023, 3, 31}), (CivilDate{2023, 2, 28}));
    EXPECT_EQ(oneMonthBack({2026, 1, 15}), (CivilDate{2025, 12, 15}));
    EXPECT_EQ(oneMonthBack({2026, 3, 10}), (CivilDate{2026, 2, 10}));
}
