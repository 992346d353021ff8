/*
 * Checks how many rows, columns and graph series of a finished query grid are shown under the
 * limits stored in the query. Each case puts one limit and one on/off flag on both break-downs,
 * feeds records through the query engine until the grid has the wanted size, and compares the
 * results of four functions that read the grid and the query with fixed expected values.
 */
#include <gtest/gtest.h>

#include <climits>

#include "QueryTestSupport.h"
#include "analysis/GridSort.h"
#include "analysis/OutputLimits.h"
#include "analysis/QueryEngine.h"

using namespace vantrel;

namespace {

// A finished grid with `rows` data rows and `cols` data columns (two break-downs unless cols is 0).
std::unique_ptr<TQueryObject> finished(const TQueryRecord &r, int rows, int cols)
{
    auto q = std::make_unique<TQueryObject>(r);
    q->Query.FirstBreakDown = "File";
    q->Query.SecondBreakDown = cols ? "Code" : "";
    InitializeQuery(*q);
    // With cols 0 the inner loop still runs once, so each row gets a record. The texts "f0", "f1"
    // and the codes 100, 101 differ, which gives one row or column per value.
    for (int k = 0; k < rows; ++k)
        for (int c = 0; c < std::max(cols, 1); ++c)
            DoQuery(*q, test::Rec{{fFile, "f" + std::to_string(k)}, {fCode, std::to_string(100 + c)}}, 0);
    FinishQueryGrid(*q);
    return q;
}

struct LimitCase {
    const char *name;
    int rows, cols;
    bool onlyTop;
    int32_t limit;
    int tableRow, tableCol, series, graphRow;
};

class OutputLimitsTest : public testing::TestWithParam<LimitCase> {};

TEST_P(OutputLimitsTest, RangesStayInsideTheGrid)
{
    const LimitCase &c = GetParam();
    TQueryRecord r;
    r.FirstOnlyTableTop = r.SecondOnlyTableTop = r.FirstOnlyGraphTop = r.SecondOnlyGraphTop = c.onlyTop;
    r.FirstMaxTable = r.SecondMaxTable = r.FirstMaxGraph = r.SecondMaxGraph = c.limit;
    const auto q = finished(r, c.rows, c.cols);
    // Thirty rows make RowCount 33, so the last index is 32 without a limit; a limit of 20 gives
    // 21.
    EXPECT_EQ(lastTableRow(*q->aGrid, q->Query), c.tableRow);
    EXPECT_EQ(lastTableColumn(*q->aGrid, q->Query), c.tableCol);
    EXPECT_EQ(graphSeriesCount(*q->aGrid, q->Query), c.series);
    // Unlimited, the graph ends one row before the table: 31 against 32 for thirty rows.
    EXPECT_EQ(lastGraphRow(*q->aGrid, q->Query), c.graphRow);
}

// RowCount = rows + 3, ColCount = cols + 2 (or 3 with one break-down).
const LimitCase kLimitCases[] = {
    {"TopTwentyOfThirty", 30, 0, true, 20, 21, 1, 1, 21},
    {"ExactlyTwentyHidesSubTotal", 20, 0, true, 20, 21, 1, 1, 21},
    {"NineteenShowSubTotal", 19, 0, true, 20, 21, 1, 1, 20},
    {"NoLimit", 30, 0, false, 20, 32, 1, 1, 31},
    {"MaxIntDoesNotOverflow", 30, 3, true, INT32_MAX, 32, 3, 3, 31},
    {"NegativeLimitShowsNothing", 30, 3, true, -5, -1, 0, 0, 1},
    {"MinIntShowsNothing", 30, 3, true, INT32_MIN, -1, 0, 0, 1},
    {"ZeroColumns", 5, 3, true, 0, 1, 0, 0, 1},
    {"NoDataRows", 0, 0, false, 20, 2, 1, 1, 1},
    {"SeriesAtMost250", 1, 300, false, 20, 3, 300, 250, 2},
};

INSTANTIATE_TEST_SUITE_P(Limits, OutputLimitsTest, testing::ValuesIn(kLimitCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
