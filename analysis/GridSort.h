#pragma once
// The four grid sorts and the finishing of a query's grid: sorting by label or by total, the SubTotal
// row and column, the label rewriting of Hour, Month and Week, the name of the count column.
//
// The sorts give exactly the order of the query engine's quicksort (last line of the range as pivot,
// both scans stopping on keys equal to the pivot, so lines with equal keys end up in the order that
// procedure gives them), without its faults: the work is kept on an explicit stack of bounded depth;
// every part of a range whose keys are all distinct under a consistent comparison (whose order is
// therefore fixed) is sorted directly; elsewhere each scan of a partition jumps to where it would stop,
// so that a sort of n lines costs at most about n log^2 n steps whatever the keys, ties included.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/QueryObject.h"

namespace vantrel {

class QueryGrid;

// Called now and then during a long sort so that the windows can respond.
using SortYield = std::function<void()>;

// One line to sort: its key as a number, or "bad" when it does not convert (it then compares equal to
// every key). Lines are ordered by ascending key.
struct SortKey {
    int64_t value = 0;
    bool bad = false;
};

// The quicksort on a sequence of keys: returns the permutation, order[k] being the index of the key
// that ends at position k.
std::vector<int> quickSortOrder(const std::vector<SortKey> &keys, const SortYield &yield = {});

// The keys of texts under CompareItems of a field index: ranks for text, day values, seconds, numbers
// or weekday places for the other kinds; bad for values that do not convert (every value of an index
// outside 0..15).
std::vector<SortKey> labelSortKeys(int fieldIndex, const std::vector<std::string_view> &texts);

// Rows (or columns) lo..hi (inclusive) of the grid by label (or header) under CompareItems(fieldType).
void QSortRowsByAlphabet(QueryGrid &grid, int lo, int hi, int fieldType, const SortYield &yield = {});
void QSortColumnsByAlphabet(QueryGrid &grid, int lo, int hi, int fieldType, const SortYield &yield = {});
// Rows (or columns) lo..hi by their total (SubTotal column or row), larger totals first.
void QSortRowsByTotal(QueryGrid &grid, int lo, int hi, const SortYield &yield = {});
void QSortColumnsByTotal(QueryGrid &grid, int lo, int hi, const SortYield &yield = {});

// The comparers of totals in text form: an empty text counts as "0"; 1 when a < b, -1 when a > b, 0
// when equal. A text that is not a whole number throws ConversionError.
int CompareRowTotals(std::string_view a, std::string_view b);
int CompareColumnTotals(std::string_view a, std::string_view b);

// "Jan" .. "Dec" for 1..12, "Jan" for any other number.
std::string IntToMonthThreeLetter(int64_t month);

// The grid steps of finishing a query, in order: the alphabet sorts, the SubTotal row and column with
// every total, the sorts by total, the label rewriting ("Hour" labels get ":00", "Month" labels become
// the month's three letters, "Week" labels get "Week " in front) and the count column's name ("Hits" or
// "Bytes" when Cells[1, 0] is empty). A Month label that is not a whole number throws ConversionError
// at that step; the grid keeps what was done until then. Does nothing when the query has no grid or
// its grid is already finished.
void FinishQueryGrid(TQueryObject &query, const SortYield &yield = {});

} // namespace vantrel
