#pragma once
// Report and query runs from the window: the order of a run, its checks and messages, its output
// folder, the working copies of the queries, the one scan with the progress window and its Cancel,
// the finishing, the page, and the view given back on every way out. The counting, the finishing of a
// query and the page itself are the report writer's (ReportWriter.h) and the pass's (ReportPass.h).
//
// A report run writes into <home>/<report name>/ (or the folder its caller gives), a single-query run
// into <home>/Queries/. Every run counts into copies of the query definitions made at its start, one per
// report entry, so a query listed twice runs twice and the definitions may change meanwhile.
#include <cstdint>
#include <string>

namespace vantrel {

class LogTable;
class QueryList;
class ReportList;
class ReportPass;
class Session;
struct ReportOutput;
struct TQueryRecord;

namespace RunMessages {
inline constexpr const char *NoQueries = "There are no queries in this report.";
inline constexpr const char *NoTable = "No log file is open. Please open a log file to analyze.";
inline constexpr const char *QueryDeleted = "The query has been deleted from the queries list.";
inline constexpr const char *Busy = "Please cancel the current operation first.";
} // namespace RunMessages

// How a run ended. A run that failed raises its error instead.
enum class RunOutcome {
    NotRun,      // refused, or stopped at one of its checks (its message shown)
    Cancelled,   // the progress window's Cancel: the page holds what was finished
    Completed,   // every record counted, every query finished, the page written
};

// What a run needs of the windows and of the rest of the program.
class ReportRunHost {
public:
    virtual ~ReportRunHost() = default;
    // One long operation at a time: true when the run may start, which then holds the busy state until
    // endRun(); false while another long operation runs.
    virtual bool beginRun() = 0;
    virtual void endRun() = 0;
    // Rebuilds and sets the global filter when a rebuild is pending.
    virtual void UpdateDatabaseFilter() = 0;
    // DBGrid1 enabled or not.
    virtual void setGridEnabled(bool enabled) = 0;
    // The progress window shown with its bar from 0 to maximum; the bar's position; hidden.
    virtual void showProgress(int64_t maximum) = 0;
    virtual void setProgress(int64_t position) = 0;
    virtual void hideProgress() = 0;
};

class ReportRuns {
public:
    // home is TForm1.HomeDir; the session's Running flag is the run's go-on flag (the progress window's
    // Cancel clears it).
    ReportRuns(ReportRunHost &host, LogTable &table, ReportOutput &output, const ReportList &reports,
               const QueryList &queries, const std::string &home, Session &session);

    // Runs the named report into outDir (ending with "/"); an empty outDir becomes <home>/<name>/ and
    // the caller sees it. A name that is not a report does nothing at all.
    RunOutcome RunReportByName(const std::string &name, std::string &outDir);
    // The same as a step of a longer operation whose busy state the caller holds: the run takes none
    // of its own, and the caller's cancel clears the session's Running flag.
    RunOutcome RunReportByNameHeld(const std::string &name, std::string &outDir);

    // "Run Report" on the "Reports/Query Builder" page and on the "Log Files" page; the double-clicks
    // on their lists do the same.
    RunOutcome RunReportClick();
    RunOutcome ReportsByNameRunReportClick();
    RunOutcome ReportsLBDblClick() { return RunReportClick(); }
    RunOutcome ReportsNameLBDblClick() { return ReportsByNameRunReportClick(); }

    // "Run Query" under "All Queries:" (row: the selected definition of the query list, -1 for none)
    // and under "Queries in Report:" (the entry selected in QueriesLB).
    RunOutcome AllQueriesRunQueryClick(long row);
    RunOutcome RunReportQueryButtonClick();

private:
    class Busy;
    class ScanView;
    RunOutcome runSelected(int index);
    RunOutcome runReport(const std::string &name, std::string &outDir);
    RunOutcome runQuery(const TQueryRecord &definition, bool showViewer);
    // The one scan of a run's pass: the progress window follows it, Cancel ends it (false), and a table
    // closed under it throws the table layer's error.
    bool scan(ReportPass &pass);

    ReportRunHost &host_;
    LogTable &table_;
    ReportOutput &output_;
    const ReportList &reports_;
    const QueryList &queries_;
    const std::string &home_;
    Session &session_;
};

} // namespace vantrel
