// Drag reordering of the main window's lists with the mouse, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "analysis/ReportList.h"
#include "logs/LogObject.h"
#include "logs/ui/LogFileSetupWindow.h"
#include "shell/ui/ListDrag.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Program.h"
#include "support/ListRows.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

using test::rows;

// Sends synthetic mouse events to the main form's real list widgets and checks row order, mirrored
// lists and the data behind them. A test fills reports or logs, calls showPage so that rows have
// usable positions, then presses, moves and releases in that order. The windows, built anew for
// each test, hold the lists, the timers that scroll them at the edges and the drag state. The edge
// tests add holdUntil, which keeps the event loop running so that a timer can tick.
class ListDragTest : public testing::Test {
protected:
    ListDragTest()
    {
        form().show();
        QApplication::processEvents();
    }

    TForm1 &form() { return *windows.Form1; }
    // The report names of the Log File Setup dialog's AutoRunReportName.
    std::vector<std::string> autoRunNames() const
    {
        std::vector<std::string> out;
        const QComboBox *names = windows.LogFileSetupWindow->AutoRunReportName;
        for (int i = 0; i < names->count(); ++i)
            out.push_back(names->itemText(i).toStdString());
        return out;
    }

    // Each report gets two queries built from its name, so "A" owns "A-q1" and "A-q2" and a test
    // can tell whether the queries travelled with the name.
    void setReports(const std::vector<std::string> &names)
    {
        std::vector<ReportDefinition> reports;
        for (const std::string &name : names)
            reports.push_back({name, {name + "-q1", name + "-q2"}});
        form().Reports.setReports(std::move(reports));
    }
    void addLogs(const std::vector<std::string> &names)
    {
        for (const std::string &name : names) {
            TLogRecord r;
            r.LogName = name;
            r.DatabaseFile = name + ".dbf";
            form().LogFiles().logs().append(std::make_unique<TLogObject>(r));
        }
        // The records went straight into the log list object, so the visible rows must be brought
        // up to date here before a test can drag them.
        form().showLogList();
    }
    // Finds the tab page that holds the list at any depth and makes it current. It returns void
    // because ASSERT_TRUE can only be used in such a function.
    void showPage(QListWidget *list)
    {
        QTabWidget *pages = form().PageControl1;
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(list))
                pages->setCurrentIndex(i);
        QApplication::processEvents();
        ASSERT_TRUE(list->viewport()->isVisible());
    }
    // Gives the centre of a row in viewport coordinates. The value depends on the scroll position,
    // so it has to be computed again after the list has scrolled.
    static QPoint entry(QListWidget *list, int row) { return list->visualItemRect(list->item(row)).center(); }

    // Presses entry `row` of `list` and moves the pointer far enough to start a drag.
    static void press(QListWidget *list, int row)
    {
        const QPoint at = entry(list, row);
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
        // The move is sideways, so the pointer stays on the pressed row: with a drag distance of
        // 10 it goes 12 pixels right, just past the threshold.
        QTest::mouseMove(list->viewport(), at + QPoint(QApplication::startDragDistance() + 2, 0));
    }
    // With the button held the pointer moves to `at` in the client coordinates of `over`.
    static void moveTo(QWidget *over, QPoint at) { QTest::mouseMove(over, at); }
    static void release(QWidget *over, QPoint at) { QTest::mouseRelease(over, Qt::LeftButton, {}, at); }

    // The target is computed by the caller before the press, so it refers to the row positions as
    // they were before anything moved.
    static void dragEntry(QListWidget *list, int row, QPoint to)
    {
        press(list, row);
        moveTo(list->viewport(), to);
        release(list->viewport(), to);
    }

    test::RecordedMessages messages;
    ProgramWindows windows;
};

struct DropCase {
    const char *name;
    int from;
    int onto;   // -1: the empty space below the last entry
    std::vector<std::string> after;
};

class ReportDropTest : public ListDragTest, public testing::WithParamInterface<DropCase> {};

TEST_P(ReportDropTest, ReportsLBMovesTheEntryAndItsMirrors)
{
    const DropCase &c = GetParam();
    setReports({"A", "B", "C", "D"});
    showPage(form().ReportsLB);
    QListWidget *list = form().ReportsLB;
    // Thirty pixels above the viewport's bottom lies below the four rows, where indexAt gives an
    // invalid index whose row is -1, the same value the case uses.
    const QPoint to = c.onto < 0 ? QPoint(20, list->viewport()->height() - 30) : entry(list, c.onto);
    ASSERT_EQ(list->indexAt(to).row(), c.onto);
    // Read before the drag, because afterwards row c.from may hold another report.
    const std::string moved = rows(list).at(size_t(c.from));
    dragEntry(list, c.from, to);

    EXPECT_EQ(rows(list), c.after);
    EXPECT_EQ(rows(form().ReportsNameLB), c.after);
    EXPECT_EQ(autoRunNames(), c.after);
    const int target = c.onto < 0 ? 3 : c.onto;
    EXPECT_EQ(list->currentRow(), target);
    EXPECT_TRUE(list->item(target)->isSelected());
    EXPECT_EQ(form().Reports.selectedReport(), target);
    // The report's query list went with its name.
    EXPECT_EQ(form().Reports.shownQueries(), (std::vector<std::string>{moved + "-q1", moved + "-q2"}));
    EXPECT_FALSE(form().Timer1->isActive());
    EXPECT_FALSE(form().ListDrags->dragging());
}

// The moved entry takes the index its target had, in both directions: taking A out leaves B C D
// and index 2 gives B C A D; taking D out leaves A B C and index 1 gives A D B C.
INSTANTIATE_TEST_SUITE_P(Drops, ReportDropTest,
                         testing::Values(DropCase{"FirstOntoC", 0, 2, {"B", "C", "A", "D"}},
                                         DropCase{"LastOntoB", 3, 1, {"A", "D", "B", "C"}},
                                         DropCase{"OntoItself", 2, 2, {"A", "B", "C", "D"}},
                                         DropCase{"BelowTheLastEntry", 1, -1, {"A", "C", "D", "B"}}),
                         [](const testing::TestParamInfo<DropCase> &info) { return std::string(info.param.name); });

TEST_F(ListDragTest, ReportsNameLBMovesReportsLBAndTheDialogsList)
{
    setReports({"A", "B", "C", "D"});
    showPage(form().ReportsNameLB);
    QListWidget *list = form().ReportsNameLB;
    dragEntry(list, 0, entry(list, 2));
    const std::vector<std::string> after{"B", "C", "A", "D"};
    EXPECT_EQ(rows(list), after);
    EXPECT_EQ(rows(form().ReportsLB), after);
    EXPECT_EQ(autoRunNames(), after);
    EXPECT_EQ(form().Reports.selectedName(), 2);
    ASSERT_NE(form().Reports.find("A"), nullptr);
    EXPECT_EQ(form().Reports.reports().at(2).queries, (std::vector<std::string>{"A-q1", "A-q2"}));
}

TEST_F(ListDragTest, QueriesLBMovesTheShownReportsQueryList)
{
    form().Reports.setReports({{"R", {"q0", "q1", "q2", "q3"}}, {"S", {"s0"}}});
    showPage(form().ReportsLB);
    // QueriesLB shows the queries of the current report, so R has to be selected before its
    // entries can be dragged.
    form().ReportsLB->setCurrentRow(0);
    QListWidget *list = form().QueriesLB;
    ASSERT_TRUE(list->isEnabled());
    dragEntry(list, 3, entry(list, 1));
    const std::vector<std::string> after{"q0", "q3", "q1", "q2"};
    EXPECT_EQ(rows(list), after);
    EXPECT_EQ(form().Reports.reports().at(0).queries, after);
    EXPECT_EQ(form().Reports.reports().at(1).queries, std::vector<std::string>{"s0"});
    EXPECT_EQ(list->currentRow(), 1);
}

TEST_F(ListDragTest, ADragFromAnotherListIsRefused)
{
    setReports({"A", "B", "C", "D"});
    addLogs({"log1", "log2", "log3"});
    showPage(form().ReportsNameLB);
    // A drag of the log list held in its bottom zone, then released over the report list.
    press(form().LogLB, 0);
    moveTo(form().LogLB->viewport(), QPoint(20, form().LogLB->height() - 5));
    EXPECT_TRUE(form().Timer3->isActive());
    moveTo(form().ReportsNameLB->viewport(), entry(form().ReportsNameLB, 1));
    EXPECT_TRUE(form().Timer3->isActive());
    // Timer4 scrolls the report name list in the edge tests; a drag that began in another list
    // must not start it.
    EXPECT_FALSE(form().Timer4->isActive());
    // The release ends the drag even though the target refuses it, which also stops the source
    // list's timer.
    release(form().ReportsNameLB->viewport(), entry(form().ReportsNameLB, 1));

    EXPECT_EQ(rows(form().ReportsNameLB), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(autoRunNames(), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(rows(form().LogLB), (std::vector<std::string>{"log1", "log2", "log3"}));
    EXPECT_FALSE(form().Timer3->isActive());
    EXPECT_FALSE(form().ListDrags->dragging());
}

TEST_F(ListDragTest, LogLBMovesTheLogsWithTheirDefinitions)
{
    addLogs({"log1", "log2", "log3", "log4"});
    showPage(form().LogLB);
    dragEntry(form().LogLB, 0, entry(form().LogLB, 2));
    const std::vector<std::string> after{"log2", "log3", "log1", "log4"};
    EXPECT_EQ(rows(form().LogLB), after);
    const LogList &logs = form().LogFiles().logs();
    // Name and database file are compared as a pair, since moving only the visible names would
    // leave log1.dbf at index 0.
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(logs.at(i).Log.LogName, after[i]);
        EXPECT_EQ(logs.at(i).Log.DatabaseFile, after[i] + ".dbf");
    }
    EXPECT_EQ(form().LogLB->currentRow(), 2);
    EXPECT_EQ(form().LogFiles().selected(), 2);
}

TEST_F(ListDragTest, APressAndReleaseWithoutMovingIsAClick)
{
    setReports({"A", "B", "C", "D"});
    showPage(form().ReportsLB);
    QTest::mouseClick(form().ReportsLB->viewport(), Qt::LeftButton, {}, entry(form().ReportsLB, 1));
    EXPECT_EQ(form().Reports.selectedReport(), 1);
    EXPECT_EQ(rows(form().ReportsLB), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_FALSE(form().ListDrags->dragging());
}

// Waits until `done` holds or `ms` pass, moving the pointer to `at` over `over` every few milliseconds
// as a hand holding still does.
template <class F>
void holdUntil(QWidget *over, QPoint at, int ms, F done)
{
    QElapsedTimer clock;
    clock.start();
    // Running out of time is not reported here, so the caller checks the result itself.
    while (!done() && clock.elapsed() < ms) {
        QTest::mouseMove(over, at);
        // qWait processes events while it waits; without it the list's timer could not fire.
        QTest::qWait(10);
    }
}

class EdgeScrollTest : public ListDragTest {
protected:
    void SetUp() override
    {
        std::vector<std::string> names;
        for (int i = 0; i < 30; ++i)
            names.push_back("Report " + std::to_string(i));
        setReports(names);
        showPage(form().ReportsNameLB);
        list = form().ReportsNameLB;
        timer = form().Timer4;
        // The tests below shorten this interval or measure against it, so its starting value is
        // fixed first.
        ASSERT_EQ(timer->interval(), 1000);
        ASSERT_GT(list->verticalScrollBar()->maximum(), 5);
    }
    // With one scroll step per entry, this is the index of the first visible row.
    int top() const { return list->verticalScrollBar()->value(); }
    QPoint bottomZone() const { return QPoint(20, list->height() - 5); }

    QListWidget *list = nullptr;
    QTimer *timer = nullptr;
};

TEST_F(EdgeScrollTest, NoListScrollsWithoutADrag)
{
    for (QTimer *t : {form().Timer1, form().Timer2, form().Timer3, form().Timer4})
        EXPECT_FALSE(t->isActive());
    QTest::qWait(50);
    EXPECT_EQ(top(), 0);
}

TEST_F(EdgeScrollTest, HeldInTheBottomZoneItScrollsOneEntryATickUntilTheMiddle)
{
    press(list, 1);
    moveTo(list->viewport(), bottomZone());
    ASSERT_TRUE(timer->isActive());
    EXPECT_FALSE(form().ScrollUp);
    // Ticks come faster here than the second of the window; moving in the zone must not restart it.
    timer->setInterval(100);
    timer->start();
    holdUntil(list->viewport(), bottomZone(), 5000, [&] { return top() >= 3; });
    // The wait checks about every 10 ms while ticks are 100 ms apart, so it ends on the third tick
    // before a fourth can come.
    EXPECT_EQ(top(), 3);
    // Back in the middle the scrolling stops at once.
    moveTo(list->viewport(), entry(list, top() + 2));
    EXPECT_FALSE(timer->isActive());
    // Long enough for two more ticks of 100 ms, which would take the top row to 5 if the timer
    // were still running.
    QTest::qWait(250);
    EXPECT_EQ(top(), 3);
    release(list->viewport(), entry(list, top() + 2));
}

TEST_F(EdgeScrollTest, BelowTheListItKeepsScrollingUntilTheDragEnds)
{
    press(list, 1);
    moveTo(list->viewport(), bottomZone());
    timer->setInterval(100);
    timer->start();
    // Out of the list below its bottom edge: refused there, and the timer runs on.
    const QPoint below(20, list->height() + 40);
    moveTo(list->viewport(), below);
    holdUntil(list->viewport(), below, 5000, [&] { return top() >= 2; });
    EXPECT_TRUE(timer->isActive());
    EXPECT_GE(top(), 2);
    release(list->viewport(), below);
    EXPECT_FALSE(timer->isActive());
    const int stopped = top();
    QTest::qWait(250);
    EXPECT_EQ(top(), stopped);
    EXPECT_EQ(rows(list).at(1), "Report 1");   // released outside: nothing moved
}

TEST_F(EdgeScrollTest, TheTopZoneScrollsUpAndStopsAtTheFirstEntry)
{
    // Starts two entries down, so two ticks reach the top; the pressed row 3 is then the second
    // visible one.
    list->verticalScrollBar()->setValue(2);
    press(list, 3);
    moveTo(list->viewport(), QPoint(20, 3));
    ASSERT_TRUE(timer->isActive());
    EXPECT_TRUE(form().ScrollUp);
    timer->setInterval(50);
    timer->start();
    // Waits for the timer to stop by itself rather than for the position, so reaching row 0 has to
    // end the scrolling without a release.
    holdUntil(list->viewport(), QPoint(20, 3), 5000, [&] { return !timer->isActive(); });
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(top(), 0);
    release(list->viewport(), QPoint(20, 3));
}

TEST_F(EdgeScrollTest, OneTickOfTheWindowsTimerIsOneEntryAfterASecond)
{
    press(list, 1);
    moveTo(list->viewport(), bottomZone());
    QTest::qWait(500);
    EXPECT_EQ(top(), 0);
    holdUntil(list->viewport(), bottomZone(), 2000, [&] { return top() >= 1; });
    EXPECT_EQ(top(), 1);
    release(list->viewport(), bottomZone());
}

} // namespace
} // namespace vantrel
