/*
 * Translates between a stored query record and the plain values behind the editor's controls, and
 * decides whether the editor may close. prepareForNew or loadForEdit fills the values,
 * closeTimeChecks examines them and turns empty number boxes into "0", and CopyWindowToQuery
 * writes them into a copy of a base record. That copy throws on an empty number box, so the checks
 * have to run first, with validate on, for empty boxes to be accepted. Choices outside their lists
 * become -1 or leave the target as it was, depending on the field.
 */
#include "analysis/QueryEditorRules.h"

#include <charconv>
#include <cmath>

#include "analysis/GlobalFilter.h"
#include "analysis/QueriesFile.h"
#include "analysis/QueryEngine.h"
#include "base/Errors.h"
#include "base/Text.h"
#include "logs/Dates.h"

namespace vantrel {
namespace {

// The first and the day after the last day a date box can show (two-digit years 70-99 and 00-69).
const double kFirstShown = double(toDateValue(CivilDate{1970, 1, 1}));
// An exclusive bound, so a stored value with a time of day on 31 December 2069 is still shown.
const double kPastLastShown = double(toDateValue(CivilDate{2070, 1, 1}));

// Keeps an index within 0 to count - 1 and turns any other into -1: with count 2, 1 stays 1, while
// 2 and -5 give -1.
int positionIn(int index, size_t count) { return index >= 0 && size_t(index) < count ? index : -1; }

std::string cut(std::string text, size_t room)
{
    if (text.size() > room)
        text.resize(room);
    return text;
}

// While loaded is set the text is not looked at, so code that changes the text must also reset
// loaded, or the old date is stored.
double storedDate(const DateBoxValue &box)
{
    if (box.loaded)
        return *box.loaded;
    if (std::optional<double> value = readDateBox(box.text))
        return *value;
    throw ConversionError("'" + latin1Bytes(box.text) + "' is not a valid date");
}

void loadDate(double stored, DateBoxValue &box)
{
    box.text = dateBoxText(stored);
    box.loaded = stored;
}

} // namespace

QString filterLabelFor(const std::array<bool, kCriteria> &on)
{
    for (bool b : on)
        if (b)
            return latin1(kFilterOnLabel);
    return latin1(kFilterOffLabel);
}

QString dateBoxText(double stored)
{
    // NaN makes both range comparisons false, so the finite test is what keeps it from the integer
    // conversion below.
    if (!std::isfinite(stored) || stored < kFirstShown || stored >= kPastLastShown)
        return latin1(kBlankDateBox);
    // Floor drops the time of day: 35000.75 shows the same day as 35000.
    return QString::fromStdString(formatMdy(fromDateValue(int64_t(std::floor(stored)))));
}

std::optional<double> readDateBox(const QString &text)
{
    std::string bytes = latin1Bytes(text);
    // Unfilled places of the mask vanish before parsing: "1_/2_/96" is read as "1/2/96", and the
    // blank text as "//".
    std::erase(bytes, '_');
    if (std::optional<int64_t> value = parseMdy(bytes))
        return double(*value);
    return std::nullopt;
}

double dateBoxValue(const QDate &day) { return double(toDateValue(CivilDate{day.year(), day.month(), day.day()})); }

void prepareForNew(QueryEditorValues &v, const QDate &today)
{
    for (DateBoxValue *box : {&v.fromDate, &v.toDate}) {
        box->text = dateBoxText(dateBoxValue(today));
        // Without this, storedDate would return the date of a previously loaded definition instead
        // of today's.
        box->loaded.reset();
    }
    // Only the switches are cleared; the fields, operators, texts and joiners of the rows stay in
    // v.
    v.filter.on.fill(false);
    v.filterLabel = latin1(kFilterOffLabel);
    v.dateType = 0;
    v.countType = 0;
    v.name.clear();
    v.outputGraph = true;
    v.outputTable = true;
    v.linkedGraph = false;
    v.orientation = 0;
    v.barStyle = 0;
}

void loadForEdit(const TQueryRecord &r, QueryEditorValues &v)
{
    v.name = latin1(r.Name);
    // The match is exact: "File" gives 1, the empty text gives 0, and "file" leaves the choice as
    // it was.
    const auto breakDown = [](const std::string &stored, int &choice) {
        for (size_t i = 0; i < kBreakDownItems.size(); ++i)
            if (stored == kBreakDownItems[i])
                choice = int(i);
    };
    breakDown(r.FirstBreakDown, v.firstBreakDown);
    breakDown(r.SecondBreakDown, v.secondBreakDown);
    // A stored value other than 0 and 1 selects neither button; CopyWindowToQuery later stores
    // that -1 as 1.
    const auto sort = [](RecordBool stored) { return stored == 0 ? 0 : stored == 1 ? 1 : -1; };
    v.firstSort = sort(r.FirstSortByCount);
    v.secondSort = sort(r.SecondSortByCount);
    v.firstOnlyTableTop = isOn(r.FirstOnlyTableTop);
    v.secondOnlyTableTop = isOn(r.SecondOnlyTableTop);
    v.firstOnlyGraphTop = isOn(r.FirstOnlyGraphTop);
    v.secondOnlyGraphTop = isOn(r.SecondOnlyGraphTop);
    v.firstMaxTable = QString::number(r.FirstMaxTable);
    v.secondMaxTable = QString::number(r.SecondMaxTable);
    v.firstMaxGraph = QString::number(r.FirstMaxGraph);
    v.secondMaxGraph = QString::number(r.SecondMaxGraph);
    // The third button stands for the stored value 3, not 2. A stored 2 matches no branch and
    // leaves the button as it was.
    if (r.GraphType == 0 || r.GraphType == 1)
        v.graphType = r.GraphType;
    else if (r.GraphType == 3)
        v.graphType = 2;
    if (r.BarType >= 0 && r.BarType <= 2)
        v.barStyle = r.BarType;
    v.orientation = isOn(r.Horizontal) ? 1 : 0;
    v.countType = positionIn(r.CountType, kCountTypeItems.size());
    if (r.DateType >= 0 && r.DateType <= 4)
        v.dateType = r.DateType;
    loadDate(r.FromDate, v.fromDate);
    loadDate(r.ToDate, v.toDate);
    for (int k = 0; k < kCriteria; ++k) {
        v.filter.on[k] = isOn(r.FilterOn[k]);
        v.filter.field[k] = positionIn(r.FilterField[k], kFilterFieldNames.size());
        v.filter.op[k] = positionIn(r.FilterOperator[k], kOperatorNames.size());
        v.filter.text[k] = latin1(r.FilterText[k]);
    }
    // Joiner k stands between rows k and k + 1, hence one fewer than the rows.
    for (int k = 0; k < kCriteria - 1; ++k)
        v.filter.conjunction[k] = positionIn(r.Conjunction[k], kFilterConjunctions.size());
    // Depends on the switches, so it has to follow the loop that loads them.
    v.filterLabel = filterLabelFor(v.filter.on);
    v.width = QString::number(r.GraphWidth);
    v.height = QString::number(r.GraphHeight);
    v.linkedWidth = QString::number(r.LinkedWidth);
    v.linkedHeight = QString::number(r.LinkedHeight);
    v.threeD = isOn(r.ThreeD);
    v.linkedGraph = isOn(r.LinkedGraph);
    v.outputGraph = isOn(r.OutputGraph);
    v.outputTable = isOn(r.OutputTable);
}

int32_t wholeNumberOf(const QString &text)
{
    const std::string bytes = latin1Bytes(text);
    const char *first = bytes.data();
    const char *last = first + bytes.size();
    // from_chars accepts a minus but no plus, so a leading plus is stepped over here.
    if (first != last && *first == '+')
        ++first;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // Requiring end to reach last rejects "12a", where parsing stops early; "2147483648" fails
    // through error, being one above the 32-bit range.
    if (bytes.empty() || error != std::errc() || end != last || first == last)
        throw ConversionError("'" + bytes + "' is not a valid integer value");
    return value;
}

TQueryRecord CopyWindowToQuery(const QueryEditorValues &v, const TQueryRecord &base)
{
    // Everything below changes this copy, so a conversion that throws halfway leaves base
    // untouched.
    TQueryRecord r = base;
    r.Name = storedName(v.name);
    const auto breakDown = [](int choice) {
        // The position is checked before it indexes the list; -1 and 0 both store the empty text.
        return std::string(positionIn(choice, kBreakDownItems.size()) < 0 ? std::string_view() : kBreakDownItems[size_t(choice)]);
    };
    r.FirstBreakDown = cut(breakDown(v.firstBreakDown), kBreakDownRoom);
    r.SecondBreakDown = cut(breakDown(v.secondBreakDown), kBreakDownRoom);
    r.FirstSortByCount = v.firstSort == 0 ? 0 : 1;
    r.SecondSortByCount = v.secondSort == 0 ? 0 : 1;
    r.FirstOnlyTableTop = v.firstOnlyTableTop;
    r.SecondOnlyTableTop = v.secondOnlyTableTop;
    r.FirstOnlyGraphTop = v.firstOnlyGraphTop;
    r.SecondOnlyGraphTop = v.secondOnlyGraphTop;
    r.FirstMaxTable = wholeNumberOf(v.firstMaxTable);
    r.SecondMaxTable = wholeNumberOf(v.secondMaxTable);
    r.FirstMaxGraph = wholeNumberOf(v.firstMaxGraph);
    r.SecondMaxGraph = wholeNumberOf(v.secondMaxGraph);
    // Reverses the mapping of loadForEdit; a choice outside 0 to 2 keeps the type of base.
    if (v.graphType == 0 || v.graphType == 1)
        r.GraphType = v.graphType;
    else if (v.graphType == 2)
        r.GraphType = 3;
    // With no style chosen (-1) the stored style of base survives; the date type below is guarded
    // in the same way.
    if (v.barStyle >= 0 && v.barStyle <= 2)
        r.BarType = v.barStyle;
    r.Horizontal = v.orientation == 1;
    // Nothing chosen is stored as -1, for which DoQuery still adds rows and columns but counts
    // nothing into them.
    r.CountType = positionIn(v.countType, kCountTypeItems.size());
    if (v.dateType >= 0 && v.dateType <= 4)
        r.DateType = v.dateType;
    r.FromDate = storedDate(v.fromDate);
    r.ToDate = storedDate(v.toDate);
    for (int k = 0; k < kCriteria; ++k) {
        r.FilterOn[k] = v.filter.on[k];
        r.FilterField[k] = positionIn(v.filter.field[k], kFilterFieldNames.size());
        r.FilterOperator[k] = positionIn(v.filter.op[k], kOperatorNames.size());
        r.FilterText[k] = cut(latin1Bytes(v.filter.text[k]), kQueryNameRoom);
    }
    for (int k = 0; k < kCriteria - 1; ++k)
        r.Conjunction[k] = positionIn(v.filter.conjunction[k], kFilterConjunctions.size());
    r.GraphWidth = wholeNumberOf(v.width);
    r.GraphHeight = wholeNumberOf(v.height);
    r.LinkedWidth = wholeNumberOf(v.linkedWidth);
    r.LinkedHeight = wholeNumberOf(v.linkedHeight);
    r.ThreeD = v.threeD;
    r.LinkedGraph = v.linkedGraph;
    r.OutputGraph = v.outputGraph;
    r.OutputTable = v.outputTable;
    return r;
}

// Compares with the ASCII digits themselves, so digits of other scripts are refused, as are signs.
// It judges typed keys only; wholeNumberOf still decides on the text of the whole box.
bool numberBoxKeyPasses(const QString &typed)
{
    for (QChar c : typed)
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c.category() != QChar::Other_Control)
            return false;
    return true;
}

// A character beyond 16 bits arrives as two surrogates, both above 0xFF, and is refused too.
bool fitsStoredName(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// Shared by saving and the duplicate check, so both work on the same cut text: names that differ
// only after character 255 count as duplicates.
std::string storedName(const QString &name) { return cut(latin1Bytes(name), kQueryNameRoom); }

CloseCheckResult closeTimeChecks(QueryEditorValues &v, const QueryList &listed, bool skipNameCheck, bool validate)
{
    CloseCheckResult result;
    // The list is searched as given, so a definition being edited that is still in it would match
    // its own name unless skipNameCheck is set.
    if (!skipNameCheck && listed.find(storedName(v.name)) >= 0)
        result.messages.emplace_back(kDuplicateNameMessage);
    if (!validate)
        return result;
    // Has to come before the size test, because wholeNumberOf throws on an empty text. The boxes
    // keep the "0" even when the close is then refused.
    for (QString *box : {&v.width, &v.height, &v.linkedWidth, &v.linkedHeight, &v.firstMaxGraph,
                         &v.firstMaxTable, &v.secondMaxGraph, &v.secondMaxTable})
        if (box->isEmpty())
            *box = QStringLiteral("0");
    if (v.name.isEmpty())
        result.messages.emplace_back(kNoNameMessage);
    try {
        // 1500 passes and 1501 does not. The first box that is too large ends the loop, so the
        // message appears once however many are. The limit boxes are not converted here; a bad
        // text in one of them makes CopyWindowToQuery throw.
        for (const QString *box : {&v.width, &v.height, &v.linkedWidth, &v.linkedHeight})
            if (wholeNumberOf(*box) > 1500) {
                result.messages.emplace_back(kGraphSizeMessage);
                break;
            }
    } catch (const ConversionError &error) {
        // Messages gathered so far are kept, but the field check below is not reached.
        result.conversionError = error.what();
        return result;
    }
    // Position 0 is the empty entry of the list, so it counts as no field just like -1.
    const auto noField = [](int choice) { return choice <= 0 || size_t(choice) >= kBreakDownItems.size(); };
    if (noField(v.firstBreakDown) && noField(v.secondBreakDown))
        result.messages.emplace_back(kNoFieldMessage);
    return result;
}

} // namespace vantrel
