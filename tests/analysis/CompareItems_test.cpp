/*
 * Pins down how CompareItems orders two field texts: the field number selects the kind of value,
 * and the sign of the result gives the order. A table runs each pair in both directions, then
 * separate tests look at the readers for weekdays, dates and whole numbers. The last part checks
 * the folded text comparison against a plain byte loop on generated strings.
 */
#include <gtest/gtest.h>

#include "analysis/CompareItems.h"
#include "logs/Dates.h"
#include "logs/LogFields.h"

using namespace vantrel;

namespace {

// One pair of texts with the field that decides how they are read. The name becomes part of the
// test name, so it must be unique and hold only letters, digits and underscores.
struct CompareCase {
    const char *name;
    int field;
    const char *a;
    const char *b;
    int sign;   // -1, 0, 1 expected sign of the result
};

// Text comparison may return a difference of more than one, so only the sign is compared with the
// table.
int sgn(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

class CompareItemsTest : public testing::TestWithParam<CompareCase> {};

TEST_P(CompareItemsTest, GivesTheSignOfTheFieldKind)
{
    const CompareCase &c = GetParam();
    const int r = CompareItems(c.field, c.a, c.b);
    EXPECT_EQ(sgn(r), c.sign) << c.a << " vs " << c.b << " gives " << r;
    // Every kind but text answers exactly -1, 0 or 1.
    if (valueKindOf(c.field) != ValueKind::Text) {
        EXPECT_EQ(r, c.sign);
    }
    // The comparison is antisymmetric.
    EXPECT_EQ(sgn(CompareItems(c.field, c.b, c.a)), -c.sign);
}

// A number, date or time that does not read gives 0 against the other value, so 0 does not prove
// equality: "200x" against "100" is 0, while "-" equals 200 although 1500 is larger than 200. An
// unknown weekday counts as Sunday instead. Letters fold upwards: '_' (0x5F) sorts after 'A'
// (0x41) but would sort before 'a' (0x61), which the underscore case detects.
const CompareCase kCases[] = {
    // whole numbers: numbers, not text
    {"HourNineBeforeTen", fHour, "9", "10", -1},
    {"TextNineAfterTen", fDomExt, "9", "10", 1},
    {"BytesDashEqualsAnything", fBytes, "-", "200", 0},
    {"BytesLarger", fBytes, "1500", "200", 1},
    {"BytesBeyond32Bits", fBytes, "3000000000", "2147483647", 1},
    {"NumberLeadingBlanksAndSign", fCode, "  +404", "404", 0},
    {"NumberNegative", fWeek, "-3", "2", -1},
    {"NumberTrailingTextDoesNotRead", fCode, "200x", "100", 0},
    {"NumberHexDoesNotRead", fCode, "$FF", "1", 0},
    {"Number0xDoesNotRead", fCode, "0x10", "1", 0},
    {"NumberTrailingBlankDoesNotRead", fCode, "12 ", "1", 0},
    {"NumberEmptyDoesNotRead", fMonth, "", "1", 0},
    {"NumberSignAloneDoesNotRead", fMonth, "+", "1", 0},
    {"NumberLeadingZeros", fMonth, "03", "3", 0},
    {"NumberBeyond64BitsDoesNotRead", fBytes, "99999999999999999999", "1", 0},
    // dates, with two-digit years 70-99 => 19xx and 00-69 => 20xx
    {"DateOrder", fDate, "12/31/98", "01/01/99", -1},
    {"DateTooShort", fDate, "1/5/98", "01/05/98", 0},
    {"DateNotACalendarDate", fDate, "02/30/98", "03/01/98", 0},
    {"DateYear00After99", fDate, "01/01/00", "12/31/99", 1},
    {"DateYear69After70", fDate, "12/31/69", "01/01/70", 1},
    {"DateSeparatorsAnything", fDate, "03-05-98", "03/05/98", 0},
    {"DateTailIgnored", fDate, "03/05/98 and more", "03/04/98", 1},
    {"DateLeapDay2000", fDate, "02/29/00", "03/01/00", -1},
    {"DateMonth13", fDate, "13/01/98", "01/01/98", 0},
    // times of day, zone ignored
    {"TimeZoneIgnored", fTime, "13:05:00 -0500", "09:59:59 +0100", 1},
    {"TimeHour25DoesNotRead", fTime, "25:00:00", "01:00:00", 0},
    {"TimeMinute60DoesNotRead", fTime, "01:60:00", "01:00:00", 0},
    {"TimeTooShort", fTime, "1:00:00", "01:00:00", 0},
    {"TimeSeconds", fTime, "10:00:01", "10:00:00", 1},
    {"TimeBlankDigit", fTime, " 9:00:00", "10:00:00", -1},
    // weekdays, exact names only
    {"WeekdayMondayAfterSunday", fDayOfWeek, "Monday", "Sunday", 1},
    {"WeekdayLowerCaseIsSunday", fDayOfWeek, "monday", "Sunday", 0},
    {"WeekdaySaturdayLast", fDayOfWeek, "Saturday", "Friday", 1},
    // text, folding a to z only
    {"TextFolded", fDomain, "abc", "ABD", -1},
    {"TextPrefixFirst", fDomain, "ab", "abc", -1},
    {"TextUnderscoreAfterFoldedA", fDomain, "_x", "ax", 1},
    {"TextEqualApartFromCase", fFile, "Index.HTML", "index.html", 0},
    {"TextHighBytesUnsigned", fFile, "\xe9", "z", 1},
    {"TextAccentNotFolded", fFile, "\xe9", "\xc9", 1},
    // no kind
    {"Index16AlwaysEqual", 16, "a", "b", 0},
    {"IndexMinus1AlwaysEqual", -1, "1", "2", 0},
};

INSTANTIATE_TEST_SUITE_P(Kinds, CompareItemsTest, testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CompareItems, TextGivesTheDecidingDifference)
{
    // Both letters are folded to capitals before they are subtracted, giving -1.
    EXPECT_EQ(CompareItems(fDomain, "abc", "ABD"), 'C' - 'D');
    // When one text is a prefix of the other, the lengths decide: 2 - 4 = -2.
    EXPECT_EQ(CompareItems(fDomain, "ab", "abcd"), -2);
}

TEST(CompareItems, DayToIntNamesTheWeek)
{
    const char *days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(DayToInt(days[i]), i);
    // Names match exactly, case and trailing blanks included. A name that does not match gives 0,
    // which callers cannot tell from Sunday.
    EXPECT_EQ(DayToInt("SUNDAY"), 0);
    EXPECT_EQ(DayToInt("Friday "), 0);
    EXPECT_EQ(DayToInt(""), 0);
}

TEST(CompareItems, TableDatesTakeTheTwoDigitYearRule)
{
    // Years 00-69 get 2000 added and 70-99 get 1900, so 01 is 2001 and 70 is 1970.
    EXPECT_EQ(parseTableDate("06/15/01"), toDateValue(CivilDate{2001, 6, 15}));
    EXPECT_EQ(parseTableDate("06/15/70"), toDateValue(CivilDate{1970, 6, 15}));
    EXPECT_EQ(parseTableDate("01/01/96"), toDateValue(CivilDate{1996, 1, 1}));
    // 2001 is not a leap year, so the day is refused rather than moved to March 1.
    EXPECT_FALSE(parseTableDate("02/29/01"));
    EXPECT_FALSE(parseTableDate("ab/cd/ef"));
}

TEST(CompareItems, WholeNumbersReachTheEndsOf64Bits)
{
    EXPECT_EQ(parseWholeNumber("9223372036854775807"), INT64_MAX);
    // The lowest value has a magnitude one above INT64_MAX, so reading the digits into a positive
    // int64_t and negating afterwards would overflow.
    EXPECT_EQ(parseWholeNumber("-9223372036854775808"), INT64_MIN);
    EXPECT_FALSE(parseWholeNumber("9223372036854775808"));
    EXPECT_FALSE(parseWholeNumber("-9223372036854775809"));
    EXPECT_EQ(parseWholeNumber("-0"), 0);
}

} // namespace

namespace {

// The slow but obvious answer: 'a' (97) less 32 is 'A' (65), and other bytes stay as they are. It
// works on its own copy of the text.
std::string foldedReference(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return s;
}

TEST(EqualsFolded, AgreesWithByteByByteFoldingAtEveryLength)
{
    // Bytes around the letters and with the high bit set, where word-wise folding could go wrong.
    const std::string pool = std::string("aAzZ@[`{_09 ") + "\xc1\xe1\xda\xfa\x80\xff";
    // The fixed seed makes each run use the same strings, so a failure can be repeated. The low
    // bits of such a generator repeat quickly, hence the shift by 8.
    uint32_t x = 12345;
    auto next = [&] { x = x * 1664525u + 1013904223u; return x >> 8; };
    for (int round = 0; round < 20000; ++round) {
        // Lengths run from 0 to 20, so there are strings shorter and longer than 8 and 16 bytes,
        // with leftover tails.
        const size_t n = next() % 21;
        std::string a, b;
        for (size_t k = 0; k < n; ++k) {
            a += pool[next() % pool.size()];
            const char c = a.back();
            // b: the same byte, its other case, or (rarely) another byte
            const unsigned r = next() % 8;
            // With r = 2, 'a' becomes 'A' while '{' stays. About one byte in eight is drawn anew,
            // so equal and unequal pairs both turn up even among long strings.
            b += r == 0 ? pool[next() % pool.size()] : r < 4 && c >= 'a' && c <= 'z' ? char(c - 32) : c;
        }
        ASSERT_EQ(equalsFolded(a, b), foldedReference(a) == foldedReference(b)) << a << " / " << b;
        ASSERT_EQ(compareFolded(a, b) == 0, foldedReference(a) == foldedReference(b));
    }
    EXPECT_FALSE(equalsFolded("abc", "abcd"));
    EXPECT_TRUE(equalsFolded("", ""));
}

} // namespace
