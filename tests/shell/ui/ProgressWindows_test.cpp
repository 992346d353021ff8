// The two progress windows and their cancel flags, as program start creates them.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include "logs/ui/ImportProgress.h"
#include "logs/ui/ProgressWindow.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Program.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

// Creates the program's windows afresh for each test and works the analysis and import progress
// windows through their buttons and close requests, checking what is visible against the flags
// read through Form1. The two cancel in opposite ways: the analysis window clears Running and
// hides, while the import window sets CancelImport and stays up until hideImportProgress(). A test
// therefore puts the flag in a known state first, then acts, then reads it back. The message
// recorder is declared before the windows, so it exists before they are built and outlives them.
class ProgressWindowsTest : public testing::Test {
protected:
    test::RecordedMessages messages;
    ProgramWindows windows;
};

TEST_F(ProgressWindowsTest, ProgressWindowLooksAsDesigned)
{
    TProgressWindow &w = *windows.ProgressWindow;
    EXPECT_EQ(w.windowTitle(), "Analyzing database...");
    EXPECT_EQ(w.size(), QSize(338, 92));
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    // The import window does have a close button; this one has none, in line with its refusal of
    // close().
    EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(w.Label3->text(), "% Completed");
    EXPECT_EQ(w.Progress1->minimum(), 0);
    EXPECT_EQ(w.Progress1->maximum(), 100);
    EXPECT_EQ(w.BitBtn1->text(), "Cancel");
    EXPECT_FALSE(w.isModal());
}

TEST_F(ProgressWindowsTest, CancelClearsRunningAndHides)
{
    TForm1 &form = *windows.Form1;
    TProgressWindow &w = *windows.ProgressWindow;
    // No analysis runs here, so the flag is raised by hand; otherwise the check after the click
    // could pass without Cancel having done anything.
    form.session().setRunning(true);
    w.show();
    w.BitBtn1->click();
    EXPECT_FALSE(form.Running());
    EXPECT_FALSE(w.isVisible());

    // The next pass sets the flag again; Label3 keeps its last text.
    form.session().setRunning(true);
    w.Label3->setText("Drawing graph...");
    w.show();
    EXPECT_TRUE(form.Running());
    EXPECT_EQ(w.Label3->text(), "Drawing graph...");
    w.hide();
}

TEST_F(ProgressWindowsTest, ProgressWindowCannotBeClosedAway)
{
    TForm1 &form = *windows.Form1;
    TProgressWindow &w = *windows.ProgressWindow;
    form.session().setRunning(true);
    w.show();
    // QWidget::close() returns false when the close event is not accepted.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(form.Running());
    // hide() sends no close event, so it works where close() is refused.
    w.hide();
}

TEST_F(ProgressWindowsTest, ImportProgressLooksAsDesigned)
{
    TImportProgress &w = *windows.ImportProgress;
    EXPECT_EQ(w.windowTitle(), "Importing Data...");
    EXPECT_EQ(w.size(), QSize(295, 72));
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(w.Label1->text(), "Importing Record #: ");
    EXPECT_EQ(w.Label2->text(), "");
    EXPECT_EQ(w.BitBtn1->text(), "Cancel");
    EXPECT_FALSE(w.isModal());
}

TEST_F(ProgressWindowsTest, ImportCancelSetsTheFlagAndStaysShown)
{
    TForm1 &form = *windows.Form1;
    TImportProgress &w = *windows.ImportProgress;
    form.showImportProgress();
    EXPECT_TRUE(w.isVisible());
    form.setImportProgressLabel("1010");
    form.Pump.setIntervalMs(0);
    form.processEvents();
    EXPECT_EQ(w.Label2->text(), "1010");
    // Read before the click, so the true that follows can come only from the button.
    EXPECT_FALSE(form.CancelImport());
    w.BitBtn1->click();
    EXPECT_TRUE(form.CancelImport());
    EXPECT_TRUE(w.isVisible());
    form.setImportProgressLabel("1020");
    form.hideImportProgress();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.Label2->text(), "1020");   // the last count, until the next import's first one
}

TEST_F(ProgressWindowsTest, ImportCloseBoxOnlyHides)
{
    TForm1 &form = *windows.Form1;
    TImportProgress &w = *windows.ImportProgress;
    form.session().setCancelImport(false);
    w.show();
    // Unlike the analysis window this one accepts the close, but the cancel flag stays false:
    // closing is not cancelling.
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(form.CancelImport());
    w.show();   // the same window again, not a new one
    EXPECT_EQ(windows.ImportProgress, &w);
    w.hide();
}

} // namespace
} // namespace vantrel
