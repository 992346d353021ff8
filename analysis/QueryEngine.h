#pragma once
// Counting the records of the log table into a query's grid: InitializeQuery before a scan, DoQuery for
// every record the scan visits, with its two tests OutsideDateRange and FailsQueryFilter, and the
// translation between field names and field indexes.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "analysis/QueryObject.h"
#include "logs/FilterExpression.h"

namespace vantrel {

class QueryGrid;

// The field index of an exact, case-sensitive field name; any other text (the empty one too) gives 1.
int FieldNameToIndex(std::string_view name);
// The name of a field index 0..15; any other index gives the empty text.
std::string FieldIndexToName(int index);

// The Filter Editor's field list ("Domain" .. "DomExt", the table's order without Directory): the
// log table field of a list position 0..14, -1 for any other position.
int filterPositionToField(int position);
inline constexpr std::array<std::string_view, 15> kFilterFieldNames{
    "Domain", "User", "Password", "Date", "Time", "Command", "File", "Protocol",
    "Code", "Bytes", "DayOfWeek", "Month", "Week", "Hour", "DomExt"};
inline constexpr std::array<std::string_view, 8> kOperatorNames{
    "Contains", "Is", "Does Not Contain", "Is Not", ">", "<", ">=", "<="};

// Gives the query a new grid (an earlier one is released first) and resolves its break-down fields.
// A first break-down that is empty or names no field of the table, or a second one that names no field,
// makes a query that counts no record (its grid keeps only the header and empty-label rows).
void InitializeQuery(TQueryObject &query);

// True when the record, dated by the text of its Date field, is outside the query's date range. A date
// text that is not a valid MM/DD/YY counts as 1 January 1996; today is a day value (Dates.h).
bool OutsideDateRange(const TQueryRecord &query, std::string_view dateText, int64_t today);

// True when the record fails the query's field criteria.
bool FailsQueryFilter(const TQueryRecord &query, const FieldSource &record);

// Counts one record into the query's grid (nothing when the query has no grid). Field values are read
// through record: the empty text is a null value.
void DoQuery(TQueryObject &query, const FieldSource &record, int64_t today);
// The same into another grid made for the query (by newGridFor), as a thread counting a part of the
// records does; the query is only read.
void DoQuery(const TQueryObject &query, QueryGrid &grid, const FieldSource &record, int64_t today);
// An empty grid for the query, as InitializeQuery gives it.
std::unique_ptr<QueryGrid> newGridFor(const TQueryRecord &query);

// The fields DoQuery reads for this query (bit i for field i); valid after InitializeQuery.
uint32_t fieldsUsedBy(const TQueryObject &query);

// Today's date in the local time zone as a day value; cheap to call once per record.
int64_t systemToday();

} // namespace vantrel
