#pragma once
// Which part of a finished grid (QueryGrid.h) the page's table and the chart show, from the query's
// top-N settings. Computed in 64 bits and kept inside the grid, so that any limit a hand-edited
// Queries.dat may hold (negative, zero, 2147483647) gives a defined range; an empty range shows nothing.
#include <cstdint>

#include "analysis/QueryObject.h"

namespace vantrel {

class QueryGrid;

// Last row of the table, R: rows 0..R are printed (the SubTotal row only when R is RowCount - 1).
// RowCount - 1, or with FirstOnlyTableTop min(RowCount - 1, FirstMaxTable + 1); never below -1.
int lastTableRow(const QueryGrid &grid, const TQueryRecord &query);
// Last data column of the table, C: columns 1..C are printed. ColCount - 2, or with SecondOnlyTableTop
// min(ColCount - 2, SecondMaxTable); never below 0.
int lastTableColumn(const QueryGrid &grid, const TQueryRecord &query);
// Number of chart series S (data columns 1..S): min(250, ColCount - 2), or with SecondOnlyGraphTop also
// at most SecondMaxGraph; never below 0.
int graphSeriesCount(const QueryGrid &grid, const TQueryRecord &query);
// Last plotted row L (rows 2..L): RowCount - 2, or with FirstOnlyGraphTop min(RowCount - 2,
// FirstMaxGraph + 1); never below 1.
int lastGraphRow(const QueryGrid &grid, const TQueryRecord &query);

} // namespace vantrel
