/*
 * Picks a kind of comparison from the field index, converts both texts under it and compares the
 * results; plain text skips the conversion and is compared with its letters folded. The number,
 * date and time readers keep no state and return nothing for a text they cannot read, which leaves
 * the meaning of a failure to the caller. CompareItems takes such a failure as a tie.
 */
#include "analysis/CompareItems.h"

#include <cstring>

#include "logs/Dates.h"
#include "logs/LogFields.h"

namespace vantrel {

ValueKind valueKindOf(int fieldIndex)
{
    switch (fieldIndex) {
    case fDomain: case fUser: case fPassword: case fCommand: case fDirectory: case fFile:
    case fProtocol: case fDomExt:
        return ValueKind::Text;
    case fDate:
        return ValueKind::Date;
    case fTime:
        return ValueKind::Time;
    case fCode: case fBytes: case fMonth: case fWeek: case fHour:
        return ValueKind::Number;
    case fDayOfWeek:
        return ValueKind::Weekday;
    default:
        return ValueKind::None;
    }
}

std::optional<int64_t> parseWholeNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulate as a negative number so that the smallest 64-bit value reads too.
    constexpr int64_t kMin = INT64_MIN;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        // Tests before multiplying, because signed overflow is undefined. With value at
        // -922337203685477580, digit 8 passes and gives INT64_MIN, while digit 9 moves the bound
        // to -922337203685477579 and is rejected.
        if (value < (kMin + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // INT64_MIN has no positive counterpart, so 9223372036854775808 without a minus sign fails
        // here instead of overflowing in the negation.
        if (value == kMin)
            return std::nullopt;
        value = -value;
    }
    return value;
}

static bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<int64_t> parseTableDate(std::string_view t)
{
    if (t.size() < 8)
        return std::nullopt;
    for (int k : {0, 1, 3, 4, 6, 7})
        if (!isDigit(t[size_t(k)]))
            return std::nullopt;
    const int month = (t[0] - '0') * 10 + (t[1] - '0');
    const int day = (t[3] - '0') * 10 + (t[4] - '0');
    const int year = expandTwoDigitYear((t[6] - '0') * 10 + (t[7] - '0'));
    // Six digits can still name no day, as 02/30/24 does, so this check comes before the day value
    // is computed.
    if (!isValidDate(year, month, day))
        return std::nullopt;
    return toDateValue(CivilDate{year, month, day});
}

std::optional<int> parseTimeOfDay(std::string_view t)
{
    if (t.size() < 8)
        return std::nullopt;
    // A pair may start with a blank or a sign, and the separators are not looked at: " 9:05:07"
    // gives 9 * 3600 + 5 * 60 + 7 = 32707.
    const auto h = parseWholeNumber(t.substr(0, 2));
    const auto m = parseWholeNumber(t.substr(3, 2));
    const auto s = parseWholeNumber(t.substr(6, 2));
    if (!h || !m || !s || *h < 0 || *h > 23 || *m < 0 || *m > 59 || *s < 0 || *s > 59)
        return std::nullopt;
    return int(*h * 3600 + *m * 60 + *s);
}

int DayToInt(std::string_view name)
{
    static constexpr std::string_view days[7] = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                                 "Thursday", "Friday", "Saturday"};
    for (int i = 0; i < 7; ++i)
        if (name == days[i])
            return i;
    return 0;
}

template <typename T>
static int sign3(const std::optional<T> &a, const std::optional<T> &b)
{
    // An unreadable value ties with everything, so ties do not carry over: "5" and "9" both tie
    // with "x", yet 5 comes before 9.
    if (!a || !b)
        return 0;
    return *a < *b ? -1 : *a > *b ? 1 : 0;
}

int CompareItems(int fieldIndex, std::string_view a, std::string_view b)
{
    switch (valueKindOf(fieldIndex)) {
    case ValueKind::Text:
        return compareFolded(a, b);
    case ValueKind::Date:
        return sign3(parseTableDate(a), parseTableDate(b));
    case ValueKind::Time:
        return sign3(parseTimeOfDay(a), parseTimeOfDay(b));
    case ValueKind::Number:
        return sign3(parseWholeNumber(a), parseWholeNumber(b));
    case ValueKind::Weekday: {
        // An unknown name counts as Sunday, so it comes before Monday instead of tying with it.
        const int x = DayToInt(a), y = DayToInt(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case ValueKind::None:
        break;
    }
    return 0;
}

} // namespace vantrel
