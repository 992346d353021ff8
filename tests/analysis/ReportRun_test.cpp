// Report and query runs over real tables imported from small CLOG files: the checks and their messages,
// the folders, the working copies, Cancel in the scan and in the finishing, the page text across runs,
// the single-query page's name, the view given back on every way out, and the eight-query report's page
// byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>

#include "analysis/QueriesFile.h"
#include "analysis/ReportList.h"
#include "analysis/ReportOutput.h"
#include "analysis/ReportRun.h"
#include "analysis/fixtures/report/EightQueryReport.h"
#include "analysis/fixtures/report/ReportTestGrids.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "logs/ClogImport.h"
#include "logs/LogTable.h"
#include "logs/Session.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

using Names = std::vector<std::string>;

// The windows as a run sees them, recorded in order.
struct Host final : ReportRunHost {
    // A refused run leaves no event, so an empty list shows that nothing was begun. endRun is
    // recorded without conditions, which lets the tests check that each begin has its end.
    bool beginRun() override
    {
        if (refuse)
            return false;
        events.push_back("begin");
        return true;
    }
    void endRun() override { events.push_back("end"); }
    void UpdateDatabaseFilter() override { events.push_back("filter"); }
    void setGridEnabled(bool on) override { events.push_back(on ? "grid on" : "grid off"); }
    void showProgress(int64_t maximum) override { events.push_back("show " + std::to_string(maximum)); }
    void setProgress(int64_t position) override
    {
        // Positions are kept out of events, where they would bury the order of the other calls.
        // The hook runs in the middle of the scan, and tests use it to cancel, to change the
        // definitions or to look at the table's state.
        last = position;
        if (onProgress)
            onProgress(position);
    }
    void hideProgress() override { events.push_back("hide"); }

    bool refuse = false;
    int64_t last = -1;
    std::function<void(int64_t)> onProgress;
    Names events;
};

// Stands in for the page window. It remembers the last file loaded and counts how often it was
// brought up; onShow runs after the counting and lets a test act between two finished queries.
struct Viewer final : ReportViewer {
    void loadPageFile(const std::string &path) override { loaded = path; }
    void loadPageText(const std::string &) override {}
    void showViewer() override
    {
        ++shown;
        if (onShow)
            onShow();
    }
    std::string loaded;
    int shown = 0;
    std::function<void()> onShow;
};

TQueryRecord query(const std::string &name, const std::string &first)
{
    TQueryRecord r;
    r.Name = name;
    r.FirstBreakDown = first;
    // No image is written for the query, so a run leaves only pages unless a test turns this on.
    r.OutputGraph = 0;
    return r;
}

// A home folder with a table of the nine-line log, the query definitions and reports given, and the
// run over them.
struct Fixture {
    Fixture(std::vector<ReportDefinition> reportList, std::vector<TQueryRecord> definitions)
    {
        // The output only points to the viewer; both are members here and live equally long.
        output.viewer = &viewer;
        // The import creates log.dbf in the home folder and leaves the table open on it, so a test
        // that needs a closed table closes it itself.
        ImportCLOGFile(table, test::fixturePath("analysis/fixtures/query/small.clog"), home.file("log.dbf"));
        for (const TQueryRecord &d : definitions)
            queries.add(std::make_unique<TQueryObject>(d));
        reports.setReports(std::move(reportList));
    }
    std::string page(const std::string &relative) const { return test::readFile(home.file(relative)); }
    // True for folders as well as files, which is why the cases can ask for "Daily" and for a page
    // inside it.
    bool exists(const std::string &relative) const { return QFile::exists(QString::fromStdString(home.file(relative))); }
    // Counts the finished sections of one query in the page text. The whole line must match, so a
    // name that merely contains this one is not counted.
    size_t sections(const std::string &name) const
    {
        size_t n = 0;
        const std::string title = "<B>Query: " + name + "</B><P><P>";
        for (const std::string &line : output.ResultsTextBox)
            n += line == title;
        return n;
    }

    // The folder comes first and is therefore removed last, after the table in it has been
    // destroyed. The runs object comes last because it is built from the members above it.
    test::TempDir home;
    LogTable table;
    ReportOutput output;
    Viewer viewer;
    Host host;
    ReportList reports;
    QueryList queries;
    Session session;
    ReportRuns runs{host, table, output, reports, queries, home.path(), session};
};

// The second name contains spaces, a slash and a period, characters that a page name replaces.
const std::vector<TQueryRecord> kQueries{query("Hits by Hour", "Hour"), query("Top 10 / day.x", "File"),
                                         query("Hits by Status", "Code")};

// One way to start a run and what must come of it. The act prepares the state, starts the run and
// returns its outcome; the messages must match in number and order; a case without a check leaves
// it empty.
struct RunCase {
    std::string name;
    std::vector<ReportDefinition> reports;
    std::function<RunOutcome(Fixture &)> act;
    RunOutcome outcome;
    Names messages;
    std::function<void(Fixture &)> check = {};
};

class ReportRunSteps : public ::testing::TestWithParam<RunCase> {};

TEST_P(ReportRunSteps, OutcomeMessagesAndOutput)
{
    if (!test::ensureGuiApplication())
        GTEST_SKIP() << "another test made a non-GUI application object";
    const RunCase &c = GetParam();
    // The clock and the message recorder are set up before the run is started and stay until its
    // checks are done.
    const FixedClock fixed(QDate(2026, 12, 24));
    test::RecordedMessages messages;
    Fixture run(c.reports, kQueries);
    ASSERT_EQ(run.table.count(), 9);
    EXPECT_EQ(c.act(run), c.outcome);
    EXPECT_EQ(messages.texts, c.messages);
    if (c.check)
        c.check(run);
    // However the run ended, the view is the table's again.
    EXPECT_FALSE(run.table.controlsDisabled());
    EXPECT_FALSE(run.table.fastRead());
}

// Without a folder from the caller, an empty string is passed and the run picks the report's own
// folder. With one, the run writes there, and the caller's string is the one handed over.
RunOutcome byName(Fixture &r, const std::string &name, std::string *outDir = nullptr)
{
    std::string dir;
    return r.runs.RunReportByName(name, outDir ? *outDir : dir);
}

// A page file's lines.
PageLines splitPage(const std::string &bytes)
{
    PageLines lines;
    // Splits at each CRLF. A page of two lines that both end in CRLF gives two entries, because
    // the start then equals the size and the loop ends without an empty third one. A last line
    // without an ending is taken whole.
    for (size_t start = 0; start < bytes.size();) {
        const size_t end = bytes.find("\r\n", start);
        lines.push_back(bytes.substr(start, end - start));
        start = end == std::string::npos ? bytes.size() : end + 2;
    }
    return lines;
}

// Lists two of the three queries; the oddly named one is run only by itself. The case table copies
// this definition during static initialization, so it has to stay above it.
const ReportDefinition kDaily{"Daily", {"Hits by Hour", "Hits by Status"}};

const RunCase kRunCases[] = {
    {"UnknownNameDoesNothing", {kDaily},
     [](Fixture &r) {
         // The folder string must come back empty, since an unknown name ends the run before a
         // folder is chosen.
         std::string dir;
         const RunOutcome o = r.runs.RunReportByName("Weekly", dir);
         EXPECT_EQ(dir, "");
         return o;
     },
     RunOutcome::NotRun, {},
     [](Fixture &r) {
         EXPECT_TRUE(r.host.events.empty());
         EXPECT_TRUE(r.output.TempMemo1.empty());
         EXPECT_FALSE(r.exists("Weekly"));
     }},
    {"NoQueriesByNameMakesNoFolder", {{"Empty", {}}}, [](Fixture &r) { return byName(r, "Empty"); }, RunOutcome::NotRun,
     {RunMessages::NoQueries},
     [](Fixture &r) {
         // Started by name, the check for queries comes before the folder is made but after the
         // link back to the report is written, so that link remains although nothing ran. The
         // button in the next case makes the folder first.
         EXPECT_FALSE(r.exists("Empty"));
         EXPECT_EQ(r.output.TempMemo1, (PageLines{"<A HREF=\"Empty.htm\">Go back to Report</A><P>", "<P>"}));
         EXPECT_TRUE(r.output.ResultsTextBox.empty());
     }},
    {"NoQueriesFromTheButtonAfterItMadeTheFolder", {{"Empty", {}}},
     [](Fixture &r) {
         // The click selects the report; RunReportClick takes no argument and works on that
         // selection.
         r.reports.ReportsLBClick(0);
         return r.runs.RunReportClick();
     },
     RunOutcome::NotRun, {RunMessages::NoQueries}, [](Fixture &r) { EXPECT_TRUE(r.exists("Empty")); }},
    {"NoTableByNameMakesTheFolderFirst", {kDaily},
     [](Fixture &r) {
         // The name is found without regard to case, but the folder takes the spelling of the
         // definition.
         r.table.close();
         return byName(r, "daily");
     },
     RunOutcome::NotRun, {RunMessages::NoTable}, [](Fixture &r) { EXPECT_TRUE(r.exists("Daily")); }},
    {"NoTableFromTheLogPageButton", {kDaily},
     [](Fixture &r) {
         r.table.close();
         // The log page has its own list and its own selection. Its button checks the table before
         // making a folder, unlike the run by name above.
         r.reports.ReportsNameLBClick(0);
         return r.runs.ReportsByNameRunReportClick();
     },
     RunOutcome::NotRun, {RunMessages::NoTable}, [](Fixture &r) { EXPECT_FALSE(r.exists("Daily")); }},
    {"NoSelectionDoesNothing", {kDaily}, [](Fixture &r) { return r.runs.RunReportClick(); }, RunOutcome::NotRun, {},
     [](Fixture &r) { EXPECT_TRUE(r.host.events.empty()); }},
    {"DeletedQueriesAreLeftOutOnePerEntry", {{"Daily", {"Gone", "Hits by Hour", "gone"}}},
     [](Fixture &r) { return byName(r, "Daily"); }, RunOutcome::Completed,
     {RunMessages::QueryDeleted, RunMessages::QueryDeleted},
     [](Fixture &r) {
         // Of three entries two have no query. Each gives its own message, even though they differ
         // only in case, and the remaining entry still runs.
         EXPECT_EQ(r.sections("Hits by Hour"), 1u);
         EXPECT_EQ(r.page("Daily/Daily.htm"), test::readFile(r.output.LastReportFile));
     }},
    {"AQueryListedTwiceRunsTwice", {{"Daily", {"Hits by Hour", "HITS BY HOUR"}}},
     [](Fixture &r) { return byName(r, "Daily"); }, RunOutcome::Completed, {},
     [](Fixture &r) {
         ASSERT_EQ(r.sections("Hits by Hour"), 2u);
         const PageLines &p = r.output.ResultsTextBox;
         // Skips the three header lines. What is left must split into two equal halves, one for
         // each listing, which shows that the second copy did not add to the counts of the first.
         const PageLines body(p.begin() + 3, p.end());
         ASSERT_EQ(body.size() % 2, 0u);
         EXPECT_EQ(PageLines(body.begin(), body.begin() + long(body.size() / 2)),
                   PageLines(body.begin() + long(body.size() / 2), body.end()));
         EXPECT_EQ(r.viewer.shown, 2);
     }},
    {"HeaderLinesCountTheVisibleRecords", {kDaily}, [](Fixture &r) { return byName(r, "Daily"); }, RunOutcome::Completed,
     {},
     [](Fixture &r) {
         const PageLines &p = r.output.ResultsTextBox;
         ASSERT_GE(p.size(), 3u);
         EXPECT_EQ(p[0], "<B>Report: Daily</B><P>");
         // Searching backwards from position 0 can only match at the very start, so this tests the
         // prefix and leaves the time of the run unchecked.
         EXPECT_EQ(p[1].rfind("Report run on ", 0), 0u);
         EXPECT_EQ(p[2], "9 requests analyzed.<P><P>");
         EXPECT_EQ(r.output.LastReportFile, r.home.file("Daily/Daily.htm"));
         EXPECT_EQ(r.viewer.loaded, r.home.file("Daily/Daily.htm"));
         EXPECT_EQ(r.host.last, 9);
     }},
    {"CancelInTheScanWritesTheHeaderOnly", {kDaily},
     [](Fixture &r) {
         // Clearing the running state is how a Cancel reaches the run. The scan must stop at that
         // same position, so the last progress stays at 3.
         r.host.onProgress = [&](int64_t n) {
             if (n == 3)
                 r.session.setRunning(false);
         };
         return byName(r, "Daily");
     },
     RunOutcome::Cancelled, {},
     [](Fixture &r) {
         EXPECT_EQ(r.host.last, 3);
         EXPECT_EQ(r.output.ResultsTextBox.size(), 3u);
         // The first header line has 23 characters and its CRLF two, which makes 25. The page is
         // written even though no query was finished.
         EXPECT_EQ(r.page("Daily/Daily.htm").substr(0, 25), "<B>Report: Daily</B><P>\r\n");
         EXPECT_EQ(r.viewer.shown, 0);   // only a finished query brings the viewer up
     }},
    {"CancelInTheFinishingStopsBeforeTheNextQuery", {kDaily},
     [](Fixture &r) {
         // The viewer comes up when a query is finished, so this cancels after the first query and
         // before the second. The finished section stays on the page.
         r.viewer.onShow = [&] { r.session.setRunning(false); };
         return byName(r, "Daily");
     },
     RunOutcome::Cancelled, {},
     [](Fixture &r) {
         EXPECT_EQ(r.sections("Hits by Hour"), 1u);
         EXPECT_EQ(r.sections("Hits by Status"), 0u);
         EXPECT_EQ(r.output.ResultsTextBox, splitPage(r.page("Daily/Daily.htm")));
     }},
    {"WithoutClearTheRunsAccumulate", {kDaily},
     [](Fixture &r) {
         // The text of the first run stays in the box, and the second run writes the whole box to
         // the page, so the file holds both runs too.
         r.output.ClearBeforeReport = false;
         byName(r, "Daily");
         return byName(r, "Daily");
     },
     RunOutcome::Completed, {},
     [](Fixture &r) {
         EXPECT_EQ(r.sections("Hits by Hour"), 2u);
         EXPECT_EQ(splitPage(r.page("Daily/Daily.htm")), r.output.ResultsTextBox);
     }},
    {"WithClearEachRunStartsAfresh", {kDaily},
     [](Fixture &r) {
         byName(r, "Daily");
         return byName(r, "Daily");
     },
     RunOutcome::Completed, {}, [](Fixture &r) { EXPECT_EQ(r.sections("Hits by Hour"), 1u); }},
    {"TheCallersFolderIsUsed", {kDaily},
     [](Fixture &r) {
         // The folder is given with its trailing slash and is created here beforehand. The
         // report's usual folder must then not appear.
         std::string dir = r.home.file("out/");
         QDir().mkdir(QString::fromStdString(dir));
         return byName(r, "Daily", &dir);
     },
     RunOutcome::Completed, {},
     [](Fixture &r) {
         EXPECT_TRUE(r.exists("out/Daily.htm"));
         EXPECT_FALSE(r.exists("Daily"));
     }},
    {"RefusedWhileAnotherOperationRuns", {kDaily},
     [](Fixture &r) {
         r.host.refuse = true;
         return byName(r, "Daily");
     },
     RunOutcome::NotRun, {},
     [](Fixture &r) {
         // The refusal has to come before the run touches any text or folder, since another
         // operation may be using them.
         EXPECT_TRUE(r.output.TempMemo1.empty());
         EXPECT_FALSE(r.exists("Daily"));
     }},
    {"SingleQueryPageIsNamedByItsStrippedName", {kDaily},
     [](Fixture &r) { return r.runs.AllQueriesRunQueryClick(r.queries.find("Top 10 / day.x")); }, RunOutcome::Completed,
     {},
     [](Fixture &r) {
         // Each space, slash and period becomes one underscore and none are merged: the space,
         // slash and space in the middle give three in a row.
         EXPECT_TRUE(r.exists("Queries/Top_10___day_x.htm"));
         EXPECT_EQ(r.output.TempMemo1[0], "<A HREF=\"Top_10___day_x.htm\">Go back to Report</A><P>");
         EXPECT_EQ(r.output.ResultsTextBox.front(), "<B>Query: Top 10 / day.x</B><P><P>");
         // A single query neither updates the database filter nor switches the grid off, so those
         // events of a report run are absent here.
         EXPECT_EQ(r.host.events, (Names{"begin", "show 9", "hide", "end"}));
     }},
    {"SingleQueryCancelledStillFinishesItsCounts", {kDaily},
     [](Fixture &r) {
         // Unlike a cancelled report, which keeps only its header, a cancelled single query
         // finishes what was counted and writes its page; the outcome is still Cancelled.
         r.host.onProgress = [&](int64_t n) {
             if (n == 2)
                 r.session.setRunning(false);
         };
         return r.runs.AllQueriesRunQueryClick(r.queries.find("Hits by Hour"));
     },
     RunOutcome::Cancelled, {},
     [](Fixture &r) {
         EXPECT_TRUE(r.exists("Queries/Hits_by_Hour.htm"));
         EXPECT_EQ(r.sections("Hits by Hour"), 1u);
     }},
    {"ReportEntryRunShowsTheViewer", {kDaily},
     [](Fixture &r) {
         // Selects the report first and then its second entry, Hits by Status. The index counts
         // the entries of the report, not the list of queries.
         r.reports.ReportsLBClick(0);
         r.reports.QueriesLBClick(1);
         return r.runs.RunReportQueryButtonClick();
     },
     RunOutcome::Completed, {},
     [](Fixture &r) {
         EXPECT_TRUE(r.exists("Queries/Hits_by_Status.htm"));
         EXPECT_EQ(r.viewer.shown, 2);   // FinishQuery's, then the button's own
     }},
    {"ReportEntryOfADeletedQuery", {{"Daily", {"Gone"}}},
     [](Fixture &r) {
         r.reports.ReportsLBClick(0);
         r.reports.QueriesLBClick(0);
         return r.runs.RunReportQueryButtonClick();
     },
     RunOutcome::NotRun, {RunMessages::QueryDeleted}, [](Fixture &r) { EXPECT_FALSE(r.exists("Queries")); }},
    {"ANameThatWouldLeaveItsFolderIsNeverAPath", {{"../escaped", {"Hits by Hour"}}},
     [](Fixture &r) {
         // The exception is the expected result, so it is caught here and NotRun is returned only
         // to satisfy the common check of the outcome.
         EXPECT_THROW(byName(r, "../escaped"), FileError);
         return RunOutcome::NotRun;
     },
     RunOutcome::NotRun, {},
     [](Fixture &r) {
         EXPECT_FALSE(QFile::exists(QString::fromStdString(r.home.path() + "/../escaped")));
         EXPECT_FALSE(QFile::exists(QString::fromStdString(r.home.path() + "/../escaped.htm")));
         // The name is rejected after the run has begun, and the end must still follow, or later
         // runs would find the program busy.
         EXPECT_EQ(r.host.events, (Names{"begin", "end"}));
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReportRunSteps, ::testing::ValuesIn(kRunCases),
                         [](const auto &info) { return info.param.name; });

// For tests that need more than one act and a check: hooks during the scan, changed definitions, a
// replaced table or a second run after a failure.
class ReportRunEdges : public ::testing::Test {
protected:
    // A skip here keeps the test body from running, so the tests below do not have to ask again.
    void SetUp() override
    {
        if (!test::ensureGuiApplication())
            GTEST_SKIP() << "another test made a non-GUI application object";
    }
    const FixedClock fixed{QDate(2026, 12, 24)};
    test::RecordedMessages messages;
};

TEST_F(ReportRunEdges, TheViewIsHandedOverForTheScanAndBackInOrder)
{
    Fixture run({kDaily}, kQueries);
    // The hook looks at the table during the scan itself, when the controls must be off and fast
    // reading on. The events show the order of the return: the grid comes back before the progress
    // bar is hidden, and the end comes last.
    run.host.onProgress = [&](int64_t) {
        EXPECT_TRUE(run.table.controlsDisabled());
        EXPECT_TRUE(run.table.fastRead());
        EXPECT_TRUE(run.session.Running());
    };
    EXPECT_EQ(byName(run, "Daily"), RunOutcome::Completed);
    EXPECT_EQ(run.host.events, (Names{"begin", "filter", "grid off", "show 9", "grid on", "hide", "end"}));
}

TEST_F(ReportRunEdges, AFailureInTheFinishingGivesTheViewBackAndWritesNoPage)
{
    std::vector<TQueryRecord> definitions = kQueries;
    definitions[0].OutputGraph = 1;   // its image cannot be written into a folder that cannot be made
    Fixture run({kDaily}, definitions);
    // Two folder levels are missing and nothing creates them. The scan therefore completes and the
    // error comes only when the first query is finished.
    std::string dir = run.home.file("missing/deeper/");
    EXPECT_THROW(byName(run, "Daily", &dir), Error);
    // Exactly the events of a successful run: the exception may not skip a step of giving the view
    // back.
    EXPECT_EQ(run.host.events, (Names{"begin", "filter", "grid off", "show 9", "grid on", "hide", "end"}));
    EXPECT_FALSE(run.table.controlsDisabled());
    EXPECT_FALSE(run.table.fastRead());
    EXPECT_TRUE(run.output.LastReportFile.empty());
    // The busy state was given back: the next run goes ahead.
    EXPECT_EQ(byName(run, "Daily"), RunOutcome::Completed);
}

TEST_F(ReportRunEdges, SingleQueryOnAClosedTableFailsBeforeAnything)
{
    Fixture run({kDaily}, kQueries);
    // A report run answers a closed table with a message, but this entry point raises TableError.
    // It does so after begin, which is why an end is still expected.
    run.table.close();
    EXPECT_THROW(run.runs.AllQueriesRunQueryClick(0), TableError);
    EXPECT_FALSE(run.exists("Queries"));
    EXPECT_TRUE(run.output.LastReportFile.empty());
    EXPECT_EQ(run.host.events, (Names{"begin", "end"}));
}

TEST_F(ReportRunEdges, AnEmptyTableGivesAValidPageAndABarOfOne)
{
    Fixture run({kDaily}, kQueries);
    run.table.close();
    ASSERT_TRUE(LogTable::create(run.home.file("empty.dbf")));
    run.table.openPath(run.home.file("empty.dbf"));
    EXPECT_EQ(byName(run, "Daily"), RunOutcome::Completed);
    // No records is not an error: the run completes, the page has its header and no message
    // appears.
    EXPECT_EQ(run.output.ResultsTextBox[2], "0 requests analyzed.<P><P>");
    // The fourth event, after begin, filter and grid off. The maximum is raised from 0 to 1, so
    // the bar never gets an empty range.
    EXPECT_EQ(run.host.events[3], "show 1");
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(ReportRunEdges, TheDefinitionsMayChangeDuringTheRun)
{
    Fixture run({kDaily}, kQueries);
    // Destroys the listed query objects after the first record. Both sections must still appear,
    // because the run counts into working copies of its own and not into the objects of the list.
    run.host.onProgress = [&](int64_t n) {
        if (n == 1)
            run.queries.clear();   // the query list's Delete during the scan
    };
    EXPECT_EQ(byName(run, "Daily"), RunOutcome::Completed);
    EXPECT_EQ(run.sections("Hits by Hour"), 1u);
    EXPECT_EQ(run.sections("Hits by Status"), 1u);
}

// The eight-query report run from its definition gives the report writer's page, byte for byte.
TEST_F(ReportRunEdges, EightQueryReportByNameGivesTheFixturePage)
{
    // Builds its own set of objects because it reads a different log. No viewer is attached to the
    // output here, and the run has to manage without one.
    test::TempDir home;
    LogTable table;
    ImportCLOGFile(table, test::fixturePath("analysis/fixtures/report/access.log"), home.file("log.dbf"));
    ASSERT_EQ(table.count(), 2080);
    QueryList queries;
    ReportDefinition report{"Eight Queries", {}};
    // Adds each definition to the query list and its name to the report in the same order, which
    // fixes the order of the sections on the page.
    for (const TQueryRecord &r : test::eightQueryReport()) {
        queries.add(std::make_unique<TQueryObject>(r));
        report.queries.push_back(r.Name);
    }
    ReportList reports;
    reports.setReports({report});
    ReportOutput output;
    Host host;
    Session session;
    ReportRuns runs(host, table, output, reports, queries, home.path(), session);
    std::string dir;
    ASSERT_EQ(runs.RunReportByName("Eight Queries", dir), RunOutcome::Completed);
    // The empty string passed in comes back holding the report's folder with a trailing slash, so
    // a file name can be appended directly.
    EXPECT_EQ(dir, home.path() + "/Eight Queries/");
    // The page includes a line with the time of the run, so the clock fixed in the test class has
    // to agree with the stored page; changing one means changing the other.
    EXPECT_EQ(test::readFile(dir + "Eight Queries.htm"),
              test::readFile(test::fixturePath("analysis/fixtures/report/eight_queries.htm")));
}

} // namespace
} // namespace vantrel
