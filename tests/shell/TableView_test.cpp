/*
 * Checks the status text for a record position and the column widths computed for a log grid,
 * using real tables in a temporary folder. The fixture creates, opens and fills a table; the tests
 * then size its columns and look at the widths, the record left current and the change notices.
 * Sizing moves the cursor, so a status text read afterwards reports the new position.
 */
#include "shell/TableView.h"

#include <gtest/gtest.h>

#include "logs/LogTable.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

TEST(RecordStatusTextTest, ReadsRecordThenFilteredOverAll)
{
    EXPECT_EQ(recordStatusText(17, 250, 1000), "Rec #:17  (250/1000 selected)");
    EXPECT_EQ(recordStatusText(1, 0, 0), "Rec #:1  (0/0 selected)");
    // These values do not fit in 32 bits, so neither the record number nor the counts may be
    // narrowed on the way to the text.
    EXPECT_EQ(recordStatusText(3000000000LL, 2999999999LL, 3000000000LL),
              "Rec #:3000000000  (2999999999/3000000000 selected)");
}

// A real table in a temporary folder, filled with records whose Domain values are given.
class TableFixture : public testing::Test {
protected:
    void fill(const std::vector<std::string> &domains)
    {
        const std::string path = dir.file("log.dbf");
        ASSERT_TRUE(LogTable::create(path));
        table.openPath(path);
        for (const std::string &domain : domains) {
            Record record;
            record[fDomain] = domain;
            record[fCode] = "200";
            table.append(record);
        }
        table.flush();
    }

    test::TempDir dir;
    LogTable table;
};

TEST_F(TableFixture, ClosedTableHasNoWidths)
{
    EXPECT_TRUE(gridColumnWidths(table).empty());
}

TEST_F(TableFixture, EmptyTableGivesTitleWidths)
{
    fill({});
    // Without records each width comes from its title alone, at 7 per character: 63 is nine
    // characters, 91 is thirteen.
    const std::vector<int> expected{63, 42, 84, 42, 42, 70, 91, 42, 84, 42, 49, 91, 49, 42, 42, 63};
    EXPECT_EQ(gridColumnWidths(table), expected);
    EXPECT_EQ(recordStatusText(table), "Rec #:1  (0/0 selected)");
}

struct SamplingCase {
    const char *name;
    std::vector<std::string> domains;
    int domainWidth;
};

class SamplingTest : public TableFixture, public testing::WithParamInterface<SamplingCase> {};

TEST_P(SamplingTest, WidestOfTitleAndFirstThreeValues)
{
    fill(GetParam().domains);
    const std::vector<int> widths = gridColumnWidths(table);
    ASSERT_EQ(widths.size(), 16u);
    EXPECT_EQ(widths[fDomain], GetParam().domainWidth);
    EXPECT_EQ(widths[fUser], 42);   // null everywhere: the title
}

const std::string k30(30, 'd');
// Thirty characters in the second record give 30 * 7 = 210; the same value in the fourth is not
// sampled, so the title's 63 stands.
const SamplingCase kSamplingCases[] = {
    {"SecondRecordCounts", {"a", k30, "b", "c"}, 210},
    {"FourthRecordDoesNot", {"a", "b", "c", k30}, 63},
    {"NullsDoNotCount", {"", "", "abcdefghijkl"}, 84},
    {"ShortValuesKeepTitle", {"abc", "de"}, 63},
};

INSTANTIATE_TEST_SUITE_P(Values, SamplingTest, testing::ValuesIn(kSamplingCases),
                         [](const testing::TestParamInfo<SamplingCase> &info) { return std::string(info.param.name); });

TEST_F(TableFixture, SizingLeavesTheFourthRecordCurrent)
{
    fill(std::vector<std::string>(10, "h"));
    gridColumnWidths(table);
    // Sampling three records steps past them and stops on the fourth; a table of two stops on its
    // last.
    EXPECT_EQ(table.recNo(), 4);
    EXPECT_EQ(recordStatusText(table), "Rec #:4  (10/10 selected)");
}

TEST_F(TableFixture, SizingFewRecordsLeavesTheLastCurrent)
{
    fill({"a", "b"});
    gridColumnWidths(table);
    EXPECT_EQ(table.recNo(), 2);
}

TEST_F(TableFixture, SizingResumesTheBoundControls)
{
    fill({"a"});
    int resets = 0;
    const int id = table.addListener([&](LogTable::Change change, int64_t) { resets += change == LogTable::Change::Reset; });
    gridColumnWidths(table);
    // The listener captures the local counter by reference, so it is removed before the test ends.
    table.removeListener(id);
    EXPECT_FALSE(table.controlsDisabled());
    EXPECT_GT(resets, 0);
}

} // namespace
} // namespace vantrel
