#include "analysis/ReportRun.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <QDir>

#include "analysis/QueriesFile.h"
#include "analysis/QueryObject.h"
#include "analysis/ReportList.h"
#include "analysis/ReportOutput.h"
#include "analysis/ReportPass.h"
#include "analysis/ReportWriter.h"
#include "analysis/ReportsFile.h"
#include "analysis/StripSpaces.h"
#include "base/Errors.h"
#include "base/Messages.h"
#include "base/Text.h"
#include "logs/LogTable.h"
#include "logs/Session.h"

namespace vantrel {

namespace {

// A folder created when missing (one level, no parents); a failure shows only when a file is written
// into it.
void makeFolder(const std::string &dir) { QDir().mkdir(pathText(dir)); }

// The table layer's answer to a scan of a closed table.
[[noreturn]] void throwClosedTable() { throw TableError("Cannot perform this operation on a closed dataset."); }

} // namespace

// The run's hold on the one-long-operation state, given back on every way out.
class ReportRuns::Busy {
public:
    explicit Busy(ReportRunHost &host) : host_(host), held_(host.beginRun()) {}
    ~Busy()
    {
        if (held_)
            host_.endRun();
    }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;
    explicit operator bool() const { return held_; }

private:
    ReportRunHost &host_;
    bool held_;
};

// What a scan changes in the view, for as long as it lasts: the table's views detached and the
// progress window shown; for a report run also DBGrid1 disabled and the fast reading on. All of it is
// given back however the scan ends.
class ReportRuns::ScanView {
public:
    ScanView(ReportRunHost &host, LogTable &table, bool reportRun) : host_(host), table_(table), reportRun_(reportRun)
    {
        table_.disableControls();
        detached_ = true;
        if (reportRun_) {
            host_.setGridEnabled(false);
            fastRead_ = table_.fastRead();
            table_.setFastRead(true);
        }
        // A bar whose maximum is 0 shows a busy animation: an empty table still has a bar of 1.
        host_.showProgress(std::max<int64_t>(table_.count(), 1));
    }
    ~ScanView() { restore(); }
    ScanView(const ScanView &) = delete;
    ScanView &operator=(const ScanView &) = delete;

    void restore()
    {
        if (!detached_)
            return;
        detached_ = false;
        table_.enableControls();
        if (reportRun_) {
            host_.setGridEnabled(true);
            table_.setFastRead(fastRead_);
        }
        host_.hideProgress();
    }

private:
    ReportRunHost &host_;
    LogTable &table_;
    bool reportRun_;
    bool detached_ = false;
    bool fastRead_ = false;
};

ReportRuns::ReportRuns(ReportRunHost &host, LogTable &table, ReportOutput &output, const ReportList &reports,
                       const QueryList &queries, const std::string &home, Session &session)
    : host_(host), table_(table), output_(output), reports_(reports), queries_(queries), home_(home),
      session_(session)
{
}

RunOutcome ReportRuns::RunReportByName(const std::string &name, std::string &outDir)
{
    if (!reports_.find(name))
        return RunOutcome::NotRun;
    const Busy busy(host_);
    if (!busy)
        return RunOutcome::NotRun;
    return runReport(name, outDir);
}

RunOutcome ReportRuns::RunReportByNameHeld(const std::string &name, std::string &outDir)
{
    return runReport(name, outDir);
}

RunOutcome ReportRuns::RunReportClick() { return runSelected(reports_.selectedReport()); }

RunOutcome ReportRuns::ReportsByNameRunReportClick() { return runSelected(reports_.selectedName()); }

RunOutcome ReportRuns::runSelected(int index)
{
    if (index < 0 || size_t(index) >= reports_.reports().size())
        return RunOutcome::NotRun;
    const Busy busy(host_);
    if (!busy)
        return RunOutcome::NotRun;
    if (!table_.isOpen()) {
        showMessage(RunMessages::NoTable);
        return RunOutcome::NotRun;
    }
    const std::string name = reports_.reports()[size_t(index)].name;
    std::string folder = home_ + "/" + reportFileName(name) + "/";
    makeFolder(folder);
    return runReport(name, folder);
}

RunOutcome ReportRuns::runReport(const std::string &name, std::string &outDir)
{
    const ReportDefinition *report = reports_.find(name);
    if (!report)
        return RunOutcome::NotRun;
    // The report as it stands now: the list may change while the run lets the GUI work.
    const std::string reportName = report->name;
    const std::vector<std::string> entries = report->queries;

    resetLinkedGraphTemplate(output_, reportName);
    if (entries.empty()) {
        showMessage(RunMessages::NoQueries);
        return RunOutcome::NotRun;
    }
    // The name becomes the page's file name, and the folder's when none is given: a name that would
    // leave its folder fails here.
    const std::string fileName = reportFileName(reportName);
    if (outDir.empty())
        outDir = home_ + "/" + fileName + "/";
    makeFolder(outDir);
    if (!table_.isOpen()) {
        showMessage(RunMessages::NoTable);
        return RunOutcome::NotRun;
    }
    host_.UpdateDatabaseFilter();
    if (output_.ClearBeforeReport)
        ClearResultsWindow(output_);
    appendReportHeader(output_, reportName, table_.count());

    // The working copies, one per entry found, made from the definitions as they are now.
    std::vector<std::unique_ptr<TQueryObject>> copies;
    std::vector<TQueryObject *> prepared;
    for (const std::string &entry : entries) {
        const long i = queries_.find(entry);
        if (i < 0) {
            showMessage(RunMessages::QueryDeleted);
            continue;
        }
        prepared.push_back(copies.emplace_back(std::make_unique<TQueryObject>(queries_.at(size_t(i)).Query)).get());
    }
    ReportPass pass(prepared);
    pass.prepare();

    const std::string dir = outDir;   // the caller's variable may not outlive a message loop
    ScanView view(host_, table_, true);
    session_.setRunning(true);
    const bool scanned = scan(pass);

    size_t finished = 0;
    const SortYield yield = [&] { output_.pump(); };
    for (TQueryObject *query : prepared) {
        if (!session_.Running())
            break;
        FinishQuery(output_, *query, dir, yield);
        ++finished;
    }
    MakeHTML(output_, dir, fileName + ".htm");
    view.restore();
    return scanned && finished == prepared.size() ? RunOutcome::Completed : RunOutcome::Cancelled;
}

bool ReportRuns::scan(ReportPass &pass)
{
    const bool scanned = pass.scan(table_, [&](int64_t counted) {
        host_.setProgress(counted);
        output_.pump();
        return session_.Running();
    });
    // A table closed under the scan ends it early; its counts are not the table's.
    if (!table_.isOpen())
        throwClosedTable();
    return scanned;
}

RunOutcome ReportRuns::AllQueriesRunQueryClick(long row)
{
    if (row < 0 || size_t(row) >= queries_.size())
        return RunOutcome::NotRun;
    const Busy busy(host_);
    if (!busy)
        return RunOutcome::NotRun;
    return runQuery(queries_.at(size_t(row)).Query, false);
}

RunOutcome ReportRuns::RunReportQueryButtonClick()
{
    const std::optional<std::string> entry = reports_.selectedQueryEntry();
    if (!entry)
        return RunOutcome::NotRun;
    const Busy busy(host_);
    if (!busy)
        return RunOutcome::NotRun;
    const long i = queries_.find(*entry);
    if (i < 0) {
        showMessage(RunMessages::QueryDeleted);
        return RunOutcome::NotRun;
    }
    return runQuery(queries_.at(size_t(i)).Query, true);
}

RunOutcome ReportRuns::runQuery(const TQueryRecord &definition, bool showViewer)
{
    TQueryObject copy(definition);
    const std::string page = StripSpaces(copy.Query.Name);
    // The first record of a closed table: the table layer's error, and nothing else happens.
    if (!table_.isOpen())
        throwClosedTable();
    table_.first();

    ReportPass pass({&copy});
    pass.prepare();
    bool scanned = false;
    {
        ScanView view(host_, table_, false);
        session_.setRunning(true);
        if (output_.ClearBeforeReport)
            ClearResultsWindow(output_);
        resetLinkedGraphTemplate(output_, page);
        scanned = scan(pass);
    }
    const std::string dir = home_ + "/Queries/";
    makeFolder(dir);
    // Finished also after a Cancel: the grid holds the records counted so far.
    FinishQuery(output_, copy, dir, [&] { output_.pump(); });
    MakeHTML(output_, dir, pathOfName(page + ".htm"));
    if (showViewer && output_.viewer)
        output_.viewer->showViewer();
    return scanned ? RunOutcome::Completed : RunOutcome::Cancelled;
}

} // namespace vantrel
