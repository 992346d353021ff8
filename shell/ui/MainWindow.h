#pragma once
// The main window: its bands and pages, the state shared by every part of the program for the whole
// run, the log table view and the global filter.
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/GlobalFilter.h"
#include "analysis/QueryListCommands.h"
#include "analysis/ReportList.h"
#include "analysis/ReportOutput.h"
#include "analysis/ReportRun.h"
#include "analysis/ui/ResultsWindow.h"
#include "logs/ClogImport.h"
#include "logs/LogListController.h"
#include "logs/LogTable.h"
#include "logs/Session.h"
#include "logs/UploadContext.h"
#include "shell/EventPump.h"
#include "shell/LogUpdate.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;

namespace vantrel {

class LogTableModel;
class QueryListView;
class TDBNavigator;
class TAboutBox;
class TDocsBox;
class TLogFileSetupWindow;
class TImportProgress;
class TProgressWindow;
class TKSDropDown;

class TFTP;
class ListDrag;
class TIPInfo;
class HostNamesView;
class CredentialStore;
class StartupShutdown;
class StartupShutdownBinding;

// A label for a path: when the path is wider than the label it is shown elided in its middle with
// "…", so that both its start and its file name stay in sight; text() keeps the whole path.
class TPathLabel : public QLabel {
public:
    using QLabel::QLabel;
    // The text as painted.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TForm1 : public QWidget, public ImportHost, public UploadContext, public ReportRunHost, public LogUpdateHost {
    Q_OBJECT
    // Declared first: everything below may use it.
    Session session_;

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // ---- shared state of the run ----
    // The session: the open table, the flags and the one long operation at a time. The windows
    // created after this one are given it.
    Session &session() override { return session_; }
    // The flags by their names (the session holds them).
    bool Idle() const { return session_.Idle(); }                       // false during an import or a host-name pass
    bool Running() const { return session_.Running(); }                 // go-on flag of the progress window's passes
    bool CancelImport() const { return session_.CancelImport(); }       // the import's cancel flag
    bool CancelTransfer() const { return session_.CancelTransfer(); }   // the transfer window's cancel flag
    bool RefilterNeeded() const { return session_.RefilterNeeded(); }   // rebuild the global filter next time
    bool DownloadForUpdate() const { return session_.DownloadForUpdate(); }
    std::string HomeDir;            // the current directory at start-up
    // What the runs write and the Report Viewer shows: the page text, the files-used list, the last
    // report page. One for the whole run; LastReportFile and FilesUsedLB below are its members.
    ReportOutput Output;
    std::string &LastReportFile = Output.LastReportFile;   // path of the last report page
    FilesUsedList &FilesUsedLB = Output.FilesUsedLB;      // files written by runs since the last clear
    // SkipLogNameCheck is LogFiles().page().SkipLogNameCheck, the one the Log File Setup dialog reads.
    bool SkipQueryNameCheck = false;
    bool ScrollUp = false;
    // The query definitions of "All Queries:" and their commands; AllQueriesLB shows them.
    QueryListCommands AllQueries{SkipQueryNameCheck};
    vantrel::UploadDefaults UploadDefaults;   // start values of the manual upload window
    WindowBounds DocsBounds;                  // the documentation window's saved placement (Left 0: none)
    WindowBounds ResultsBounds;               // the Report Viewer's saved placement (Left 0: none)
    bool SavedClearBeforeReport = true;       // the Report Viewer's saved clear-before-run choice
    std::string ProductWebAddress = kDefaultProductWebAddress;

    // ---- non-visual parts ----
    LogTable &Table1 = session_.table();   // the open log table (with the filter and deleted settings)
    ReportList Reports;             // the report definitions: ReportsLB, ReportsNameLB, QueriesLB
    ReportRuns Runs;                // report and query runs
    LogTableModel *DataSource1;     // feeds DBGrid1, DBNavigator1 and DataSource1DataChange
    EventPump Pump;                 // lets the GUI process its messages during long passes
    TFTP *FTP1;                     // the one FTP component of the program
    TIPInfo *IPInfo1;               // the reverse look-up component (the system's resolver configuration)
    FtpTransferStatus *TransferStatus = nullptr;   // the transfer status window, once it exists
    // The log selected in LogLB (nullptr: none); set by the log list.
    std::function<const TLogObject *()> selectedLog;
    LogUpdate Update{*this, HomeDir};   // the update of a log
    QListWidget *TrackerLB;         // hidden: pending reverse look-ups
    QTimer *Timer1, *Timer2, *Timer3, *Timer4;   // drag auto-scroll of ReportsLB, QueriesLB, LogLB, ReportsNameLB
    ListDrag *ListDrags;            // drag reordering of LogLB, ReportsLB, QueriesLB, ReportsNameLB

    // ---- bands ----
    QFrame *TitleBevel, *ButtonBevel, *StatusBevel;
    QLabel *TitleLabel;
    QPushButton *About;
    QPushButton *DocsButton;
    QPushButton *ShowReportViewWindow;
    QLabel *CurDBLabel;
    QLabel *DatabaseNameLabel;
    QLabel *TotalRecNumLabel;
    QLabel *FilterStatusLabel;
    QTabWidget *PageControl1;
    QWidget *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet4;

    // ---- "Log Files" ----
    QListWidget *LogLB;
    QToolButton *LogUp, *LogDown;
    QPushButton *NewLog, *EditLog, *DeleteLog;
    QPushButton *UpdateLog;
    QPushButton *OpenLocalDatabaseButton;
    QListWidget *ReportsNameLB;
    QToolButton *ReportsByNameUp, *ReportsByNameDown;
    QPushButton *ReportsByNameRunReport;

    // ---- "Reports/Query Builder" ----
    QListWidget *ReportsLB;
    QToolButton *ReportUp, *ReportDown;
    QPushButton *ReportsAdd, *ChangeReport, *DeleteReport;
    QLineEdit *ReportNameEdit;
    QPushButton *RunReport;
    QListWidget *QueriesLB;
    QToolButton *ReportQueriesUp, *ReportQueriesDown;
    QPushButton *ReportQueryDelete, *RunReportQueryButton;
    QPushButton *AddQueryToReport;
    QListWidget *AllQueriesLB;
    QPushButton *BitBtn4, *AllQueriesEdit, *AllQueriesDelete, *AllQueriesRunQuery;
    QueryListView *AllQueriesView;

    // ---- "Filter" ----
    QGroupBox *DatesGroup;
    QRadioButton *AllDateTypeCB, *LastMonthTypeCB, *LastWeekTypeCB, *LastDayTypeCB, *CustomDateTypeCB;
    TKSDropDown *KSDropDown1, *KSDropDown2;
    QCheckBox *FieldFilterCheckBox1, *FieldFilterCheckBox2, *FieldFilterCheckBox3, *FieldFilterCheckBox4;
    QComboBox *FieldCombo1, *FieldCombo2, *FieldCombo3, *FieldCombo4;
    QComboBox *OperatorCombo1, *OperatorCombo2, *OperatorCombo3, *OperatorCombo4;
    QLineEdit *TextEdit1, *TextEdit2, *TextEdit3, *TextEdit4;
    QComboBox *Conjunction1, *Conjunction2, *Conjunction3;
    QPushButton *ActivateFilteringButton;
    QLabel *FilterHelpLabel;

    // ---- "Log Database" ----
    TDBNavigator *DBNavigator1;
    QPushButton *ResolveIPAddressesButton;
    QTableView *DBGrid1;

    // ---- the windows created after this one (set by program start; null until then) ----
    QPointer<TProgressWindow> ProgressWindow;
    QPointer<TImportProgress> ImportProgress;
    QPointer<TResultsWindow> ResultsWindow;
    QPointer<TAboutBox> AboutBox;
    QPointer<TDocsBox> DocsBox;
    QPointer<TLogFileSetupWindow> LogFileSetupWindow;

    // ---- handlers and helpers ----
    // Creation handler: runs once the window exists, before the next window is created. Loads every
    // definition and setting kept between runs.
    void FormCreate();
    // Close handler, once the close may go ahead: writes every definition and setting back; false when
    // a file could not be written (the window stays open).
    bool FormClose();
    // Sizes every grid column to its field's title and first values.
    void SizeGridColumns() override;
    // The record status line from the data source.
    void DataSource1DataChange();
    // Rebuilds and sets the global filter when it may have changed and a table is open.
    void UpdateDatabaseFilter() override;
    void TabSheet3Exit();
    void ActivateFilteringButtonClick();
    // "Get Host Names for IP Addresses": the host-name pass over the open table.
    void ResolveIPAddressesButtonClick();
    std::unique_ptr<HostNamesView> HostNames;   // the pass as this window shows it
    // Shows the About window and waits until it is closed.
    void AboutClick();
    // Shows the documentation window with whatever page it holds, in front of the others.
    void DocsButtonClick();
    // Brings up the Report Viewer with whatever it holds.
    void ShowReportViewWindowClick();
    // The state of the Filter page, and setting it (settings at start-up).
    GlobalFilterPage filterPage() const;
    void setFilterPage(const GlobalFilterPage &page);
    CivilDate today() const;

    // Opens a log table file in Table1 and shows it (its path in DatabaseNameLabel, sized columns, from
    // its first row). A file that is missing, damaged or not a log table raises TableError and the
    // table open before stays open. Any failure leaves the window showing what is open: when nothing
    // is, DatabaseNameLabel says so and the status line is empty.
    void openLogTable(const std::string &path);

    // ---- the "Log Files" page: the log definitions and their handlers ----
    LogListController &LogFiles() { return *logFiles_; }
    // LogLB, its selection and the six buttons from the log list.
    void showLogList();
    void LogLBClick();
    void LogLBDblClick();
    void NewLogClick();
    void EditLogClick();
    void DeleteLogClick();
    void LogUpClick();
    void LogDownClick();
    void OpenLocalDatabaseButtonClick();

    // Runs the named report into outDir (an empty one becomes <home>/<name>/); see ReportRuns.
    RunOutcome RunReportByName(const std::string &name, std::string &outDir)
    {
        return Runs.RunReportByName(name, outDir);
    }

    // ---- what a run needs of the window ----
    bool beginRun() override;
    void endRun() override;
    void setGridEnabled(bool enabled) override;
    void showProgress(int64_t maximum) override;
    void setProgress(int64_t position) override;
    void hideProgress() override;

    // "Update Selected Log Database From Log File".
    void UpdateLogClick() { Update.UpdateLogClick(selectedLog ? selectedLog() : nullptr); }

    // ---- what the update needs of the window ----
    ImportHost &importHost() override { return *this; }
    UploadContext &uploadContext() override { return *this; }
    FtpTransferStatus &transferStatus() override;
    ReportRuns &runs() override { return Runs; }
    void showDatabaseName(const std::string &path) override;

    // Imports a CLOG file into the open table, or into a new one at DBPath when none is open.
    void ImportCLOGFile(const std::string &CLOGPath, const std::string &DBPath);

    // Lets the GUI process its pending messages during a long pass: passes ask on their own schedule,
    // the loop runs at most once per Pump interval.
    void processEvents() override;

    // The import's progress window.
    void showImportProgress() override;
    void setImportProgressLabel(const std::string &count) override;
    void hideImportProgress() override;

    // ---- what the transfer status and upload windows need of the main window ----
    TFTP &ftp() override;
    const vantrel::UploadDefaults &uploadDefaults() const override { return UploadDefaults; }
    std::string lastReportFile() const override { return Output.LastReportFile; }
    std::vector<std::string> filesUsed() const override { return Output.FilesUsedLB.entries(); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildBands();
    void buildLogFilesPage();
    void buildQueryBuilderPage();
    void buildFilterPage();
    void buildLogDatabasePage();
    void applyStartingStates();
    void wireHandlers();
    void gridCurrentChanged(int row);
    void followDataSource(int row);
    // DatabaseNameLabel from the table: its path (whole in the tooltip), or "No database selected".
    void showTableName();
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The criterion rows' controls by row, 0 to 3.
    std::array<QCheckBox *, 4> rowOn_{};
    std::array<QComboBox *, 4> rowField_{};
    std::array<QComboBox *, 4> rowOperator_{};
    std::array<QLineEdit *, 4> rowText_{};
    std::array<QComboBox *, 3> conjunction_{};

    void showImportCount();

    class LogListBinding;
    std::unique_ptr<LogListBinding> logListBinding_;
    std::unique_ptr<LogListController> logFiles_;

    void wireReportHandlers();
    // Shows what Reports holds: the lists, their selections, the edit, the buttons' states.
    void showReportLists();
    void showRunProgress();

    Session::Token runToken_;       // a run holds the one long operation
    int64_t runProgress_ = -1;      // the bar's position, shown when the GUI next gets its turn
    int64_t runProgressScale_ = 1;  // records per step of the bar, for tables beyond its range

    // Start-up and shutdown, over the windows; the keyring they keep the passwords in.
    std::unique_ptr<CredentialStore> credentials_;
    std::unique_ptr<StartupShutdownBinding> startupBinding_;
    std::unique_ptr<StartupShutdown> startup_;

    std::string importCount_;       // the count for Label2, shown when the GUI next gets its turn
    bool syncingGrid_ = false;
    bool gridScrollPending_ = false;   // the grid scrolls to its current row once it is on screen
    bool filterFocusInside_ = false;
};

} // namespace vantrel
