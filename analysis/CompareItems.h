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

namespace vantrel {

enum class ValueKind { Text, Date, Time, Number, Weekday, None };

// The kind of comparison of a log table field index.
ValueKind valueKindOf(int fieldIndex);

// Only the letters a to z are folded (to A to Z); every other byte stays as it is.
inline unsigned char foldByte(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// Eight bytes (read as one little-endian word) with a to z folded, all at once.
inline uint64_t foldWord(uint64_t x)
{
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    const uint64_t low7 = x & ~highs;
    const uint64_t atLeastA = low7 + (0x80 - 'a') * ones;    // high bit: byte >= 'a' (of its low 7 bits)
    const uint64_t aboveZ = low7 + (0x80 - 'z' - 1) * ones;  // high bit: byte > 'z'
    const uint64_t lower = atLeastA & ~aboveZ & ~x & highs;  // bytes below 0x80 in 'a'..'z'
    return x ^ (lower >> 2);                                 // clear 0x20 of those bytes
}

// The bytes of a text as words for folded hashing and comparison: every 8-byte step, then the last 8
// bytes (overlapping); shorter texts give one word from overlapping 4-byte or single-byte reads. Two
// texts of the same length have equal folded words exactly when they are equal after folding.
template <typename F>
inline void forEachWord(std::string_view t, F &&f)
{
    const char *p = t.data();
    const size_t n = t.size();
    auto load64 = [](const char *q) { uint64_t w; __builtin_memcpy(&w, q, 8); return w; };
    auto load32 = [](const char *q) { uint32_t w; __builtin_memcpy(&w, q, 4); return uint64_t(w); };
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8)
            f(load64(p + i));
        f(load64(p + n - 8));
    } else if (n >= 4) {
        f(load32(p) | (load32(p + n - 4) << 32));
    } else if (n > 0) {
        f(uint64_t(uint8_t(p[0])) | (uint64_t(uint8_t(p[n / 2])) << 8) | (uint64_t(uint8_t(p[n - 1])) << 16));
    }
}

// Byte-wise comparison after folding: the difference of the first differing folded bytes (as unsigned
// values), else the difference of the lengths.
int compareFolded(std::string_view a, std::string_view b);
bool equalsFolded(std::string_view a, std::string_view b);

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
