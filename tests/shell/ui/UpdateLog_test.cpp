// "Update Selected Log Database From Log File" on the main window, offscreen, with a local log of the
// log list in a temporary home: the selected log's table is filled from its CLOG file and shown.
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "logs/LogObject.h"
#include "logs/LogTable.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Program.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

class UpdateLogButton : public testing::Test {
protected:
    TForm1 &form() { return *windows.Form1; }

    // Adds a log whose CLOG file and table both lie in the temporary folder, without selecting it.
    // The file itself is written by the test.
    void addLocalLog(bool deleteAfter)
    {
        TLogRecord r;
        r.LogName = "Site";
        r.FileIsRemote = false;
        r.LocalCLOGFile = dir.file("access_log");
        r.DatabaseFile = dir.file("site.dbf");
        r.DeleteCLOGAfterImport = deleteAfter;
        form().LogFiles().logs().append(std::make_unique<TLogObject>(r));
        form().showLogList();
    }


    test::RecordedMessages messages;
    test::TempDir dir;
    // Set after dir, whose path it needs, and before windows, so the program starts in this home
    // and is gone before it is undone.
    test::InHome home{dir.path()};
    ProgramWindows windows;
};

TEST_F(UpdateLogButton, FillsTheSelectedLogsTableAndShowsIt)
{
    test::writeFile(dir.file("access_log"),
                    "a - - [10/Oct/2000:13:55:36 -0700] \"GET / HTTP/1.0\" 200 1\n"
                    "b - - [10/Oct/2000:13:55:37 -0700] \"GET / HTTP/1.0\" 200 1\n");
    addLocalLog(true);
    // Selecting goes through the log list's own handler, and the list is shown again so that the
    // button follows the selection.
    form().LogFiles().LogLBClick(0);
    form().showLogList();
    ASSERT_TRUE(form().UpdateLog->isEnabled());

    form().UpdateLog->click();

    EXPECT_TRUE(messages.texts.empty()) << messages.texts[0];
    EXPECT_TRUE(messages.errors.empty()) << messages.errors[0];
    ASSERT_TRUE(form().Table1.isOpen());
    // One record for each of the two lines written above.
    EXPECT_EQ(form().Table1.recCount(), 2);
    EXPECT_EQ(form().Table1.path(), dir.file("site.dbf"));
    EXPECT_NE(form().DatabaseNameLabel->toolTip().toStdString().find("site.dbf"), std::string::npos);
    // The log was added with deletion after import, so its file must be gone.
    EXPECT_FALSE(std::filesystem::exists(dir.file("access_log")));
    EXPECT_FALSE(form().session().busy());
}

TEST_F(UpdateLogButton, WithNoLogSelectedDoesNothing)
{
    test::writeFile(dir.file("access_log"), "a - - [10/Oct/2000:13:55:36 -0700] \"GET / HTTP/1.0\" 200 1\n");
    addLocalLog(true);

    // Calls the handler itself, so the result does not depend on whether the button is enabled.
    form().UpdateLogClick();

    EXPECT_TRUE(messages.texts.empty());
    EXPECT_FALSE(form().Table1.isOpen());
    // With deletion asked for, the surviving file shows that no import took place.
    EXPECT_TRUE(std::filesystem::exists(dir.file("access_log")));
}

} // namespace
} // namespace vantrel
