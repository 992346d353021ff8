/*
 * Works out the last row, last column or series count to show by starting from the grid's size,
 * lowering it to the query's limit when that is switched on, and clamping the result.
 */
#include "analysis/OutputLimits.h"

#include <algorithm>

#include "analysis/QueryGrid.h"

namespace vantrel {

// A tiny grid can put hi below lo, which std::clamp does not allow; lo then wins, so 2 rows give
// lastGraphRow 1.
static int clampTo(int64_t v, int64_t lo, int64_t hi) { return int(std::clamp(v, lo, std::max(lo, hi))); }

int lastTableRow(const QueryGrid &grid, const TQueryRecord &q)
{
    int64_t r = int64_t(grid.rowCount()) - 1;
    if (isOn(q.FirstOnlyTableTop))
        r = std::min(r, int64_t(q.FirstMaxTable) + 1);
    return clampTo(r, -1, int64_t(grid.rowCount()) - 1);
}

int lastTableColumn(const QueryGrid &grid, const TQueryRecord &q)
{
    int64_t c = int64_t(grid.colCount()) - 2;
    if (isOn(q.SecondOnlyTableTop))
        c = std::min(c, int64_t(q.SecondMaxTable));
    return clampTo(c, 0, int64_t(grid.colCount()) - 2);
}

int graphSeriesCount(const QueryGrid &grid, const TQueryRecord &q)
{
    int64_t s = std::min<int64_t>(250, int64_t(grid.colCount()) - 2);
    if (isOn(q.SecondOnlyGraphTop))
        s = std::min(s, int64_t(q.SecondMaxGraph));
    return clampTo(s, 0, 250);
}

int lastGraphRow(const QueryGrid &grid, const TQueryRecord &q)
{
    int64_t l = int64_t(grid.rowCount()) - 2;
    if (isOn(q.FirstOnlyGraphTop))
        l = std::min(l, int64_t(q.FirstMaxGraph) + 1);
    return clampTo(l, 1, int64_t(grid.rowCount()) - 2);
}

} // namespace vantrel
