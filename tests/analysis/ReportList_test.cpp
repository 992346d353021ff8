// The report lists' handlers: the Add rule, rename, delete with its selection rule, the moves of both
// report lists and of the shown report's queries, and the mirror lists kept in step after each of them.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>

#include "analysis/ReportList.h"
#include "analysis/ReportsFile.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

using Names = std::vector<std::string>;

// A report list with the reports given, a mirror of its names as the setup dialog keeps one, and a
// query list whose selection the case sets.
struct Lists {
    // The mirror subscribes before setReports, so it receives the starting names by the same route
    // as later changes. Both lambdas hold this object's address, so a Lists must not be copied or
    // moved.
    explicit Lists(std::vector<ReportDefinition> reports)
    {
        list.nameChanged.push_back([this](const ReportNameChange &c) { applyReportNameChange(mirror, c); });
        list.selectedQueryDefinition = [this] { return chosenQuery; };
        list.setReports(std::move(reports));
    }
    ReportList list;
    // Changed only through applyReportNameChange, so a change that is announced wrongly, or not at
    // all, leaves it different from the list's own names.
    Names mirror;
    // Empty means that no query is chosen in the query list.
    std::optional<std::string> chosenQuery;
};

// "Monthly" lists "Top" twice, which shows whether a deletion goes by row or by name. "Daily" is
// both a report and a query there, so mixing up the two kinds of name would show too.
std::vector<ReportDefinition> threeReports()
{
    return {{"Daily", {"Top", "Hours"}}, {"Weekly", {"Days"}}, {"Monthly", {"Top", "Daily", "Top"}}};
}

// One scenario: the reports to start with, the clicks, and the state expected of the three list
// boxes and the edit. A selection of -1 means none.
struct ListCase {
    std::string name;
    std::vector<ReportDefinition> start;
    std::function<void(Lists &)> act;
    Names names;                       // ReportsLB (and both mirrors) afterwards
    int selected;                      // ReportsLB
    Names shown;                       // QueriesLB
    int selectedQuery;                 // QueriesLB
    std::string edit;                  // ReportNameEdit
    // Left empty when the case has nothing to say about the buttons.
    std::function<void(const ReportControls &)> controls = {};
    int selectedName = -1;             // ReportsNameLB
};

class ReportListHandlers : public ::testing::TestWithParam<ListCase> {};

// Each case gets a new Lists, so no selection or edit text carries over from another.
TEST_P(ReportListHandlers, ListsSelectionsAndButtons)
{
    const ListCase &c = GetParam();
    Lists l(c.start);
    c.act(l);
    EXPECT_EQ(l.list.names(), c.names);
    EXPECT_EQ(l.mirror, c.names) << "the setup dialog's list is out of step";
    EXPECT_EQ(l.list.selectedReport(), c.selected);
    EXPECT_EQ(l.list.shownQueries(), c.shown);
    EXPECT_EQ(l.list.selectedQuery(), c.selectedQuery);
    EXPECT_EQ(l.list.reportNameEdit(), c.edit);
    EXPECT_EQ(l.list.selectedName(), c.selectedName);
    // Calling an empty std::function would throw, so cases without a button check are skipped.
    if (c.controls)
        c.controls(l.list.controls());
}

const ListCase kListCases[] = {
    {"TypingANameInAnotherCaseLeavesAddDisabled", {{"Daily", {}}},
     [](Lists &l) {
         // The name differs from "Daily" only in case, so it counts as taken. The click is made
         // although the button is disabled, because the handler itself has to refuse the name.
         l.list.ReportNameEditChange("DAILY");
         l.list.ReportsAddClick();
     },
     {"Daily"}, -1, {}, -1, "DAILY", [](const ReportControls &b) { EXPECT_FALSE(b.ReportsAdd); }},
    {"AddAppendsToEveryListAndEmptiesTheEdit", {{"Daily", {"Top"}}},
     [](Lists &l) {
         // Adding keeps the selection on row 0 and its queries on show; it does not move to the
         // new report.
         l.list.ReportsLBClick(0);
         l.list.ReportNameEditChange("Weekly");
         EXPECT_TRUE(l.list.controls().ReportsAdd);
         l.list.ReportsAddClick();
     },
     {"Daily", "Weekly"}, 0, {"Top"}, -1, "",
     [](const ReportControls &b) {
         EXPECT_FALSE(b.ReportsAdd);
         EXPECT_FALSE(b.ChangeReport);   // the edit is empty now
     }},
    {"RenameToItsOwnNameInAnotherCase", {{"Daily", {"Top"}}, {"Weekly", {}}},
     [](Lists &l) {
         // The one report that matches the new name is the one being renamed, so this is no clash
         // and the new spelling is taken.
         l.list.ReportsLBClick(0);
         l.list.ReportNameEditChange("DAILY");
         l.list.ChangeReportClick();
     },
     {"DAILY", "Weekly"}, 0, {"Top"}, -1, "DAILY"},
    {"RenameToAnotherReportInAnyCaseChangesNothing", {{"Daily", {}}, {"Weekly", {}}},
     [](Lists &l) {
         // Here the match is another report, so the rename is refused. The edit keeps what was
         // typed.
         l.list.ReportsLBClick(0);
         l.list.ReportNameEditChange("wEEKLY");
         l.list.ChangeReportClick();
     },
     {"Daily", "Weekly"}, 0, {}, -1, "wEEKLY"},
    {"RenameToEmptyChangesNothing", {{"Daily", {}}},
     [](Lists &l) {
         l.list.ReportsLBClick(0);
         l.list.ReportNameEditChange("");
         l.list.ChangeReportClick();
     },
     {"Daily"}, 0, {}, -1, "", [](const ReportControls &b) { EXPECT_FALSE(b.ChangeReport); }},
    {"DeletingTheOnlyReportEmptiesAndDisables", {{"Daily", {"Top"}}},
     [](Lists &l) {
         // With a query chosen and a row of each list clicked, buttons are enabled before the
         // deletion, so finding them disabled afterwards means something.
         l.chosenQuery = "Top";
         l.list.ReportsLBClick(0);
         l.list.QueriesLBClick(0);
         l.list.DeleteReportClick(test::TempDir().path());
     },
     {}, -1, {}, -1, "",
     [](const ReportControls &b) {
         EXPECT_EQ(b, ReportControls{});   // every one disabled, Add too
     }},
    {"DeletingTheSecondOfThreeShowsTheThird", threeReports(),
     [](Lists &l) {
         // Once "Weekly" is gone, row 1 is "Monthly". The selection stays at 1, and the queries
         // and the edit have to change to the new report.
         l.list.ReportsLBClick(1);
         l.list.DeleteReportClick(test::TempDir().path());
     },
     {"Daily", "Monthly"}, 1, {"Top", "Daily", "Top"}, -1, "Monthly",
     [](const ReportControls &b) {
         EXPECT_TRUE(b.QueriesLB);
         // The edit now holds "Monthly", a name already in the list, so Add has nothing new to
         // add.
         EXPECT_FALSE(b.ReportsAdd);
     }},
    {"DeletingTheLastOfThreeSelectsTheNewLast", threeReports(),
     [](Lists &l) {
         // No row follows the deleted one, so the selection steps back from 2 to 1.
         l.list.ReportsLBClick(2);
         l.list.DeleteReportClick(test::TempDir().path());
     },
     {"Daily", "Weekly"}, 1, {"Days"}, -1, "Weekly"},
    {"DeletingTheReportSelectedOnTheLogPageClearsThatSelection", threeReports(),
     [](Lists &l) {
         // Both lists stand on the deleted report, but they behave differently: ReportsLB goes on
         // to the next report, while the log page's list ends with none selected and its run
         // button disabled.
         l.list.ReportsNameLBClick(1);
         l.list.ReportsLBClick(1);
         l.list.DeleteReportClick(test::TempDir().path());
     },
     {"Daily", "Monthly"}, 1, {"Top", "Daily", "Top"}, -1, "Monthly",
     [](const ReportControls &b) { EXPECT_FALSE(b.ReportsByNameRunReport); }, -1},
    {"DeletingAboveTheLogPageSelectionKeepsItsReport", threeReports(),
     [](Lists &l) {
         // "Monthly" is selected on the log page at row 2. Deleting row 0 moves it to row 1, and
         // the selection has to follow the report, not the number.
         l.list.ReportsNameLBClick(2);
         l.list.ReportsLBClick(0);
         l.list.DeleteReportClick(test::TempDir().path());
     },
     {"Weekly", "Monthly"}, 0, {"Days"}, -1, "Weekly", {}, 1},
    {"DeletingTheLastRowOfTopDailyTop", threeReports(),
     [](Lists &l) {
         l.list.ReportsLBClick(2);
         // Row 2 is the second "Top". Removal by name could take the one at row 0 and leave
         // "Daily", "Top" instead.
         l.list.QueriesLBClick(2);
         l.list.ReportQueryDeleteClick();
     },
     {"Daily", "Weekly", "Monthly"}, 2, {"Top", "Daily"}, 1, "Monthly"},
    {"DeletingTheFirstRowOfTopDailyTop", threeReports(),
     [](Lists &l) {
         l.list.ReportsLBClick(2);
         // The same pair from the other end: the first "Top" goes, the second stays, and row 0 now
         // selects "Daily".
         l.list.QueriesLBClick(0);
         l.list.ReportQueryDeleteClick();
     },
     {"Daily", "Weekly", "Monthly"}, 2, {"Daily", "Top"}, 0, "Monthly"},
    {"DeletingTheOnlyQueryDisablesTheQueryButtons", threeReports(),
     [](Lists &l) {
         l.list.ReportsLBClick(1);
         // "Days" is the report's only query, so no row is left to select and the four query
         // buttons have nothing to act on.
         l.list.QueriesLBClick(0);
         l.list.ReportQueryDeleteClick();
     },
     {"Daily", "Weekly", "Monthly"}, 1, {}, -1, "Weekly",
     [](const ReportControls &b) {
         EXPECT_FALSE(b.RunReportQueryButton || b.ReportQueriesUp || b.ReportQueriesDown || b.ReportQueryDelete);
     }},
    {"UpOnTheFirstReportDoesNothing", threeReports(),
     [](Lists &l) {
         // The first row has no place above it. The order and the selection must stay as they are,
         // with no wrap to the end.
         l.list.ReportsLBClick(0);
         l.list.ReportUpClick();
     },
     {"Daily", "Weekly", "Monthly"}, 0, {"Top", "Hours"}, -1, "Daily"},
    {"DownOnTheLastReportDoesNothing", threeReports(),
     [](Lists &l) {
         l.list.ReportsLBClick(2);
         l.list.ReportDownClick();
     },
     {"Daily", "Weekly", "Monthly"}, 2, {"Top", "Daily", "Top"}, -1, "Monthly"},
    {"DownMovesTheReportWithItsQueries", threeReports(),
     [](Lists &l) {
         // "Weekly" is selected on the log page at row 1. When "Daily" moves down past it,
         // "Weekly" becomes row 0, so that selection changes although its report was not the one
         // moved.
         l.list.ReportsNameLBClick(1);
         l.list.ReportsLBClick(0);
         l.list.ReportDownClick();
     },
     {"Weekly", "Daily", "Monthly"}, 1, {"Top", "Hours"}, -1, "Daily", {}, 0},
    {"UpMovesTheReportInAllThreeLists", threeReports(),
     [](Lists &l) {
         l.list.ReportsLBClick(2);
         // The second click works on the row the first one left selected: 2 to 1, then 1 to 0. If
         // the selection did not follow the report, it would move a different one.
         l.list.ReportUpClick();
         l.list.ReportUpClick();
     },
     {"Monthly", "Daily", "Weekly"}, 0, {"Top", "Daily", "Top"}, -1, "Monthly"},
    {"LogPageDownKeepsQueriesLBOnTheReportSelectedInReportsLB", threeReports(),
     [](Lists &l) {
         // The move is made from the log page, with "Weekly" selected in both lists. Both
         // selections go from row 1 to row 2, and QueriesLB still shows "Days".
         l.list.ReportsLBClick(1);
         l.list.ReportsNameLBClick(1);
         l.list.ReportsByNameDownClick();
     },
     {"Daily", "Monthly", "Weekly"}, 2, {"Days"}, -1, "Weekly", {}, 2},
    {"LogPageUpOnTheFirstDoesNothing", threeReports(),
     [](Lists &l) {
         // ReportsLB has no selection here, and a move tried from the log page must not give it
         // one or fill the edit.
         l.list.ReportsNameLBClick(0);
         l.list.ReportsByNameUpClick();
     },
     {"Daily", "Weekly", "Monthly"}, -1, {}, -1, "", {}, 0},
    {"QueryMovesUpWithinTheReport", threeReports(),
     [](Lists &l) {
         l.list.ReportsLBClick(0);
         // "Hours" goes from row 1 to row 0 and stays selected, so a further click would act on
         // the same query.
         l.list.QueriesLBClick(1);
         l.list.ReportQueriesUpClick();
     },
     {"Daily", "Weekly", "Monthly"}, 0, {"Hours", "Top"}, 0, "Daily"},
    {"QueryDownOnTheLastRowDoesNothing", threeReports(),
     [](Lists &l) {
         l.list.ReportsLBClick(0);
         // Row 1 is the last of the two queries, so there is nowhere to go and the selection
         // stays.
         l.list.QueriesLBClick(1);
         l.list.ReportQueriesDownClick();
     },
     {"Daily", "Weekly", "Monthly"}, 0, {"Top", "Hours"}, 1, "Daily"},
    {"AddQueryAppendsANameAlreadyListed", threeReports(),
     [](Lists &l) {
         // A report may hold the same query more than once. The new "Top" is appended at row 2,
         // and the selection stays on the first one at row 0.
         l.chosenQuery = "Top";
         l.list.ReportsLBClick(0);
         l.list.QueriesLBClick(0);
         l.list.AddQueryToReportClick();
     },
     {"Daily", "Weekly", "Monthly"}, 0, {"Top", "Hours", "Top"}, 0, "Daily"},
    {"AddQueryWithoutAChosenQueryDoesNothing", threeReports(),
     [](Lists &l) {
         // The handler is called with its button disabled and has to check for a chosen query by
         // itself.
         l.list.ReportsLBClick(0);
         l.list.AddQueryToReportClick();
     },
     {"Daily", "Weekly", "Monthly"}, 0, {"Top", "Hours"}, -1, "Daily",
     [](const ReportControls &b) { EXPECT_FALSE(b.AddQueryToReport); }},
    {"ShowingAReportKeepsTheQueryButtonsAndEnablesAdd", threeReports(),
     [](Lists &l) {
         l.chosenQuery = "Top";
         l.list.ReportsLBClick(0);
         // This click enables the query buttons. Showing another report then clears the query
         // selection to -1 but leaves those buttons enabled.
         l.list.QueriesLBClick(1);
         l.list.ReportsLBClick(2);
     },
     {"Daily", "Weekly", "Monthly"}, 2, {"Top", "Daily", "Top"}, -1, "Monthly",
     [](const ReportControls &b) {
         EXPECT_TRUE(b.AddQueryToReport);
         EXPECT_TRUE(b.RunReportQueryButton && b.ReportQueryDelete);
         EXPECT_TRUE(b.ChangeReport && b.DeleteReport && b.RunReport && b.ReportUp && b.ReportDown);
     }},
    {"NoReportSelectedDisablesItsButtonsAndEmptiesQueriesLB", threeReports(),
     [](Lists &l) {
         l.chosenQuery = "Top";
         l.list.ReportsLBClick(0);
         // Clearing the selection empties QueriesLB but not the edit, which still holds "Daily".
         l.list.ReportsLBClick(-1);
     },
     {"Daily", "Weekly", "Monthly"}, -1, {}, -1, "Daily",
     [](const ReportControls &b) {
         EXPECT_FALSE(b.QueriesLB || b.AddQueryToReport || b.ChangeReport || b.DeleteReport || b.RunReport ||
                      b.ReportUp || b.ReportDown);
     }},
    {"QueryListSelectionSetsAddOnlyWithAReport", threeReports(),
     [](Lists &l) {
         // The Add button needs both a chosen query and a selected report: true without a report
         // leaves it disabled, true with one enables it, and false disables it again.
         l.list.allQueriesSelectionChanged(true);
         EXPECT_FALSE(l.list.controls().AddQueryToReport);
         l.list.ReportsLBClick(1);
         l.list.allQueriesSelectionChanged(true);
         EXPECT_TRUE(l.list.controls().AddQueryToReport);
         l.list.allQueriesSelectionChanged(false);
     },
     {"Daily", "Weekly", "Monthly"}, 1, {"Days"}, -1, "Weekly",
     [](const ReportControls &b) { EXPECT_FALSE(b.AddQueryToReport); }},
};

// The case name becomes part of the test name, so it may hold only letters, digits and underscores
// and must be unique in the table.
INSTANTIATE_TEST_SUITE_P(Cases, ReportListHandlers, ::testing::ValuesIn(kListCases),
                         [](const auto &info) { return info.param.name; });

// Names that would leave their folder are refused where they are typed: Add and Change stay disabled.
struct NameCase {
    // A text typed into the edit, and whether it may become a report's name.
    std::string name;
    std::string text;
    bool usable;
};

class ReportNamesTyped : public ::testing::TestWithParam<NameCase> {};

TEST_P(ReportNamesTyped, AddAndChangeFollowWhetherTheNameCanBeAPath)
{
    const NameCase &c = GetParam();
    Lists l(std::vector<ReportDefinition>{{"Daily", {}}});
    // A report has to be selected, or Change would be disabled for that reason and say nothing
    // about the name.
    l.list.ReportsLBClick(0);
    l.list.ReportNameEditChange(c.text);
    EXPECT_EQ(l.list.controls().ReportsAdd, c.usable);
    EXPECT_EQ(l.list.controls().ChangeReport, c.usable);
    // Both handlers are called whatever the buttons say, so an unusable name has to be refused
    // there as well, leaving "Daily" alone.
    l.list.ReportsAddClick();
    l.list.ChangeReportClick();
    // Add empties the edit: the Change after it has nothing to rename to.
    EXPECT_EQ(l.list.names(), c.usable ? Names({"Daily", c.text}) : Names({"Daily"}));
}

// Dots are refused only as a whole name, so "..x.." passes. The zero byte needs the explicit
// length 3, or the string would end after "a". The limit counts bytes on disk: 126 characters of
// two bytes make 252, and with ".htm" 256, one over 255; 125 make 250, and 254 with the ending.
const NameCase kNameCases[] = {
    {"Plain", "Weekly Report", true},
    {"Slash", "a/b", false},
    {"DotDot", "..", false},
    {"Dot", ".", false},
    {"DotsInside", "..x..", true},
    {"Tab", "a\tb", false},
    {"Delete", std::string("a\x7F"), false},
    {"NulInside", std::string("a\0b", 3), false},
    {"Backslash", "a\\b", true},
    {"LongestAscii", std::string(251, 'r'), true},   // with ".htm": 255 bytes
    {"OneTooLongAscii", std::string(252, 'r'), false},
    {"LatinOneTakesTwoBytesOnDisk", std::string(126, '\xE9'), false},
    {"LatinOneWithinTheLimit", std::string(125, '\xE9'), true},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReportNamesTyped, ::testing::ValuesIn(kNameCases),
                         [](const auto &info) { return info.param.name; });

// Deleting a report removes its query-list file at once; a name that cannot be a path touches nothing.
TEST(ReportDelete, RemovesItsQueryListFileOnlyInsideTheReportsFolder)
{
    test::TempDir home;
    const std::string reports = home.file("reports");
    // Lies beside the reports folder, just where "../keep" leads when it is joined to that
    // folder's path, so a deletion that followed the name would remove it.
    test::writeFile(home.file("keep"), "x");
    // The files below are written into this folder, so the test stops here if it cannot be made.
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(reports)));
    test::writeFile(reports + "/Daily", "Top\r\n");
    test::writeFile(reports + "/Weekly", "Days\r\n");

    Lists l(std::vector<ReportDefinition>{{"Daily", {"Top"}}, {"../keep", {}}, {"Weekly", {}}});
    // Row 0 is "Daily". After its deletion the selection stays at row 0, which is how the second
    // deletion reaches the next report without another click.
    l.list.ReportsLBClick(0);
    l.list.DeleteReportClick(home.path());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(reports + "/Daily")));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(reports + "/Weekly")));

    l.list.DeleteReportClick(home.path());   // "../keep" is selected now
    EXPECT_TRUE(QFile::exists(QString::fromStdString(home.file("keep"))));
    // The report itself leaves the list and the mirror, although no file was removed for it.
    EXPECT_EQ(l.list.names(), Names({"Weekly"}));
    EXPECT_EQ(l.mirror, Names({"Weekly"}));
}

TEST(ReportLookup, FirstMatchApartFromCase)
{
    Lists l(std::vector<ReportDefinition>{{"daily", {"a"}}, {"DAILY", {"b"}}});
    // Both reports match apart from case and the first in list order wins, which its query "a"
    // shows. The check for null stops the test before the pointer is used on the next line.
    ASSERT_NE(l.list.find("Daily"), nullptr);
    EXPECT_EQ(l.list.find("Daily")->queries, Names({"a"}));
    // The whole name has to match; the beginning of one is not enough.
    EXPECT_EQ(l.list.find("Dail"), nullptr);
}

} // namespace
} // namespace vantrel
