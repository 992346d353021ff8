#pragma once
// Comparison of two log table values by the kind of the field they come from, and the value rules the
// query engine shares: the folding of letters, whole numbers, table dates, times of day, weekdays.
//
// Kinds by field index: text (Domain, User, Password, Command, Directory, File, Protocol, DomExt), date
// (Date), time of day (Time), whole number (Code, Bytes, Month, Week, Hour), weekday (DayOfWeek); any
// other index compares every pair as equal.
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/Ascii.h"

namespace vantrel {

enum class ValueKind { Text, Date, Time, Number, Weekday, None };

// The kind of comparison of a log table field index.
ValueKind valueKindOf(int fieldIndex);


// A whole number: leading blanks, an optional sign, one or more decimal digits and nothing after them
// (no hexadecimal, no trailing text). Values beyond the 64-bit range do not read.
std::optional<int64_t> parseWholeNumber(std::string_view text);

// A table date "MM/DD/YY": at least 8 characters, characters 1, 2, 4, 5, 7 and 8 digits (3 and 6 may be
// anything, characters after the eighth are ignored), forming a calendar date; two-digit years 70-99 are
// 1970-1999 and 00-69 are 2000-2069. The day value (days since 30 December 1899) or nothing.
std::optional<int64_t> parseTableDate(std::string_view text);

// A time of day "HH:MM:SS" followed by anything (the zone): characters 1-2, 4-5 and 7-8 each read as a
// whole number, an hour 0-23 and a minute and second 0-59. Seconds since midnight or nothing.
std::optional<int> parseTimeOfDay(std::string_view text);

// 0 for "Sunday" .. 6 for "Saturday", letter case counting; any other text gives 0.
int DayToInt(std::string_view name);

// Negative when a comes before b, 0 when they count as equal, positive when a comes after b. Text
// gives the deciding difference; the other kinds give exactly -1, 0 or 1. A value that does not
// convert under its kind makes the pair equal.
int CompareItems(int fieldIndex, std::string_view a, std::string_view b);

} // namespace vantrel
