#pragma once
// Calendar rules shared by the import, the filter language, the query engine and the filter page.
// A date value is a count of days, day 0 being 30 December 1899 (so 1 January 1900 is day 2).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

struct CivilDate {
    int year = 0;
    int month = 0;   // 1..12
    int day = 0;     // 1..31
    friend bool operator==(const CivilDate &, const CivilDate &) = default;
};

bool isLeapYear(int year);              // Gregorian rule
int daysInMonth(int year, int month);   // 0 for a month outside 1..12
bool isValidDate(int year, int month, int day);
int dayOfYear(const CivilDate &date);   // 1 for 1 January

int64_t toDateValue(const CivilDate &date);   // days since 30 December 1899 (proleptic Gregorian)
CivilDate fromDateValue(int64_t value);

// 0 for Sunday .. 6 for Saturday.
int weekdaySunday0(const CivilDate &date);
// Week number, weeks beginning on Monday: 0 or 1 up to at most 53, within the year of the date.
int weekNumber(const CivilDate &date);

// The same day one month back; the last day of that month when it is shorter (31 March gives the last
// day of February); in January, the same day of December of the year before.
CivilDate oneMonthBack(const CivilDate &date);

// Two-digit years: 70..99 are 1970..1999, 00..69 are 2000..2069.
int expandTwoDigitYear(int twoDigits);

// The date a text in month/day/year order denotes: month, day and year as decimal digits (one or two
// for month and day; two for the year, expanded as above, or four) separated by "/", with blanks
// around the text allowed. Anything else, or a date that does not exist, gives no value.
std::optional<int64_t> parseMdy(std::string_view text);

// "MM/DD/YY" of a date.
std::string formatMdy(const CivilDate &date);

} // namespace vantrel
