#pragma once
// The output side of a run: the header lines and the linked graph template a run sets up, the last
// steps of finishing a query (its section of the page text, its graph, the viewer, freeing the grid),
// MakeHTML, which saves the page, and the viewer's Clear and Save as. writeReportRun puts them together
// with the query engine's pass: a list of queries run over a table gives the page, its images and the
// viewer, as a report run does.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/GridSort.h"
#include "analysis/ReportOutput.h"

namespace vantrel {

class LogTable;
class TQueryObject;

// Seconds spent in the parts of a run (added to, so one object can sum several runs).
struct ReportRunTimes {
    double scan = 0;    // preparing the queries and counting every record
    double sort = 0;    // sorting and totalling the grids
    double html = 0;    // the page text and the page file
    double charts = 0;  // drawing and writing the graph images and linked graph pages
};

// TempMemo1 emptied and given its two lines: the back link to pageName + ".htm", then "<P>".
void resetLinkedGraphTemplate(ReportOutput &output, std::string_view pageName);

// The three header lines of a report run, with the date of output.reportDateText().
void appendReportHeader(ReportOutput &output, std::string_view reportName, int64_t records);

// The query's section of the page text: its title line, and its table when it outputs one.
void writeQuerySection(ReportOutput &output, const TQueryObject &query);

// Finishes a query after the scan: the grid is sorted and totalled, the section appended to the page
// text, the graph drawn (DrawGraph), the viewer shown and the grid freed. A failure (a Month label that
// is not a number, a linked graph page that cannot be saved) ends it there and keeps the grid.
void FinishQuery(ReportOutput &output, TQueryObject &query, const std::string &outDir,
                 const SortYield &yield = {}, ReportRunTimes *times = nullptr);

// Saves the page text as dir + fileName, sets LastReportFile to that path and shows it in the viewer.
// A page that cannot be saved throws FileError and LastReportFile keeps its value.
void MakeHTML(ReportOutput &output, const std::string &dir, const std::string &fileName);

// Empties the page text and the files-used list, deleting every listed file (failures are passed over),
// shows the empty page and empties LastReportFile. The report page itself stays.
void ClearResultsWindow(ReportOutput &output);

// Copies the whole source file to target, created or replaced (through a temporary file, so a failure
// leaves an earlier target as it was, and a file copied onto itself stays whole). Throws FileError
// naming the path that failed.
void CopyReportFile(const std::string &source, const std::string &target);

// Save as: the page text saved as pagePath, then every listed file copied into pagePath's folder under
// its own name, in list order; a listed file that already is that file is left alone. A file that
// cannot be copied throws FileError and the entries after it are not copied.
void saveReportAs(const ReportOutput &output, const std::string &pagePath);

// How writeReportRun runs.
struct ReportRunSettings {
    std::string reportName;
    std::string outDir;                         // a path (a stored name in it through pathOfName),
                                                // created when missing (one level)
    std::function<bool()> running;              // TForm1.Running: asked after every record and before
                                                // each query is finished; always true when empty
    std::function<void(int64_t)> progress;      // records counted so far, after every record
    ReportRunTimes *times = nullptr;
};

// A report run's output over the open table: the linked graph template for the report's page, a clear
// when ClearBeforeReport is set, the header lines, one pass over the visible records for every query,
// FinishQuery for each while running() allows (in list order), and MakeHTML into outDir as
// reportName + ".htm" (also after a cancel). Returns how many queries were finished.
size_t writeReportRun(ReportOutput &output, const LogTable &table, const std::vector<TQueryObject *> &queries,
                      const ReportRunSettings &settings);

} // namespace vantrel
