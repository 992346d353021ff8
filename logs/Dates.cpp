/*
 * Converts between calendar dates, day counts, weekdays, week numbers and month/day/year text. The
 * day count is the common ground: daysFromCivil computes it, fromDateValue inverts it, weekdays
 * derive from it and parseMdy ends in it. parseMdy checks its date with isValidDate, while
 * toDateValue and the functions built on it take the date as given.
 */
#include "logs/Dates.h"

#include <algorithm>
#include <cstdio>

namespace vantrel {

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int year, int month)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

bool isValidDate(int year, int month, int day)
{
    // A month outside 1..12 has 0 days, so the day test rejects it too.
    return year >= 1 && year <= 9999 && day >= 1 && day <= daysInMonth(year, month);
}

int dayOfYear(const CivilDate &d)
{
    int n = d.day;
    for (int m = 1; m < d.month; ++m)
        n += daysInMonth(d.year, m);
    return n;
}

// Days from 1970-01-01 (H. Hinnant's civil calendar algorithms).
static int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, which puts the leap day last. 1 January 1970 becomes year
    // 1969, era 4, year of era 369, day 306 and day of era 135080, and 4 * 146097 + 135080 -
    // 719468 gives 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

static constexpr int64_t kEpochOffset = 25569;   // day value of 1970-01-01

int64_t toDateValue(const CivilDate &d) { return daysFromCivil(d.year, unsigned(d.month), unsigned(d.day)) + kEpochOffset; }

CivilDate fromDateValue(int64_t value)
{
    int64_t z = value - kEpochOffset + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return CivilDate{int(y + (m <= 2)), int(m), int(d)};
}

int weekdaySunday0(const CivilDate &date)
{
    // Day value 0 (30 December 1899) was a Saturday.
    int64_t w = (toDateValue(date) + 6) % 7;
    // The remainder keeps the sign of the dividend, so day values below -6 need the correction.
    // Value 25569 gives 25575 % 7 = 4, a Thursday.
    return int(w < 0 ? w + 7 : w);
}

int weekNumber(const CivilDate &date)
{
    const int d = dayOfYear(date);
    const int jan1 = weekdaySunday0(CivilDate{date.year, 1, 1});
    const int w = jan1 == 0 ? 7 : jan1;   // Monday 1 .. Sunday 7
    const int c = 9 - w;                  // day of the year of the first Monday after 1 January
    // When 1 January falls on Monday to Thursday, the days before the first later Monday are week
    // 1, otherwise week 0. 1 January 1996 was a Monday: c is 8, so 7 January is in week 1 and 8
    // January in week 2. In 2023 it was a Sunday: c is 2, so 1 January is in week 0.
    if (c >= 5)
        return d < c ? 1 : (d - c) / 7 + 2;
    return d < c ? 0 : (d - c) / 7 + 1;
}

CivilDate oneMonthBack(const CivilDate &date)
{
    CivilDate back{date.year, date.month - 1, date.day};
    if (back.month < 1) {
        back.month = 12;
        --back.year;
    }
    back.day = std::min(back.day, daysInMonth(back.year, back.month));
    return back;
}

int expandTwoDigitYear(int yy) { return yy >= 70 ? 1900 + yy : 2000 + yy; }

std::optional<int64_t> parseMdy(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    int parts[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int k = 0;
    for (char c : text) {
        if (c == '/') {
            if (++k > 2)
                return std::nullopt;
        } else if (c >= '0' && c <= '9') {
            // The limit of four digits keeps the part from overflowing. The digit count, not the
            // value, later tells the year "96" from "0096".
            if (++digits[k] > 4)
                return std::nullopt;
            parts[k] = parts[k] * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    if (k != 2 || digits[0] < 1 || digits[0] > 2 || digits[1] < 1 || digits[1] > 2)
        return std::nullopt;
    int year;
    if (digits[2] == 2)
        year = expandTwoDigitYear(parts[2]);
    else if (digits[2] == 4)
        year = parts[2];
    else
        return std::nullopt;
    if (!isValidDate(year, parts[0], parts[1]))
        return std::nullopt;
    return toDateValue(CivilDate{year, parts[0], parts[1]});
}

std::string formatMdy(const CivilDate &d)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", d.month % 100, d.day % 100, ((d.year % 100) + 100) % 100);
    return buf;
}

} // namespace vantrel
