/*
 * Drives QueryListCommands through its click handlers and checks the query list, the selection,
 * the button flags and the editor that New and Edit show. A scripted editor stands in for the
 * dialog: a handler fills its controls, runModal hands them to the test's function as the user,
 * and the handler then stores or drops what that left. The fixture owns the commands, the editor
 * and the two callbacks by which the commands learn of a selected report and switch the
 * add-to-report button. Tests fill the list first, then click a row, then set the user's action,
 * and only then call the handler under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "analysis/QueriesFile.h"
#include "analysis/QueryListCommands.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "support/TestSupport.h"

using namespace vantrel;

namespace {

// The editor as the user meets it: its controls keep their values between uses; each showing runs what
// the user does there and ends with OK or Cancel.
class ScriptedEditor : public QueryEditor {
public:
    QueryEditorValues controls;
    // Unless a test replaces it, the user changes nothing and presses OK.
    std::function<bool(QueryEditorValues &)> user = [](QueryEditorValues &) { return true; };
    int shown = 0;
    bool validate = false;
    bool onFirstPage = false;
    // These flags only record that a call came. Nothing here clears them, so a test reads them as
    // "at some time since the fixture was built".
    bool nameFocused = false;

    QueryEditorValues values() const override { return controls; }
    void setValues(const QueryEditorValues &v) override { controls = v; }
    void focusName() override { nameFocused = true; }
    void showFirstPage() override { onFirstPage = true; }
    void setValidate(bool v) override { validate = v; }
    // The user function works on the controls themselves, not on a copy, so what it typed stays
    // there even when it returns false for Cancel. The handler has to ignore it in that case.
    bool runModal() override
    {
        ++shown;
        return user(controls);
    }
};

class QueryListTest : public testing::Test {
protected:
    // The commands get the address of the editor and lambdas that read the fixture's fields at the
    // time of the call, so a test may change reportSelected or editor.user later. The controls
    // start at a date in 1998, unlike the fixed clock's 2003, so a New that failed to refresh the
    // dates would show.
    QueryListTest()
    {
        commands.editor = &editor;
        commands.reportSelected = [this] { return reportSelected; };
        commands.setAddQueryToReportEnabled = [this](bool on) { addQueryToReport = on; };
        prepareForNew(editor.controls, QDate(1998, 7, 6));
    }

    // Puts definitions straight into the list without a handler, so nothing gets selected and no
    // callback runs. The tests pass the names already in order apart from case.
    void list(std::initializer_list<const char *> names)
    {
        for (const char *name : names) {
            TQueryRecord r;
            r.Name = name;
            r.FirstBreakDown = "File";
            r.FromDate = r.ToDate = 36000;
            commands.definitions().add(std::make_unique<TQueryObject>(r));
        }
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < commands.definitions().size(); ++i)
            out.push_back(commands.definitions().at(i).Query.Name);
        return out;
    }
    // The user types a name and presses OK.
    static std::function<bool(QueryEditorValues &)> named(const char *name)
    {
        return [name](QueryEditorValues &v) {
            v.name = QString::fromLatin1(name);
            return true;
        };
    }

    // Declared first, so the clock exists before the commands are built and outlives them.
    FixedClock day{QDate(2003, 4, 5)};
    // The commands write to this variable itself: the tests see it turn true after Edit. It has to
    // stay declared before commands, whose initialiser uses it.
    bool skip = false;
    QueryListCommands commands{skip};
    ScriptedEditor editor;
    bool reportSelected = false;
    // Empty until the commands call setAddQueryToReportEnabled, which tells "never set" apart from
    // "set to false".
    std::optional<bool> addQueryToReport;
};

TEST_F(QueryListTest, NewPlacesTheQueryByNameAndKeepsTheSelection)
{
    list({"alpha", "Gamma"});
    // Row 1 is "Gamma". "Beta" goes in above it, so the selection has to move to row 2 to stay on
    // the same query. The expected order ignores case: by character codes "Beta" would come before
    // "alpha".
    commands.AllQueriesLBClick(1);
    editor.user = named("Beta");
    commands.BitBtn4Click();
    EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "Beta", "Gamma"}));
    EXPECT_EQ(commands.selected(), 2);
    EXPECT_EQ(commands.definitions().at(2).Query.Name, "Gamma");
    EXPECT_TRUE(commands.editEnabled);
    // New leaves the flag alone, while Edit sets it.
    EXPECT_FALSE(skip);
    EXPECT_TRUE(editor.validate);
    EXPECT_TRUE(editor.onFirstPage);
    EXPECT_TRUE(editor.nameFocused);
    // The definition is what the editor showed, with today's dates.
    const TQueryRecord &made = commands.definitions().at(1).Query;
    EXPECT_EQ(made.FromDate, dateBoxValue(QDate(2003, 4, 5)));
    EXPECT_EQ(made.CountType, 0);
}

TEST_F(QueryListTest, NewWithNothingSelectedLeavesNothingSelected)
{
    // The new "a" lands at row 0, above "b". A selection of -1 must not be shifted to 0 as a real
    // row would be.
    list({"b"});
    editor.user = named("a");
    commands.BitBtn4Click();
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(commands.selected(), -1);
    EXPECT_FALSE(commands.editEnabled);
}

TEST_F(QueryListTest, NewCancelledAddsNothing)
{
    list({"a"});
    // The typed name remains in the controls after Cancel, yet no definition may come of it.
    editor.user = [](QueryEditorValues &v) {
        v.name = QStringLiteral("b");
        return false;
    };
    commands.BitBtn4Click();
    EXPECT_EQ(names(), (std::vector<std::string>{"a"}));
}

TEST_F(QueryListTest, NewThatFailsToConvertAddsNothing)
{
    editor.user = [](QueryEditorValues &v) {
        v.name = QStringLiteral("b");
        // Too large for a 32-bit integer. The conversion has to fail before anything is added, or
        // a half-made query would stay in the list.
        v.firstMaxTable = QStringLiteral("99999999999");
        return true;
    };
    EXPECT_THROW(commands.BitBtn4Click(), ConversionError);
    EXPECT_TRUE(commands.definitions().empty());
}

TEST_F(QueryListTest, NewAfterAQueryWithCriteriaShowsThemAllOff)
{
    TQueryRecord r;
    r.Name = "crit";
    r.FilterOn = {1, 0, 1, 0};
    r.FilterField = {3, 4, 5, 6};
    r.FilterText = {"x", "y", "z", "w"};
    r.Conjunction = {1, 0, 1};
    commands.definitions().add(std::make_unique<TQueryObject>(r));
    commands.AllQueriesLBClick(0);
    // Edit is cancelled here just to load the record's criteria into the controls, which keep them
    // for the New that follows.
    editor.user = [](QueryEditorValues &) { return false; };
    commands.AllQueriesEditClick();
    EXPECT_EQ(editor.controls.filterLabel, "Filter On");
    std::optional<QueryEditorValues> atNew;
    editor.user = [&](QueryEditorValues &v) {
        // Copied while the editor is showing, since that is the moment the user sees the values.
        atNew = v;
        return false;
    };
    commands.BitBtn4Click();
    ASSERT_TRUE(atNew);
    // New turns the four switches off but leaves the field, text and conjunction beside them, so
    // switching a criterion on again brings back its old setting.
    EXPECT_EQ(atNew->filter.on, (std::array<bool, 4>{}));
    EXPECT_EQ(atNew->filter.field, (std::array<int, 4>{3, 4, 5, 6}));
    EXPECT_EQ(atNew->filter.text[2], "z");
    EXPECT_EQ(atNew->filter.conjunction, (std::array<int, 3>{1, 0, 1}));
    EXPECT_EQ(atNew->filterLabel, "Filter Off");
    EXPECT_EQ(atNew->dateType, 0);
    EXPECT_EQ(atNew->name, "");
}

TEST_F(QueryListTest, EditRenameMovesTheItemAndKeepsItSelected)
{
    list({"b", "c", "d"});
    commands.AllQueriesLBClick(1);
    editor.user = [](QueryEditorValues &v) {
        // Edit loads the selected definition before showing the editor, so the user finds "c"
        // there and not a name from an earlier use.
        EXPECT_EQ(v.name, "c");
        v.name = QStringLiteral("A");
        return true;
    };
    commands.AllQueriesEditClick();
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "b", "d"}));
    // The renamed query goes from row 1 to row 0 because "A" sorts before "b", and the selection
    // goes with it.
    EXPECT_EQ(commands.selected(), 0);
    EXPECT_TRUE(skip);
}

TEST_F(QueryListTest, EditToAnotherNameInOtherCaseKeepsBothAndSelectsTheFirst)
{
    list({"a", "B", "c"});
    commands.AllQueriesLBClick(2);
    editor.user = named("b");
    commands.AllQueriesEditClick();
    // Equal names apart from case are not merged. The edited query stands at row 2, but the
    // selection goes to row 1, the first name that matches "b" without regard to case.
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "B", "b"}));
    EXPECT_EQ(commands.selected(), 1);
}

TEST_F(QueryListTest, EditCancelledChangesNothing)
{
    list({"a", "b"});
    commands.AllQueriesLBClick(0);
    // A copy, so that a change to the stored record would show in the comparison.
    const TQueryRecord before = commands.definitions().at(0).Query;
    editor.user = [](QueryEditorValues &v) {
        v.name = QStringLiteral("z");
        v.width = QStringLiteral("7");
        return false;
    };
    commands.AllQueriesEditClick();
    EXPECT_TRUE(commands.definitions().at(0).Query.sameAs(before));
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(QueryListTest, EditThatFailsToConvertLeavesTheDefinitionAsItWas)
{
    list({"a", "b"});
    commands.AllQueriesLBClick(0);
    const TQueryRecord before = commands.definitions().at(0).Query;
    editor.user = [](QueryEditorValues &v) {
        v.name = QStringLiteral("z");
        v.width = QStringLiteral("7");
        // February has no 30th day. The name and width before it would convert well, so the test
        // proves that no field is stored until the whole set has converted.
        v.toDate = DateBoxValue{QStringLiteral("02/30/97"), std::nullopt};
        return true;
    };
    EXPECT_THROW(commands.AllQueriesEditClick(), ConversionError);
    EXPECT_TRUE(commands.definitions().at(0).Query.sameAs(before));
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(commands.selected(), 0);
}

TEST_F(QueryListTest, EditWithNothingSelectedShowsNothing)
{
    list({"a"});
    commands.AllQueriesEditClick();
    commands.AllQueriesLBDblClick();
    EXPECT_EQ(editor.shown, 0);
    // The flag is set even when there is nothing to edit.
    EXPECT_TRUE(skip);
}

TEST_F(QueryListTest, DoubleClickOnAnEmptyListShowsNothing)
{
    commands.AllQueriesLBDblClick();
    EXPECT_EQ(editor.shown, 0);
}

// A definition with values outside every list, read from Queries.dat, loads and stores back by the rules.
TEST_F(QueryListTest, EditOfOddValuesFromQueriesDat)
{
    test::TempDir home;
    TQueryRecord odd;
    odd.Name = std::string(255, 'o');
    odd.FirstBreakDown = "Bytes";
    odd.GraphType = 2;
    odd.FirstSortByCount = 5;
    odd.FilterField = {99, 0, 0, 0};
    odd.CountType = 99;
    odd.DateType = 7;
    odd.BarType = -4;
    odd.FromDate = std::nan("");
    odd.ToDate = 1e300;
    const auto bytes = encodeQueryRecord(odd);
    // The length is given because the record's bytes can include zeros, at which a plain character
    // pointer would end.
    test::writeFile(home.file("Queries.dat"), std::string(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    readQueriesFile(home.file("Queries.dat"), commands.definitions());
    ASSERT_EQ(commands.definitions().size(), 1u);

    editor.controls = QueryEditorValues{};   // the design values
    // "Bytes" is not among the choices, so loading leaves this one standing, and OK then stores
    // "Hour" over "Bytes". The graph type goes the same way: 2 is not a choice, 1 stays and is
    // stored.
    editor.controls.firstBreakDown = 7;     // "Hour", from the last use
    editor.controls.graphType = 1;
    commands.AllQueriesLBClick(0);
    std::optional<QueryEditorValues> shown;
    editor.user = [&](QueryEditorValues &v) {
        shown = v;
        return true;
    };
    commands.AllQueriesEditClick();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->firstBreakDown, 7);
    // Unlike the break down, an unknown sort or filter field clears the choice to -1. On OK the
    // sort is stored as 1, the filter field as -1.
    EXPECT_EQ(shown->firstSort, -1);
    EXPECT_EQ(shown->filter.field[0], -1);
    EXPECT_EQ(shown->fromDate.text, "__/__/__");

    const TQueryRecord &r = commands.definitions().at(0).Query;
    EXPECT_EQ(r.Name, odd.Name);
    EXPECT_EQ(r.FirstBreakDown, "Hour");
    EXPECT_EQ(r.GraphType, 1);
    EXPECT_EQ(r.FirstSortByCount, 1);
    EXPECT_EQ(r.FilterField[0], -1);
    EXPECT_EQ(r.CountType, -1);
    EXPECT_EQ(r.DateType, 0);   // the design choice "All"
    EXPECT_EQ(r.BarType, -4);   // no style chosen at design: the field keeps its value
    // NaN is unequal to itself, so EXPECT_EQ could not be used. The date shows as a blank mask,
    // yet OK keeps the stored number.
    EXPECT_TRUE(std::isnan(r.FromDate));
    EXPECT_EQ(r.ToDate, 1e300);

    writeQueriesFile(home.file("Queries.dat"), commands.definitions());
    QueryList again;
    readQueriesFile(home.file("Queries.dat"), again);
    ASSERT_EQ(again.size(), 1u);
    // The record still holds a NaN date, so this can pass only if sameAs does not compare dates
    // with a plain ==.
    EXPECT_TRUE(again.at(0).Query.sameAs(r));
}

// One deletion from the list a, b, c: the row clicked first, then the names, selection and button
// state expected. A row of -1 means no selection.
struct DeleteCase {
    const char *name;
    long selected;
    std::vector<std::string> left;
    long selectedAfter;
    bool buttonsOn;
};

class QueryListDelete : public QueryListTest, public testing::WithParamInterface<DeleteCase> {};

TEST_P(QueryListDelete, SelectsTheNextOrTheNewLastItem)
{
    list({"a", "b", "c"});
    if (GetParam().selected >= 0)
        commands.AllQueriesLBClick(GetParam().selected);
    // Comparing with a std::string compares the text, where two char pointers would compare
    // addresses. This case swaps the three queries for a single one.
    if (GetParam().name == std::string("OnlyItem")) {
        commands.definitions().clear();
        list({"a"});
        commands.AllQueriesLBClick(0);
    }
    // Set after the clicks, which may have changed it, so that the check below sees only what the
    // deletion does.
    addQueryToReport = true;
    commands.AllQueriesDeleteClick();
    EXPECT_EQ(names(), GetParam().left);
    EXPECT_EQ(commands.selected(), GetParam().selectedAfter);
    EXPECT_EQ(commands.editEnabled, GetParam().buttonsOn);
    EXPECT_EQ(commands.deleteEnabled, GetParam().buttonsOn);
    EXPECT_EQ(commands.runQueryEnabled, GetParam().buttonsOn);
    EXPECT_EQ(addQueryToReport, true);   // kept
}

// Deleting row 1 brings "c" up into row 1, which stays selected. Deleting row 2 leaves two rows,
// so the selection falls back to row 1.
const DeleteCase kDeleteCases[] = {
    {"Middle", 1, {"a", "c"}, 1, true},
    {"First", 0, {"b", "c"}, 0, true},
    {"Last", 2, {"a", "b"}, 1, true},
    {"OnlyItem", 0, {}, -1, false},
    {"NoSelection", -1, {"a", "b", "c"}, -1, false},
};

INSTANTIATE_TEST_SUITE_P(List, QueryListDelete, testing::ValuesIn(kDeleteCases),
                         [](const auto &info) { return std::string(info.param.name); });

// One click on a list of two queries, with or without a report selected, and the button states
// expected after it.
struct SelectionCase {
    const char *name;
    long row;
    bool reportSelected;
    bool buttonsOn;
    std::optional<bool> addQueryToReport;   // what "<< Add" is set to; nothing: left alone
};

class QueryListSelection : public QueryListTest, public testing::WithParamInterface<SelectionCase> {};

TEST_P(QueryListSelection, EnablesTheButtons)
{
    list({"a", "b"});
    reportSelected = GetParam().reportSelected;
    commands.AllQueriesLBClick(GetParam().row);
    EXPECT_EQ(commands.editEnabled, GetParam().buttonsOn);
    EXPECT_EQ(commands.deleteEnabled, GetParam().buttonsOn);
    EXPECT_EQ(commands.runQueryEnabled, GetParam().buttonsOn);
    EXPECT_EQ(addQueryToReport, GetParam().addQueryToReport);
}

// Row 5 of a two-row list counts as no selection. Without a query "<< Add" is set to false even
// though a report is selected; with a query but no report it is not touched.
const SelectionCase kSelectionCases[] = {
    {"NoneSelected", -1, true, false, false},
    {"SelectedWithAReport", 1, true, true, true},
    {"SelectedWithoutAReport", 0, false, true, std::nullopt},
    {"RowPastTheEnd", 5, true, false, false},
};

INSTANTIATE_TEST_SUITE_P(List, QueryListSelection, testing::ValuesIn(kSelectionCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
