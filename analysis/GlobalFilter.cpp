/*
 * Assembles a filter expression from two separately built parts, the criterion rows and the date
 * condition, and joins them with .AND. when both are present. The helpers append to a string and
 * return false when their input cannot be expressed. buildGlobalFilter answers a single such
 * failure by dropping the whole filter, so a partly built expression never reaches the caller.
 */
#include "analysis/GlobalFilter.h"

#include <algorithm>

#include "base/Ascii.h"

namespace vantrel {
namespace {

template <size_t N>
bool oneOfOrEmpty(const std::string &text, const std::array<std::string_view, N> &items)
{
    return text.empty() || std::find(items.begin(), items.end(), text) != items.end();
}

// One criterion row; false when its texts cannot be written safely.
bool appendCriterion(const FilterCriterion &row, std::string &out)
{
    // The field and operator enter the expression without quotes, so only exact entries of the
    // fixed lists, or empty texts, get through.
    if (!oneOfOrEmpty(row.field, kGlobalFilterFields) || !oneOfOrEmpty(row.op, kFilterOperators))
        return false;
    std::string literal;
    // Upper case here matches the upper() put around the field below, which makes the comparison
    // ignore letter case.
    if (!quoteLiteral(upperAscii(row.text), literal))
        return false;

    // The four worded operators are translated and the comparison signs pass unchanged. Field
    // "User", operator "Does Not Contain" and text "bob" give .NOT.(upper(User)="BOB").
    std::string op = row.op;
    bool negate = false;
    if (op == "Contains")
        op = "=";
    else if (op == "Is")
        op = "==";
    else if (op == "Is Not")
        op = "<>";
    else if (op == "Does Not Contain") {
        op = "=";
        negate = true;
    }
    if (negate)
        out += ".NOT.";
    out += "(upper(";
    out += row.field;
    out += ")";
    out += op;
    out += literal;
    out += ")";
    return true;
}

bool appendDatePart(const GlobalFilterPage &page, const CivilDate &today, std::string &out)
{
    switch (page.dates) {
    case FilterDates::All:
        return true;
    case FilterDates::LastMonth:
    case FilterDates::LastWeek:
    case FilterDates::LastDay: {
        std::string bound;
        // The result needs no check, as a date written MM/DD/YY contains no delimiter. For
        // LastWeek on 15 March 2024 the condition is (ctod(date) >= ctod("03/08/24")), with no
        // upper bound.
        quoteLiteral(formatMdy(relativeDateBound(page.dates, today)), bound);
        out += "(ctod(date) >= ctod(" + bound + "))";
        return true;
    }
    case FilterDates::Custom: {
        const std::optional<CivilDate> first = dateEditDate(page.customFrom);
        const std::optional<CivilDate> last = dateEditDate(page.customTo);
        if (!first || !last)
            return false;
        std::string from, to;
        quoteLiteral(formatMdy(*first), from);
        quoteLiteral(formatMdy(*last), to);
        // Both end days are included. The outer parentheses keep the pair together when criteria
        // are joined in front.
        out += "((ctod(date) >= ctod(" + from + ")) .AND. (ctod(date) <= ctod(" + to + ")))";
        return true;
    }
    }
    return true;
}

} // namespace

bool quoteLiteral(std::string_view text, std::string &out)
{
    char open, close;
    // A text holding a double quote, such as 5"x, goes between single quotes. For the bracket form
    // only the closing bracket matters; an opening one inside is accepted.
    if (text.find('"') == std::string_view::npos)
        open = close = '"';
    else if (text.find('\'') == std::string_view::npos)
        open = close = '\'';
    else if (text.find(']') == std::string_view::npos) {
        open = '[';
        close = ']';
    } else
        return false;
    // Replaces what out held, and a failure above leaves it untouched. The text must not be a view
    // into out, which is cleared before the copy.
    out.clear();
    out.reserve(text.size() + 2);
    out += open;
    out += text;
    out += close;
    return true;
}

std::optional<CivilDate> dateEditDate(std::string_view text)
{
    std::string digits;
    for (char c : text)
        if (c != '_')
            digits += c;
    const std::optional<int64_t> value = parseMdy(digits);
    if (!value)
        return std::nullopt;
    return fromDateValue(*value);
}

CivilDate relativeDateBound(FilterDates choice, const CivilDate &today)
{
    switch (choice) {
    case FilterDates::LastMonth:
        return oneMonthBack(today);
    case FilterDates::LastWeek:
        // Counting in day values carries over month ends: seven days before 3 March 2024 is 25
        // February.
        return fromDateValue(toDateValue(today) - 7);
    case FilterDates::LastDay:
        return fromDateValue(toDateValue(today) - 1);
    case FilterDates::All:
    case FilterDates::Custom:
        break;
    }
    return today;
}

GlobalFilter buildGlobalFilter(const GlobalFilterPage &page, const CivilDate &today)
{
    GlobalFilter result;
    const auto unexpressible = [&result] {
        result.expression.clear();
        result.expressible = false;
        result.label = std::string(kFilteringOff);
        return result;
    };

    std::string criteria;
    bool anyRow = false;
    for (size_t k = 0; k < page.rows.size(); ++k) {
        const FilterCriterion &row = page.rows[k];
        if (!row.on)
            continue;
        // The first active row takes no conjunction, so k is at least 1 here. With rows 0 and 2 on
        // and row 1 off, conjunctions[1] joins them and conjunctions[0] is ignored.
        if (anyRow) {
            // Row k is joined by the conjunction combo standing at the end of row k - 1.
            const std::string &conjunction = page.conjunctions[k - 1];
            if (!oneOfOrEmpty(conjunction, kFilterConjunctions))
                return unexpressible();
            criteria += " ." + conjunction + ". ";
        }
        if (!appendCriterion(row, criteria))
            return unexpressible();
        anyRow = true;
    }

    std::string dates;
    if (!appendDatePart(page, today, dates))
        return unexpressible();

    // The parentheses around the criteria keep an OR between rows from combining with the date
    // condition, which must hold for the criteria as a whole.
    if (anyRow && !dates.empty())
        result.expression = "(" + criteria + ") .AND. " + dates;
    else if (anyRow)
        result.expression = criteria;
    else
        result.expression = dates;
    // No active row and no date choice also give "Filtering off", but expressible stays true,
    // which tells that case from a failure.
    result.label = std::string(result.expression.empty() ? kFilteringOff : kFilteringOn);
    return result;
}

} // namespace vantrel
