/*
 * Checks the reading and writing of the two kinds of report files, and the rule for report names
 * that serve as file names. A report set is a binary stream, which the tests put together byte by
 * byte from small helpers; a query list is plain text with one name per line. Tables of cases
 * cover the formats in memory, and single tests cover the files: a missing one reads as empty, an
 * unreadable one throws, and a failed write leaves the old content.
 */
#include <gtest/gtest.h>

#include <QBuffer>

#include <filesystem>

#include "analysis/ReportsFile.h"
#include "base/Errors.h"
#include "support/RecordBytes.h"
#include "support/TestSupport.h"

using namespace vantrel;
using vantrel::test::TempDir;
using Names = std::vector<std::string>;

namespace {

std::string reportSetBytes(const Names &names)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeReportSet(buffer, names);
    return buffer.data().toStdString();
}

// One length byte, then the text, so it serves up to 255 characters; a length of 300 would wrap to
// 44. Longer strings are spelled out with le32 in the cases.
std::string shortText(const std::string &text) { return char(text.size()) + text; }
using test::le32;
// A string value in the stream is the tag 06 followed by the short text: "a" gives 06 01 61.
std::string str(const std::string &text) { return '\x06' + shortText(text); }
// Signature, class name, component name. These strings are initialized from top to bottom, and
// kEnd is built from kZero, so their order has to stay.
const std::string kHead = "TPF0" + shortText("TListBox") + shortText("ReportsLB");
const std::string kItems = shortText("Items.Strings");
// Built by count, because a string made from the literal "\0" would stop at the NUL and be empty.
const std::string kZero(1, '\0');
const std::string kEnd = kZero + kZero;   // end of the properties, end of the contained components

// ---- the bytes the writer gives ----

struct SetBytesCase {
    // Becomes the end of the test's name, so within a suite it must be unique and hold only
    // letters, digits and underscores. The same goes for the other case tables.
    const char *name;
    Names names;
    std::string bytes;
};

class ReportSetBytesTest : public testing::TestWithParam<SetBytesCase> {};

TEST_P(ReportSetBytesTest, WrittenExactlyAndReadBack)
{
    const SetBytesCase &c = GetParam();
    EXPECT_EQ(reportSetBytes(c.names), c.bytes);
    // Filled beforehand to show that reading replaces the list and does not add to it.
    Names back{"held before"};
    std::string why;
    EXPECT_TRUE(readReportSet(c.bytes, back, why)) << why;
    EXPECT_EQ(back, c.names);
}

// With no names, the Items.Strings property is left out altogether. Otherwise the list opens with
// 01 and closes with a zero of its own, before the two of kEnd. The tag changes with the length:
// 255 characters still fit 06 and one length byte FF, while 300 take 0C and the four bytes 2C 01
// 00 00.
INSTANTIATE_TEST_SUITE_P(
    Lists, ReportSetBytesTest,
    testing::Values(SetBytesCase{"NoReports", {}, kHead + kEnd},
                    SetBytesCase{"OneReport", {"Daily"}, kHead + kItems + '\x01' + str("Daily") + kZero + kEnd},
                    SetBytesCase{"EmptyAndRepeatedNames", {"", "a", "A"},
                                 kHead + kItems + '\x01' + str("") + str("a") + str("A") + kZero + kEnd},
                    SetBytesCase{"NameOf255CharactersIsAShortString", {std::string(255, 'x')},
                                 kHead + kItems + '\x01' + '\x06' + '\xFF' + std::string(255, 'x') + kZero + kEnd},
                    SetBytesCase{"NameOf300CharactersIsALongString", {std::string(300, 'y'), "b"},
                                 kHead + kItems + '\x01' + '\x0C' + le32(300) + std::string(300, 'y') + str("b") +
                                     kZero + kEnd},
                    SetBytesCase{"EightBitNames", {"Caf\xE9", "\xFF"},
                                 kHead + kItems + '\x01' + str("Caf\xE9") + str("\xFF") + kZero + kEnd}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- what the reader accepts beyond that ----

// Properties a list box may carry besides its items, one of every kind of value.
const std::string kOtherProperties =
    shortText("Left") + "\x03" + std::string("\x10\x00", 2) + shortText("Top") + "\x02\x08" + shortText("Width") +
    "\x04" + le32(121) + shortText("DragMode") + "\x07" + shortText("dmAutomatic") + shortText("Ratio") + "\x05" +
    std::string(10, '\x01') + shortText("Anchors") + "\x0B" + shortText("akLeft") + shortText("akTop") + kZero +
    shortText("Sorted") + "\x08" + shortText("TabStop") + "\x09" + shortText("PopupMenu") + "\x0D" +
    shortText("Data") + "\x0A" + le32(3) + "abc" + shortText("Hint") + "\x0C" + le32(2) + "hi" +
    shortText("Columns") + "\x01" + "\x01" + "\x02\x01" + kZero + "\x06\x01x" + kZero + shortText("Caption") + "\x06" +
    shortText("Reports");

struct AcceptCase {
    const char *name;
    std::string bytes;
    Names names;
};

class ReportSetAcceptTest : public testing::TestWithParam<AcceptCase> {};

TEST_P(ReportSetAcceptTest, ReadsTheNames)
{
    Names names;
    std::string why;
    EXPECT_TRUE(readReportSet(GetParam().bytes, names, why)) << why;
    EXPECT_EQ(names, GetParam().names);
}

// Values of other properties have to be stepped over by their exact size, or the next name is read
// from the wrong place. TabOrder shows it: after its tag 02 comes the value 0, a byte that must
// not be taken for the end of the properties. An empty component name is likewise just one zero
// byte.
INSTANTIATE_TEST_SUITE_P(
    Streams, ReportSetAcceptTest,
    testing::Values(
        AcceptCase{"OtherPropertiesBeforeAndAfterTheList",
                   kHead + kOtherProperties + kItems + '\x01' + str("Daily") + str("Weekly") + kZero +
                       shortText("ItemHeight") + "\x02\x0D" + shortText("TabOrder") + "\x02" + kZero + kEnd,
                   {"Daily", "Weekly"}},
        AcceptCase{"OnlyOtherProperties", kHead + kOtherProperties + kEnd, {}},
        AcceptCase{"ASecondListReplacesTheFirst",
                   kHead + kItems + '\x01' + str("old") + kZero + kItems + '\x01' + str("new") + kZero + kEnd, {"new"}},
        AcceptCase{"OtherClassAndComponentNames",
                   "TPF0" + shortText("TMyList") + shortText("") + kItems + '\x01' + str("a") + kZero + kEnd, {"a"}},
        AcceptCase{"BytesAfterTheEndAreIgnored", kHead + kEnd + "trailing", {}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- what it refuses ----

struct RefuseCase {
    const char *name;
    std::string bytes;
};

class ReportSetRefuseTest : public testing::TestWithParam<RefuseCase> {};

TEST_P(ReportSetRefuseTest, GivesAReason)
{
    Names names;
    std::string why;
    EXPECT_FALSE(readReportSet(GetParam().bytes, names, why));
    EXPECT_FALSE(why.empty());
}

// Most of these streams break off or promise more than they hold. In NoEndOfProperties the last
// zero closes the list, so none is left to close the properties. Lengths such as 0x7FFFFFFF must
// be held against the bytes that remain, and 0xFFFFFFFF is -1 as a signed number. The 200000 bytes
// of 01 each open another list, so a reader that recursed without a limit could run out of stack.
INSTANTIATE_TEST_SUITE_P(
    Streams, ReportSetRefuseTest,
    testing::Values(
        RefuseCase{"EmptyFile", ""}, RefuseCase{"BadSignature", "TPF1" + kHead.substr(4) + kEnd},
        RefuseCase{"ShortSignature", "TPF"}, RefuseCase{"EndsInTheClassName", "TPF0\x08TList"},
        RefuseCase{"NoEndOfProperties", kHead + kItems + '\x01' + str("a") + kZero},
        RefuseCase{"NoEndOfComponents", kHead + kZero},
        RefuseCase{"ItemsNotAList", kHead + kItems + str("a") + kEnd},
        RefuseCase{"IdentifierInTheList", kHead + kItems + '\x01' + "\x07" + shortText("a") + kZero + kEnd},
        RefuseCase{"NumberInTheList", kHead + kItems + '\x01' + "\x02\x05" + kZero + kEnd},
        RefuseCase{"ListEndsEarly", kHead + kItems + '\x01' + str("a") + "\x06\x09" + "abc"},
        RefuseCase{"LongStringLengthPastTheEnd", kHead + kItems + '\x01' + '\x0C' + le32(0x7FFFFFFF) + "abc"},
        RefuseCase{"BinaryLengthPastTheEnd", kHead + shortText("Data") + '\x0A' + le32(0x7FFFFFFF) + kEnd},
        RefuseCase{"NegativeLength", kHead + shortText("Hint") + '\x0C' + le32(0xFFFFFFFF) + kEnd},
        RefuseCase{"UnknownTag", kHead + shortText("Left") + '\x0E' + kEnd},
        RefuseCase{"ListsNestedWithoutEnd", kHead + shortText("Columns") + std::string(200000, '\x01')},
        RefuseCase{"PropertyWithoutAValue", kHead + shortText("Left") + kZero + kEnd},
        RefuseCase{"SetWithoutEnd", kHead + shortText("Anchors") + '\x0B' + shortText("akLeft")},
        RefuseCase{"ExtendedCutShort", kHead + shortText("Ratio") + '\x05' + "12345"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReportSet, NamesBeforeTheFaultAreKept)
{
    Names names;
    std::string why;
    // The third string promises 0x40, that is 64, characters and has three. "cut" is a separate
    // literal because its c is a hex digit and would otherwise be read as part of the escape.
    EXPECT_FALSE(readReportSet(kHead + kItems + '\x01' + str("a") + str("b") + "\x06\x40" + "cut", names, why));
    EXPECT_EQ(names, (Names{"a", "b"}));
}

// ---- the file ----

TEST(ReportSetFile, MissingFileMeansNoReports)
{
    // A missing file is no error, but names held by the caller must go, and reading must not
    // create the file.
    TempDir dir;
    Names names{"held"};
    readReportSetFile(dir.file("stats.set"), names);
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("stats.set")));
}

TEST(ReportSetFile, WrittenAndReadBack)
{
    TempDir dir;
    const Names reports{"Daily", std::string(300, 'r'), "Caf\xE9"};
    writeReportSetFile(dir.file("stats.set"), reports);
    EXPECT_EQ(test::readFile(dir.file("stats.set")), reportSetBytes(reports));
    Names names;
    readReportSetFile(dir.file("stats.set"), names);
    EXPECT_EQ(names, reports);
}

// The file stops after the second name, without the end of the list. The names read so far reach
// the caller although the call throws.
TEST(ReportSetFile, DamagedFileThrowsWithItsPathAfterTheNamesBeforeTheFault)
{
    TempDir dir;
    const std::string path = dir.file("stats.set");
    test::writeFile(path, kHead + kItems + '\x01' + str("a") + str("b"));
    Names names;
    try {
        readReportSetFile(path, names);
        ADD_FAILURE() << "read";
    } catch (const FileError &e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
    }
    EXPECT_EQ(names, (Names{"a", "b"}));
}

TEST(ReportSetFile, UnreadableFileThrows)
{
    TempDir dir;
    // A folder under the file's name exists but cannot be read as a file, so it must throw and not
    // pass for a missing one.
    std::filesystem::create_directory(dir.file("stats.set"));
    Names names;
    EXPECT_THROW(readReportSetFile(dir.file("stats.set"), names), FileError);
}

TEST(ReportSetFile, FailedWriteKeepsThePreviousFile)
{
    TempDir dir;
    const std::string path = dir.file("stats.set");
    test::writeFile(path, "previous");
    {
        // The 300-character name alone exceeds the 100 bytes allowed. The block ends the limit
        // before the checks, and the count of one entry afterwards shows that no partial file
        // stays in the folder.
        const test::FileSizeLimit limit(100);
        EXPECT_THROW(writeReportSetFile(path, Names{std::string(300, 'r')}), FileError);
    }
    EXPECT_EQ(test::readFile(path), "previous");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// ---- query-list files ----

struct SplitCase {
    const char *name;
    std::string text;
    Names names;
};

class QueryListSplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(QueryListSplitTest, SplitsIntoNames) { EXPECT_EQ(splitQueryList(GetParam().text), GetParam().names); }

// CR LF, a lone LF and a lone CR each end one name, with CR LF taken as a single end. So "b\r\r\n"
// gives b at the first CR and an empty name at the CR LF. A last line without an end still counts,
// but a final line end adds no further name. The explicit lengths 11 and 4 keep the text behind
// the NUL in the input.
INSTANTIATE_TEST_SUITE_P(
    Texts, QueryListSplitTest,
    testing::Values(SplitCase{"CrLf", "Top\r\nDaily\r\nTop\r\n", {"Top", "Daily", "Top"}},
                    SplitCase{"Lf", "Top\nDaily\nTop\n", {"Top", "Daily", "Top"}},
                    SplitCase{"LoneCr", "Top\rDaily\r", {"Top", "Daily"}},
                    SplitCase{"NoFinalLineEnd", "Top\r\nDaily", {"Top", "Daily"}},
                    SplitCase{"EmptyLinesAreEmptyNames", "a\r\n\r\n\nb\r\r\n", {"a", "", "", "b", ""}},
                    SplitCase{"CrBeforeCrLf", "a\r\r\nb", {"a", "", "b"}},
                    SplitCase{"LfCrIsTwoLineEnds", "a\n\rb", {"a", "", "b"}},
                    SplitCase{"OnlyALineEnd", "\r\n", {""}}, SplitCase{"Empty", "", {}},
                    SplitCase{"TextEndsAtTheFirstNul", std::string("a\r\nb\0c\r\nd\r\n", 11), {"a", "b"}},
                    SplitCase{"NulFirst", std::string("\0a\r\n", 4), {}},
                    SplitCase{"BlanksKept", " a \r\n\tb", {" a ", "\tb"}},
                    SplitCase{"EightBitNames", "Caf\xE9\r\n\xFF", {"Caf\xE9", "\xFF"}}),
    [](const auto &info) { return std::string(info.param.name); });

// An empty list gives a file of no bytes, while one empty name would give a lone CR LF, so the two
// stay apart when read back.
TEST(QueryListFile, EachNameFollowedByCrLf)
{
    TempDir dir;
    const std::string path = dir.file("Daily");
    writeQueryListFile(path, {"Top", "Daily", "Top"});
    EXPECT_EQ(test::readFile(path), "Top\r\nDaily\r\nTop\r\n");
    Names names;
    readQueryListFile(path, names);
    EXPECT_EQ(names, (Names{"Top", "Daily", "Top"}));
    writeQueryListFile(path, {});
    EXPECT_EQ(test::readFile(path), "");
    readQueryListFile(path, names);
    EXPECT_TRUE(names.empty());
}

TEST(QueryListFile, MissingFileIsAnEmptyListAndAFolderIsAnError)
{
    TempDir dir;
    Names names{"held"};
    readQueryListFile(dir.file("none"), names);
    EXPECT_TRUE(names.empty());
    std::filesystem::create_directory(dir.file("folder"));
    EXPECT_THROW(readQueryListFile(dir.file("folder"), names), FileError);
}

TEST(QueryListFile, FailedWriteKeepsThePreviousFile)
{
    TempDir dir;
    const std::string path = dir.file("Daily");
    test::writeFile(path, "Old\r\n");
    {
        // Each name takes 19 characters and a CR LF, so even the first of the ten lines goes past
        // 20 bytes.
        const test::FileSizeLimit limit(20);
        EXPECT_THROW(writeQueryListFile(path, Names(10, "A longer query name")), FileError);
    }
    EXPECT_EQ(test::readFile(path), "Old\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// ---- report names as file names ----

struct NameCase {
    const char *name;
    std::string reportName;
    bool usable;
};

class ReportNameTest : public testing::TestWithParam<NameCase> {};

// isUsableReportName and queryListPath must agree on each name: one refused by the first makes the
// second throw. For the others, rfind from position 0 tests that the path starts with the reports
// folder.
TEST_P(ReportNameTest, ServesAsAFileNameOnlyInsideItsFolder)
{
    const NameCase &c = GetParam();
    EXPECT_EQ(isUsableReportName(c.reportName), c.usable);
    if (c.usable)
        EXPECT_EQ(queryListPath("/home/u", c.reportName).rfind("/home/u/reports/", 0), 0u);
    else
        EXPECT_THROW(queryListPath("/home/u", c.reportName), FileError);
}

// The length limit counts UTF-8 bytes and leaves room for ".htm": 251 + 4 is 255, the usual limit
// for a file name. A Latin-1 letter such as E9 takes two bytes, so 125 of them and an "a" make 251
// and pass, while 126 make 252 and fail. Only the exact names "." and ".." are refused, not names
// that begin with dots.
INSTANTIATE_TEST_SUITE_P(
    Names, ReportNameTest,
    testing::Values(NameCase{"Plain", "Daily", true}, NameCase{"Blanks", " Daily report ", true},
                    NameCase{"Empty", "", false}, NameCase{"Dot", ".", false}, NameCase{"DotDot", "..", false},
                    NameCase{"ThreeDots", "...", true}, NameCase{"DotDotPrefix", "..x", true},
                    NameCase{"Slash", "a/b", false}, NameCase{"ParentPath", "../stats.set", false},
                    NameCase{"Backslash", "a\\b", true}, NameCase{"Nul", std::string("a\0b", 3), false},
                    NameCase{"Tab", "a\tb", false}, NameCase{"LineFeed", "a\n", false},
                    NameCase{"Delete", "a\x7F", false}, NameCase{"Latin1", "Caf\xE9", true},
                    NameCase{"LongestAscii", std::string(251, 'a'), true},
                    NameCase{"AsciiTooLongWithItsPage", std::string(252, 'a'), false},
                    NameCase{"LongestLatin1", std::string(125, '\xE9') + "a", true},
                    NameCase{"Latin1TooLongInUtf8", std::string(126, '\xE9'), false}),
    [](const auto &info) { return std::string(info.param.name); });

// The single byte E9 becomes C3 A9 on disk. Blanks stay as they are here, unlike in the image
// names made from query names.
TEST(ReportName, FileNameIsTheUtf8OfTheLatin1Name)
{
    EXPECT_EQ(queryListPath("/home/u", "Caf\xE9"), "/home/u/reports/Caf\xC3\xA9");
    EXPECT_EQ(reportFileName("Top 10"), "Top 10");
}

} // namespace
