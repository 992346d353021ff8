#pragma once
// One line of a CLOG file (common log format: client host, identity, user, bracketed date and time with
// zone, quoted request line, status code, byte count) turned into the 16 fields of a log record.
//
// The line is cut at fixed separator characters and fixed positions, without checking its shape: a line
// in another layout gives shifted or empty fields. Only a date that does not convert is an error
// (ConversionError, with the conversion's message); nothing is stored for such a line.
#include <array>
#include <string_view>

#include "base/Errors.h"
#include "logs/LogFields.h"

namespace vantrel {

class LogTable;

// The month number of a three-letter English month name, compared with case ("Jan" .. "Dec" give
// 1 .. 12); any other text gives 1.
int MonthToInt(std::string_view name);

// "01" .. "12" for 1 .. 12; "01" for any other number.
std::string_view IntToMonth(int month);

// Weekday names, index 0 (Sunday) to 6 (Saturday).
inline constexpr std::array<std::string_view, 7> kWeekdayNames{
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The fields of one parsed line. The taken fields are views into the line, the derived ones views into
// the record's own small buffer (or into static texts), so a record is valid only while its line is and
// cannot be copied. Values are as the line gives them; the table cuts them to their fields' room. DomExt
// is already cut to its field's width.
class ClogRecord {
public:
    ClogRecord() = default;
    ClogRecord(const ClogRecord &) = delete;
    ClogRecord &operator=(const ClogRecord &) = delete;

    std::array<std::string_view, kFieldCount> fields{};
    std::string_view operator[](int index) const { return fields[size_t(index)]; }

private:
    friend void parseClogLine(std::string_view line, ClogRecord &out);
    char date_[8] = {};     // "MM/DD/YY"
    char week_[2] = {};     // 0 .. 53
    char domExt_[4] = {};   // the host suffix, cut to its field's width
};

// Parses one line (8-bit text without its line break) into out. Throws ConversionError when the day or
// the year is not an integer ("'x' is not a valid integer value") or the date does not exist ("Invalid
// argument to date encode"). Allocates nothing unless it throws.
void parseClogLine(std::string_view line, ClogRecord &out);

// Parses one line and appends its record to the open table. On a conversion failure nothing is appended
// and the ConversionError is passed on.
void ImportCLOGLine(LogTable &table, std::string_view line);

} // namespace vantrel
