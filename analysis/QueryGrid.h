#pragma once
// The grid of one query run (aGrid): what the query counted, addressed like a sheet of text cells,
// Cells[col, row], both counted from 0. It is filled record by record while the table is scanned
// (DoQuery), then sorted and totalled once (FinishQueryGrid), then read by the page and chart writers.
//
// Layout while counting (rowCount() x colCount()):
//
//   row 0            header row: cell(0, 0) is the first break-down's field name; cell(c, 0) for c >= 1
//                    the column headers: the second break-down's values in order of first appearance,
//                    or, with one break-down, the single count column whose header is empty.
//   row 1            the empty-label row: label empty, never counted (an empty value is a null value,
//                    which is not counted) and never moved by a sort.
//   rows 2 ..        data rows: label() is a first break-down value, in order of first appearance;
//                    a value that differs from an earlier one only in the letter case of a to z is
//                    counted under the label seen first.
//   column 0         the label column; columns 1 .. colCount() - 1 are the data (count) columns.
//
// Layout after FinishQueryGrid (finished() is true), RC = rowCount(), CC = colCount():
//
//   row 0            cell(0, 0) first break-down name, data column headers (rewritten for Hour, Month,
//                    Week), cell(CC - 1, 0) == "SubTotal"; cell(1, 0) is "Hits" or "Bytes" when it was
//                    empty (one break-down).
//   row 1            empty-label row, as before; no row total.
//   rows 2 .. RC - 2 data rows in sorted order; count(CC - 1, r) is the row's total.
//   row RC - 1       label "SubTotal"; count(c, RC - 1) is column c's total (0 when nothing was counted
//                    in it), count(CC - 1, RC - 1) the grand total.
//   columns 1 .. CC - 2 the data columns in sorted order; column CC - 1 is the SubTotal column.
//
// Counts are 64-bit and never wrap (they stop at the limits of the type). A count cell is either empty
// (nothing counted there: count() is nothing, cell() is "") or holds a number; cell() gives its text as
// the page prints it: decimal, except that a bytes cell filled by exactly one record keeps the Bytes
// text of that record unchanged (a "0123" stays "0123" until a second record is added to the cell).
//
// Reading a finished grid, as the page and the chart do: rowCount(), colCount(); cell(c, r) is the
// text of any cell (labels, headers, counts, "SubTotal"); value(c, r) a count as a number, 0 for an
// empty cell; label(r) and header(c) the label column and the header row. Which rows and columns the
// table and the chart take from the query's top-N settings is in OutputLimits.h.
//
// Cost: rows and columns are found through hash tables on the folded label, so counting a record costs
// the same however many rows and columns there are; with one break-down the counts are a plain array,
// with two only the cells that were counted are stored. Sorting reorders an index, never the cells.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel {

class QueryGrid {
public:
    // A grid as InitializeQuery makes it: the header row and the empty-label row; one data column
    // (empty header) when there is no second break-down, none when there is.
    QueryGrid(std::string_view firstBreakDownName, bool hasSecondBreakDown);
    ~QueryGrid();
    QueryGrid(const QueryGrid &) = delete;
    QueryGrid &operator=(const QueryGrid &) = delete;

    // ---- reading (at any time) ----
    int rowCount() const { return int(rowOrder_.size()); }
    int colCount() const { return int(colOrder_.size()); }
    bool finished() const { return finished_; }
    bool hasSecondBreakDown() const { return !dense_; }

    // The text of Cells[col, row]; "" outside the grid.
    std::string cell(int col, int row) const;
    // Cells[0, row]: the row's label (row 0: the first break-down name).
    std::string_view label(int row) const;
    // Cells[col, 0]: the column's header (column 0: the first break-down name).
    std::string_view header(int col) const;
    // The count in a cell of rows and columns 1 and up: nothing when the cell is empty.
    std::optional<int64_t> count(int col, int row) const;
    // The count, 0 when the cell is empty (as a chart reads it).
    int64_t value(int col, int row) const { return count(col, row).value_or(0); }

    // ---- counting (before finishing) ----
    // The data row whose label equals value apart from the case of a to z; added at the end when there
    // is none. value must not be empty.
    int findOrAddRow(std::string_view value);
    // The same for the data columns (second break-down only).
    int findOrAddColumn(std::string_view value);
    // One hit into a cell.
    void addHit(int col, int row);
    // A byte count into a cell; text is the Bytes value it was read from.
    void addBytes(int col, int row, int64_t bytes, std::string_view text);
    // Adds what later counted, as if its records had been counted into this grid after this grid's own:
    // its rows and columns not here yet are added in their order, and every cell ends as it would have
    // (the same count, the limits of the range met at the same points, a kept Bytes text only where
    // the cell holds one record). Both grids count, neither is being finished, and both have the same
    // break-downs (std::logic_error otherwise). Into a new grid it makes a copy.
    void addGrid(const QueryGrid &later);

    // ---- finishing (used by FinishQueryGrid) ----
    // Moves rows [lo, lo + n) to the order given: newOrder[k] is the current position of the row that
    // goes to position lo + k. The same for columns.
    void permuteRows(int lo, const std::vector<int> &newOrder);
    void permuteColumns(int lo, const std::vector<int> &newOrder);
    // Adds the SubTotal row and column and computes every row and column total; from then on the grid
    // is finished and takes no more counts.
    void addSubTotals();
    void setLabel(int row, std::string text);
    void setHeader(int col, std::string text);

private:
    // A cell keeps how it changes what it is added to: the exact sum of its amounts, and the bounds at
    // which adding them one by one stopped at the limits of the 64-bit range. Its count is the sum put
    // within the bounds; the count of a later cell added to it follows in the same way, so that counts
    // made apart and then added are the counts made in one go.
    struct WideCell {
        __int128 sum = 0;
        int64_t low = INT64_MIN, high = INT64_MAX;
        int64_t value() const;
        void add(int64_t amount);
        void addCell(const WideCell &later);
    };
    // What nearly every cell holds: amounts of one sign whose sum fits 64 bits, which add to what
    // follows as the plain sum stopped at the limits of the range (the bounds of the range itself).
    // Any other cell keeps its whole state in the grid's wideCells_, at index wide.
    struct Cell {
        int64_t sum = 0;
        int32_t wide = -1;
        bool counted = false;
    };
    // Open-addressing index of labels by their folded text. Each slot holds the hash's upper half and
    // the line, so that a look-up compares bytes (found through the line, in the index's own arena)
    // only where the tags agree.
    class LabelIndex {
    public:
        int find(std::string_view value, uint64_t hash) const;
        void insert(int line, std::string_view value, uint64_t hash);
        // The value a line was inserted with; empty for a line never inserted. Valid until the next
        // insert.
        std::string_view text(int line) const;

    private:
        struct Slot {
            uint32_t tag = 0;
            uint32_t line = 0;   // line + 1; 0 for an empty slot
        };
        void grow();
        std::vector<Slot> slots_;
        std::vector<char> arena_;
        std::vector<std::pair<uint32_t, uint32_t>> lines_;   // by line: offset and size in the arena
        size_t used_ = 0;
    };
    static uint64_t foldedHash(std::string_view value);

    int physicalRow(int row) const { return rowOrder_[size_t(row)]; }
    int physicalCol(int col) const { return colOrder_[size_t(col)]; }
    static std::string_view lineText(const std::unordered_map<int, std::string> &set, const LabelIndex &index,
                                     int line, int subLine);
    std::string_view rowText(int prow) const;
    std::string_view colText(int pcol) const;
    Cell *cellFor(int pcol, int prow, bool create);
    const Cell *cellAt(int pcol, int prow) const;
    void addTo(int col, int row, int64_t amount, std::string_view text, bool keepText);
    void addCellFrom(const QueryGrid &later, int laterCol, int laterRow, const Cell &cell, int col, int row);
    WideCell wideOf(const Cell &c) const;
    int64_t valueOf(const Cell &c) const;
    void keepWide(Cell &c, const WideCell &w);
    void addAmount(Cell &c, int64_t amount);
    void addCellOf(Cell &c, const QueryGrid &later, const Cell &laterCell);

    bool dense_;
    bool finished_ = false;
    bool frozen_ = false;                // finishing has begun: no more counts
    std::string firstName_;
    // Physical rows and columns: row 0 unused, row 1 the empty label, data rows from 2; column 0
    // unused. A line's text is the value it was added with (in its index), or one set since.
    int rowLines_ = 2, colLines_ = 1;
    std::unordered_map<int, std::string> rowTexts_, colTexts_;   // texts set by line
    std::vector<int> rowOrder_;          // position -> physical row
    std::vector<int> colOrder_;          // position -> physical column
    LabelIndex rowIndex_, colIndex_;
    // The last look-ups: the value as given and its line, kept in the grid itself so that a record
    // repeating the last value (dates in log order) costs one short comparison.
    int lastRow_ = -1, lastCol_ = -1;
    std::string lastRowValue_, lastColValue_;

    std::vector<Cell> denseCells_;       // one break-down: by physical row
    std::unordered_map<uint64_t, Cell> sparseCells_;   // two: by (physical row << 32 | column)
    std::vector<WideCell> wideCells_;    // the state of the cells that need more than a sum
    std::unordered_map<uint64_t, std::string> keptText_;   // bytes cells showing their one Bytes text

    int subRow_ = -1, subCol_ = -1;      // physical SubTotal row and column once finished
    std::vector<std::optional<int64_t>> rowTotals_;   // by physical row
    std::vector<int64_t> colTotals_;                  // by physical column
};

// a + b, stopping at the limits of the 64-bit range instead of wrapping.
int64_t saturatingAdd(int64_t a, int64_t b);

} // namespace vantrel
