/*
 * Checks how one access log line becomes a record, and how that record lands in a table. Two
 * tables of cases drive the parser tests: one pairs a line with the field values it must give, the
 * other pairs a line with the exact conversion message it must raise. Small builders vary one part
 * of a worked line, so that a case shows just the part it is about. One record is reused from
 * parse to parse, which brings out values left over from an earlier line or an earlier failure.
 * The last test goes through a real table, where the field widths apply.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "logs/ClogParser.h"
#include "logs/LogTable.h"
#include "support/TestSupport.h"

using namespace vantrel;

namespace {

// Fields of a parsed line; those a case does not name are not checked.
using Fields = std::map<int, std::string>;

// A cut or shifted line has to name its empty fields with an empty value to have them checked;
// leaving them out would let stray text pass.
struct LineCase {
    const char *name;
    // A std::string because one case holds a NUL byte. That case passes its length, 22, since a
    // bare literal would end at the NUL.
    std::string line;
    Fields expected;
};

// The date goes in as raw text between the bracket and the colon, so a malformed one reaches the
// parser unchanged. With 10/Oct/2000 the result equals kWorked.
std::string withDate(const std::string &date)
{
    return "192.168.1.20 - - [" + date + ":13:55:36 -0700] \"GET /docs/index.html HTTP/1.0\" 200 2326";
}

std::string withHost(const std::string &host)
{
    return host + " - - [10/Oct/2000:13:55:36 -0700] \"GET /docs/index.html HTTP/1.0\" 200 2326";
}

// Blanks inside the request separate method, path and protocol, so one blank too many or too few
// moves the later parts into other fields.
std::string withRequest(const std::string &request)
{
    return "192.168.1.20 - - [10/Oct/2000:13:55:36 -0700] \"" + request + "\" 200 2326";
}

// Must be defined before kLineCases, which copies it while being built: objects of one source file
// are initialized in the order of their definitions.
const std::string kWorked =
    "192.168.1.20 - - [10/Oct/2000:13:55:36 -0700] \"GET /docs/index.html HTTP/1.0\" 200 2326";

// The second word of a line goes to fPassword, the third to fUser. Weeks count from the first
// Monday, with earlier days in week 0: 10 October 2000 belongs to the Monday that is day 283, the
// first Monday was day 3, and (283 - 3) / 7 + 1 gives 41. A signed, blank-padded or short number
// may convert and yet give the fixed 01/01/96 and month 01, while weekday and week follow the
// converted date. The path splits at its last slash, even one inside a query string.
const LineCase kLineCases[] = {
    {"WorkedLine", kWorked,
     {{fDomain, "192.168.1.20"}, {fUser, "-"}, {fPassword, "-"}, {fDate, "10/10/00"},
      {fTime, "13:55:36 -0700"}, {fCommand, "GET"}, {fDirectory, "/docs/"}, {fFile, "index.html"},
      {fProtocol, "HTTP/1.0"}, {fCode, "200"}, {fBytes, "2326"}, {fDayOfWeek, "Tuesday"},
      {fMonth, "10"}, {fWeek, "41"}, {fHour, "13"}, {fDomExt, ""}}},
    {"IdentityAndUserInTheirFields",
     "host.example.org ident frank [10/Oct/2000:13:55:36 -0700] \"GET / HTTP/1.0\" 200 1",
     {{fPassword, "ident"}, {fUser, "frank"}, {fDomExt, "org"}}},

    // The host's suffix.
    {"DomExtCapitalsLowerCased", withHost("www.EXAMPLE.COM"), {{fDomExt, "com"}}},
    {"DomExtLastLabelOnly", withHost("news.bbc.co.uk"), {{fDomExt, "uk"}}},
    {"DomExtHostWithoutDotCutToThree", withHost("localhost"), {{fDomExt, "loc"}}},
    {"DomExtDigitsLeftOut", withHost("dial.ppp12"), {{fDomExt, "ppp"}}},
    {"DomExtDigitsLeftOutBeforeTheCut", withHost("a1b2c3d4"), {{fDomExt, "abc"}}},
    {"DomExtNumericAddressEmpty", withHost("10.0.0.1"), {{fDomExt, ""}, {fDomain, "10.0.0.1"}}},
    {"DomExtTrailingDotEmpty", withHost("host.example.com."), {{fDomExt, ""}}},
    {"DomExtOnlyAToZFolded", withHost("host.\xC9T-X"), {{fDomExt, "\xC9t-"}}},

    // Month names and the date.
    {"MonthNameInCapitals", withDate("10/OCT/2000"), {{fMonth, "10"}, {fDate, "10/10/00"}}},
    {"MonthNameInSmallLetters", withDate("10/oct/2000"), {{fMonth, "10"}, {fDate, "10/10/00"}}},
    {"UnknownMonthNameIsJanuary", withDate("10/Xyz/2000"),
     {{fMonth, "01"}, {fDate, "01/10/00"}, {fDayOfWeek, "Monday"}, {fWeek, "2"}}},
    {"UnknownMonthDay31IsJanuary31", withDate("31/Xyz/2000"), {{fDate, "01/31/00"}, {fMonth, "01"}}},
    {"February29OfALeapYear", withDate("29/Feb/2000"),
     {{fDate, "02/29/00"}, {fDayOfWeek, "Tuesday"}, {fWeek, "9"}}},
    {"December", withDate("31/Dec/2001"), {{fMonth, "12"}, {fDate, "12/31/01"}, {fWeek, "53"}}},
    {"Week0WhenTheYearBeginsOnFriday", withDate("01/Jan/1999"), {{fWeek, "0"}, {fDayOfWeek, "Friday"}}},
    {"Week1FromTheFirstMonday", withDate("04/Jan/1999"), {{fWeek, "1"}, {fDayOfWeek, "Monday"}}},
    {"Week1WhenTheYearBeginsOnMonday", withDate("01/Jan/2001"), {{fWeek, "1"}, {fDayOfWeek, "Monday"}}},
    {"BlankBeforeTheDayConvertsButGivesTheFixedDate", withDate(" 5/Oct/2000"),
     {{fDate, "01/01/96"}, {fMonth, "01"}, {fDayOfWeek, "Thursday"}, {fWeek, "40"}}},
    {"SignBeforeTheDayConvertsButGivesTheFixedDate", withDate("+5/Oct/2000"),
     {{fDate, "01/01/96"}, {fMonth, "01"}, {fDayOfWeek, "Thursday"}}},
    {"ShortSignedYearConverts", withDate("10/Oct/+200"),
     {{fDate, "01/01/96"}, {fMonth, "01"}, {fDayOfWeek, "Friday"}, {fWeek, "41"}}},

    {"YearCutOffConvertsButGivesTheFixedDate", withDate("10/Oct/20"), {{fDate, "01/01/96"}, {fMonth, "01"}}},

    // The request path.
    {"PathWithoutSlash", withRequest("GET index.html HTTP/1.0"), {{fDirectory, ""}, {fFile, "index.html"}}},
    {"PathSlashAlone", withRequest("GET / HTTP/1.0"), {{fDirectory, "/"}, {fFile, ""}}},
    {"QueryStringStaysInTheFile", withRequest("GET /cgi-bin/q.cgi?x=1&y=2 HTTP/1.1"),
     {{fDirectory, "/cgi-bin/"}, {fFile, "q.cgi?x=1&y=2"}, {fProtocol, "HTTP/1.1"}}},
    {"SlashInTheQueryStringMovesTheSplit", withRequest("GET /docs/star0.gif?id=3&ref=a/b HTTP/1.0"),
     {{fDirectory, "/docs/star0.gif?id=3&ref=a/"}, {fFile, "b"}}},
    {"LongMethodGivenWhole", withRequest("PROPFIND /dav/ HTTP/1.1"), {{fCommand, "PROPFIND"}}},

    // What follows the request.
    {"CombinedFormatBytesAlone",
     kWorked + " \"http://www.example.com/a.html\" \"Mozilla/5.0 (X11; Linux x86_64)\"",
     {{fCode, "200"}, {fBytes, "2326"}}},
    {"ByteCountDash", "1.2.3.4 - - [10/Oct/2000:13:55:36 -0700] \"GET / HTTP/1.0\" 304 -",
     {{fCode, "304"}, {fBytes, "-"}}},

    // Lines cut off or shifted: stored with empty or shifted fields.
    {"EndsAfterTheDate", "1.2.3.4 - - [10/Oct/2000",
     {{fDate, "10/10/00"}, {fTime, ""}, {fHour, ""}, {fCommand, ""}, {fDirectory, ""}, {fFile, ""},
      {fProtocol, ""}, {fCode, ""}, {fBytes, ""}}},
    {"EndsInTheTime", "1.2.3.4 - - [10/Oct/2000:13:55:36 -07",
     {{fTime, "13:55:36 -07"}, {fHour, "13"}, {fCommand, ""}}},
    {"EndsInTheRequest", "1.2.3.4 - - [10/Oct/2000:13:55:36 -0700] \"GET /a",
     {{fCommand, "GET"}, {fDirectory, "/"}, {fFile, "a"}, {fProtocol, ""}, {fCode, ""}, {fBytes, ""}}},
    {"RequestWithoutProtocolShifts", "1.2.3.4 - - [10/Oct/2000:13:55:36 -0700] \"GET /\" 200 5",
     {{fCommand, "GET"}, {fDirectory, "/"}, {fFile, "\""}, {fProtocol, "200 5"}, {fCode, ""}, {fBytes, ""}}},
    {"DoubledBlankInTheRequestShifts", withRequest("GET  /x HTTP/1.0"),
     {{fCommand, "GET"}, {fDirectory, ""}, {fFile, ""}, {fProtocol, "/x HTTP/1.0"}}},
    {"EightBitBytesKept", "h\xF6st.\xFF - \x80 [10/Oct/2000:13:55:36 -0700] \"GET /\xE4 HTTP/1.0\" 200 1",
     {{fDomain, "h\xF6st.\xFF"}, {fUser, "\x80"}, {fFile, "\xE4"}, {fDomExt, "\xFF"}}},
    {"NulByteIsAnOrdinaryCharacter", std::string("a\0b - - [10/Oct/2000:1", 22),
     {{fDomain, std::string("a\0b", 3)}, {fHour, "1"}}},
};

class ClogLine : public testing::TestWithParam<LineCase> {};

// A field that the second parse did not set would still show the value of the first. Starting from
// kWorked catches values left by a full line; parsing the same line twice catches text that is
// appended instead of replaced.
TEST_P(ClogLine, GivesItsFields)
{
    const LineCase &c = GetParam();
    // Each line parsed after a different one and after itself: nothing carries over but the result.
    for (const std::string &before : {kWorked, c.line}) {
        ClogRecord r;
        parseClogLine(before, r);
        parseClogLine(c.line, r);
        for (const auto &[field, value] : c.expected)
            EXPECT_EQ(r[field], value) << kLogFields[size_t(field)].name;
    }
}

// Test names come from the cases; gtest wants them unique within the suite and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, ClogLine, testing::ValuesIn(kLineCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct FailureCase {
    const char *name;
    std::string line;
    // Compared whole. The quoted part shows which slice of the line the parser tried to convert.
    std::string message;
};

// Day and year are cut out by position: the first two characters, and up to four from the eighth
// on. In 10/Sept/2000 the extra letter puts a slash in eighth place, so the year reads /200. The
// day is converted first, then the year, and after that the numbers are checked as a date. Hence
// -5 converts but fails as a date, as does 29 February 1900, since 1900 is no leap year.
const FailureCase kFailureCases[] = {
    {"EmptyLine", "", "'' is not a valid integer value"},
    {"EndsBeforeTheDate", "1.2.3.4 - -", "'' is not a valid integer value"},
    {"DoubledBlankBeforeTheDate", "1.2.3.4  - - [10/Oct/2000:13:55:36 -0700] \"GET / HTTP/1.0\" 200 1",
     "' [' is not a valid integer value"},
    {"DayNotANumber", withDate("xx/Oct/2000"), "'xx' is not a valid integer value"},
    {"DayCheckedBeforeYear", withDate("xx/Oct/yyyy"), "'xx' is not a valid integer value"},
    {"OneDigitDay", withDate("5/Oct/2000"), "'5/' is not a valid integer value"},
    {"BlankAfterTheDigit", withDate("5 /Oct/2000"), "'5 ' is not a valid integer value"},
    {"SignAlone", withDate("+/Oct/2000"), "'+/' is not a valid integer value"},
    {"YearNotANumber", withDate("10/Oct/20x0"), "'20x0' is not a valid integer value"},
    {"MonthNameTooLong", withDate("10/Sept/2000"), "'/200' is not a valid integer value"},
    {"YearMissing", withDate("10/Oct/"), "'' is not a valid integer value"},
    {"April31", withDate("31/Apr/2000"), "Invalid argument to date encode"},
    {"February29OutsideLeapYears", withDate("29/Feb/1999"), "Invalid argument to date encode"},
    {"February29Of1900", withDate("29/Feb/1900"), "Invalid argument to date encode"},
    {"Day0", withDate("00/Jan/2000"), "Invalid argument to date encode"},
    {"NegativeDay", withDate("-5/Oct/2000"), "Invalid argument to date encode"},
    {"Year0", withDate("10/Oct/0000"), "Invalid argument to date encode"},
};

class ClogLineFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ClogLineFailure, RaisesTheConversionMessage)
{
    const FailureCase &c = GetParam();
    ClogRecord r;
    // The same record goes through two failures and then a good line, so a failed parse must leave
    // nothing that disturbs the next one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            parseClogLine(c.line, r);
            // Reached just when the call returns normally. An exception of another type is not
            // caught here and gtest reports it as a failure.
            ADD_FAILURE() << "no conversion error";
        } catch (const ConversionError &e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    parseClogLine(kWorked, r);
    EXPECT_EQ(r[fDate], "10/10/00");
}

INSTANTIATE_TEST_SUITE_P(Lines, ClogLineFailure, testing::ValuesIn(kFailureCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ClogMonths, NamesAndNumbers)
{
    const char *names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(MonthToInt(names[m - 1]), m);
        // Two digits and the closing zero: 7 gives 07, 12 gives 12.
        char expected[3] = {char('0' + m / 10), char('0' + m % 10), 0};
        EXPECT_EQ(IntToMonth(m), expected);
    }
    // 1 is the answer for Jan as well as for an unknown name, so the result alone does not tell
    // the two apart.
    for (const char *other : {"", "jan", "JAN", "Janu", "Ja", "Xyz"})
        EXPECT_EQ(MonthToInt(other), 1) << other;
    for (int other : {0, 13, -1, 100})
        EXPECT_EQ(IntToMonth(other), "01") << other;
}

// Through a real table: values too long for their field are cut there; a failed line stores nothing.
TEST(ImportCLOGLine, AppendsTheRecordCutByTheTable)
{
    test::TempDir dir;
    ASSERT_TRUE(LogTable::create(dir.file("t.dbf")));
    LogTable table;
    table.openPath(dir.file("t.dbf"));
    const std::string host = "a-rather-long-host-name-of-forty-chars.uk";
    // PROPFIND is stored as PROP and HTTP/1.1-extended as its first ten characters. The parser
    // hands over the whole method, as LongMethodGivenWhole shows, so the cut is made by the table.
    ImportCLOGLine(table, host + " identity-token user-name [10/Oct/2000:13:55:36 -0700] \"PROPFIND "
                              "/dav/folder/ HTTP/1.1-extended\" 207 -");
    // 31 April converts as numbers and fails as a date. The exception must come before a record is
    // appended, which the count of 1 below confirms.
    EXPECT_THROW(ImportCLOGLine(table, withDate("31/Apr/2000")), ConversionError);
    ASSERT_EQ(table.recCount(), 1);
    const Record r = table.read(1);
    EXPECT_EQ(r[fDomain], host);
    EXPECT_EQ(r[fPassword], "identity-token");
    EXPECT_EQ(r[fUser], "user-name");
    EXPECT_EQ(r[fCommand], "PROP");
    EXPECT_EQ(r[fProtocol], "HTTP/1.1-e");
    EXPECT_EQ(r[fTime], "13:55:36 -0700");
    EXPECT_EQ(r[fDate], "10/10/00");
    EXPECT_EQ(r[fBytes], "-");
    EXPECT_EQ(r[fDomExt], "uk");
}

} // namespace
