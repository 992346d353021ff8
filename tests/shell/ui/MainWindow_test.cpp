// The main window as program start creates it: bands, pages, starting states, the log table view, the
// global filter page and the refilter protocol.
#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

#include "analysis/ui/ResultsWindow.h"
#include "base/Clock.h"
#include "logs/LogTable.h"
#include "logs/ui/ImportProgress.h"
#include "logs/ui/ProgressWindow.h"
#include "logs/ui/TransferProgressWindow.h"
#include "logs/ui/UploadSettingsWindow.h"
#include "base/Guard.h"
#include "shell/TableView.h"
#include "shell/ui/DBNavigator.h"
#include "analysis/ui/DateDropDown.h"
#include "shell/ui/LogTableModel.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Program.h"
#include "support/TestSupport.h"

// Starts the program's windows hidden in a temporary folder and drives them through their own
// widgets, then compares labels, model rows, table state and recorded messages. The fixture builds
// small log tables on disk and opens them with openLogTable, which links Table1, the model
// DataSource1, the grid, the navigator and the status labels that the tests read back. Two session
// flags steer much of it: idle gates status updates and closing, and refilter-needed decides
// whether UpdateDatabaseFilter rebuilds the filter. Parameterized suites run one test body over a
// table of cases. PrintTo sits in Qt's namespace so that argument-dependent lookup finds it and
// failed comparisons show QString text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vantrel {
namespace {

// googletest builds a new fixture for each test, so windows, temporary folder and recorded
// messages are not carried from one test to the next.
class MainWindowTest : public testing::Test {
protected:
    // Dereferences Form1 without a check; StartsOnTheLogFilesPageWithNothingOpen is the test that
    // asserts the pointer is set.
    TForm1 &form() { return *windows.Form1; }

    // Looks a child up by its object name and type. A missing name or a wrong type fails the test
    // but still returns null, because ASSERT macros cannot be used in a function that returns a
    // value. Callers therefore check the pointer before using it.
    template <class W = QWidget>
    W *control(const char *name)
    {
        W *w = form().findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // A log table of n records at a new path; record i has Domain "host<i>" and Code 200 or 404.
    std::string makeTable(int n, const std::string &name = "log.dbf")
    {
        // The name may hold a subfolder, as in PathLabelTest, but that folder must exist before
        // this call.
        const std::string path = dir.file(name);
        EXPECT_TRUE(LogTable::create(path));
        LogTable table;
        table.openPath(path);
        for (int i = 1; i <= n; ++i) {
            Record r;
            r[fDomain] = "host" + std::to_string(i);
            // i % 9 runs from 0 to 8, so the day stays one digit from 1 to 9 and the literal zero
            // in front keeps the MM/dd/yy form. Record 1 gets 03/02/24, record 8 gets 03/09/24 and
            // record 9 gets 03/01/24; record 10 repeats 03/02/24. Nine records thus cover the nine
            // dates once each, which the date filter tests count on.
            r[fDate] = "03/0" + std::to_string(1 + i % 9) + "/24";
            r[fCode] = i % 2 ? "200" : "404";
            table.append(r);
        }
        // Closed before the path is handed out, so the window opens a finished file that this
        // helper no longer holds.
        table.close();
        return path;
    }

    // Opens through the window rather than through Table1, so column sizing and labels are updated
    // too. With four or more records the sizing leaves record 4 current, the starting point
    // several tests rely on.
    void openTable(int n)
    {
        form().openLogTable(makeTable(n));
    }

    QString status() { return form().TotalRecNumLabel->text(); }

    // Members are built in this order and destroyed in reverse. The message recorder exists before
    // the windows, so messages shown during start-up are caught, and the windows are gone before
    // the temporary folder that holds their open table.
    test::RecordedMessages messages;
    test::TempDir dir;
    ProgramWindows windows;
};

TEST_F(MainWindowTest, StartsOnTheLogFilesPageWithNothingOpen)
{
    ASSERT_NE(windows.Form1, nullptr);
    ASSERT_NE(windows.ProgressWindow, nullptr);
    ASSERT_NE(windows.ImportProgress, nullptr);
    EXPECT_FALSE(form().isVisible());
    EXPECT_FALSE(windows.ProgressWindow->isVisible());
    EXPECT_FALSE(windows.ImportProgress->isVisible());
    EXPECT_EQ(form().windowTitle(), "Vantrel - The Ultimate Web Stats Analyzer for Windows 95 & NT 4.0!");
    EXPECT_EQ(form().size(), QSize(655, 486));
    EXPECT_EQ(form().PageControl1->currentWidget(), form().TabSheet1);
    EXPECT_EQ(form().PageControl1->tabText(0), "Log Files");
    EXPECT_EQ(form().PageControl1->tabText(1), "Reports/Query Builder");
    EXPECT_EQ(form().PageControl1->tabText(2), "Filter");
    EXPECT_EQ(form().PageControl1->tabText(3), "Log Database");
    EXPECT_EQ(form().DatabaseNameLabel->text(), "No database selected");
    // The capital O belongs to the starting text. A rebuild that ends without a filter writes
    // "Filtering off" in lower case, so later tests can tell an untouched label from a rebuilt
    // one.
    EXPECT_EQ(form().FilterStatusLabel->text(), "Filtering Off");
    EXPECT_EQ(form().TotalRecNumLabel->text(), "");
    EXPECT_EQ(form().HomeDir, QDir::currentPath().toStdString());
    EXPECT_TRUE(form().Idle());
    // The flag starts set, so the filter counts as not yet built even though the user has changed
    // nothing.
    EXPECT_TRUE(form().RefilterNeeded());
    EXPECT_FALSE(form().Running());
    EXPECT_FALSE(form().CancelImport());
    EXPECT_FALSE(form().Table1.isOpen());
    // The four timers carry their one-second interval from the start but must not run until
    // something starts them.
    for (QTimer *t : {form().Timer1, form().Timer2, form().Timer3, form().Timer4}) {
        EXPECT_FALSE(t->isActive());
        EXPECT_EQ(t->interval(), 1000);
    }
    EXPECT_TRUE(form().FilesUsedLB.empty());
    EXPECT_TRUE(form().LastReportFile.empty());
    EXPECT_TRUE(form().TrackerLB->isHidden());
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(messages.errors.empty());
}

TEST_F(MainWindowTest, WindowsAreCreatedInTheProgramsOrder)
{
    // The full order of creation. The created list may leave names out, but those it has must
    // follow this sequence.
    const std::vector<std::string> order{"Form1",         "AboutBox",           "DocsBox",
                                         "ProgressWindow", "ImportProgress",     "QueryWindow",
                                         "ResultsWindow", "LogFileSetupWindow", "TransferProgressWindow",
                                         "FilterWindowSetup", "UploadSettingsWindow"};
    const std::vector<std::string> created = ProgramWindows::creationOrder();
    // An assertion that stops the test, because front() on an empty vector is undefined.
    ASSERT_FALSE(created.empty());
    EXPECT_EQ(created.front(), "Form1");
    // Every window that exists comes at its place in the order.
    size_t at = 0;
    for (const std::string &name : created) {
        // The index moves forward and does not go back, so names missing from the created list are
        // skipped over. A name that stands earlier in the order than the one before it, or is
        // unknown, drives the index to the end and fails there.
        while (at < order.size() && order[at] != name)
            ++at;
        EXPECT_LT(at, order.size()) << name << " is out of order";
    }
    for (const char *name : {"ResultsWindow"})
        EXPECT_NE(std::find(created.begin(), created.end(), name), created.end()) << name;
    // The list type is spelled out because the pointers have different window classes, and a plain
    // braced list could not deduce one common type.
    for (QWidget *w : std::initializer_list<QWidget *>{
             windows.Form1, windows.ProgressWindow, windows.ImportProgress, windows.ResultsWindow,
             windows.TransferProgressWindow, windows.UploadSettingsWindow}) {
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->isVisible());
    }
}

TEST_F(MainWindowTest, StartingEnabledStates)
{
    // isEnabled() also takes the parents into account, so a name in this list shows that the pages
    // and groups around the control are enabled as well.
    const char *enabled[] = {"About", "DocsButton", "ShowReportViewWindow", "NewLog", "BitBtn4",
                             "ActivateFilteringButton", "ResolveIPAddressesButton", "LogLB", "ReportsNameLB",
                             "ReportsLB", "AllQueriesLB"};
    // These act on a selected log, report or query, and nothing is selected at start. QueriesLB is
    // the one list box here; the other four start enabled.
    const char *disabled[] = {"LogUp", "LogDown", "ReportsByNameUp", "ReportsByNameDown", "ReportUp", "ReportDown",
                              "ReportQueriesUp", "ReportQueriesDown", "EditLog", "DeleteLog", "UpdateLog",
                              "OpenLocalDatabaseButton", "ReportsByNameRunReport", "ReportsAdd", "ChangeReport",
                              "DeleteReport", "RunReport", "AddQueryToReport", "ReportQueryDelete",
                              "RunReportQueryButton", "AllQueriesEdit", "AllQueriesDelete", "AllQueriesRunQuery",
                              "QueriesLB"};
    for (const char *name : enabled) {
        QWidget *w = control(name);
        EXPECT_TRUE(w && w->isEnabled()) << name;
    }
    for (const char *name : disabled) {
        QWidget *w = control(name);
        EXPECT_TRUE(w && !w->isEnabled()) << name;
    }
}

// One button by object name with its expected text and tooltip. An empty hint means that no
// tooltip may be set.
struct CaptionCase {
    const char *name;
    const char *caption;
    const char *hint;
};

TEST_F(MainWindowTest, CaptionsAndHints)
{
    const CaptionCase cases[] = {
        {"About", "About Vantrel...", "Click here to learn more about Vantrel"},
        {"DocsButton", "&Help/Documentation...", ""},
        {"ShowReportViewWindow", "Show Report Viewer", ""},
        {"NewLog", "New...", ""},
        {"EditLog", "Edit...", ""},
        {"DeleteLog", "Delete", ""},
        {"UpdateLog", "Update Selected Log Database From Log File",
         "Updates database from remote server or local clog file and runs report if auto-run report is selected"},
        {"OpenLocalDatabaseButton", "Open Selected Log Database From Disk",
         "Opens database from disk without updating from remote server or local clog file"},
        {"ReportsByNameRunReport", "Run Report", ""},
        {"ReportsAdd", "Add", ""},
        {"ChangeReport", "Change", ""},
        {"DeleteReport", "Delete", ""},
        {"RunReport", "Run Report", ""},
        {"ReportQueryDelete", "Delete Query", ""},
        {"RunReportQueryButton", "Run Query", ""},
        {"AddQueryToReport", "<< Add", ""},
        {"BitBtn4", "New...", ""},
        {"AllQueriesEdit", "Edit...", ""},
        {"AllQueriesDelete", "Delete", ""},
        {"AllQueriesRunQuery", "Run Query", ""},
        {"ActivateFilteringButton", "Activate Filtering", ""},
        {"ResolveIPAddressesButton", "Get Host Names for IP Addresses",
         "Converts the numeric IP addresses of the clients in the database into host names"},
        {"AllDateTypeCB", "All", ""},
        {"LastMonthTypeCB", "Last Month", ""},
        {"LastWeekTypeCB", "Last Week", ""},
        {"LastDayTypeCB", "Last 24 hours", ""},
        {"CustomDateTypeCB", "", ""},
    };
    for (const CaptionCase &c : cases) {
        // QAbstractButton is the common base of push buttons, check boxes and radio buttons, so
        // one loop covers them all. text() returns the mnemonic ampersand too, which is why
        // "&Help/Documentation..." is compared with it.
        auto *b = control<QAbstractButton>(c.name);
        // control() has already recorded the failure; skipping keeps the remaining cases running.
        if (!b)
            continue;
        EXPECT_EQ(b->text(), QString::fromLatin1(c.caption)) << c.name;
        EXPECT_EQ(b->toolTip(), QString::fromLatin1(c.hint)) << c.name;
    }
    // The band says "Win 95" where the window title says "Windows 95"; they are two separate texts
    // and a change to one does not carry over.
    EXPECT_EQ(form().TitleLabel->text(), "Vantrel - The Ultimate Web Stats Analyzer for Win 95 & NT 4.0!");
    EXPECT_EQ(form().CurDBLabel->text(), "Current Database:");
    const QString filterHint = "Shows whether or not filtering of the database is on";
    EXPECT_EQ(form().FilterStatusLabel->toolTip(), filterHint);
    EXPECT_EQ(form().TotalRecNumLabel->toolTip(), filterHint);
    EXPECT_EQ(form().FilterHelpLabel->text(),
              "To filter records, select a field, operator, and the text for each criteria. You can then use the "
              "boolean AND and OR to use multiple criteria. Criteria are turned on by clicking on the check box "
              "next to each criteria line.");
    // Listed in the order of the TDBNavigator::Button values, since the loop casts its counter to
    // that type. The array must hold at least kButtons entries, or the loop reads past its end.
    const char *navigatorHints[] = {"First record", "Prior record", "Next record",  "Last record",
                                    "Insert record", "Delete record", "Post edit", "Cancel edit"};
    for (int i = 0; i < TDBNavigator::kButtons; ++i)
        EXPECT_EQ(form().DBNavigator1->button(TDBNavigator::Button(i))->toolTip(), navigatorHints[i]);
}

TEST_F(MainWindowTest, FilterPageStartsWithNothingPicked)
{
    const QStringList fields{"Domain", "User", "Password", "Date", "Time", "Command", "File", "Protocol",
                             "Code", "Bytes", "DayOfWeek", "Month", "Week", "Hour", "DomExt"};
    const QStringList operators{"Contains", "Is", "Does Not Contain", "Is Not", ">", "<", ">=", "<="};
    // Collects the list entries in order, so both their wording and their position are compared.
    const auto items = [](QComboBox *c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    };
    // Object names count the rows from 1, while GlobalFilterPage::rows counts from 0: FieldCombo1
    // belongs to rows[0].
    for (int k = 1; k <= 4; ++k) {
        const std::string n = std::to_string(k);
        // The joined name is a temporary that lives to the end of the statement, long enough for
        // control() to convert it to a QString.
        auto *check = control<QCheckBox>(("FieldFilterCheckBox" + n).c_str());
        auto *field = control<QComboBox>(("FieldCombo" + n).c_str());
        auto *op = control<QComboBox>(("OperatorCombo" + n).c_str());
        auto *text = control<QLineEdit>(("TextEdit" + n).c_str());
        ASSERT_TRUE(check && field && op && text);
        EXPECT_FALSE(check->isChecked());
        EXPECT_FALSE(field->isEditable());
        EXPECT_EQ(items(field), fields);
        // The list is filled but has no current entry. An empty text here means "not picked",
        // which differs from the first entry being preselected.
        EXPECT_EQ(field->currentText(), "");
        EXPECT_EQ(items(op), operators);
        EXPECT_EQ(op->currentText(), "");
        // Four rows have three gaps between them, so there is no Conjunction4 to look up.
        if (k < 4) {
            auto *joiner = control<QComboBox>(("Conjunction" + n).c_str());
            ASSERT_TRUE(joiner);
            EXPECT_EQ(items(joiner), (QStringList{"AND", "OR"}));
            EXPECT_EQ(joiner->currentText(), "");
        }
    }
    EXPECT_TRUE(form().AllDateTypeCB->isChecked());
    // Start-up without saved settings puts today into both date edits.
    const QString today = clock().today().toString(QStringLiteral("MM/dd/yy"));
    // Both edits are compared with the program's clock rather than the system date, so a replaced
    // clock would be followed too.
    EXPECT_EQ(form().KSDropDown1->text(), today);
    EXPECT_EQ(form().KSDropDown2->text(), today);
}

TEST_F(MainWindowTest, DateEditKeepsTheTextAsTyped)
{
    TKSDropDown *edit = form().KSDropDown1;
    // Setting an empty text clears the digit places; the slashes of the mask stay.
    edit->setText("");
    edit->lineEdit()->setFocus();
    // Puts the cursor on the first place without selecting anything, so the digits fill the mask
    // from the left.
    edit->lineEdit()->home(false);
    for (QChar c : QStringLiteral("0315"))
        edit->lineEdit()->insert(QString(c));
    // The mask steps over its own slashes: 0 and 3 fill the month, 1 and 5 the day, and the
    // untouched year places show as underscores.
    EXPECT_EQ(edit->text(), "03/15/__");
    edit->setText("12/31/99");
    EXPECT_EQ(edit->text(), "12/31/99");
    edit->setText("1x/3");
    // The text does not fit the mask, so just its shape is checked: three pairs of places and two
    // slashes make 8 characters, with the first slash at index 2.
    EXPECT_EQ(edit->text().size(), 8);
    EXPECT_EQ(edit->text().mid(2, 1), "/");
}

TEST_F(MainWindowTest, DateEditCalendarPicksAnMdyDate)
{
    TKSDropDown *edit = form().KSDropDown2;
    edit->setText("02/27/24");
    edit->showCalendar();
    // Opening the calendar reads the edit's text, and the two-digit year 24 is taken as 2024.
    EXPECT_EQ(edit->calendar()->selectedDate(), QDate(2024, 2, 27));
    // Emitting the signal stands in for a mouse click on a day. The edit must write that day back
    // as month, day and two-digit year.
    emit edit->calendar()->clicked(QDate(2023, 11, 5));
    EXPECT_EQ(edit->text(), "11/05/23");
}

TEST_F(MainWindowTest, DateEditSpinStepsByOneDay)
{
    TKSDropDown *edit = form().KSDropDown1;
    QToolButton *up = edit->upButton();
    QToolButton *down = edit->downButton();
    // 2024 is a leap year, so one step from February 28 gives the 29th and the next gives March 1.
    // The step is calendar arithmetic, not a change of the digits.
    edit->setText("02/28/24");
    up->click();
    EXPECT_EQ(edit->text(), "02/29/24");
    up->click();
    EXPECT_EQ(edit->text(), "03/01/24");
    // Stepping back from the first day of year 00 must cross into 99 and change month, day and
    // year together.
    edit->setText("01/01/00");
    down->click();
    EXPECT_EQ(edit->text(), "12/31/99");
}

TEST_F(MainWindowTest, ListItemsAre13PixelsHigh)
{
    for (QListWidget *list : {form().LogLB, form().ReportsNameLB, form().ReportsLB, form().QueriesLB,
                              form().AllQueriesLB}) {
        // sizeHintForRow() returns -1 for a row that does not exist, so an item is added for the
        // measurement and removed again.
        list->addItem("item");
        EXPECT_EQ(list->sizeHintForRow(0), 13) << list->objectName().toStdString();
        list->clear();
    }
}

// ---- the log table view ----

TEST_F(MainWindowTest, StatusLineFollowsMovesInGridAndNavigator)
{
    // Records are numbered from 1 and grid rows from 0, so with no filter record 4 is row 3. The
    // status text reads current record, then records in view, then records in the table.
    openTable(10);
    EXPECT_EQ(form().DatabaseNameLabel->text(), QString::fromStdString(dir.file("log.dbf")));
    EXPECT_EQ(status(), "Rec #:4  (10/10 selected)");   // where the column sizing stopped
    EXPECT_EQ(form().DBGrid1->currentIndex().row(), 3);

    TDBNavigator *nav = form().DBNavigator1;
    nav->button(TDBNavigator::nbFirst)->click();
    EXPECT_EQ(status(), "Rec #:1  (10/10 selected)");
    EXPECT_EQ(form().DBGrid1->currentIndex().row(), 0);
    EXPECT_FALSE(nav->button(TDBNavigator::nbPrior)->isEnabled());
    nav->button(TDBNavigator::nbNext)->click();
    EXPECT_EQ(status(), "Rec #:2  (10/10 selected)");
    nav->button(TDBNavigator::nbLast)->click();
    EXPECT_EQ(status(), "Rec #:10  (10/10 selected)");
    EXPECT_FALSE(nav->button(TDBNavigator::nbNext)->isEnabled());
    nav->button(TDBNavigator::nbPrior)->click();
    EXPECT_EQ(status(), "Rec #:9  (10/10 selected)");

    // A move made in the grid has to reach the table and the label just like a navigator click.
    // Row 6 is record 7; the column plays no part in it.
    form().DBGrid1->setCurrentIndex(form().DataSource1->index(6, 2));
    EXPECT_EQ(status(), "Rec #:7  (10/10 selected)");
    EXPECT_EQ(form().Table1.current(), 7);

    nav->button(TDBNavigator::nbInsert)->click();
    // The new row shows the number it would get, 10 + 1, while both counts stay at 10 because
    // nothing is stored before Post.
    EXPECT_EQ(status(), "Rec #:11  (10/10 selected)");
    EXPECT_TRUE(nav->button(TDBNavigator::nbPost)->isEnabled());
    // Cancel takes the pending row out of the model and leaves the file's record count as it was.
    nav->button(TDBNavigator::nbCancel)->click();
    EXPECT_EQ(form().DataSource1->rowCount(), 10);
    EXPECT_EQ(form().Table1.recCount(), 10);
}

TEST_F(MainWindowTest, EmptyTableStatus)
{
    openTable(0);
    // With no record to stand on, the number shown is one past the last: 0 + 1.
    EXPECT_EQ(status(), "Rec #:1  (0/0 selected)");
}

TEST_F(MainWindowTest, StatusLineWaitsWhileNotIdle)
{
    openTable(10);
    // While the session is not idle, moves still happen but the label is not rewritten.
    form().session().setIdle(false);
    form().DBNavigator1->button(TDBNavigator::nbFirst)->click();
    EXPECT_EQ(status(), "Rec #:4  (10/10 selected)");
    form().session().setIdle(true);
    form().DBNavigator1->button(TDBNavigator::nbNext)->click();
    // The move to record 1 did take place while the label waited: Next leads to record 2, whereas
    // from record 4 it would have led to 5.
    EXPECT_EQ(status(), "Rec #:2  (10/10 selected)");
}

TEST_F(MainWindowTest, StatusLineKeepsItsTextWhenTheTableCloses)
{
    openTable(10);
    form().Table1.close();
    // Closing the table empties the model of rows and columns but leaves this label alone. The
    // path label behaves differently and goes back to its "No database selected" text.
    EXPECT_EQ(status(), "Rec #:4  (10/10 selected)");
    EXPECT_EQ(form().DataSource1->rowCount(), 0);
    EXPECT_EQ(form().DataSource1->columnCount(), 0);
}

TEST_F(MainWindowTest, SizeGridColumnsSetsPixelWidths)
{
    // Must return without touching the closed table; a throw here would fail the test.
    form().SizeGridColumns();   // nothing open: nothing happens
    openTable(0);
    // Widths in pixels of the 16 columns of an empty table, where no record contributes to the
    // width. All are multiples of 7, the pixels counted for one character.
    const int titles[] = {63, 42, 84, 42, 42, 70, 91, 42, 84, 42, 49, 91, 49, 42, 42, 63};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(form().DBGrid1->columnWidth(i), titles[i]) << i;

    const std::string path = dir.file("wide.dbf");
    ASSERT_TRUE(LogTable::create(path));
    {
        // The inner block ends the writing table's life before the window opens the same file.
        LogTable t;
        t.openPath(path);
        // The long name is in record 2, ahead of record 4 where the sizing stops, so it is among
        // the records measured.
        for (const char *domain : {"a", "abcdefghijabcdefghijabcdefghij", "b", "c"}) {
            Record r;
            r[fDomain] = domain;
            r[fProtocol] = "HTTP/1.0";
            t.append(r);
        }
    }
    form().openLogTable(path);
    // The longest domain has 30 characters, and 30 * 7 = 210, wider than the 63 of the empty
    // table. The 8 characters of "HTTP/1.0" would need 56, so the protocol column keeps its 84.
    EXPECT_EQ(form().DBGrid1->columnWidth(fDomain), 210);
    EXPECT_EQ(form().DBGrid1->columnWidth(fProtocol), 84);
    EXPECT_EQ(form().DataSource1->headerData(fDomain, Qt::Horizontal).toString(), "Domain");
}

TEST_F(MainWindowTest, CellEditIsStoredAsBytes)
{
    openTable(3);
    LogTableModel *model = form().DataSource1;
    // The text holds one character above ASCII, and the table must receive it as the single byte
    // E9; UTF-8 would store two bytes. The hex escape ends at the dot, which is no hex digit. Row
    // 1 is record 2.
    ASSERT_TRUE(model->setData(model->index(1, fDomain), QString::fromLatin1("caf\xe9.example"), Qt::EditRole));
    EXPECT_EQ(form().Table1.read(2)[fDomain], "caf\xe9.example");
    EXPECT_EQ(model->data(model->index(1, fDomain)).toString(), QString::fromLatin1("caf\xe9.example"));

    // The edit is in the file: another table object sees it.
    LogTable other;
    // Opened while the window still has the table open, so the edit must have been written out and
    // not just kept in memory.
    other.openPath(dir.file("log.dbf"));
    EXPECT_EQ(other.read(2)[fDomain], "caf\xe9.example");
}

TEST_F(MainWindowTest, NavigatorInsertsPostsAndDeletes)
{
    openTable(3);
    // Turns off the question before a delete, so this test needs no answer from the message sink.
    form().DBNavigator1->setConfirmDelete(false);
    LogTableModel *model = form().DataSource1;
    // Insert appends the pending record, so it becomes row 3 after the three stored ones. It must
    // be filled before Post, because moving away from an untouched insert drops it.
    form().DBNavigator1->button(TDBNavigator::nbInsert)->click();
    EXPECT_EQ(model->rowCount(), 4);
    ASSERT_TRUE(model->setData(model->index(3, fDomain), "new.example.com"));
    form().DBNavigator1->button(TDBNavigator::nbPost)->click();
    EXPECT_EQ(form().Table1.recCount(), 4);
    EXPECT_EQ(form().Table1.read(4)[fDomain], "new.example.com");
    EXPECT_EQ(status(), "Rec #:4  (4/4 selected)");

    form().DBNavigator1->button(TDBNavigator::nbFirst)->click();
    form().DBNavigator1->button(TDBNavigator::nbDelete)->click();
    // Deleting marks the record and keeps it in the file: the total stays 4 while the records in
    // view drop to 3. The first record in view is now 2, so row 0 and record 1 no longer belong
    // together.
    EXPECT_TRUE(form().Table1.isDeleted(1));
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(status(), "Rec #:2  (3/4 selected)");
    EXPECT_EQ(model->data(model->index(0, fDomain)).toString(), "host2");
}

TEST_F(MainWindowTest, NavigatorDeleteAsksThroughTheMessageSink)
{
    openTable(3);
    form().DBNavigator1->button(TDBNavigator::nbFirst)->click();
    // The recorder returns this value to whoever asks a question, so false plays a user who
    // declines.
    messages.answer = false;
    form().DBNavigator1->button(TDBNavigator::nbDelete)->click();
    EXPECT_FALSE(form().Table1.isDeleted(1));
    messages.answer = true;
    form().DBNavigator1->button(TDBNavigator::nbDelete)->click();
    EXPECT_TRUE(form().Table1.isDeleted(1));
    // Both clicks must ask, including the declined one, and the question must not also turn up
    // among the plain messages.
    EXPECT_EQ(messages.questions, (std::vector<std::string>{"Delete record?", "Delete record?"}));
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(MainWindowTest, LeavingAnUneditedInsertCancelsIt)
{
    openTable(3);
    form().DBNavigator1->button(TDBNavigator::nbInsert)->click();
    // Moving the current cell off the new row before anything was typed acts like Cancel, so no
    // blank record reaches the file.
    form().DBGrid1->setCurrentIndex(form().DataSource1->index(0, 0));
    EXPECT_EQ(form().Table1.recCount(), 3);
    EXPECT_EQ(form().DataSource1->rowCount(), 3);
    EXPECT_EQ(status(), "Rec #:1  (3/3 selected)");
}

TEST_F(MainWindowTest, DamagedTableIsReportedAndNothingChanges)
{
    openTable(5);
    const std::string bad = dir.file("bad.dbf");
    test::writeFile(bad, "this is not a table at all\n");
    // guarded() returns false when the call inside throws and reports the failure through the
    // message sink, which is where the single error comes from.
    EXPECT_FALSE(guarded([&] { form().openLogTable(bad); }));
    ASSERT_EQ(messages.errors.size(), 1u);
    EXPECT_NE(messages.errors[0].find("bad.dbf"), std::string::npos);
    // A file that turns out to be no table must keep its bytes; opening may not write to it.
    EXPECT_EQ(test::readFile(bad), "this is not a table at all\n");
    // The earlier table must be open after the failure, with label and row count still describing
    // it.
    EXPECT_TRUE(form().Table1.isOpen());
    EXPECT_EQ(form().Table1.path(), dir.file("log.dbf"));
    EXPECT_EQ(form().DatabaseNameLabel->text(), QString::fromStdString(dir.file("log.dbf")));
    EXPECT_EQ(form().DataSource1->rowCount(), 5);
}

TEST_F(MainWindowTest, RecordsThatCannotBeReadLeaveEmptyRowsAndAreReported)
{
    openTable(5);
    // The file goes away under the open table: its reads fail.
    const std::string path = dir.file("log.dbf");
    // Overwrites the file's content with bytes that are no table while the window keeps it open.
    test::writeFile(path, std::string(4096, 'x'));
    LogTableModel *model = form().DataSource1;
    model->setData(model->index(0, 0), "x");   // any write drops the cached rows
    // The write just above may itself have reported a failure; clearing leaves the errors of the
    // read alone to be counted.
    messages.errors.clear();
    const QVariant value = model->data(model->index(2, fDomain));
    // Runs the event loop once so that a report posted for later is delivered before the errors
    // are counted.
    QApplication::processEvents();
    // Either the engine still had the row, or the row is empty and the failure was shown once.
    if (value.isNull()) {
        EXPECT_EQ(messages.errors.size(), 1u);
    } else {
        EXPECT_TRUE(messages.errors.empty());
    }
}

TEST_F(MainWindowTest, GridReadsOnlyTheRowsItShows)
{
    openTable(2000);
    // The grid asks for data when it lays out and paints, so its page has to be in front, the
    // window shown and the events processed for the read count to mean anything.
    form().PageControl1->setCurrentWidget(form().TabSheet4);
    form().resize(655, 486);
    form().show();
    QApplication::processEvents();
    // Jumps to the far end so that a second stretch of rows is read; the 1990 or so rows between
    // must not be.
    form().DBNavigator1->button(TDBNavigator::nbLast)->click();
    QApplication::processEvents();
    EXPECT_EQ(status(), "Rec #:2000  (2000/2000 selected)");
    // The bound is a multiple of the cache size and does not grow with the table.
    EXPECT_LT(form().DataSource1->recordsRead(), 4 * LogTableModel::kCacheRows);
    form().hide();
}

// A filter or an edit that takes the current record out of view: the first visible record becomes
// current, and the grid, the navigator and the status line follow it.
struct OutOfViewCase {
    const char *name;
    // Runs after ten records were opened with record 4 current, and has to push the current record
    // out of view.
    std::function<void(TForm1 &)> act;
    int64_t current;     // the table's current record afterwards (0: none)
    const char *status;
    int gridRow;         // the grid's current row (-1: none)
    bool canMoveOn;      // Next and Last enabled
    bool canDelete;
};

// Sets the whole filter page to one criterion on row 0 and clicks Activate, the same path a user
// takes. Rows not named here fall back to their defaults, so an earlier filter does not linger.
void filterCode(TForm1 &form, const char *code)
{
    GlobalFilterPage page;
    page.rows[0] = FilterCriterion{true, "Code", "Is", code};
    form.setFilterPage(page);
    form.ActivateFilteringButton->click();
}

// Joins the window fixture with a case parameter, so the shared helpers are usable inside the
// parameterized test.
class CurrentOutOfViewTest : public MainWindowTest, public testing::WithParamInterface<OutOfViewCase> {};

TEST_P(CurrentOutOfViewTest, FirstVisibleRecordBecomesCurrent)
{
    const OutOfViewCase &c = GetParam();
    openTable(10);   // records 1, 3, 5, 7, 9 have Code 200; the sizing leaves record 4 current
    // Checked first because the cases depend on it: record 4 has Code 404, so a filter on 200
    // hides it.
    ASSERT_EQ(form().Table1.current(), 4);
    c.act(form());
    EXPECT_EQ(form().Table1.current(), c.current);
    EXPECT_EQ(status(), c.status);
    EXPECT_EQ(form().DBGrid1->currentIndex().row(), c.gridRow);
    TDBNavigator *nav = form().DBNavigator1;
    // First and Prior are off in all four cases, because the current record is either the first
    // one in view or there is none.
    EXPECT_FALSE(nav->button(TDBNavigator::nbFirst)->isEnabled());
    EXPECT_FALSE(nav->button(TDBNavigator::nbPrior)->isEnabled());
    EXPECT_EQ(nav->button(TDBNavigator::nbNext)->isEnabled(), c.canMoveOn);
    EXPECT_EQ(nav->button(TDBNavigator::nbLast)->isEnabled(), c.canMoveOn);
    EXPECT_EQ(nav->button(TDBNavigator::nbDelete)->isEnabled(), c.canDelete);
    // Inserting needs no current record, so it stays possible even when the filter leaves nothing
    // in view.
    EXPECT_TRUE(nav->button(TDBNavigator::nbInsert)->isEnabled());
}

// The last function turns the case name into part of the test name, so names must be plain letters
// and digits. In the case with nothing in view the table's current record is 0, yet the status
// line shows 11, one past the ten records.
INSTANTIATE_TEST_SUITE_P(
    View, CurrentOutOfViewTest,
    testing::Values(
        OutOfViewCase{"FilterHidesTheCurrentRecord", [](TForm1 &f) { filterCode(f, "200"); }, 1,
                      "Rec #:1  (5/10 selected)", 0, true, true},
        OutOfViewCase{"EditTakesTheCurrentRecordOutOfView",
                      [](TForm1 &f) {
                          // Leaves records 1, 3, 5, 7 and 9 in rows 0 to 4.
                          filterCode(f, "200");
                          f.DBNavigator1->button(TDBNavigator::nbLast)->click();   // record 9
                          // Row 4 is record 9. Its new code no longer passes the filter, so four
                          // records stay in view and record 1 becomes current.
                          f.DataSource1->setData(f.DataSource1->index(4, fCode), "404");
                      },
                      1, "Rec #:1  (4/10 selected)", 0, true, true},
        OutOfViewCase{"OneRecordLeftInView",
                      [](TForm1 &f) {
                          // Host names are unique, so just record 7 passes. It can be deleted, but
                          // there is nothing to move on to.
                          GlobalFilterPage page;
                          page.rows[0] = FilterCriterion{true, "Domain", "Is", "host7"};
                          f.setFilterPage(page);
                          f.ActivateFilteringButton->click();
                      },
                      7, "Rec #:7  (1/10 selected)", 0, false, true},
        OutOfViewCase{"FilterLeavesNothingInView", [](TForm1 &f) { filterCode(f, "999"); }, 0,
                      "Rec #:11  (0/10 selected)", -1, false, false}),
    [](const testing::TestParamInfo<OutOfViewCase> &info) { return std::string(info.param.name); });

// Opening a table shows it from its first row, the current record in sight, whether the grid's page
// is on screen at the time or brought up later.
class OpenShowsFirstRowTest : public MainWindowTest, public testing::WithParamInterface<bool> {};

TEST_P(OpenShowsFirstRowTest, GridStartsAtTheTop)
{
    const bool pageShown = GetParam();
    // The second case opens the table while the grid's page is behind another one, where the grid
    // has no final layout to scroll by.
    form().PageControl1->setCurrentWidget(pageShown ? form().TabSheet4 : form().TabSheet1);
    form().show();
    QApplication::processEvents();
    openTable(300);
    form().PageControl1->setCurrentWidget(form().TabSheet4);
    QApplication::processEvents();
    QTableView *grid = form().DBGrid1;
    // The scroll position is checked together with the current row: row 3 is current, yet the view
    // must not have moved down to it.
    EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
    EXPECT_EQ(grid->rowAt(0), 0);
    ASSERT_EQ(grid->currentIndex().row(), 3);
    // The whole cell has to lie inside the viewport; a cell cut off at an edge fails.
    EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualRect(grid->currentIndex())));
    // A move far down still brings the current row into sight.
    form().DBNavigator1->button(TDBNavigator::nbLast)->click();
    QApplication::processEvents();
    EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualRect(grid->currentIndex())));
    form().hide();
}

// testing::Bool() supplies false and true, named here after what they mean for the page.
INSTANTIATE_TEST_SUITE_P(View, OpenShowsFirstRowTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "PageOnScreen" : "PageBroughtUpLater");
                         });

// Every failure of an open leaves the window showing what is open.
struct FailedOpenCase {
    const char *name;
    bool previousOpen;         // a table is open before
    bool previousGoesAway;     // its file is no table any more when it would be opened again
    std::function<void()> raise;   // thrown while the previous table closes; none: the file is damaged
};

class FailedOpenTest : public MainWindowTest, public testing::WithParamInterface<FailedOpenCase> {};

TEST_P(FailedOpenTest, WindowTellsWhatIsOpen)
{
    const FailedOpenCase &c = GetParam();
    // The two tables have 5 and 3 records, so the row count tells which of them is open
    // afterwards.
    const std::string previous = makeTable(5, "previous.dbf");
    const std::string next = makeTable(3, "next.dbf");
    if (c.previousOpen)
        form().openLogTable(previous);
    // Done while the window has the table open, so that opening it again after the failure cannot
    // succeed.
    if (c.previousGoesAway)
        test::writeFile(previous, std::string(4096, 'x'));
    std::string target = next;
    int listener = 0;
    if (c.raise) {
        // The fault arrives with the close of the table open before, as a failing allocation would.
        listener = form().Table1.addListener([&](LogTable::Change, int64_t) {
            // The notice that finds the table closed triggers the throw. exchange() empties target
            // at the same moment, so the condition holds once: further notices, such as those
            // while the previous table is opened again, do not throw.
            if (!form().Table1.isOpen() && std::exchange(target, std::string()) == next)
                c.raise();
        });
    } else {
        target = dir.file("bad.dbf");
        test::writeFile(target, "not a table\n");
    }
    // Passes next rather than target when a fault is raised, because the listener empties target
    // while the call is running.
    EXPECT_FALSE(guarded([&] { form().openLogTable(c.raise ? next : target); }));
    // One failed open gives one message, even when opening the previous table again fails as well.
    EXPECT_EQ(messages.errors.size(), 1u);
    // The listener refers to local variables of this test, and the window outlives the test body,
    // so it must be taken off before they go. Zero means that none was added.
    if (listener)
        form().Table1.removeListener(listener);

    // Two outcomes are allowed: the previous table open with all displays describing it, or
    // nothing open with all displays cleared.
    if (form().Table1.isOpen()) {
        EXPECT_EQ(form().Table1.path(), previous);
        EXPECT_EQ(form().DatabaseNameLabel->text(), QString::fromStdString(previous));
        EXPECT_EQ(status().toStdString(), recordStatusText(form().Table1));
        EXPECT_EQ(form().DataSource1->rowCount(), 5);
    } else {
        // Nothing may be open just when nothing was open before or its file is no longer a table.
        EXPECT_FALSE(c.previousOpen && !c.previousGoesAway) << "the previous table was not opened again";
        EXPECT_EQ(form().DatabaseNameLabel->text(), "No database selected");
        // Unlike a plain close, which leaves the old text, a failed open with nothing left open
        // clears the status line.
        EXPECT_EQ(status(), "");
        EXPECT_EQ(form().DataSource1->rowCount(), 0);
    }
}

// In the two cases that throw, the file asked for is a good one; the fault comes from closing the
// old table. That shows that recovery does not depend on the kind of exception or on the target
// being damaged.
INSTANTIATE_TEST_SUITE_P(
    Open, FailedOpenTest,
    testing::Values(FailedOpenCase{"DamagedFileWithNothingOpen", false, false, nullptr},
                    FailedOpenCase{"DamagedFileKeepsThePrevious", true, false, nullptr},
                    FailedOpenCase{"OutOfMemoryKeepsThePrevious", true, false, [] { throw std::bad_alloc(); }},
                    FailedOpenCase{"LengthErrorWithThePreviousGone", true, true,
                                   [] { throw std::length_error("vector"); }}),
    [](const testing::TestParamInfo<FailedOpenCase> &info) { return std::string(info.param.name); });

// The grid is given no more rows than its header can place, however many records pass.
struct ViewRowsCase {
    const char *name;
    // Records are counted in 64 bits and grid rows in an int, so the conversion between them must
    // limit the value rather than cut it off.
    int64_t records;
    int rows;
};

class ViewRowsTest : public testing::TestWithParam<ViewRowsCase> {};

// Calls a static function, so it needs neither window nor file.
TEST_P(ViewRowsTest, RowCountNeverWraps)
{
    EXPECT_EQ(LogTableModel::viewRows(GetParam().records), GetParam().rows);
}

// Counts below the limit pass unchanged. A plain cast would turn 2^31 into a negative number and
// 2^32 + 1 into 1 on the usual platforms with a 32-bit int; both must give the limit instead.
INSTANTIATE_TEST_SUITE_P(
    View, ViewRowsTest,
    testing::Values(ViewRowsCase{"None", 0, 0}, ViewRowsCase{"Some", 7039, 7039},
                    ViewRowsCase{"JustBelowTheLimit", LogTableModel::kMaxViewRows - 1, LogTableModel::kMaxViewRows - 1},
                    ViewRowsCase{"TwoToThe31", int64_t(1) << 31, LogTableModel::kMaxViewRows},
                    ViewRowsCase{"TwoToThe32AndOne", (int64_t(1) << 32) + 1, LogTableModel::kMaxViewRows}),
    [](const testing::TestParamInfo<ViewRowsCase> &info) { return std::string(info.param.name); });

// With a 32-bit int the largest value is 2147483647, and divided by 64 this allows at most
// 33554431 rows. The product is formed in 64 bits so that the check itself cannot overflow.
TEST(ViewRowsLimitTest, RowPositionsFitTheHeader)
{
    // The header keeps row positions in pixels as an int: the limit times a tall row still fits.
    EXPECT_LE(int64_t(LogTableModel::kMaxViewRows) * 64, int64_t(std::numeric_limits<int>::max()));
}

// The table's path in the status band: elided in its middle when it does not fit, whole in the
// tooltip.
struct PathLabelCase {
    const char *name;
    int folderLength;   // characters of the folder made under the temporary folder
    bool elided;
};

class PathLabelTest : public MainWindowTest, public testing::WithParamInterface<PathLabelCase> {};

TEST_P(PathLabelTest, ShowsTheStartAndTheFileName)
{
    const PathLabelCase &c = GetParam();
    const std::string folder = dir.file(std::string(size_t(c.folderLength), 'd'));
    // The table is created inside this folder, so the folder has to be there first. At 200
    // characters the name is long enough to overflow the label and still within the 255 that
    // common file systems allow for one name.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string path = makeTable(2, std::string(size_t(c.folderLength), 'd') + "/access.dbf");
    // Shown before the table is opened, so that the label has a real width to shorten the path
    // against.
    form().show();
    form().openLogTable(path);
    QApplication::processEvents();
    // shownText() belongs to TPathLabel, so the label has to be cast to reach it. text() still
    // returns the full path; the shortened form is separate.
    auto *label = dynamic_cast<TPathLabel *>(form().DatabaseNameLabel);
    ASSERT_NE(label, nullptr);
    const QString whole = QString::fromStdString(path);
    EXPECT_EQ(label->text(), whole);
    EXPECT_EQ(label->toolTip(), whole);
    const QString shown = label->shownText();
    // Measured with the label's own font, so the check holds whatever font the platform picks.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
    if (c.elided) {
        // U+2026 is the single ellipsis character. The start of the path and the file name both
        // have to survive, which puts the cut in the middle.
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith("access.dbf")) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(whole.left(3))) << shown.toStdString();
    } else {
        EXPECT_EQ(shown, whole);
    }
    form().Table1.close();
    // Closing the table resets the label without a further call and removes the tooltip, so no old
    // path is left behind.
    EXPECT_EQ(label->text(), "No database selected");
    EXPECT_EQ(label->toolTip(), "");
    form().hide();
}

INSTANTIATE_TEST_SUITE_P(View, PathLabelTest,
                         testing::Values(PathLabelCase{"ShortPathWhole", 1, false},
                                         PathLabelCase{"LongPathElidedInTheMiddle", 200, true}),
                         [](const testing::TestParamInfo<PathLabelCase> &info) { return std::string(info.param.name); });

// ---- the global filter ----

TEST_F(MainWindowTest, ActivateWithNoTableKeepsTheFlag)
{
    // With no table there is nothing to filter, so the request stays pending in the flag. The
    // label keeps its starting capital O, which shows that no rebuild took place.
    form().FieldFilterCheckBox1->setChecked(true);
    form().ActivateFilteringButton->click();
    EXPECT_TRUE(form().RefilterNeeded());
    EXPECT_EQ(form().FilterStatusLabel->text(), "Filtering Off");
}

TEST_F(MainWindowTest, NothingOnRemovesTheFilter)
{
    openTable(4);
    form().ActivateFilteringButton->click();
    // A finished rebuild clears the flag even when it ends with no filter, and the lower-case
    // label shows that it ran.
    EXPECT_FALSE(form().RefilterNeeded());
    EXPECT_EQ(form().FilterStatusLabel->text(), "Filtering off");
    EXPECT_EQ(form().Table1.filter(), "");
}

TEST_F(MainWindowTest, UpdateRebuildsOnlyWhenFlagged)
{
    openTable(4);
    // Cleared by hand to stand for a filter already built. UpdateDatabaseFilter() must then ignore
    // the changed page.
    form().session().setRefilterNeeded(false);
    form().FieldFilterCheckBox1->setChecked(true);
    form().UpdateDatabaseFilter();
    EXPECT_EQ(form().FilterStatusLabel->text(), "Filtering Off");   // not rebuilt
}

TEST_F(MainWindowTest, CriteriaFilterTheTable)
{
    openTable(10);   // Code 200 on odd records, 404 on even ones
    form().FieldFilterCheckBox1->setChecked(true);
    // On a list that cannot be edited, setCurrentText() picks the entry with that text and does
    // nothing when there is none, so the wording must match exactly.
    form().FieldCombo1->setCurrentText("Code");
    form().OperatorCombo1->setCurrentText("Is");
    form().TextEdit1->setText("404");
    form().ActivateFilteringButton->click();
    EXPECT_EQ(form().FilterStatusLabel->text(), "Filtering on");
    // The field is raised to upper case inside the expression, which makes the comparison ignore
    // case; the text typed by the user has to be upper case too.
    EXPECT_EQ(form().Table1.filter(), R"((upper(Code)=="404"))");
    EXPECT_EQ(form().Table1.count(), 5);
    EXPECT_EQ(form().DataSource1->rowCount(), 5);
    // Row 0 now holds record 2, the first even one.
    EXPECT_EQ(form().DataSource1->data(form().DataSource1->index(0, fDomain)).toString(), "host2");
    EXPECT_TRUE(status().endsWith("  (5/10 selected)")) << status().toStdString();

    // Leaving the page and coming back through Activate rebuilds the same expression.
    form().TabSheet3Exit();
    // TabSheet3Exit() just above has set the flag; without it this call would leave the filter as
    // it is.
    form().UpdateDatabaseFilter();
    EXPECT_EQ(form().Table1.filter(), R"((upper(Code)=="404"))");
}

TEST_F(MainWindowTest, QuotesInCriterionTextStayInTheLiteral)
{
    const std::string path = dir.file("quotes.dbf");
    ASSERT_TRUE(LogTable::create(path));
    {
        LogTable t;
        t.openPath(path);
        // The names contain double quotes, an apostrophe and a piece of filter syntax. The short
        // names A and X are extra records that none of the three texts may select.
        for (const char *file : {"A\"B", "A", "B\") .OR. (\"X", "IT'S \"Q\"", "X"}) {
            Record r;
            r[fFile] = file;
            t.append(r);
        }
    }
    form().openLogTable(path);
    struct Case {
        const char *text;
        int64_t count;
    } cases[] = {{"a\"b", 1}, {"b\") .OR. (\"x", 1}, {"it's \"q\"", 1}};
    for (const Case &c : cases) {
        GlobalFilterPage page;
        page.rows[0] = FilterCriterion{true, "File", "Is", c.text};
        form().setFilterPage(page);
        form().ActivateFilteringButton->click();
        EXPECT_EQ(form().FilterStatusLabel->text(), "Filtering on") << c.text;
        EXPECT_EQ(form().Table1.count(), c.count) << c.text;
    }
}

TEST_F(MainWindowTest, ExpressionTheTableCannotReadRemovesTheFilter)
{
    openTable(6);
    GlobalFilterPage page;
    page.rows[0] = FilterCriterion{true, "Code", "Is", "404"};
    form().setFilterPage(page);
    form().ActivateFilteringButton->click();
    // A working filter has to be in place first: records 2, 4 and 6 pass. Otherwise its removal
    // below could not be seen.
    ASSERT_EQ(form().Table1.count(), 3);

    page.rows[0] = FilterCriterion{true, "", "", "404"};   // nothing picked in the row's lists
    form().setFilterPage(page);
    form().ActivateFilteringButton->click();
    // The old filter must not stay in force when the new expression is unusable, so all 6 records
    // come back, and the user gets no message.
    EXPECT_EQ(form().FilterStatusLabel->text(), "Filtering off");
    EXPECT_EQ(form().Table1.filter(), "");
    EXPECT_EQ(form().Table1.count(), 6);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(messages.errors.empty());
}

TEST_F(MainWindowTest, RelativeAndCustomDates)
{
    openTable(9);   // dates 03/01/24 .. 03/09/24, one each
    // Sets the program's date to March 10, 2024 while this object lives, so that the relative
    // ranges have known limits.
    const FixedClock fixed(QDate(2024, 3, 10));
    form().LastWeekTypeCB->setChecked(true);
    form().ActivateFilteringButton->click();
    // Seven days before March 10 is March 3, and that day is included: the records from 03/03 to
    // 03/09 are 7.
    EXPECT_EQ(form().Table1.filter(), R"((ctod(date) >= ctod("03/03/24")))");
    EXPECT_EQ(form().Table1.count(), 7);
    form().LastDayTypeCB->setChecked(true);
    form().ActivateFilteringButton->click();
    // One day back gives March 9 as the lower limit, and one record has that date.
    EXPECT_EQ(form().Table1.count(), 1);

    form().CustomDateTypeCB->setChecked(true);
    form().KSDropDown1->setText("03/02/24");
    form().KSDropDown2->setText("03/04/24");
    form().ActivateFilteringButton->click();
    EXPECT_EQ(form().FilterStatusLabel->text(), "Filtering on");
    // Both ends count: March 2, 3 and 4.
    EXPECT_EQ(form().Table1.count(), 3);

    // A range left blank is no date range: the filter is off, not an empty selection.
    form().KSDropDown1->setText("");
    form().KSDropDown2->setText("");
    form().ActivateFilteringButton->click();
    EXPECT_EQ(form().FilterStatusLabel->text(), "Filtering off");
    EXPECT_EQ(form().Table1.filter(), "");
    EXPECT_EQ(form().Table1.count(), 9);
}

// Types text into an emptied line edit key by key, as a user does.
void type(QLineEdit *edit, const QString &text)
{
    edit->clear();
    edit->setFocus();
    // Typing starts at the first place of a masked edit, wherever the cursor was before.
    edit->home(false);
    for (QChar c : text) {
        // The line edit takes the character from the event's text, so the key code can stay 0.
        // Sending key events runs the mask's handling of typed separators, and sendEvent() returns
        // after the edit has dealt with the key.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

struct TypedRangeCase {
    const char *name;
    const char *from;
    const char *to;
    const char *shownFrom;   // the edit's text as the mask shows it
    const char *label;
    int passing;             // of records dated 03/01/24 .. 03/09/24
};

class TypedDateRangeTest : public MainWindowTest, public testing::WithParamInterface<TypedRangeCase> {};

TEST_P(TypedDateRangeTest, SelectsTheDatesItNames)
{
    const TypedRangeCase &c = GetParam();
    openTable(9);
    // The typed dates count only with the custom choice on, so it is picked before Activate.
    form().CustomDateTypeCB->setChecked(true);
    type(form().KSDropDown1->lineEdit(), QString::fromLatin1(c.from));
    type(form().KSDropDown2->lineEdit(), QString::fromLatin1(c.to));
    // Checks what the mask made of the keys before the filter reads it.
    EXPECT_EQ(form().KSDropDown1->text(), c.shownFrom);
    form().ActivateFilteringButton->click();
    EXPECT_EQ(form().FilterStatusLabel->text(), c.label);
    EXPECT_EQ(form().Table1.count(), c.passing);
    EXPECT_TRUE(messages.errors.empty());
}

// A typed slash jumps to the next part and leaves a blank place, so 3/1/24 appears as "3_/1_/24"
// and still means March 1; up to March 4 that gives 4 records. A missing year or a day such as
// February 30 makes no date, and one such end is enough to drop the whole range, so all 9 records
// pass.
INSTANTIATE_TEST_SUITE_P(
    Filter, TypedDateRangeTest,
    testing::Values(TypedRangeCase{"TwoDigitPlaces", "030224", "030424", "03/02/24", "Filtering on", 3},
                    TypedRangeCase{"OneDigitMonthAndDay", "3/1/24", "3/4/24", "3_/1_/24", "Filtering on", 4},
                    TypedRangeCase{"NoYear", "3/1/", "3/4/24", "3_/1_/__", "Filtering off", 9},
                    TypedRangeCase{"NoSuchDay", "0230", "3/4/24", "02/30/__", "Filtering off", 9}),
    [](const testing::TestParamInfo<TypedRangeCase> &info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, DateEditStepsFromATypedOneDigitDate)
{
    TKSDropDown *edit = form().KSDropDown1;
    type(edit->lineEdit(), "3/1/24");
    // The blank places have to be present here, or the step below would start from an ordinary
    // two-digit date.
    ASSERT_EQ(edit->text(), "3_/1_/24");
    edit->upButton()->click();
    // The step reads the date with its blanks and writes it back with two digits in each part.
    EXPECT_EQ(edit->text(), "03/02/24");
    edit->setText("");
    type(edit->lineEdit(), "12/9/99");
    ASSERT_EQ(edit->text(), "12/9_/99");
    edit->showCalendar();
    // A one-digit day is read by the calendar as well, and the year 99 means 1999.
    EXPECT_EQ(edit->calendar()->selectedDate(), QDate(1999, 12, 9));
}

TEST_F(MainWindowTest, UnwritableCriterionLeavesFilteringOff)
{
    openTable(4);
    GlobalFilterPage page;
    page.rows[0] = FilterCriterion{true, "Code", "Is", "200"};
    form().setFilterPage(page);
    form().ActivateFilteringButton->click();
    // Puts a filter in force first, so that its removal by the next one can be seen.
    ASSERT_EQ(form().Table1.count(), 2);
    // A text literal in the table's expression language can stand in double quotes, single quotes
    // or square brackets. This text contains the closing mark of all three, so none of them can
    // enclose it.
    page.rows[0] = FilterCriterion{true, "Domain", "Is", "a\"b'c]d"};
    form().setFilterPage(page);
    form().ActivateFilteringButton->click();
    EXPECT_EQ(form().FilterStatusLabel->text(), "Filtering off");
    EXPECT_EQ(form().Table1.filter(), "");
    EXPECT_EQ(form().Table1.count(), 4);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(messages.errors.empty());
}

TEST_F(MainWindowTest, FilterPageStateRoundTrips)
{
    GlobalFilterPage page;
    page.rows[1] = FilterCriterion{true, "Code", "Does Not Contain", "40"};
    // A row that is switched off still has to keep its field, operator and text.
    page.rows[3] = FilterCriterion{false, "DomExt", "<=", "x y"};
    // An empty entry stands for a joiner that was not picked and must come back empty, not as AND.
    page.conjunctions = {"", "OR", "AND"};
    page.dates = FilterDates::Custom;
    page.customFrom = "01/02/24";
    // A blank date travels as the mask shows it, underscores included, and is not turned into an
    // empty text.
    page.customTo = "__/__/__";
    form().setFilterPage(page);
    const GlobalFilterPage back = form().filterPage();
    // Rows 0 and 2 were left at their defaults, so the loop also checks that untouched rows come
    // back unchanged.
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(back.rows[k].on, page.rows[k].on);
        EXPECT_EQ(back.rows[k].field, page.rows[k].field);
        EXPECT_EQ(back.rows[k].op, page.rows[k].op);
        EXPECT_EQ(back.rows[k].text, page.rows[k].text);
    }
    EXPECT_EQ(back.conjunctions, page.conjunctions);
    EXPECT_EQ(back.dates, FilterDates::Custom);
    EXPECT_EQ(back.customFrom, "01/02/24");
    EXPECT_EQ(back.customTo, "__/__/__");
}

TEST_F(MainWindowTest, LeavingTheFilterPageSetsTheFlag)
{
    // Focus changes are delivered in a visible, active window, so the window is shown and
    // activated before focus is moved about.
    form().show();
    form().activateWindow();
    QApplication::processEvents();
    form().PageControl1->setCurrentWidget(form().TabSheet3);
    form().TextEdit1->setFocus();
    QApplication::processEvents();
    // The flag starts set and the preparation may set it too; clearing it here makes the next
    // change of it meaningful.
    form().session().setRefilterNeeded(false);

    // Moving between two fields of the page is not leaving it, so the flag must stay clear.
    form().TextEdit2->setFocus();   // still on the page
    QApplication::processEvents();
    EXPECT_FALSE(form().RefilterNeeded());

    form().ShowReportViewWindow->setFocus();   // outside the page
    QApplication::processEvents();
    EXPECT_TRUE(form().RefilterNeeded());

    form().TextEdit1->setFocus();
    QApplication::processEvents();
    form().session().setRefilterNeeded(false);
    // The page can also be left by switching to another one while a field on it has the focus;
    // this has to set the flag just like a click outside.
    form().PageControl1->setCurrentWidget(form().TabSheet4);   // another page brought up
    QApplication::processEvents();
    EXPECT_TRUE(form().RefilterNeeded());
    form().hide();
}

TEST_F(MainWindowTest, CloseIsRefusedWhileNotIdle)
{
    form().show();
    form().session().setIdle(false);
    // close() returns false when the window ignores the close event, and the window must then
    // still be on screen.
    EXPECT_FALSE(form().close());
    EXPECT_TRUE(form().isVisible());
    // Puts the session back to idle, so the window is not left refusing to close; hide() sends no
    // close event and needs no such permission.
    form().session().setIdle(true);
    form().hide();
}

} // namespace
} // namespace vantrel
