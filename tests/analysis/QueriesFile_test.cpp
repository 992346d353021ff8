/*
 * Checks the stored form of a query definition and the file and sorted list that hold such
 * definitions. One sample record is compared with a table of offsets and bytes written by hand,
 * both field by field and as a whole record of 1508 bytes, so encoder and decoder are each held to
 * the same outside layout. The file tests then read and write whole lists, including cut-off,
 * missing and unreadable files, and check that a failed write leaves the earlier content in place.
 * The last test covers the list's own order and lookup.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "analysis/QueriesFile.h"
#include "base/Errors.h"
#include "support/RecordBytes.h"

using namespace vantrel;
using vantrel::test::asString;
using vantrel::test::recordBytes;

namespace {

std::string fixture(const std::string &name) { return test::fixturePath("analysis/fixtures/query/" + name); }

// A record with a distinct value in every field.
TQueryRecord sampleRecord()
{
    TQueryRecord r;
    r.Name = "Top Files";
    r.FirstBreakDown = "File";
    r.SecondBreakDown = "Code";
    r.FirstSortByCount = 0;
    r.SecondSortByCount = 1;
    r.FirstOnlyTableTop = 1;
    r.SecondOnlyTableTop = 0;
    r.FirstOnlyGraphTop = 1;
    r.SecondOnlyGraphTop = 0;
    r.FirstMaxTable = 20;
    // A negative limit shows that the field is stored with its sign; it appears as ff bytes in the
    // layout table.
    r.SecondMaxTable = -7;
    // Four different bytes reveal the byte order: the layout expects 04 03 02 01, lowest byte
    // first.
    r.FirstMaxGraph = 0x01020304;
    r.SecondMaxGraph = 2147483647;
    r.GraphType = 3;
    r.BarType = 2;
    r.Horizontal = 1;
    r.CountType = 1;
    r.DateType = 4;
    r.FromDate = 35869.0;   // 15 March 1998
    r.ToDate = 36525.5;
    r.FilterOn = {1, 0, 1, 0};
    r.FilterField = {13, -1, 6, 14};
    r.FilterOperator = {4, -1, 0, 7};
    // The last text fills its room of 255 completely, so a field that is one byte too short would
    // show up at the next offset.
    r.FilterText = {"17", "", ".gif", std::string(255, 'z')};
    r.Conjunction = {1, -1, 0};
    r.GraphWidth = 640;
    r.GraphHeight = 480;
    r.LinkedWidth = 1500;
    r.LinkedHeight = 1200;
    r.ThreeD = 0;
    r.LinkedGraph = 1;
    r.OutputGraph = 0;
    r.OutputTable = 1;
    return r;
}

using test::le32;
using test::le64;
using test::LayoutRow;

// A stored text takes one length byte plus its full room, so room 50 occupies 51 bytes:
// FirstBreakDown at 256 is followed by SecondBreakDown at 307.
std::string shortString(const std::string &text, size_t room) { return test::storedShortString(text, room); }

// The layout written out offset by offset, independent of the encoder's own constants.
std::vector<LayoutRow> layoutRows()
{
    // Zero bytes are built with an explicit length, because a string made from a plain literal
    // would end at the first '\0' and the row would lose bytes. The three reserved bytes at 389
    // bring CountType to 392.
    return {
        {"Name", 0, shortString("Top Files", 255)},
        {"FirstBreakDown", 256, shortString("File", 50)},
        {"SecondBreakDown", 307, shortString("Code", 50)},
        {"FirstSortByCount", 358, std::string(1, '\0')},
        {"SecondSortByCount", 359, "\x01"},
        {"FirstOnlyTableTop", 360, "\x01"},
        {"SecondOnlyTableTop", 361, std::string(1, '\0')},
        {"FirstOnlyGraphTop", 362, "\x01"},
        {"SecondOnlyGraphTop", 363, std::string(1, '\0')},
        {"FirstMaxTable", 364, le32(20)},
        {"SecondMaxTable", 368, le32(uint32_t(-7))},
        {"FirstMaxGraph", 372, "\x04\x03\x02\x01"},
        {"SecondMaxGraph", 376, "\xff\xff\xff\x7f"},
        {"GraphType", 380, le32(3)},
        {"BarType", 384, le32(2)},
        {"Horizontal", 388, "\x01"},
        {"Reserved", 389, std::string(3, '\0')},
        {"CountType", 392, le32(1)},
        {"DateType", 396, le32(4)},
        {"FromDate", 400, le64(35869.0)},
        {"ToDate", 408, le64(36525.5)},
        {"FilterOn", 416, std::string("\x01\x00\x01\x00", 4)},
        {"FilterField", 420, le32(13) + le32(uint32_t(-1)) + le32(6) + le32(14)},
        {"FilterOperator", 436, le32(4) + le32(uint32_t(-1)) + le32(0) + le32(7)},
        {"FilterText1", 452, shortString("17", 255)},
        {"FilterText2", 708, shortString("", 255)},
        {"FilterText3", 964, shortString(".gif", 255)},
        {"FilterText4", 1220, shortString(std::string(255, 'z'), 255)},
        {"Conjunction", 1476, le32(1) + le32(uint32_t(-1)) + le32(0)},
        {"GraphWidth", 1488, le32(640)},
        {"GraphHeight", 1492, le32(480)},
        {"LinkedWidth", 1496, le32(1500)},
        {"LinkedHeight", 1500, le32(1200)},
        {"ThreeD", 1504, std::string(1, '\0')},
        {"LinkedGraph", 1505, "\x01"},
        {"OutputGraph", 1506, std::string(1, '\0')},
        {"OutputTable", 1507, "\x01"},
    };
}

// The last row starts at 1507 and holds one byte, which gives the record size of 1508.
std::string handBuiltRecord() { return test::recordOf(layoutRows(), 1508); }

class QueryRecordLayoutTest : public testing::TestWithParam<LayoutRow> {};

TEST_P(QueryRecordLayoutTest, FieldSitsAtItsOffset)
{
    const auto bytes = encodeQueryRecord(sampleRecord());
    const LayoutRow &row = GetParam();
    // This must stop the test before substr, which throws when the offset lies past the end of the
    // string.
    ASSERT_LE(row.offset + row.bytes.size(), bytes.size());
    EXPECT_EQ(asString(bytes).substr(row.offset, row.bytes.size()), row.bytes);
}

INSTANTIATE_TEST_SUITE_P(EveryOffset, QueryRecordLayoutTest, testing::ValuesIn(layoutRows()),
                         [](const auto &info) { return std::string(info.param.field); });

// The offset test compares just the bytes that some row names, so a hole in the table would go
// unnoticed there; this test guards the table itself.
TEST(QueryRecord, RowsCoverTheWholeRecord) { test::expectRowsCoverTheRecord(layoutRows(), 1508); }

TEST(QueryRecord, EncodesToTheHandBuiltBytesAndBack)
{
    const auto bytes = encodeQueryRecord(sampleRecord());
    EXPECT_EQ(asString(bytes), handBuiltRecord());
    const std::string hand = handBuiltRecord();
    // Decoding starts from the hand-built bytes and not from the encoder's output, so the same
    // mistake in encoder and decoder cannot cancel out.
    const TQueryRecord back = decodeQueryRecord(recordBytes(hand));
    EXPECT_TRUE(back.sameAs(sampleRecord()));
}

TEST(QueryRecord, BytesPastTheTextsAndReservedBytesAreIgnored)
{
    std::string b = handBuiltRecord();
    // Index 0 is the length byte and 1 to 9 hold the name, so the filler starts at 10 and runs to
    // the end of the room at 255.
    for (size_t k = 1 + 9; k < 256; ++k)   // past the name "Top Files"
        b[k] = 'x';
    b[389] = '\x55';
    b[390] = '\xaa';
    b[391] = '\xff';
    // The same for SecondBreakDown: its length byte is at 307, "Code" takes 308 to 311, and 312 to
    // 357 are filler.
    for (size_t k = 307 + 1 + 4; k < 358; ++k)
        b[k] = '\x01';
    const TQueryRecord r = decodeQueryRecord(recordBytes(b));
    EXPECT_TRUE(r.sameAs(sampleRecord()));
}

TEST(QueryRecord, LengthByteBeyondItsRoomTakesTheRoom)
{
    std::string b = handBuiltRecord();
    // The length byte claims 200 characters where 50 fit. Decoding must stop at 50, or it would
    // take the following fields into the text.
    b[256] = char(200);   // FirstBreakDown room is 50
    std::memset(b.data() + 257, 'F', 50);
    // For the name 255 is exactly the room, so this length is taken as it is, whatever bytes
    // follow the visible text.
    b[0] = char(255);
    const TQueryRecord r = decodeQueryRecord(recordBytes(b));
    EXPECT_EQ(r.FirstBreakDown, std::string(50, 'F'));
    EXPECT_EQ(r.Name.size(), 255u);
}

TEST(QueryRecord, OddBooleansAndNaNDatesSurviveAWriteUnchanged)
{
    std::string b = handBuiltRecord();
    // A boolean byte may hold more than 0 and 1. The value 2 counts as on and has to be written
    // back as 2, not as 1.
    b[358] = '\x02';
    const std::string nan = le64(std::nan("7"));
    b.replace(400, 8, nan);
    const TQueryRecord r = decodeQueryRecord(recordBytes(b));
    EXPECT_EQ(r.FirstSortByCount, 2);
    EXPECT_TRUE(isOn(r.FirstSortByCount));
    EXPECT_TRUE(std::isnan(r.FromDate));
    const auto again = encodeQueryRecord(r);
    // The bytes are compared because a NaN is unequal even to itself; this also proves that its
    // payload bits came through.
    EXPECT_EQ(asString(again), b);
}

TEST(QueryRecord, CreateCutsTextsToTheirRooms)
{
    TQueryRecord r;
    r.Name = std::string(300, 'n');
    r.FirstBreakDown = std::string(60, 'f');
    r.SecondBreakDown = std::string(51, 's');
    r.FilterText[2] = std::string(256, 't');
    const TQueryObject q(r);
    EXPECT_EQ(q.Query.Name, std::string(255, 'n'));
    EXPECT_EQ(q.Query.FirstBreakDown, std::string(50, 'f'));
    EXPECT_EQ(q.Query.SecondBreakDown, std::string(50, 's'));
    EXPECT_EQ(q.Query.FilterText[2], std::string(255, 't'));
    // Building the object from a record cuts the texts but makes no grid.
    EXPECT_FALSE(q.aGrid);
    // The encoder cuts as well.
    const auto bytes = encodeQueryRecord(r);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[256], 50);
}

TEST(QueryRecord, NewQueryValues)
{
    const TQueryRecord r;
    EXPECT_EQ(r.FirstMaxTable, 20);
    EXPECT_EQ(r.FirstMaxGraph, 50);
    EXPECT_EQ(r.GraphWidth, 500);
    EXPECT_EQ(r.FilterField[3], -1);
    EXPECT_EQ(r.Conjunction[2], -1);
    EXPECT_TRUE(isOn(r.ThreeD) && isOn(r.OutputGraph) && isOn(r.OutputTable));
    EXPECT_FALSE(isOn(r.LinkedGraph) || isOn(r.FirstOnlyGraphTop));
}

// ---- the file and the list ----

std::vector<std::string> names(const QueryList &list)
{
    std::vector<std::string> n;
    for (size_t i = 0; i < list.size(); ++i)
        n.push_back(list.at(i).Query.Name);
    return n;
}

TEST(QueriesFile, ThreeRecordsAreListedByNameAndWrittenInThatOrder)
{
    // Fixture: records named b, C and a, in that order, built by hand (tests/analysis/fixtures/query).
    const std::string fixtureBytes = test::readFile(fixture("b_C_a.dat"));
    // The substr calls below rely on three whole records, 4524 bytes in total.
    ASSERT_EQ(fixtureBytes.size(), 3 * 1508u);
    QueryList list;
    readQueriesFile(fixture("b_C_a.dat"), list);
    // Ignoring case puts "C" last; by plain byte values it would come before "a" and "b".
    EXPECT_EQ(names(list), (std::vector<std::string>{"a", "b", "C"}));
    EXPECT_EQ(list.at(0).Query.FirstBreakDown, "Hour");
    EXPECT_EQ(list.at(1).Query.FirstBreakDown, "Date");
    EXPECT_EQ(list.at(2).Query.FirstBreakDown, "File");
    EXPECT_EQ(list.at(2).Query.SecondBreakDown, "Code");
    EXPECT_EQ(list.at(2).Query.CountType, 1);

    const test::HomeFile queries("Queries.dat");
    writeQueriesFile(queries.path(), list);
    const std::string out = queries.read();
    ASSERT_EQ(out.size(), 3 * 1508u);
    // a, b, C: the fixture's third, first and second record, each byte for byte (the fixture writes 0
    // past the texts and in the reserved bytes, as the writer does).
    EXPECT_EQ(out.substr(0, 1508), fixtureBytes.substr(2 * 1508, 1508));
    EXPECT_EQ(out.substr(1508, 1508), fixtureBytes.substr(0, 1508));
    EXPECT_EQ(out.substr(2 * 1508), fixtureBytes.substr(1508, 1508));
}

TEST(QueriesFile, EmptyFileGivesAnEmptyListAndIsWrittenEmpty)
{
    const test::HomeFile queries("Queries.dat");
    queries.write("");
    QueryList list;
    readQueriesFile(queries.path(), list);
    EXPECT_TRUE(list.empty());
    writeQueriesFile(queries.path(), list);
    EXPECT_EQ(std::filesystem::file_size(queries.path()), 0u);
}

TEST(QueriesFile, MissingFileIsCreatedEmpty)
{
    const test::HomeFile queries("Queries.dat");
    QueryList list;
    readQueriesFile(queries.path(), list);
    EXPECT_TRUE(list.empty());
    // file_size throws for a missing path, so existence has to be settled first.
    ASSERT_TRUE(std::filesystem::exists(queries.path()));
    EXPECT_EQ(std::filesystem::file_size(queries.path()), 0u);
}

TEST(QueriesFile, IncompleteLastRecordKeepsTheWholeOnesAndThrows)
{
    const test::HomeFile queries("Queries.dat");
    const std::string fixtureBytes = test::readFile(fixture("b_C_a.dat"));
    // That is 3716 bytes: the records b and C whole, and 700 bytes of the record a.
    queries.write(fixtureBytes.substr(0, 2 * 1508 + 700));
    QueryList list;
    EXPECT_THROW(readQueriesFile(queries.path(), list), FileError);
    // The exception does not empty the list. The records read before the break stay available to
    // the caller.
    EXPECT_EQ(names(list), (std::vector<std::string>{"b", "C"}));
}

TEST(QueriesFile, UnreadableFileThrows)
{
    const test::HomeFile queries("Queries.dat");
    std::filesystem::create_directory(queries.path());   // a folder cannot be read as a file
    QueryList list;
    EXPECT_THROW(readQueriesFile(queries.path(), list), FileError);
}

TEST(QueriesFile, WriteFailingAfterSomeBytesLeavesThePreviousFile)
{
    const test::HomeFile queries("Queries.dat");
    const std::string &path = queries.path();
    // This text is no valid record and is never read as one; it merely marks the old content.
    queries.write("previous");
    QueryList list;
    for (int k = 0; k < 3; ++k)
        list.add(std::make_unique<TQueryObject>(sampleRecord()));
    {
        // The first record ends at 1508 and fits, the second would end at 3016. The inner block
        // ends the limit's lifetime before the old content is checked.
        const test::FileSizeLimit limit(2000);   // the second record's write fails
        EXPECT_THROW(writeQueriesFile(path, list), FileError);
    }
    EXPECT_EQ(queries.read(), "previous");
    // One entry in the folder means that just the target is there and no half-written helper file
    // was left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(queries.home()), {}), 1);
}

TEST(QueriesFile, FailedReplaceLeavesNoTemporaryFile)
{
    const test::HomeFile queries("Queries.dat");
    const std::string &path = queries.path();
    std::filesystem::create_directory(path);
    test::writeFile(path + "/inside", "x");   // a non-empty folder cannot be replaced by a file
    QueryList list;
    list.add(std::make_unique<TQueryObject>(sampleRecord()));
    EXPECT_THROW(writeQueriesFile(path, list), FileError);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(queries.home()), {}), 1);
}

TEST(QueriesFile, WriteKeepsTheModeOfTheReplacedFile)
{
    const test::HomeFile queries("Queries.dat");
    const std::string &path = queries.path();
    queries.write("");
    ::chmod(path.c_str(), 0640);
    QueryList list;
    writeQueriesFile(path, list);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask removes the file type bits from st_mode and leaves the permissions. A replacement
    // file would otherwise come with default permissions.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(QueryList, SortsWithoutRegardToCaseAndFindsTheFirstMatch)
{
    QueryList list;
    // The underscore tells the two ways of folding apart: 0x5F lies above 'Z' (0x5A) but below 'a'
    // (0x61), so it sorts last only when letters are folded to upper case.
    for (const char *n : {"beta", "Alpha", "_under", "gamma", "ALPHA", "alpha2"}) {
        TQueryRecord r;
        r.Name = n;
        list.add(std::make_unique<TQueryObject>(r));
    }
    // '_' (0x5F) sorts after the folded letters; equal names keep the order they came in.
    EXPECT_EQ(names(list), (std::vector<std::string>{"Alpha", "ALPHA", "alpha2", "beta", "gamma", "_under"}));
    // Both "Alpha" and "ALPHA" match; the lower index wins.
    EXPECT_EQ(list.find("alpha"), 0);
    EXPECT_EQ(list.find("GAMMA"), 4);
    EXPECT_EQ(list.find("delta"), -1);
    // Changing the name in place does not move the entry, so the list is out of order until resort
    // is called with its index.
    list.at(0).Query.Name = "zeta";
    // The result is the entry's new index: four names now come before "zeta", and "_under" stays
    // behind it.
    EXPECT_EQ(list.resort(0), 4u);
    EXPECT_EQ(names(list), (std::vector<std::string>{"ALPHA", "alpha2", "beta", "gamma", "zeta", "_under"}));
}

} // namespace
