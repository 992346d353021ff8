// The main window's side of the import: its progress window and cancel flag, the refilter at the end,
// the sized columns and the status line.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

#include "logs/LogTable.h"
#include "logs/ui/ImportProgress.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Program.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

class ImportTest : public testing::Test {
protected:
    // A CLOG file of n lines; line i has status 404 when i is a multiple of 5, else 200.
    std::string clog(int n)
    {
        std::string text;
        for (int i = 1; i <= n; ++i)
            text += "host" + std::to_string(i) + ".example.com - - [10/Mar/2024:13:55:36 -0700] \"GET /docs/page" +
                    std::to_string(i) + ".html HTTP/1.0\" " + (i % 5 ? "200" : "404") + " 2326\n";
        const std::string path = dir.file("access.log");
        test::writeFile(path, text);
        return path;
    }

    TForm1 &form() { return *windows.Form1; }

    test::RecordedMessages messages;
    test::TempDir dir;
    ProgramWindows windows;
};

TEST_F(ImportTest, EndsFilteredSizedAndIdle)
{
    GlobalFilterPage page;
    page.rows[0] = FilterCriterion{true, "Code", "Is", "404"};
    form().setFilterPage(page);
    form().session().setRefilterNeeded(false);

    form().ImportCLOGFile(clog(25), dir.file("new.dbf"));

    EXPECT_TRUE(form().Idle());
    ASSERT_TRUE(form().Table1.isOpen());
    EXPECT_EQ(form().Table1.path(), dir.file("new.dbf"));
    EXPECT_EQ(form().Table1.recCount(), 25);
    EXPECT_EQ(form().FilterStatusLabel->text(), "Filtering on");
    EXPECT_EQ(form().Table1.count(), 5);
    EXPECT_FALSE(form().RefilterNeeded());
    EXPECT_TRUE(form().Table1.deletedHidden());
    EXPECT_FALSE(windows.ImportProgress->isVisible());
    EXPECT_EQ(windows.ImportProgress->Label2->text(), "20");   // the last multiple of ten
    // The status line was refreshed once the import was idle again, where the sizing stopped.
    EXPECT_EQ(form().TotalRecNumLabel->text().toStdString(), "Rec #:20  (5/25 selected)");
    // Sized under the filter: host5, host10 and host15 are the first three, 18 characters at most.
    EXPECT_EQ(form().DBGrid1->columnWidth(fDomain), 18 * 7);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(messages.errors.empty());
}

TEST_F(ImportTest, CancelStopsAtTheNextCountOfTen)
{
    form().Pump.setIntervalMs(0);
    const std::string log = clog(100);
    // The click waits in the queue until the import first lets the GUI run.
    QTimer::singleShot(0, windows.ImportProgress->BitBtn1, &QPushButton::click);
    form().ImportCLOGFile(log, dir.file("new.dbf"));
    EXPECT_TRUE(form().CancelImport());
    EXPECT_TRUE(form().Idle());
    EXPECT_EQ(form().Table1.recCount(), 10);
    EXPECT_FALSE(windows.ImportProgress->isVisible());
}

TEST_F(ImportTest, StatusLineWaitsForTheEndOfTheImport)
{
    const std::string path = dir.file("old.dbf");
    ASSERT_TRUE(LogTable::create(path));
    form().openLogTable(path);
    const QString before = form().TotalRecNumLabel->text();
    QString during;
    form().Pump.setIntervalMs(0);
    QTimer::singleShot(0, [&] { during = form().TotalRecNumLabel->text(); });
    form().ImportCLOGFile(clog(30), dir.file("unused.dbf"));
    EXPECT_EQ(during, before);
    EXPECT_EQ(form().Table1.path(), path);   // the open table took the records
    EXPECT_EQ(form().TotalRecNumLabel->text().toStdString(), "Rec #:4  (30/30 selected)");
}

} // namespace
} // namespace vantrel
