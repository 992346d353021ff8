#include "analysis/GridSort.h"

#include <algorithm>
#include <numeric>

#include "analysis/CompareItems.h"
#include "analysis/QueryEngine.h"
#include "analysis/QueryGrid.h"
#include "base/Errors.h"

namespace vantrel {

namespace {

struct Line {
    int64_t value;
    int index;   // position of the line before the sort
    bool bad;
};

// Where the scans of a partition stop, found in logarithmic time: a tree over the positions holding
// the largest and the smallest key of each span, a bad key counting as the largest and the smallest.
class StopFinder {
public:
    explicit StopFinder(const std::vector<Line> &a)
    {
        size_ = 1;
        while (size_ < int(a.size()))
            size_ *= 2;
        mx_.assign(size_t(2 * size_), INT64_MIN);
        mn_.assign(size_t(2 * size_), INT64_MAX);
        bad_.assign(size_t(2 * size_), 0);
        for (size_t k = 0; k < a.size(); ++k) {
            mx_[size_t(size_) + k] = a[k].bad ? INT64_MAX : a[k].value;
            mn_[size_t(size_) + k] = a[k].bad ? INT64_MIN : a[k].value;
            bad_[size_t(size_) + k] = a[k].bad;
        }
        for (int n = size_ - 1; n >= 1; --n)
            pull(n);
    }
    void set(int pos, const Line &line)
    {
        int n = size_ + pos;
        mx_[size_t(n)] = line.bad ? INT64_MAX : line.value;
        mn_[size_t(n)] = line.bad ? INT64_MIN : line.value;
        bad_[size_t(n)] = line.bad;
        for (n /= 2; n >= 1; n /= 2)
            pull(n);
    }
    // First position in [a, b] whose key compares >= t (t = INT64_MIN for a bad pivot); -1 if none.
    int firstAtLeast(int a, int b, int64_t t) const { return a > b ? -1 : first(1, 0, size_ - 1, a, b, t); }
    // Last position in [a, b] whose key compares <= t (t = INT64_MAX for a bad pivot); -1 if none.
    int lastAtMost(int a, int b, int64_t t) const { return a > b ? -1 : last(1, 0, size_ - 1, a, b, t); }

    // Whether [a, b] holds a bad key.
    bool anyBad(int a, int b) const
    {
        int sum = 0;
        for (int l = a + size_, r = b + size_ + 1; l < r; l /= 2, r /= 2) {
            if (l & 1)
                sum += bad_[size_t(l++)];
            if (r & 1)
                sum += bad_[size_t(--r)];
        }
        return sum > 0;
    }

private:
    void pull(int n)
    {
        mx_[size_t(n)] = std::max(mx_[size_t(2 * n)], mx_[size_t(2 * n + 1)]);
        mn_[size_t(n)] = std::min(mn_[size_t(2 * n)], mn_[size_t(2 * n + 1)]);
        bad_[size_t(n)] = bad_[size_t(2 * n)] + bad_[size_t(2 * n + 1)];
    }
    int first(int n, int l, int r, int a, int b, int64_t t) const
    {
        if (r < a || l > b || mx_[size_t(n)] < t)
            return -1;
        if (l == r)
            return l;
        const int m = (l + r) / 2;
        const int k = first(2 * n, l, m, a, b, t);
        return k >= 0 ? k : first(2 * n + 1, m + 1, r, a, b, t);
    }
    int last(int n, int l, int r, int a, int b, int64_t t) const
    {
        if (r < a || l > b || mn_[size_t(n)] > t)
            return -1;
        if (l == r)
            return l;
        const int m = (l + r) / 2;
        const int k = last(2 * n + 1, m + 1, r, a, b, t);
        return k >= 0 ? k : last(2 * n, l, m, a, b, t);
    }
    int size_;
    std::vector<int64_t> mx_, mn_;
    std::vector<int> bad_;   // bad keys in the span
};

// One partition step of the procedure: pivot is the last line; i scans up and stops on a key >= pivot,
// j scans down and stops on a key <= pivot; out-of-place pairs are exchanged; finally the pivot line
// goes to position i. Each scan jumps straight to where the literal one-by-one scan would stop, so a
// step costs a logarithmic factor per exchange, and the exchanges of a step are at most the size of
// the smaller part it leaves.
int partition(std::vector<Line> &a, StopFinder &stops, int lo, int hi, int64_t &work)
{
    const Line pivot = a[size_t(hi)];
    const int64_t up = pivot.bad ? INT64_MIN : pivot.value;
    const int64_t down = pivot.bad ? INT64_MAX : pivot.value;
    int i = lo - 1, j = hi;
    for (;;) {
        if (i < j) {
            const int k = stops.firstAtLeast(i + 1, j, up);
            i = k >= 0 ? k : j;
        }
        if (i < j) {
            const int k = stops.lastAtMost(i, j - 1, down);
            j = k >= 0 ? k : i;
        }
        if (i >= j)
            break;
        std::swap(a[size_t(i)], a[size_t(j)]);
        stops.set(i, a[size_t(i)]);
        stops.set(j, a[size_t(j)]);
        ++work;
    }
    std::swap(a[size_t(i)], a[size_t(hi)]);
    stops.set(i, a[size_t(i)]);
    stops.set(hi, a[size_t(hi)]);
    return i;
}

struct Range {
    int lo, hi;
    bool consistent;   // no bad key in the range: dup[] describes it
};

} // namespace

std::vector<int> quickSortOrder(const std::vector<SortKey> &keys, const SortYield &yield)
{
    const int n = int(keys.size());
    std::vector<Line> a(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        a[size_t(k)] = Line{keys[size_t(k)].value, k, keys[size_t(k)].bad};
    if (yield)
        yield();

    // For a range sorted under a consistent comparison, the lines it holds at any later step are those
    // that end in it, so the keys of a sub-range [c, d] are the sorted keys c..d of the range. dup[k]
    // counts the equal neighbours among the sorted keys up to k: [c, d] has distinct keys exactly when
    // dup[d] == dup[c], and then its final order is simply the sorted one.
    std::vector<int> dup(static_cast<size_t>(n), 0);
    std::vector<int64_t> sorted;
    auto describe = [&](int lo, int hi) {
        sorted.clear();
        for (int k = lo; k <= hi; ++k)
            sorted.push_back(a[size_t(k)].value);
        std::sort(sorted.begin(), sorted.end());
        dup[size_t(lo)] = 0;
        for (int k = lo + 1; k <= hi; ++k)
            dup[size_t(k)] = dup[size_t(k - 1)] + (sorted[size_t(k - lo)] == sorted[size_t(k - lo - 1)]);
    };

    StopFinder stops(a);
    int64_t work = 0;
    std::vector<Range> stack;
    stack.push_back(Range{0, n - 1, false});
    while (!stack.empty()) {
        Range r = stack.back();
        stack.pop_back();
        if (r.hi <= r.lo)
            continue;
        if (yield && work >= 16384) {
            work = 0;
            yield();
        }
        ++work;
        if (!r.consistent && !stops.anyBad(r.lo, r.hi)) {
            describe(r.lo, r.hi);
            r.consistent = true;
            work += r.hi - r.lo;
        }
        if (r.consistent && dup[size_t(r.hi)] == dup[size_t(r.lo)]) {
            std::sort(a.begin() + r.lo, a.begin() + r.hi + 1,
                      [](const Line &x, const Line &y) { return x.value < y.value; });
            work += r.hi - r.lo;
            continue;
        }
        const int p = partition(a, stops, r.lo, r.hi, work);
        const Range left{r.lo, p - 1, r.consistent}, right{p + 1, r.hi, r.consistent};
        // The larger part waits on the stack; the smaller is taken next, so the stack stays shallow.
        if (left.hi - left.lo > right.hi - right.lo) {
            stack.push_back(left);
            stack.push_back(right);
        } else {
            stack.push_back(right);
            stack.push_back(left);
        }
    }
    std::vector<int> order(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        order[size_t(k)] = a[size_t(k)].index;
    return order;
}

std::vector<SortKey> labelSortKeys(int fieldIndex, const std::vector<std::string_view> &texts)
{
    std::vector<SortKey> keys(texts.size());
    const ValueKind kind = valueKindOf(fieldIndex);
    if (kind == ValueKind::Text) {
        std::vector<int> idx(texts.size());
        std::iota(idx.begin(), idx.end(), 0);
        std::sort(idx.begin(), idx.end(),
                  [&](int x, int y) { return compareFolded(texts[size_t(x)], texts[size_t(y)]) < 0; });
        int64_t rank = 0;
        for (size_t k = 0; k < idx.size(); ++k) {
            if (k > 0 && compareFolded(texts[size_t(idx[k - 1])], texts[size_t(idx[k])]) != 0)
                ++rank;
            keys[size_t(idx[k])].value = rank;
        }
        return keys;
    }
    for (size_t k = 0; k < texts.size(); ++k) {
        std::optional<int64_t> v;
        switch (kind) {
        case ValueKind::Date: v = parseTableDate(texts[k]); break;
        case ValueKind::Time:
            if (const auto t = parseTimeOfDay(texts[k]))
                v = *t;
            break;
        case ValueKind::Number: v = parseWholeNumber(texts[k]); break;
        case ValueKind::Weekday: v = DayToInt(texts[k]); break;
        default: break;
        }
        keys[k] = v ? SortKey{*v, false} : SortKey{0, true};
    }
    return keys;
}

// The sorted order of the keys of the lines from lo on, as the lines' own indexes.
static std::vector<int> orderFrom(int lo, const std::vector<SortKey> &keys, const SortYield &yield)
{
    std::vector<int> order = quickSortOrder(keys, yield);
    for (int &o : order)
        o += lo;
    return order;
}

static void sortRows(QueryGrid &grid, int lo, const std::vector<SortKey> &keys, const SortYield &yield)
{
    grid.permuteRows(lo, orderFrom(lo, keys, yield));
}

static void sortColumns(QueryGrid &grid, int lo, const std::vector<SortKey> &keys, const SortYield &yield)
{
    grid.permuteColumns(lo, orderFrom(lo, keys, yield));
}

// Narrows lo..hi to the lines 1 to count - 1 (line 0 is never sorted); false when fewer than two lines
// are left, which leaves nothing to sort.
static bool narrowToSortable(int &lo, int &hi, int count)
{
    if (lo < 1)
        lo = 1;
    if (hi >= count)
        hi = count - 1;
    return hi > lo;
}

void QSortRowsByAlphabet(QueryGrid &grid, int lo, int hi, int fieldType, const SortYield &yield)
{
    if (!narrowToSortable(lo, hi, grid.rowCount()))
        return;
    std::vector<std::string_view> texts;
    for (int r = lo; r <= hi; ++r)
        texts.push_back(grid.label(r));
    sortRows(grid, lo, labelSortKeys(fieldType, texts), yield);
}

void QSortColumnsByAlphabet(QueryGrid &grid, int lo, int hi, int fieldType, const SortYield &yield)
{
    if (!narrowToSortable(lo, hi, grid.colCount()))
        return;
    std::vector<std::string_view> texts;
    for (int c = lo; c <= hi; ++c)
        texts.push_back(grid.header(c));
    sortColumns(grid, lo, labelSortKeys(fieldType, texts), yield);
}

// Larger totals first: the key is the bitwise complement, which reverses the order without overflow.
static SortKey totalKey(std::optional<int64_t> total) { return SortKey{~total.value_or(0), false}; }

void QSortRowsByTotal(QueryGrid &grid, int lo, int hi, const SortYield &yield)
{
    if (!narrowToSortable(lo, hi, grid.rowCount()))
        return;
    std::vector<SortKey> keys;
    const int totalCol = grid.colCount() - 1;
    for (int r = lo; r <= hi; ++r)
        keys.push_back(totalKey(grid.count(totalCol, r)));
    sortRows(grid, lo, keys, yield);
}

void QSortColumnsByTotal(QueryGrid &grid, int lo, int hi, const SortYield &yield)
{
    if (!narrowToSortable(lo, hi, grid.colCount()))
        return;
    std::vector<SortKey> keys;
    const int totalRow = grid.rowCount() - 1;
    for (int c = lo; c <= hi; ++c)
        keys.push_back(totalKey(grid.count(c, totalRow)));
    sortColumns(grid, lo, keys, yield);
}

static int64_t totalOf(std::string_view text)
{
    if (text.empty())
        return 0;
    const auto v = parseWholeNumber(text);
    if (!v)
        throw ConversionError("'" + std::string(text) + "' is not a valid integer value");
    return *v;
}

int CompareRowTotals(std::string_view a, std::string_view b)
{
    const int64_t x = totalOf(a), y = totalOf(b);
    return x < y ? 1 : x > y ? -1 : 0;
}

int CompareColumnTotals(std::string_view a, std::string_view b) { return CompareRowTotals(a, b); }

std::string IntToMonthThreeLetter(int64_t month)
{
    static constexpr const char *names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return month >= 1 && month <= 12 ? names[month - 1] : "Jan";
}

void FinishQueryGrid(TQueryObject &query, const SortYield &yield)
{
    QueryGrid *grid = query.aGrid.get();
    if (!grid || grid->finished())
        return;
    const TQueryRecord &q = query.Query;
    // 1, 2: by label.
    if (!isOn(q.FirstSortByCount))
        QSortRowsByAlphabet(*grid, 2, grid->rowCount() - 1, FieldNameToIndex(q.FirstBreakDown), yield);
    if (!isOn(q.SecondSortByCount))
        QSortColumnsByAlphabet(*grid, 1, grid->colCount() - 1, FieldNameToIndex(q.SecondBreakDown), yield);
    // 3, 4, 5: the SubTotal row and column and every total.
    grid->addSubTotals();
    // 6, 7: by total.
    if (isOn(q.FirstSortByCount))
        QSortRowsByTotal(*grid, 2, grid->rowCount() - 2, yield);
    if (isOn(q.SecondSortByCount))
        QSortColumnsByTotal(*grid, 1, grid->colCount() - 2, yield);
    // 8: label rewriting, data rows and data column headers only.
    const int lastRow = grid->rowCount() - 2, lastCol = grid->colCount() - 2;
    auto rewrite = [&](std::string_view field, auto how) {
        if (q.FirstBreakDown == field)
            for (int r = 2; r <= lastRow; ++r)
                grid->setLabel(r, how(grid->label(r)));
        if (q.SecondBreakDown == field)
            for (int c = 1; c <= lastCol; ++c)
                grid->setHeader(c, how(grid->header(c)));
    };
    rewrite("Hour", [](std::string_view s) { return std::string(s) + ":00"; });
    rewrite("Month", [](std::string_view s) {
        const auto v = parseWholeNumber(s);
        if (!v)
            throw ConversionError("'" + std::string(s) + "' is not a valid integer value");
        return IntToMonthThreeLetter(*v);
    });
    rewrite("Week", [](std::string_view s) { return "Week " + std::string(s); });
    // 9: the count column's name.
    if (grid->header(1).empty()) {
        if (q.CountType == 0)
            grid->setHeader(1, "Hits");
        else if (q.CountType == 1)
            grid->setHeader(1, "Bytes");
    }
}

} // namespace vantrel
