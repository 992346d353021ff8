// The "Log Files" page of the main window with the program's own Log File Setup dialog, offscreen: the
// list follows the definitions, the dialog is filled and closed as a user would, and a log's table is
// opened from disk into the "Log Database" page.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "base/Errors.h"
#include "base/Text.h"
#include "logs/LogTable.h"
#include "analysis/QueryObject.h"
#include "analysis/ui/HtmlViewer.h"
#include "analysis/ui/QueryListView.h"
#include "logs/ui/ProgressWindow.h"
#include "logs/ui/LogFileSetupWindow.h"
#include "shell/ui/DocsBox.h"
#include "shell/ui/LogTableModel.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Program.h"
#include "support/ListRows.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

// Presses the buttons and keys of the main form's log page and compares the visible rows, the
// current row and the definitions behind them. The setup dialog blocks the click that opens it, so
// pressWithDialog queues the test's steps first and they run inside that click, ending by closing
// the dialog. addLog enters a log this way, while some tests append a definition directly. Each
// test has its own windows, temporary directory and recorded messages, and the open tests also
// check the table, its label and its model.
class LogListPageTest : public testing::Test {
protected:
    TForm1 &form() { return *windows.Form1; }
    TLogFileSetupWindow &dialog() { return *windows.LogFileSetupWindow; }

    // Presses button; once the dialog is up, runs inside it (the steps end by closing it).
    void pressWithDialog(QAbstractButton *button, std::function<void(TLogFileSetupWindow &)> inside)
    {
        bool ran = false;
        // Held in a variable so that the lambda can queue itself again. It is captured by
        // reference, as are ran and inside, so these locals have to outlive the click.
        std::function<void()> poll;
        poll = [&] {
            if (!dialog().isVisible()) {
                // Queues another try rather than looping, so that the event loop gets the turn it
                // needs to show the dialog.
                QTimer::singleShot(0, &dialog(), poll);
                return;
            }
            ran = true;
            inside(dialog());
        };
        // Has to be queued before the click, which returns only after the dialog has closed.
        QTimer::singleShot(0, &dialog(), poll);
        QTimer guard;
        guard.setSingleShot(true);
        // Without this, steps that forget to close the dialog would block the click for good.
        // After five seconds the test fails and the dialog is cancelled, so the click can return.
        QObject::connect(&guard, &QTimer::timeout, &dialog(), [this] {
            ADD_FAILURE() << "dialog left open";
            dialog().CancelButtonClick();
        });
        guard.start(5000);
        button->click();
        EXPECT_TRUE(ran);
        EXPECT_FALSE(dialog().isVisible());
    }

    // A new local log through the dialog.
    void addLog(const std::string &name, const std::string &database)
    {
        pressWithDialog(form().NewLog, [&](TLogFileSetupWindow &d) {
            d.LogNameEdit->setText(latin1(name));
            d.FileIsLocalCB->setChecked(true);
            d.LocalCLOGFileEdit->setText(QString::fromStdString(clog));
            d.LocalFileLocationEdit->setText(QString::fromStdString(database));
            d.OK->click();
        });
    }

    std::vector<std::string> rows() { return test::rows(form().LogLB); }

    // Takes EditLog as the reference and expects the other five buttons to agree with it, so one
    // return value stands for all six and a mismatch names its button.
    bool buttonsOn()
    {
        const bool on = form().EditLog->isEnabled();
        for (QWidget *b : std::initializer_list<QWidget *>{form().DeleteLog, form().UpdateLog,
                                                           form().OpenLocalDatabaseButton, form().LogUp,
                                                           form().LogDown})
            EXPECT_EQ(b->isEnabled(), on) << b->objectName().toStdString();
        return on;
    }

    // Writes a table whose records have the domains host1, host2 and so on up to the count, so
    // that row counts tell one table from another.
    std::string makeTable(const std::string &name, int records)
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(LogTable::create(path));
        LogTable table;
        table.openPath(path);
        for (int i = 1; i <= records; ++i) {
            Record r;
            r[fDomain] = "host" + std::to_string(i);
            table.append(r);
        }
        table.close();
        return path;
    }

    void keyOnList(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(form().LogLB, &press);
    }

    test::RecordedMessages messages;
    test::TempDir dir;
    // The initializer writes the file into dir, so dir must stay declared above it: members are
    // constructed in the order of their declaration.
    std::string clog = [this] {
        test::writeFile(dir.file("access_log"), "x\n");
        return dir.file("access_log");
    }();
    // Stands before the windows so that the home directory is in place when they are constructed,
    // and is destroyed only after them.
    test::InHome home{dir.path()};
    ProgramWindows windows;
};

TEST_F(LogListPageTest, DialogIsCreatedOnceInItsPlace)
{
    const std::vector<std::string> order = ProgramWindows::creationOrder();
    const auto at = [&](const char *name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    ASSERT_NE(windows.LogFileSetupWindow, nullptr);
    EXPECT_LT(at("ResultsWindow"), at("LogFileSetupWindow"));
    EXPECT_LT(at("LogFileSetupWindow"), at("TransferProgressWindow"));
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(dialog().AutoRunReportName->count(), 0);
}

TEST_F(LogListPageTest, NewAddsARowThatTheKeyboardSelects)
{
    addLog("Site", dir.file("site.dbf"));
    addLog("Other", dir.file("other.dbf"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Site", "Other"}));
    EXPECT_EQ(form().LogLB->currentRow(), -1);
    EXPECT_FALSE(buttonsOn());
    EXPECT_EQ(form().LogFiles().logs().at(1).Log.DatabaseFile, dir.file("other.dbf"));

    // With no current row, the first Down goes to row 0 and the second to row 1.
    keyOnList(Qt::Key_Down);
    EXPECT_EQ(form().LogLB->currentRow(), 0);
    EXPECT_EQ(form().LogFiles().selected(), 0);
    EXPECT_TRUE(buttonsOn());
    keyOnList(Qt::Key_Down);
    EXPECT_EQ(form().LogFiles().selected(), 1);
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(LogListPageTest, ADuplicateNameKeepsTheDialogOpen)
{
    addLog("Site", dir.file("site.dbf"));
    pressWithDialog(form().NewLog, [&](TLogFileSetupWindow &d) {
        // Differs from "Site" only in letter case and still counts as taken.
        d.LogNameEdit->setText("SITE");
        d.FileIsLocalCB->setChecked(true);
        d.LocalFileLocationEdit->setText(QString::fromStdString(dir.file("b.dbf")));
        d.OK->click();
        EXPECT_TRUE(d.isVisible());
        d.CancelButton->click();
    });
    EXPECT_EQ(messages.texts,
              std::vector<std::string>{"The name you chose already exists. Please choose a different name for the log."});
    EXPECT_EQ(rows(), std::vector<std::string>{"Site"});
}

struct StepRow {
    const char *name;
    int select;
    const char *button;
    std::vector<std::string> rows;
    int current;
};

class LogListStepTest : public LogListPageTest, public testing::WithParamInterface<StepRow> {};

TEST_P(LogListStepTest, RowsAndCurrentRowFollowTheDefinitions)
{
    for (const char *name : {"A", "B", "C"})
        addLog(name, dir.file(std::string(name) + ".dbf"));
    form().LogLB->setCurrentRow(GetParam().select);
    form().findChild<QAbstractButton *>(GetParam().button)->click();
    EXPECT_EQ(rows(), GetParam().rows);
    EXPECT_EQ(form().LogLB->currentRow(), GetParam().current);
    EXPECT_EQ(form().LogFiles().selected(), GetParam().current);
    // The buttons are on exactly when a row is current; an index of -1 would mean none.
    EXPECT_EQ(buttonsOn(), GetParam().current >= 0);
    // Each log was added with a database file named after it, so "B" in row 0 must have B.dbf
    // there; this shows that the definitions moved and not only the visible names.
    for (size_t i = 0; i < form().LogFiles().logs().size(); ++i)
        EXPECT_EQ(form().LogFiles().logs().at(i).Log.DatabaseFile, dir.file(GetParam().rows[i] + ".dbf"));
}

// After a delete the log that moves up into the row becomes current, and deleting row 2 of three
// falls back to row 1. Moving keeps the moved log current: C goes from 2 to 1. At either end a
// move changes nothing.
INSTANTIATE_TEST_SUITE_P(Steps, LogListStepTest,
                         testing::Values(StepRow{"DeleteFirst", 0, "DeleteLog", {"B", "C"}, 0},
                                         StepRow{"DeleteLast", 2, "DeleteLog", {"A", "B"}, 1},
                                         StepRow{"UpFromTheLast", 2, "LogUp", {"A", "C", "B"}, 1},
                                         StepRow{"UpOnTheFirst", 0, "LogUp", {"A", "B", "C"}, 0},
                                         StepRow{"DownFromTheFirst", 0, "LogDown", {"B", "A", "C"}, 1},
                                         StepRow{"DownOnTheLast", 2, "LogDown", {"A", "B", "C"}, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(LogListPageTest, DeletingTheOnlyLogDisablesTheButtons)
{
    addLog("A", dir.file("a.dbf"));
    form().LogLB->setCurrentRow(0);
    EXPECT_TRUE(buttonsOn());
    form().DeleteLog->click();
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(buttonsOn());
}

TEST_F(LogListPageTest, EditThenNewCarriesWhatTheDialogShowedLast)
{
    TLogRecord r;
    r.LogName = "Remote";
    r.FileIsRemote = true;
    r.RemoteServer = "logs.example.org";
    r.RemoteUserName = "fetcher";
    r.RemotePassword = "secret";
    r.DatabaseFile = dir.file("remote.dbf");
    r.UploadServer = "up.example.org";
    r.UploadDirectory = "/pub/";
    r.ClearDatabase = true;
    r.DeleteCLOGAfterImport = true;
    // Appended without refreshing the list; the row appears when the addLog below has the list
    // filled again.
    form().LogFiles().logs().append(std::make_unique<TLogObject>(r));
    addLog("Local", dir.file("local.dbf"));
    ASSERT_EQ(rows(), (std::vector<std::string>{"Remote", "Local"}));

    // Edit shows the log; OK stores into the same row.
    form().LogLB->setCurrentRow(0);
    pressWithDialog(form().EditLog, [&](TLogFileSetupWindow &d) {
        EXPECT_EQ(d.RemoteFileServerEdit->text(), "logs.example.org");
        EXPECT_TRUE(d.FileIsRemoteCB->isChecked());
        d.LogNameEdit->setText("Local");   // Edit does not check the name
        d.RemoteFileServerEdit->setText("FTP://logs.example.net");
        d.PageControl1->setCurrentIndex(1);
        d.OK->click();
    });
    EXPECT_EQ(rows(), (std::vector<std::string>{"Local", "Local"}));
    EXPECT_EQ(form().LogLB->currentRow(), 0);
    EXPECT_EQ(form().LogFiles().logs().at(0).Log.RemoteServer, "logs.example.net");

    pressWithDialog(form().NewLog, [&](TLogFileSetupWindow &d) {
        // New clears the fields that belong to one log; the server and login fields further down
        // keep their contents.
        EXPECT_EQ(d.LogNameEdit->text(), "");
        EXPECT_EQ(d.LocalFileLocationEdit->text(), "");
        EXPECT_EQ(d.RemoteReportFileNameEdit->text(), "");
        EXPECT_TRUE(d.FileIsRemoteCB->isChecked());
        EXPECT_FALSE(d.DeleteAfterDownloadingCB->isChecked());
        EXPECT_EQ(d.PageControl1->currentIndex(), 0);
        // What New leaves alone shows the edited log.
        EXPECT_EQ(d.RemoteFileServerEdit->text(), "FTP://logs.example.net");
        EXPECT_EQ(d.RemoteUserNameEdit->text(), "fetcher");
        EXPECT_EQ(d.RemotePasswordEdit->text(), "secret");
        EXPECT_EQ(d.UploadFileServerEdit->text(), "up.example.org");
        EXPECT_TRUE(d.ReplaceLocalFileCB->isChecked());
        // Escape is sent to the edit box and closes the dialog like Cancel: the list still has two
        // rows afterwards.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(d.LogNameEdit, &esc);
    });
    EXPECT_EQ(rows().size(), 2u);
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(LogListPageTest, DoubleClickAnywhereOnTheListEdits)
{
    addLog("A", dir.file("a.dbf"));
    addLog("B", dir.file("b.dbf"));
    form().LogLB->setCurrentRow(1);
    std::string shown;
    // Queued before the double-click is sent, because the dialog holds up sendEvent until it is
    // closed.
    QTimer::singleShot(0, &dialog(), [&] {
        if (dialog().isVisible())
            shown = latin1Bytes(dialog().LogNameEdit->text());
        dialog().CancelButton->click();
    });
    // Below the last item: the selected log is the one edited.
    const QPoint empty(10, form().LogLB->viewport()->height() - 5);
    // The point is near the viewport's bottom, under the two rows, so the click hits no item and
    // the log to edit has to come from the current row.
    QMouseEvent click(QEvent::MouseButtonDblClick, empty, form().LogLB->viewport()->mapToGlobal(empty),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form().LogLB->viewport(), &click);
    EXPECT_EQ(shown, "B");
    EXPECT_EQ(form().LogLB->currentRow(), 1);
}

TEST_F(LogListPageTest, DialogsReportListFollowsTheReportNames)
{
    QComboBox *reports = dialog().AutoRunReportName;
    const auto items = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < reports->count(); ++i)
            out.push_back(latin1Bytes(reports->itemText(i)));
        return out;
    };
    form().Reports.setReports({{"Daily", {}}, {"Weekly", {}}, {"Monthly", {}}});
    EXPECT_EQ(items(), (std::vector<std::string>{"Daily", "Weekly", "Monthly"}));
    EXPECT_EQ(reports->currentIndex(), -1);

    // The report chosen at the dialog's last close moves with its entry.
    reports->setCurrentIndex(1);
    // Selects Weekly at index 1; moving it up puts it at index 0, and the box must follow the
    // entry, not the index, which now belongs to Daily.
    form().Reports.ReportsLBClick(1);
    form().Reports.ReportUpClick();
    EXPECT_EQ(items(), (std::vector<std::string>{"Weekly", "Daily", "Monthly"}));
    EXPECT_EQ(reports->currentText(), "Weekly");

    // Edit finds the log's report apart from letter case.
    addLog("Site", dir.file("site.dbf"));
    form().LogFiles().logs().at(0).Log.AutoReportName = "MONTHLY";
    form().LogLB->setCurrentRow(0);
    pressWithDialog(form().EditLog, [&](TLogFileSetupWindow &d) {
        EXPECT_EQ(d.AutoRunReportName->currentText(), "Monthly");
        d.CancelButton->click();
    });

    // A report before the chosen one goes: the choice stays; the chosen one goes: none is chosen.
    form().Reports.ReportsLBClick(0);
    // Row 0 is Weekly; without it Monthly moves from index 2 to 1, and that is the row clicked
    // next.
    form().Reports.DeleteReportClick(form().HomeDir);
    EXPECT_EQ(items(), (std::vector<std::string>{"Daily", "Monthly"}));
    EXPECT_EQ(reports->currentText(), "Monthly");
    form().Reports.ReportsLBClick(1);
    form().Reports.DeleteReportClick(form().HomeDir);
    EXPECT_EQ(items(), std::vector<std::string>{"Daily"});
    EXPECT_EQ(reports->currentIndex(), -1);
}

struct HelpRow {
    const char *name;
    bool pageThere;
};

class LogListHelpTest : public LogListPageTest, public testing::WithParamInterface<HelpRow> {};

TEST_P(LogListHelpTest, HelpLeavesTheDialogOpenAndUnchanged)
{
    std::filesystem::create_directory(dir.file("help"));
    if (GetParam().pageThere)
        test::writeFile(dir.file("help/logs.htm"), "<html><body><h1>Log files</h1></body></html>");
    pressWithDialog(form().NewLog, [&](TLogFileSetupWindow &d) {
        d.LogNameEdit->setText("Half typed");
        d.PageControl1->setCurrentIndex(1);
        // Taken after the edits and before Help, so equality means that the half-typed name
        // survived the button.
        const LogDialogValues before = d.values();
        d.DocsButton->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.values(), before);
        d.CancelButton->click();
    });
    EXPECT_TRUE(messages.texts.empty());
    if (GetParam().pageThere) {
        EXPECT_TRUE(messages.errors.empty());
        EXPECT_TRUE(windows.DocsBox->isVisible());
        EXPECT_EQ(QFileInfo(windows.DocsBox->HTMLViewer1->currentFile()).fileName(), "logs.htm");
    } else {
        // A missing page is reported through errors, with the path under the temporary home
        // directory, and the viewer stays hidden.
        EXPECT_EQ(messages.errors, std::vector<std::string>{"Can't locate file: " + dir.path() + "/help/logs.htm"});
        EXPECT_FALSE(windows.DocsBox->isVisible());
    }
    EXPECT_TRUE(rows().empty());
}

INSTANTIATE_TEST_SUITE_P(Help, LogListHelpTest,
                         testing::Values(HelpRow{"PageShown", true}, HelpRow{"PageMissing", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Good is a real table, Missing is a path at which no file is written, and Refused is a file that
// exists but cannot be read as a table.
enum class Table { Good, Missing, Refused };

struct OpenRow {
    const char *name;
    Table table;
    bool idle;
    std::vector<std::string> texts;
    std::vector<std::string> errors;
    bool opened;   // the log's table is the open one and the label names it
};

class LogListOpenTest : public LogListPageTest, public testing::WithParamInterface<OpenRow> {};

TEST_P(LogListOpenTest, OpenShowsTheTableOrSaysWhy)
{
    const OpenRow &row = GetParam();
    const std::string previous = makeTable("previous.dbf", 2);
    // Another table is open from the start, so each case shows whether Open replaces it, closes it
    // or leaves it alone.
    form().openLogTable(previous);
    std::string path = dir.file("site.dbf");
    if (row.table == Table::Good)
        makeTable("site.dbf", 30);
    else if (row.table == Table::Refused)
        test::writeFile(path, "not a table");
    addLog("Site", path);
    form().LogLB->setCurrentRow(0);
    {
        // Declared outside the condition so that the token of a running import lives until the
        // click is over; when idle it stays as constructed.
        Session::Token import;
        if (!row.idle)
            import = form().session().begin(Operation::Import);
        form().OpenLocalDatabaseButton->click();
    }

    EXPECT_EQ(messages.texts, row.texts);
    ASSERT_EQ(messages.errors.size(), row.errors.size());
    // Only a fragment is compared, so the message may carry more text around it.
    for (size_t i = 0; i < row.errors.size(); ++i)
        EXPECT_NE(messages.errors[i].find(row.errors[i]), std::string::npos) << messages.errors[i];
    if (row.opened) {
        EXPECT_EQ(form().Table1.path(), path);
        EXPECT_EQ(form().DatabaseNameLabel->text().toStdString(), path);
        EXPECT_EQ(form().DataSource1->rowCount(), 30);
        EXPECT_GT(form().DBGrid1->columnWidth(0), 0);
    } else if (row.table == Table::Refused && row.idle) {
        // A refused file leaves no table open: the previous one is gone as well, and the label and
        // the model show that.
        EXPECT_FALSE(form().Table1.isOpen());
        EXPECT_EQ(form().DatabaseNameLabel->text(), "No database selected");
        EXPECT_EQ(form().DataSource1->rowCount(), 0);
    } else {
        // In the remaining cases, a missing file or a running import, the attempt ends with the
        // previous table still open and shown.
        EXPECT_EQ(form().Table1.path(), previous);
        EXPECT_EQ(form().DatabaseNameLabel->text().toStdString(), previous);
        EXPECT_EQ(form().DataSource1->rowCount(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Opens, LogListOpenTest,
    testing::Values(OpenRow{"GoodTable", Table::Good, true, {}, {}, true},
                    OpenRow{"MissingFile", Table::Missing, true, {"Database does not exist."}, {}, false},
                    OpenRow{"RefusedFile", Table::Refused, true, {}, {"is not a Vantrel log table"}, false},
                    OpenRow{"WhileAnImportRuns", Table::Good, false, {"Please cancel the current operation first."},
                            {}, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LogListPageTest, OpenDuringAReportRunIsRefused)
{
    form().HomeDir = dir.path();
    form().ImportCLOGFile(test::fixturePath("analysis/fixtures/query/small.clog"), dir.file("running.dbf"));
    ASSERT_TRUE(form().Table1.isOpen());
    TQueryRecord q;
    q.Name = "Hits by Code";
    q.FirstBreakDown = "Code";
    q.OutputGraph = 0;
    form().AllQueries.definitions().add(std::make_unique<TQueryObject>(q));
    // The definition was added without the view's part in it, so the view needs a refresh before
    // row 0 can be selected.
    form().AllQueriesView->refresh();
    form().AllQueriesLB->setCurrentRow(0);
    addLog("Other", makeTable("other.dbf", 3));
    form().LogLB->setCurrentRow(0);

    form().Pump.setIntervalMs(0);   // the GUI gets its turn after every record
    bool tried = false;
    // Queued before the run starts; it is carried out in the middle of the run, when the pump lets
    // the GUI process events.
    QTimer::singleShot(0, &form(), [&] {
        tried = true;
        form().OpenLocalDatabaseButton->click();
        windows.ProgressWindow->BitBtn1->click();
    });
    form().AllQueriesRunQuery->click();
    // The click on Run returns when the run is over, so this shows that the attempt fell within
    // it.
    EXPECT_TRUE(tried);
    EXPECT_EQ(messages.texts, std::vector<std::string>{"Please cancel the current operation first."});
    EXPECT_EQ(form().Table1.path(), dir.file("running.dbf"));

    // Once the run has ended, Open goes ahead.
    form().OpenLocalDatabaseButton->click();
    EXPECT_EQ(form().Table1.path(), dir.file("other.dbf"));
}

} // namespace
} // namespace vantrel
