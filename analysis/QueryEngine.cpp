/*
 * Counts log records into a query's grid. InitializeQuery resolves the break-down names once into
 * query.run, and every DoQuery call relies on the result: it applies the date and criterion tests,
 * reads the break-down values, finds or adds their row and column, and adds a hit or the record's
 * bytes. fieldsUsedBy derives from the same data which fields a scan has to supply.
 * InitializeQuery must therefore run again after a change to the break-downs, the date type or the
 * filter switches.
 */
#include "analysis/QueryEngine.h"

#include "analysis/CompareItems.h"
#include "base/Clock.h"
#include "analysis/QueryGrid.h"
#include "logs/Dates.h"
#include "logs/LogFields.h"

namespace vantrel {

int FieldNameToIndex(std::string_view name)
{
    for (int i = 0; i < kFieldCount; ++i)
        if (kLogFields[size_t(i)].name == name)
            return i;
    // This result cannot be told from a real match on field 1. InitializeQuery goes through
    // fieldIndexOf instead, whose result it tests for being negative.
    return 1;
}

std::string FieldIndexToName(int index)
{
    if (index < 0 || index >= kFieldCount)
        return {};
    return std::string(kLogFields[size_t(index)].name);
}

int filterPositionToField(int position)
{
    if (position < 0 || position > 14)
        return -1;
    // The list lacks Directory, so positions from fDirectory on stand one lower than their fields:
    // position fDirectory means field fDirectory + 1.
    return position < fDirectory ? position : position + 1;
}

void InitializeQuery(TQueryObject &query)
{
    const TQueryRecord &r = query.Query;
    // Releasing the old grid first avoids holding two at once.
    query.aGrid.reset();
    query.aGrid = newGridFor(r);
    // The table reads fields by name without regard to letter case.
    TQueryObject::RunFields run;
    run.first = fieldIndexOf(r.FirstBreakDown);
    run.second = r.SecondBreakDown.empty() ? -1 : fieldIndexOf(r.SecondBreakDown);
    run.counts = run.first >= 0 && (r.SecondBreakDown.empty() || run.second >= 0);
    bool anyOn = false;
    for (RecordBool on : r.FilterOn)
        anyOn = anyOn || isOn(on);
    // Lets DoQuery skip both tests for a query that has neither a date range nor a criterion
    // switched on.
    run.tests = r.DateType != 0 || anyOn;
    query.run = run;
}

bool OutsideDateRange(const TQueryRecord &query, std::string_view dateText, int64_t today)
{
    static const int64_t kFallback = toDateValue(CivilDate{1996, 1, 1});
    const int64_t date = parseTableDate(dateText).value_or(kFallback);
    switch (query.DateType) {
    case 1:
        return date < toDateValue(oneMonthBack(fromDateValue(today)));
    case 2:
        // With today at 100, day 93 is still inside and day 92 is outside.
        return date < today - 7;
    case 3:
        return date < today - 1;
    case 4:
        // IEEE comparisons: a bound that is not a number excludes nothing on its side.
        return double(date) < query.FromDate || double(date) > query.ToDate;
    default:
        return false;
    }
}

static bool criterionHolds(const TQueryRecord &q, int k, const FieldSource &record)
{
    const int field = filterPositionToField(q.FilterField[size_t(k)]);
    const int op = q.FilterOperator[size_t(k)];
    // A row without a usable field or operator holds for every record instead of excluding any.
    if (field < 0 || op < 0 || op > 7)
        return true;
    const std::string_view v = record.field(field);
    const std::string_view t = q.FilterText[size_t(k)];
    switch (op) {
    case 0:
        // The search is case-sensitive, unlike Is and Is Not. An empty text is contained in
        // nothing here, which keeps operator 2 the exact opposite.
        return !t.empty() && v.find(t) != std::string_view::npos;
    case 1:
        return equalsFolded(v, t);
    case 2:
        return t.empty() || v.find(t) == std::string_view::npos;
    case 3:
        return !equalsFolded(v, t);
    case 4:
        return CompareItems(field, v, t) > 0;
    case 5:
        return CompareItems(field, v, t) < 0;
    case 6:
        return CompareItems(field, v, t) >= 0;
    default:
        return CompareItems(field, v, t) <= 0;
    }
}

bool FailsQueryFilter(const TQueryRecord &q, const FieldSource &record)
{
    // The rows are joined strictly from left to right without precedence: A or B and C is worked
    // out as (A or B) and C. Starting from true lets a later row joined by 0 decide alone when the
    // first is off.
    bool value = isOn(q.FilterOn[0]) ? criterionHolds(q, 0, record) : true;
    for (int k = 1; k < kCriteria; ++k) {
        if (!isOn(q.FilterOn[size_t(k)]))
            continue;
        // Joins row k to the result so far; a joiner other than 0 and 1 leaves the row out.
        const int joiner = q.Conjunction[size_t(k - 1)];
        if (joiner == 0)
            value = value && criterionHolds(q, k, record);
        else if (joiner == 1)
            value = value || criterionHolds(q, k, record);
    }
    return !value;
}

std::unique_ptr<QueryGrid> newGridFor(const TQueryRecord &query)
{
    return std::make_unique<QueryGrid>(query.FirstBreakDown, !query.SecondBreakDown.empty());
}

void DoQuery(TQueryObject &query, const FieldSource &record, int64_t today)
{
    if (query.aGrid)
        DoQuery(query, *query.aGrid, record, today);
}

void DoQuery(const TQueryObject &query, QueryGrid &into, const FieldSource &record, int64_t today)
{
    QueryGrid *grid = &into;
    const TQueryObject::RunFields &run = query.run;
    if (!run.counts)
        return;
    const TQueryRecord &q = query.Query;
    if (run.tests) {
        // The tests come before any grid access, so a rejected record leaves no row or column
        // behind.
        if (OutsideDateRange(q, record.field(fDate), today))
            return;
        if (FailsQueryFilter(q, record))
            return;
    }
    std::string_view second;
    if (run.second >= 0) {
        second = record.field(run.second);
        if (second.empty())
            return;
    }
    // Both values are read before either is added; otherwise a record with an empty first value
    // would leave a column with no count.
    const std::string_view first = record.field(run.first);
    if (first.empty())
        return;
    const int col = run.second >= 0 ? grid->findOrAddColumn(second) : 1;
    const int row = grid->findOrAddRow(first);
    if (q.CountType == 0) {
        grid->addHit(col, row);
    } else if (q.CountType == 1) {
        const std::string_view bytes = record.field(fBytes);
        // A byte text that is no whole number adds nothing, though its row and column now exist.
        if (const auto n = parseWholeNumber(bytes))
            grid->addBytes(col, row, *n, bytes);
    }
}

uint32_t fieldsUsedBy(const TQueryObject &query)
{
    const TQueryRecord &q = query.Query;
    const auto &run = query.run;
    if (!run.counts)
        return 0;
    // The shift relies on run.first not being negative, which run.counts guarantees.
    uint32_t mask = 1u << run.first;
    if (run.second >= 0)
        mask |= 1u << run.second;
    if (q.CountType == 1)
        mask |= 1u << fBytes;
    // Mirrors the tests in DoQuery: a field that DoQuery comes to read must be added to the mask
    // here as well.
    if (run.tests) {
        if (q.DateType >= 1 && q.DateType <= 4)
            mask |= 1u << fDate;
        for (int k = 0; k < kCriteria; ++k) {
            const int f = filterPositionToField(q.FilterField[size_t(k)]);
            if (isOn(q.FilterOn[size_t(k)]) && f >= 0)
                mask |= 1u << f;
        }
    }
    return mask;
}

int64_t systemToday()
{
    const QDate day = clock().today();
    return toDateValue(CivilDate{day.year(), day.month(), day.day()});
}

} // namespace vantrel
