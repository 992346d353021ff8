// The report lists and the runs as the main window binds them: typing and adding a report, the two
// report lists and QueriesLB in step on screen, a run from each page's button with the progress window,
// and a second run started during a run refused while Cancel stops the first.
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/QueryObject.h"
#include "analysis/ui/QueryListView.h"
#include "analysis/ui/ResultsWindow.h"
#include "base/Clock.h"
#include "logs/ui/ProgressWindow.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Program.h"
#include "support/ListRows.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

using test::rows;

// Drives the main window the way a user would, by setting edits and rows and clicking buttons,
// then reads the lists, the recorded messages and the page files in home to see what happened.
class ReportRunsWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        form().HomeDir = home.path();
        form().ImportCLOGFile(test::fixturePath("analysis/fixtures/query/small.clog"), home.file("log.dbf"));
        // A fatal failure in SetUp makes the framework skip the test body, so no test goes on
        // without an open table.
        ASSERT_TRUE(form().Table1.isOpen());
        for (const char *name : {"Hits by Hour", "Hits by Status"}) {
            TQueryRecord r;
            r.Name = name;
            // The std::string makes this a comparison of text; two const char pointers would be
            // compared by address.
            r.FirstBreakDown = name == std::string("Hits by Hour") ? "Hour" : "Code";
            r.OutputGraph = 0;
            form().AllQueries.definitions().add(std::make_unique<TQueryObject>(r));
        }
        // The queries went straight into the definitions, so the view is refreshed before a test
        // picks them by row: 0 is Hits by Hour, 1 is Hits by Status.
        form().AllQueriesView->refresh();
    }
    TForm1 &form() { return *windows.Form1; }
    void type(const char *name)
    {
        form().ReportNameEdit->setText(QString::fromLatin1(name));
    }
    // Leaves the new report selected with one query in it. A new report goes to the end of the
    // list, so count() - 1 finds it, and both rows must be current before AddQueryToReport is
    // clicked.
    void addReport(const char *name, int queryRow)
    {
        type(name);
        form().ReportsAdd->click();
        form().ReportsLB->setCurrentRow(form().ReportsLB->count() - 1);
        form().AllQueriesLB->setCurrentRow(queryRow);
        form().AddQueryToReport->click();
    }

    // Members are destroyed in reverse order, so the windows go first, while the clock, the
    // message recorder and the folder they work with still exist.
    const FixedClock fixed{QDate(1998, 3, 14)};
    test::RecordedMessages messages;
    test::TempDir home;
    ProgramWindows windows;
};

TEST_F(ReportRunsWindowTest, TypedNamesAddReportsToBothListsAndMovesKeepThemInStep)
{
    type("a/b");
    EXPECT_FALSE(form().ReportsAdd->isEnabled());
    type("Daily");
    EXPECT_TRUE(form().ReportsAdd->isEnabled());
    form().ReportsAdd->click();
    EXPECT_EQ(form().ReportNameEdit->text(), QString());
    addReport("Weekly", 1);
    EXPECT_EQ(rows(form().ReportsLB), (std::vector<std::string>{"Daily", "Weekly"}));
    EXPECT_EQ(rows(form().QueriesLB), (std::vector<std::string>{"Hits by Status"}));
    // Adding empties the edit, as checked above for Daily; the name is back because addReport then
    // selected the new row.
    EXPECT_EQ(form().ReportNameEdit->text(), QStringLiteral("Weekly"));
    EXPECT_TRUE(form().QueriesLB->isEnabled());

    // Weekly goes from row 1 to row 0 and stays selected, so QueriesLB must keep showing its
    // query.
    form().ReportUp->click();
    EXPECT_EQ(rows(form().ReportsLB), (std::vector<std::string>{"Weekly", "Daily"}));
    EXPECT_EQ(rows(form().ReportsNameLB), rows(form().ReportsLB));
    EXPECT_EQ(form().ReportsLB->currentRow(), 0);
    EXPECT_EQ(rows(form().QueriesLB), (std::vector<std::string>{"Hits by Status"}));

    form().ReportsNameLB->setCurrentRow(0);
    EXPECT_TRUE(form().ReportsByNameDown->isEnabled());
    form().ReportsByNameDown->click();
    EXPECT_EQ(rows(form().ReportsNameLB), (std::vector<std::string>{"Daily", "Weekly"}));
    EXPECT_EQ(rows(form().ReportsLB), rows(form().ReportsNameLB));
    EXPECT_EQ(form().ReportsNameLB->currentRow(), 1);
    // QueriesLB still shows the report selected in ReportsLB, which moved with it.
    EXPECT_EQ(form().ReportsLB->currentRow(), 1);
    EXPECT_EQ(rows(form().QueriesLB), (std::vector<std::string>{"Hits by Status"}));

    form().DeleteReport->click();
    EXPECT_EQ(rows(form().ReportsLB), (std::vector<std::string>{"Daily"}));
    EXPECT_EQ(rows(form().ReportsNameLB), (std::vector<std::string>{"Daily"}));
    EXPECT_EQ(form().ReportNameEdit->text(), QStringLiteral("Daily"));
    EXPECT_FALSE(form().ReportsByNameRunReport->isEnabled());
}

TEST_F(ReportRunsWindowTest, RunFromTheLogFilesPageWritesThePageAndGivesTheViewBack)
{
    addReport("Daily", 0);
    form().ReportsNameLB->setCurrentRow(0);
    ASSERT_TRUE(form().ReportsByNameRunReport->isEnabled());
    form().ReportsByNameRunReport->click();
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(messages.errors.empty());
    EXPECT_EQ(form().LastReportFile, home.file("Daily/Daily.htm"));
    EXPECT_NE(test::readFile(home.file("Daily/Daily.htm")).find("<B>Query: Hits by Hour</B>"), std::string::npos);
    EXPECT_FALSE(windows.ProgressWindow->isVisible());
    // Nine is the number of records in the imported fixture.
    EXPECT_EQ(windows.ProgressWindow->Progress1->maximum(), 9);
    EXPECT_TRUE(form().DBGrid1->isEnabled());
    EXPECT_FALSE(form().Table1.controlsDisabled());
    EXPECT_TRUE(windows.ResultsWindow->isVisible());
}

TEST_F(ReportRunsWindowTest, ASecondRunDuringARunIsRefusedAndCancelStopsTheFirst)
{
    addReport("Daily", 0);
    form().Pump.setIntervalMs(0);   // the GUI gets its turn after every record
    bool tried = false;
    // Queued before the click below, because that click returns only when the run is over; the
    // lambda gets its turn from inside the run.
    QTimer::singleShot(0, &form(), [&] {
        tried = true;
        EXPECT_TRUE(windows.ProgressWindow->isVisible());
        form().RunReport->click();
        // click() does nothing on a disabled button, so the button is enabled by hand to reach the
        // handler's own refusal.
        form().AllQueriesRunQuery->setEnabled(true);
        form().AllQueriesRunQuery->click();
        windows.ProgressWindow->BitBtn1->click();
    });
    form().RunReport->click();
    // Without this check the test could pass although the lambda, and the expectation in it, never
    // ran.
    EXPECT_TRUE(tried);
    EXPECT_EQ(messages.texts, (std::vector<std::string>{RunMessages::Busy, RunMessages::Busy}));
    // The cancelled run still wrote its page: the header lines only.
    EXPECT_EQ(test::readFile(home.file("Daily/Daily.htm")).find("<B>Query:"), std::string::npos);
    EXPECT_FALSE(windows.ProgressWindow->isVisible());
    EXPECT_FALSE(form().Running());

    // Once it has ended, a run goes ahead again.
    form().AllQueriesLB->setCurrentRow(1);
    form().AllQueriesRunQuery->click();
    // A query run on its own goes to the Queries folder, with the spaces of its name turned into
    // underscores.
    EXPECT_EQ(form().LastReportFile, home.file("Queries/Hits_by_Status.htm"));
}

} // namespace
} // namespace vantrel
