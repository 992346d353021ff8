#pragma once
// The global filter: the state of the Filter page turned into one filter expression of the log table
// and the text of the filter status label.
//
// Every literal is delimited by a character it does not contain ("...", then '...', then [...]), so no
// criterion text can change the structure of the expression. A criterion whose text contains all three
// closing delimiters cannot be written at all; the page then gives no filter and "Filtering off". So
// does a custom date range whose bounds are not both dates: the bounds are written as MM/DD/YY.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "logs/Dates.h"

namespace vantrel {

enum class FilterDates { All, LastMonth, LastWeek, LastDay, Custom };

struct FilterCriterion {
    bool on = false;
    std::string field;      // the field combo's text: one of kGlobalFilterFields, or empty
    std::string op;         // the operator combo's text: one of kFilterOperators, or empty
    std::string text;       // the text edit's text, bytes
};

struct GlobalFilterPage {
    std::array<FilterCriterion, 4> rows;
    // conjunctions[k] is the text of Conjunction(k+1): "AND", "OR" or empty; it joins row k+2 to what
    // precedes it.
    std::array<std::string, 3> conjunctions;
    FilterDates dates = FilterDates::All;
    std::string customFrom;   // edit texts of the two date edits, exactly as typed ("__/__/__" when blank)
    std::string customTo;
};

struct GlobalFilter {
    std::string expression;   // empty: no filter
    bool expressible = true;  // false when a literal could not be delimited (expression is then empty)
    std::string label;        // "Filtering on" or "Filtering off"
};

inline constexpr std::array<std::string_view, 15> kGlobalFilterFields{
    "Domain", "User", "Password", "Date", "Time", "Command", "File", "Protocol",
    "Code", "Bytes", "DayOfWeek", "Month", "Week", "Hour", "DomExt"};
inline constexpr std::array<std::string_view, 8> kFilterOperators{
    "Contains", "Is", "Does Not Contain", "Is Not", ">", "<", ">=", "<="};
inline constexpr std::array<std::string_view, 2> kFilterConjunctions{"AND", "OR"};

inline constexpr std::string_view kFilteringOn = "Filtering on";
inline constexpr std::string_view kFilteringOff = "Filtering off";

// The expression and label for a page state, the relative bounds counted back from today.
GlobalFilter buildGlobalFilter(const GlobalFilterPage &page, const CivilDate &today);

// The date a date edit's text names: the edit keeps places left open as "_" ("3_/1_/24" is 3 January
// 2024), so those are dropped before the text is read as month/day/year. None for a text that is not a
// date (a blank edit included).
std::optional<CivilDate> dateEditDate(std::string_view text);

// The lower bound of the relative date choices (LastMonth, LastWeek, LastDay) for today.
CivilDate relativeDateBound(FilterDates choice, const CivilDate &today);

// text as a literal of the filter language: between the first of ", ' and [ ] that it does not
// contain. False when it contains all three closing delimiters.
bool quoteLiteral(std::string_view text, std::string &out);

} // namespace vantrel
