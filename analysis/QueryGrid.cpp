/*
 * Holds the counts of a query by row and column label. Values get physical line numbers in order
 * of arrival, found again through hash indexes that fold letter case, while rowOrder_ and
 * colOrder_ map shown positions to those lines, so sorting moves no cell. Counts stop at the
 * 64-bit limits exactly as if the records were added one by one, even when partial grids are
 * merged. Adding and merging come first; permuting or adding subtotals then freezes the grid.
 * Without a second break-down the cells lie in a row-indexed array, otherwise in a table keyed by
 * line pair.
 */
#include "analysis/QueryGrid.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "analysis/CompareItems.h"

namespace vantrel {

int64_t saturatingAdd(int64_t a, int64_t b)
{
    int64_t r;
    // Only operands of the same sign can overflow, so the sign of b tells which limit was passed.
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}

static int64_t within(__int128 v, int64_t low, int64_t high)
{
    return v < low ? low : v > high ? high : int64_t(v);
}

static std::string decimal(int64_t v)
{
    // The longest value, INT64_MIN, takes 20 characters.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

static constexpr std::string_view kSubTotal = "SubTotal";

// The row fills the upper half, so sorted keys run row by row and, within a row, column by column.
static uint64_t cellKey(int prow, int pcol) { return (uint64_t(uint32_t(prow)) << 32) | uint32_t(pcol); }

// ---- cells ----

int64_t QueryGrid::WideCell::value() const { return within(sum, low, high); }

// Adding amount to what the cell gives: clamp(clamp(x + sum, low, high) + amount) is
// clamp(x + sum + amount, clamp(low + amount), clamp(high + amount)).
void QueryGrid::WideCell::add(int64_t amount)
{
    // Example: a cell at INT64_MAX takes 1, then -1. After the 1, sum is one above the maximum and
    // high stays at the maximum; after the -1, sum is the maximum and high one below it. The value
    // is thus INT64_MAX - 1, as adding step by step with a stop at the limit gives.
    sum += amount;
    // Widened before adding, because the bound plus amount may leave 64 bits.
    low = within(__int128(low) + amount, INT64_MIN, INT64_MAX);
    high = within(__int128(high) + amount, INT64_MIN, INT64_MAX);
}

// The same for a later cell's whole run of amounts, bounded by its own bounds in place of the range's.
void QueryGrid::WideCell::addCell(const WideCell &later)
{
    // Example: this cell is at INT64_MAX and later took 1, then -1, so its sum is 0 and its high
    // INT64_MAX - 1. The merged high becomes INT64_MAX - 1, which is what one scan over all the
    // records would give.
    sum += later.sum;
    low = within(__int128(low) + later.sum, later.low, later.high);
    high = within(__int128(high) + later.sum, later.low, later.high);
}

// Stopping at the limits after a, then after b, is stopping once after a + b when neither is of the
// other sign and a + b fits.
static bool plainSum(int64_t a, int64_t b, int64_t &sum)
{
    // Mixed signs are refused even when the sum fits: 1 and -1 reduced to a plain 0 would lose the
    // information that merging this cell behind one at the maximum has to end one below it.
    if (a != 0 && b != 0 && (a < 0) != (b < 0))
        return false;
    return !__builtin_add_overflow(a, b, &sum);
}

QueryGrid::WideCell QueryGrid::wideOf(const Cell &c) const
{
    // A plain cell equals a wide one whose bounds are still the full range; a negative wide marks
    // a cell as plain.
    return c.wide >= 0 ? wideCells_[size_t(c.wide)] : WideCell{c.sum, INT64_MIN, INT64_MAX};
}

int64_t QueryGrid::valueOf(const Cell &c) const { return c.wide >= 0 ? wideCells_[size_t(c.wide)].value() : c.sum; }

void QueryGrid::keepWide(Cell &c, const WideCell &w)
{
    // A cell that has become wide keeps its entry, and later amounts overwrite it there.
    if (c.wide >= 0) {
        wideCells_[size_t(c.wide)] = w;
        return;
    }
    if (wideCells_.size() >= size_t(INT32_MAX))
        throw std::length_error("QueryGrid: too many cells at the limits");
    c.wide = int32_t(wideCells_.size());
    wideCells_.push_back(w);
}

void QueryGrid::addAmount(Cell &c, int64_t amount)
{
    int64_t sum;
    // The flag separates a count of 0, shown as "0", from a cell no record has reached, shown as
    // empty.
    if (!c.counted) {
        c.sum = amount;
        c.counted = true;
    } else if (c.wide < 0 && plainSum(c.sum, amount, sum)) {
        c.sum = sum;
    } else {
        WideCell w = wideOf(c);
        w.add(amount);
        keepWide(c, w);
    }
}

void QueryGrid::addCellOf(Cell &c, const QueryGrid &later, const Cell &laterCell)
{
    if (!laterCell.counted)
        return;
    int64_t sum;
    if (!c.counted) {
        c.counted = true;
        c.sum = laterCell.sum;
        // The index in laterCell refers to the wide cells of the other grid, so the contents are
        // copied into an entry of this one.
        if (laterCell.wide >= 0)
            keepWide(c, later.wideCells_[size_t(laterCell.wide)]);
    } else if (c.wide < 0 && laterCell.wide < 0 && plainSum(c.sum, laterCell.sum, sum)) {
        c.sum = sum;
    } else {
        WideCell w = wideOf(c);
        w.addCell(later.wideOf(laterCell));
        keepWide(c, w);
    }
}

// ---- label index ----

uint64_t QueryGrid::foldedHash(std::string_view value)
{
    uint64_t h = 0x9e3779b97f4a7c15ull ^ value.size();
    // Each word is folded before mixing, so labels that differ only in letter case hash alike;
    // find would miss them otherwise.
    forEachWord(value, [&h](uint64_t w) {
        h = (h ^ foldWord(w)) * 0xff51afd7ed558ccdull;
        h ^= h >> 29;
    });
    // Final mix, so that the upper half (the slot tag and position) depends on every byte.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

int QueryGrid::LabelIndex::find(std::string_view value, uint64_t hash) const
{
    // Without slots the mask below would wrap round and index an empty table.
    if (slots_.empty())
        return -1;
    // The size is 64 or a doubling of it, so this mask works as a remainder.
    const size_t mask = slots_.size() - 1;
    const uint32_t tag = uint32_t(hash >> 32);
    // The tag gives both the starting slot and a cheap test before the texts are compared. Probing
    // ends because insert keeps part of the slots free.
    for (size_t i = size_t(tag) & mask;; i = (i + 1) & mask) {
        const Slot &slot = slots_[i];
        if (slot.line == 0)
            return -1;
        if (slot.tag == tag && equalsFolded(text(int(slot.line) - 1), value))
            return int(slot.line) - 1;
    }
}

void QueryGrid::LabelIndex::insert(int line, std::string_view value, uint64_t hash)
{
    // In whole numbers: with 64 slots the 44th label still fits (440 against 448), and the 45th
    // (450) doubles the table first. An empty table grows here too, before the mask is taken.
    if ((used_ + 1) * 10 > slots_.size() * 7)   // at most 70 % full
        grow();
    const size_t mask = slots_.size() - 1;
    const uint32_t tag = uint32_t(hash >> 32);
    size_t i = size_t(tag) & mask;
    while (slots_[i].line != 0)
        i = (i + 1) & mask;
    // Offsets into the arena are 32-bit; the check comes before the slot is written, so no slot
    // points to a label that was not stored.
    if (arena_.size() + value.size() > UINT32_MAX)
        throw std::length_error("QueryGrid: labels beyond 4 GiB");
    // The line is stored plus one, because 0 marks a free slot.
    slots_[i] = Slot{tag, uint32_t(line + 1)};
    // Line numbers may start above 0; the skipped ones get size 0 and so read as empty text.
    if (lines_.size() <= size_t(line))
        lines_.resize(size_t(line) + 1, {0, 0});
    lines_[size_t(line)] = {uint32_t(arena_.size()), uint32_t(value.size())};
    arena_.insert(arena_.end(), value.begin(), value.end());
    ++used_;
}

std::string_view QueryGrid::LabelIndex::text(int line) const
{
    if (line < 0 || size_t(line) >= lines_.size())
        return {};
    const auto [offset, size] = lines_[size_t(line)];
    // The view points into the arena and may dangle after the next insert into the same index.
    return std::string_view(arena_.data() + offset, size);
}

// A slot's position comes from its tag, so a grown table places the slots again without the labels.
void QueryGrid::LabelIndex::grow()
{
    std::vector<Slot> old = std::move(slots_);
    const size_t size = old.empty() ? 64 : old.size() * 2;
    slots_.assign(size, Slot{});
    const size_t mask = size - 1;
    for (const Slot &slot : old) {
        if (slot.line == 0)
            continue;
        size_t i = size_t(slot.tag) & mask;
        while (slots_[i].line != 0)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

// ---- the grid ----

QueryGrid::QueryGrid(std::string_view firstBreakDownName, bool hasSecondBreakDown)
    : dense_(!hasSecondBreakDown), firstName_(firstBreakDownName)
{
    // Row 0 is the header and row 1 has an empty label; data rows start at physical row 2.
    rowOrder_ = {0, 1};
    colOrder_ = {0};
    if (dense_) {
        colLines_ = 2;
        colOrder_.push_back(1);
        // Entries for rows 0 and 1, so that a dense cell's index equals its physical row.
        denseCells_.resize(2);
    }
}

QueryGrid::~QueryGrid() = default;

std::string_view QueryGrid::label(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    if (row == 0)
        return firstName_;
    return rowText(physicalRow(row));
}

// A physical line's text: one set since, or "SubTotal" for the SubTotal line, or the value it was added with.
std::string_view QueryGrid::lineText(const std::unordered_map<int, std::string> &set, const LabelIndex &index,
                                     int line, int subLine)
{
    // A set text replaces only what is shown; the index still finds the line by the value it was
    // added with.
    if (!set.empty()) {
        const auto it = set.find(line);
        if (it != set.end())
            return it->second;
    }
    return line == subLine ? kSubTotal : index.text(line);
}

std::string_view QueryGrid::rowText(int prow) const { return lineText(rowTexts_, rowIndex_, prow, subRow_); }

std::string_view QueryGrid::colText(int pcol) const { return lineText(colTexts_, colIndex_, pcol, subCol_); }

std::string_view QueryGrid::header(int col) const
{
    if (col < 0 || col >= colCount())
        return {};
    if (col == 0)
        return firstName_;
    return colText(physicalCol(col));
}

const QueryGrid::Cell *QueryGrid::cellAt(int pcol, int prow) const
{
    // The SubTotal row has no entry in the dense cells, so the size test gives null for it.
    if (dense_)
        return pcol == 1 && size_t(prow) < denseCells_.size() ? &denseCells_[size_t(prow)] : nullptr;
    const auto it = sparseCells_.find(cellKey(prow, pcol));
    return it == sparseCells_.end() ? nullptr : &it->second;
}

QueryGrid::Cell *QueryGrid::cellFor(int pcol, int prow, bool create)
{
    // The next findOrAddRow that adds a row may move the dense cells, so this pointer must not be
    // kept across it.
    if (dense_)
        return &denseCells_[size_t(prow)];
    if (create)
        return &sparseCells_[cellKey(prow, pcol)];
    const auto it = sparseCells_.find(cellKey(prow, pcol));
    return it == sparseCells_.end() ? nullptr : &it->second;
}

std::optional<int64_t> QueryGrid::count(int col, int row) const
{
    if (col < 1 || row < 1 || col >= colCount() || row >= rowCount())
        return std::nullopt;
    const int pr = physicalRow(row), pc = physicalCol(col);
    if (finished_) {
        // The row is tested first, so the corner where both SubTotal lines meet takes the grand
        // total from colTotals_. Row 1 has no row total and stays blank in the SubTotal column.
        if (pr == subRow_)
            return colTotals_[size_t(pc)];
        if (pc == subCol_)
            return rowTotals_[size_t(pr)];
    }
    const Cell *c = cellAt(pc, pr);
    if (!c || !c->counted)
        return std::nullopt;
    return valueOf(*c);
}

std::string QueryGrid::cell(int col, int row) const
{
    if (col < 0 || row < 0 || col >= colCount() || row >= rowCount())
        return {};
    if (row == 0)
        return std::string(header(col));
    if (col == 0)
        return std::string(label(row));
    const auto v = count(col, row);
    if (!v)
        return {};
    if (!keptText_.empty()) {
        const auto it = keptText_.find(cellKey(physicalRow(row), physicalCol(col)));
        if (it != keptText_.end())
            return it->second;
    }
    return decimal(*v);
}

int QueryGrid::findOrAddRow(std::string_view value)
{
    if (frozen_)
        throw std::logic_error("QueryGrid: rows added to a grid being finished");
    // A run of the same value skips hashing. The comparison is exact, so another spelling goes to
    // the index and still finds the same line.
    if (lastRow_ >= 0 && lastRowValue_ == value)
        return lastRow_;
    const uint64_t h = foldedHash(value);
    int line = rowIndex_.find(value, h);
    if (line < 0) {
        // The line number, the order, the index and the dense cells must grow together, since all
        // of them are addressed by the same line.
        line = rowLines_++;
        rowOrder_.push_back(line);
        rowIndex_.insert(line, value, h);
        if (dense_)
            denseCells_.emplace_back();
    }
    lastRow_ = line;
    lastRowValue_.assign(value);
    return line;   // before finishing, positions are physical lines
}

int QueryGrid::findOrAddColumn(std::string_view value)
{
    if (frozen_)
        throw std::logic_error("QueryGrid: columns added to a grid being finished");
    // A dense grid has one count column, so the value plays no part.
    if (dense_)
        return 1;
    if (lastCol_ >= 0 && lastColValue_ == value)
        return lastCol_;
    const uint64_t h = foldedHash(value);
    int line = colIndex_.find(value, h);
    if (line < 0) {
        line = colLines_++;
        colOrder_.push_back(line);
        colIndex_.insert(line, value, h);
    }
    lastCol_ = line;
    lastColValue_.assign(value);
    return line;
}

void QueryGrid::addTo(int col, int row, int64_t amount, std::string_view text, bool keepText)
{
    if (frozen_)
        throw std::logic_error("QueryGrid: counts added to a grid being finished");
    // While counting, positions are physical lines.
    const int pr = row, pc = col;
    Cell *c = cellFor(pc, pr, true);
    // Has to be read before addAmount, which sets counted.
    const bool first = !c->counted;
    addAmount(*c, amount);
    if (first) {
        // Keeps the text a single record came with when its spelling differs: amount 7 with "007"
        // keeps "007", while "7" needs no entry.
        if (keepText && text != decimal(amount))
            keptText_[cellKey(pr, pc)] = std::string(text);
    } else if (!keptText_.empty()) {
        // From the second record on the cell is a sum, and the first record's text no longer fits
        // it.
        keptText_.erase(cellKey(pr, pc));
    }
}

void QueryGrid::addCellFrom(const QueryGrid &later, int laterCol, int laterRow, const Cell &cell, int col, int row)
{
    if (!cell.counted)
        return;
    Cell *c = cellFor(col, row, true);
    const bool first = !c->counted;
    addCellOf(*c, later, cell);
    if (first) {
        if (!later.keptText_.empty()) {
            // The text is looked up by the lines of the other grid but stored under the lines of
            // this one.
            const auto it = later.keptText_.find(cellKey(laterRow, laterCol));
            if (it != later.keptText_.end())
                keptText_[cellKey(row, col)] = it->second;
        }
    } else if (!keptText_.empty()) {
        keptText_.erase(cellKey(row, col));   // two records or more: the count's own text
    }
}

// The records of later must follow those of this grid. Merging the parts in scan order then gives
// the same line order and the same stops at the limits as a single scan.
void QueryGrid::addGrid(const QueryGrid &later)
{
    if (frozen_ || later.frozen_)
        throw std::logic_error("QueryGrid: a grid being finished added or added to");
    if (dense_ != later.dense_)
        throw std::logic_error("QueryGrid: grids of other break-downs added");
    // Physical lines of later, in the order they were added, to lines of this grid (while counting,
    // positions are physical lines).
    std::vector<int> rowOf(size_t(later.rowLines_), -1);
    for (int pr = 2; pr < later.rowLines_; ++pr)
        rowOf[size_t(pr)] = findOrAddRow(later.rowText(pr));
    if (dense_) {
        for (size_t pr = 2; pr < later.denseCells_.size(); ++pr)
            addCellFrom(later, 1, int(pr), later.denseCells_[pr], 1, rowOf[pr]);
        return;
    }
    std::vector<int> colOf(size_t(later.colLines_), -1);
    // Lines are carried over before any cell, so labels without a count survive and keep their
    // order of arrival.
    for (int pc = 1; pc < later.colLines_; ++pc)
        colOf[size_t(pc)] = findOrAddColumn(later.colText(pc));
    // The table's order does not matter here, because each cell of later goes to a different cell
    // of this grid.
    for (const auto &[key, cell] : later.sparseCells_) {
        const int pr = int(key >> 32), pc = int(uint32_t(key));
        addCellFrom(later, pc, pr, cell, colOf[size_t(pc)], rowOf[size_t(pr)]);
    }
}

void QueryGrid::addHit(int col, int row) { addTo(col, row, 1, {}, false); }

void QueryGrid::addBytes(int col, int row, int64_t bytes, std::string_view text)
{
    addTo(col, row, bytes, text, true);
}

void QueryGrid::permuteRows(int lo, const std::vector<int> &newOrder)
{
    // Collected first, since the positions read and written overlap. The entries of newOrder are
    // positions in the whole grid, not offsets from lo: order 0 1 2 3 4 with lo 2 and newOrder 4 2
    // 3 becomes 0 1 4 2 3. newOrder has to hold each position from lo on once, or a line would be
    // lost.
    std::vector<int> moved(newOrder.size());
    for (size_t k = 0; k < newOrder.size(); ++k)
        moved[k] = rowOrder_.at(size_t(newOrder[k]));
    for (size_t k = 0; k < moved.size(); ++k)
        rowOrder_.at(size_t(lo) + k) = moved[k];
    // Adding returns physical lines as positions, which stops being true once rows have moved.
    frozen_ = true;
}

void QueryGrid::permuteColumns(int lo, const std::vector<int> &newOrder)
{
    std::vector<int> moved(newOrder.size());
    for (size_t k = 0; k < newOrder.size(); ++k)
        moved[k] = colOrder_.at(size_t(newOrder[k]));
    for (size_t k = 0; k < moved.size(); ++k)
        colOrder_.at(size_t(lo) + k) = moved[k];
    // Freezes the whole grid, rows included, for the same reason as in permuteRows.
    frozen_ = true;
}

void QueryGrid::addSubTotals()
{
    // A second call would otherwise append another pair of SubTotal lines.
    if (finished_)
        return;
    subRow_ = rowLines_++;
    rowOrder_.push_back(subRow_);
    subCol_ = colLines_++;
    colOrder_.push_back(subCol_);

    // Row totals of the data rows (physical rows 2 .. subRow_ - 1), then the column totals over the
    // data rows; the SubTotal column's total is the sum of the row totals.
    rowTotals_.assign(size_t(rowLines_), std::nullopt);
    // Totals of data rows and of columns start at 0, so a line without counts shows "0" there
    // rather than a blank.
    colTotals_.assign(size_t(colLines_), 0);
    for (int pr = 2; pr < subRow_; ++pr)
        rowTotals_[size_t(pr)] = 0;
    auto take = [&](int pr, int pc, const Cell &c) {
        if (!c.counted || pr < 2 || pr >= subRow_)
            return;
        // Sums what the cell shows, already stopped at the limits, not its unbounded sum.
        const int64_t v = valueOf(c);
        rowTotals_[size_t(pr)] = saturatingAdd(*rowTotals_[size_t(pr)], v);
        colTotals_[size_t(pc)] = saturatingAdd(colTotals_[size_t(pc)], v);
    };
    if (dense_) {
        for (int pr = 2; pr < subRow_; ++pr)
            take(pr, 1, denseCells_[size_t(pr)]);
    } else {
        // In the order of the lines, not of the hash table, so that totals that meet the limits of the
        // range come out the same however the cells were stored.
        std::vector<uint64_t> keys;
        keys.reserve(sparseCells_.size());
        for (const auto &entry : sparseCells_)
            keys.push_back(entry.first);
        std::sort(keys.begin(), keys.end());
        for (const uint64_t key : keys)
            take(int(key >> 32), int(uint32_t(key)), sparseCells_.at(key));
    }
    int64_t grand = 0;
    for (int pr = 2; pr < subRow_; ++pr)
        grand = saturatingAdd(grand, *rowTotals_[size_t(pr)]);
    colTotals_[size_t(subCol_)] = grand;
    // From here on count answers from the totals, and freezing keeps later additions from making
    // them stale.
    finished_ = frozen_ = true;
}

void QueryGrid::setLabel(int row, std::string text)
{
    if (row == 0)
        firstName_ = std::move(text);
    else
        rowTexts_[rowOrder_.at(size_t(row))] = std::move(text);
}

void QueryGrid::setHeader(int col, std::string text)
{
    if (col == 0)
        firstName_ = std::move(text);
    else
        colTexts_[colOrder_.at(size_t(col))] = std::move(text);
}

} // namespace vantrel
