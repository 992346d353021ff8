// The one long operation at a time as the user meets it: each command that would change what a
// running import or FTP transfer reads is refused with its message and changes nothing; the Report
// Viewer can still be brought up; a close during an import is refused silently, and a close during a
// transfer stops it and closes the window once the transfer has unwound.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/ui/ResultsWindow.h"
#include "logs/FtpClient.h"
#include "logs/LogTable.h"
#include "logs/Session.h"
#include "logs/ftp/FtpTestServer.h"
#include "logs/ui/ImportProgress.h"
#include "logs/ui/TransferProgressWindow.h"
#include "logs/ui/UploadSettingsWindow.h"
#include "shell/ui/DBNavigator.h"
#include "shell/ui/LogTableModel.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Program.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

// A CLOG file of n lines; line i has status 404 when i is a multiple of 5, else 200.
std::string clogText(int n)
{
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += "host" + std::to_string(i) + ".example.com - - [10/Mar/2024:13:55:36 -0700] \"GET /page" +
                std::to_string(i) + ".html HTTP/1.0\" " + (i % 5 ? "200" : "404") + " 2326\n";
    return text;
}

GlobalFilterPage only404()
{
    GlobalFilterPage page;
    page.rows[0] = FilterCriterion{true, "Code", "Is", "404"};
    return page;
}

class OperationsTest : public testing::Test {
protected:
    TForm1 &form() { return *windows.Form1; }

    std::string clog(const std::string &name, int n)
    {
        const std::string path = dir.file(name);
        test::writeFile(path, clogText(n));
        return path;
    }

    test::RecordedMessages messages;
    test::TempDir dir;
    ProgramWindows windows;
};

enum class Running { Import, Transfer };

// What a command does and whether it changed nothing it may not change; checked right after it ran,
// while the operation still runs.
struct CommandCase {
    const char *name;
    std::function<void(OperationsTest &, TForm1 &, ProgramWindows &)> prepare;   // before the operation
    std::function<void(TForm1 &, ProgramWindows &)> command;
    std::function<bool(TForm1 &, ProgramWindows &)> unchanged;
    bool refused;   // answered with the busy message
};

struct Row {
    CommandCase command;
    Running running;
};

class CommandDuringOperation : public OperationsTest, public testing::WithParamInterface<Row> {
protected:
    // Runs the operation and the command inside it, in the operation's first turn of the GUI.
    void runWithCommand()
    {
        const Row &row = GetParam();
        // A table of 30 records for the commands to act on (the import's target, the open table
        // during a transfer).
        form().ImportCLOGFile(clog("first.log", 30), dir.file("log.dbf"));
        ASSERT_TRUE(form().Table1.isOpen());
        ASSERT_TRUE(LogTable::create(dir.file("other.dbf")));
        form().Output.ResultsTextBox = {"<p>kept</p>"};
        if (row.command.prepare)
            row.command.prepare(*this, form(), windows);
        form().Pump.setIntervalMs(0);

        auto inside = [this, &row] {
            if (ran)
                return;
            ran = true;
            busyDuringCommand = form().session().busy();
            row.command.command(form(), windows);
            unchanged = row.command.unchanged(form(), windows);
            shownAfterCommand = messages.texts;
        };
        if (row.running == Running::Import) {
            QTimer::singleShot(0, &form(), inside);
            form().ImportCLOGFile(clog("more.log", 100), dir.file("log.dbf"));
            EXPECT_EQ(form().Table1.recCount(), 130);
            return;
        }
        server = std::make_unique<test::FtpTestServer>(16 * 1024);
        const std::string page = dir.file("page.htm");
        test::writeFile(page, std::string(256 * 1024, 'p'));
        form().Output.LastReportFile = page;
        TUploadSettingsWindow &upload = *windows.UploadSettingsWindow;
        upload.UploadFileServerEdit->setText(QString::fromStdString(server->host()));
        upload.UploadDirectoryEdit->clear();
        upload.UploadUserNameEdit->setText("writer");
        upload.UploadPasswordEdit->setText("writer-pw");
        upload.UploadFileNameEdit->setText("slowpage.htm");
        TFTP &ftp = *form().FTP1;
        QObject::connect(&ftp, &TFTP::OnTransfer, &form(), [this, inside](qint64 n, const QString &) {
            if (n <= 0 || ran)
                return;
            inside();
            // The transfer is not waited out: its Cancel ends it (unless the command already did).
            if (windows.TransferProgressWindow->isVisible())
                windows.TransferProgressWindow->CancelButton->click();
        });
        upload.Upload->click();
        EXPECT_TRUE(form().CancelTransfer());
        EXPECT_FALSE(ftp.busy());
    }

    std::unique_ptr<test::FtpTestServer> server;
    bool ran = false;
    bool busyDuringCommand = false;
    bool unchanged = false;
    std::vector<std::string> shownAfterCommand;
};

TEST_P(CommandDuringOperation, IsRefusedOrAllowed)
{
    const Row &row = GetParam();
    runWithCommand();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(busyDuringCommand);
    EXPECT_TRUE(unchanged);
    if (row.command.refused)
        EXPECT_EQ(shownAfterCommand, std::vector<std::string>{Session::kBusyMessage});
    else
        EXPECT_TRUE(shownAfterCommand.empty());
    EXPECT_TRUE(messages.errors.empty()) << messages.errors.front();
    EXPECT_FALSE(form().session().busy());
}

std::string domainOfRow0(TForm1 &f) { return f.DataSource1->data(f.DataSource1->index(0, fDomain)).toString().toStdString(); }

const CommandCase kCommands[] = {
    {"ActivateFiltering",
     [](OperationsTest &, TForm1 &f, ProgramWindows &) { f.setFilterPage(only404()); },
     [](TForm1 &f, ProgramWindows &) { f.ActivateFilteringButton->click(); },
     [](TForm1 &f, ProgramWindows &) { return f.Table1.count() == f.Table1.recCount() || f.Table1.filter().empty(); },
     true},
    {"OpenTable", nullptr,
     [](TForm1 &f, ProgramWindows &) { f.openLogTable(f.Table1.directory() + "other.dbf"); },
     [](TForm1 &f, ProgramWindows &) { return LogTable::splitPath(f.Table1.path()).second == "log.dbf"; }, true},
    {"GridEdit", nullptr,
     [](TForm1 &f, ProgramWindows &) { f.DataSource1->setData(f.DataSource1->index(0, fDomain), "edited"); },
     [](TForm1 &f, ProgramWindows &) { return domainOfRow0(f) == "host1.example.com"; }, true},
    {"NavigatorInsert", nullptr,
     [](TForm1 &f, ProgramWindows &) {
         QToolButton *b = f.DBNavigator1->button(TDBNavigator::nbInsert);
         b->setEnabled(true);
         b->click();
     },
     [](TForm1 &f, ProgramWindows &) { return !f.DataSource1->inserting(); }, true},
    {"NavigatorDelete", nullptr,
     [](TForm1 &f, ProgramWindows &) {
         f.DataSource1->first();
         QToolButton *b = f.DBNavigator1->button(TDBNavigator::nbDelete);
         b->setEnabled(true);
         b->click();
     },
     [](TForm1 &f, ProgramWindows &) { return !f.Table1.isDeleted(1); }, true},
    {"ViewerClear", nullptr, [](TForm1 &, ProgramWindows &w) { w.ResultsWindow->ClearButton->click(); },
     [](TForm1 &f, ProgramWindows &) { return f.Output.ResultsTextBox == PageLines{"<p>kept</p>"}; }, true},
    {"ViewerSaveAs",
     [](OperationsTest &, TForm1 &, ProgramWindows &w) {
         w.ResultsWindow->chooseSaveFile = [] {
             ADD_FAILURE() << "the save dialog was asked for";
             return QString();
         };
     },
     [](TForm1 &, ProgramWindows &w) { w.ResultsWindow->SaveAsButton->click(); },
     [](TForm1 &, ProgramWindows &) { return true; }, true},
    // Without the upload window a click that got through would show nothing (or "There is nothing to
    // upload."), never the refusal.
    {"ViewerUpload", [](OperationsTest &, TForm1 &, ProgramWindows &w) { w.ResultsWindow->UploadSettingsWindow = nullptr; },
     [](TForm1 &, ProgramWindows &w) { w.ResultsWindow->UploadViaFTPButton->click(); },
     [](TForm1 &, ProgramWindows &) { return true; }, true},
    {"ShowReportViewer", nullptr, [](TForm1 &f, ProgramWindows &) { f.ShowReportViewWindow->click(); },
     [](TForm1 &, ProgramWindows &w) { return w.ResultsWindow->isVisible(); }, false},
};

std::vector<Row> rows()
{
    std::vector<Row> all;
    for (Running r : {Running::Import, Running::Transfer})
        for (const CommandCase &c : kCommands)
            all.push_back(Row{c, r});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Operations, CommandDuringOperation, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row> &info) {
                             return std::string(info.param.command.name) +
                                    (info.param.running == Running::Import ? "_DuringImport" : "_DuringTransfer");
                         });

// The import under a click of Activate Filtering: the click is refused, the import keeps its empty
// filter (so the GUI keeps its turns), and a Cancel pressed afterwards stops it at the next step.
TEST_F(OperationsTest, ImportKeepsItsFilterAndItsCancelUnderActivateFiltering)
{
    form().setFilterPage(only404());
    form().Pump.setIntervalMs(0);
    QTimer::singleShot(0, &form(), [this] {
        form().ActivateFilteringButton->click();
        QTimer::singleShot(0, windows.ImportProgress->BitBtn1, &QPushButton::click);
    });
    form().ImportCLOGFile(clog("access.log", 400), dir.file("new.dbf"));

    EXPECT_EQ(messages.texts, std::vector<std::string>{Session::kBusyMessage});
    EXPECT_TRUE(form().CancelImport());
    EXPECT_EQ(form().Table1.recCount(), 20);
    EXPECT_EQ(windows.ImportProgress->Label2->text(), "20");
    // The global filter is set at the end, as after every import.
    EXPECT_EQ(form().Table1.count(), 4);
    EXPECT_EQ(form().FilterStatusLabel->text(), "Filtering on");
    EXPECT_TRUE(form().Idle());
}

TEST_F(OperationsTest, CloseDuringAnImportIsRefusedSilently)
{
    form().show();
    form().Pump.setIntervalMs(0);
    bool visibleAfterClose = false;
    QTimer::singleShot(0, &form(), [&] {
        form().close();
        visibleAfterClose = form().isVisible();
    });
    form().ImportCLOGFile(clog("access.log", 50), dir.file("new.dbf"));
    QApplication::processEvents();

    EXPECT_TRUE(visibleAfterClose);
    EXPECT_EQ(form().Table1.recCount(), 50);   // the import went on to its end
    EXPECT_TRUE(form().isVisible());           // and the close was not remembered
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(messages.errors.empty());
    form().close();
    EXPECT_FALSE(form().isVisible());
}

TEST_F(OperationsTest, CloseDuringATransferStopsItAndClosesOnceItHasUnwound)
{
    test::FtpTestServer server(16 * 1024);
    const std::string page = dir.file("page.htm");
    test::writeFile(page, std::string(256 * 1024, 'p'));
    form().Output.LastReportFile = page;
    TUploadSettingsWindow &upload = *windows.UploadSettingsWindow;
    upload.UploadFileServerEdit->setText(QString::fromStdString(server.host()));
    upload.UploadUserNameEdit->setText("writer");
    upload.UploadPasswordEdit->setText("writer-pw");
    upload.UploadFileNameEdit->setText("slowpage.htm");
    form().show();
    bool closedInside = true, busyAfterClose = false;
    QObject::connect(form().FTP1, &TFTP::OnTransfer, &form(), [&](qint64 n, const QString &) {
        if (n <= 0 || !form().isVisible() || busyAfterClose)
            return;
        form().close();
        closedInside = !form().isVisible();
        busyAfterClose = form().session().busy();
    });
    upload.Upload->click();

    // The close stopped the transfer and waited for it to unwind; then it ran from the loop.
    EXPECT_FALSE(closedInside);
    EXPECT_TRUE(busyAfterClose);
    EXPECT_TRUE(form().CancelTransfer());
    EXPECT_FALSE(form().FTP1->busy());
    EXPECT_FALSE(windows.TransferProgressWindow->isVisible());
    EXPECT_TRUE(form().isVisible());
    QApplication::processEvents();
    EXPECT_FALSE(form().isVisible());
    const std::string sent = server.file("slowpage.htm");
    EXPECT_TRUE(!std::filesystem::exists(sent) || std::filesystem::file_size(sent) < 256 * 1024);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(messages.errors.empty()) << messages.errors.front();
}

} // namespace
} // namespace vantrel
