/*
 * Turns counted query grids into a report page and its charts, and shows the result in the viewer
 * when there is one. Text gathers in the output's ResultsTextBox: a header first, then one section
 * for each finished query, until MakeHTML saves it as a page. writeReportRun drives the whole
 * sequence of clearing, header, scan, finishing and page. Its steps share one ReportOutput, so
 * their order matters: clearing after the header would wipe it, and a page saved before the
 * finishing would lack the sections.
 */
#include "analysis/ReportWriter.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "analysis/DrawGraph.h"
#include "analysis/HtmlPage.h"
#include "analysis/QueryGrid.h"
#include "analysis/QueryObject.h"
#include "analysis/ReportPass.h"
#include "base/AtomicFile.h"
#include "base/Errors.h"
#include "base/Paths.h"
#include "base/Text.h"
#include "logs/LogTable.h"

namespace vantrel {

namespace {

// Adds the seconds from its creation to its end to *slot (when there is one).
class Timed {
public:
    explicit Timed(double *slot) : slot_(slot), start_(std::chrono::steady_clock::now()) {}
    ~Timed()
    {
        // Adds rather than assigns, so one slot sums a stage over a whole run: three sorts of 0.2,
        // 0.3 and 0.5 seconds leave 1.0.
        if (slot_)
            *slot_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    Timed(const Timed &) = delete;
    Timed &operator=(const Timed &) = delete;

private:
    double *slot_;
    std::chrono::steady_clock::time_point start_;
};

bool sameFile(const std::string &a, const std::string &b)
{
    std::error_code ec;
    // A target that does not exist yet gives false instead of an exception, so saveReportAs goes
    // on to copy it.
    return std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), ec) && !ec;
}

} // namespace

void resetLinkedGraphTemplate(ReportOutput &output, std::string_view pageName)
{
    output.TempMemo1.clear();
    output.TempMemo1.push_back(linkedGraphBackLine(pageName));
    output.TempMemo1.emplace_back("<P>");
}

void appendReportHeader(ReportOutput &output, std::string_view reportName, int64_t records)
{
    for (std::string &line : reportHeaderLines(reportName, systemShortDate(), records))
        output.ResultsTextBox.push_back(std::move(line));
}

void writeQuerySection(ReportOutput &output, const TQueryObject &query)
{
    appendQuerySection(output.ResultsTextBox, query.Query, query.aGrid.get());
}

// Sorting comes first because the section and the chart both read the finished grid. Each stage
// has its own block so that its Timed ends, and adds its time, before the next begins.
void FinishQuery(ReportOutput &output, TQueryObject &query, const std::string &outDir, const SortYield &yield,
                 ReportRunTimes *times)
{
    {
        Timed t(times ? &times->sort : nullptr);
        FinishQueryGrid(query, yield);
    }
    {
        Timed t(times ? &times->html : nullptr);
        writeQuerySection(output, query);
    }
    {
        Timed t(times ? &times->charts : nullptr);
        DrawGraph(output, query, outDir);
    }
    if (output.viewer)
        output.viewer->showViewer();
    // The grid is given up once page and chart have used it, so a long list doesn't hold all its
    // grids to the end. ReportPass::scan skips a query without a grid, so this one must be
    // prepared again before another scan.
    query.aGrid.reset();
}

void MakeHTML(ReportOutput &output, const std::string &dir, const std::string &fileName)
{
    output.progressLabel("% Completed");
    const std::string path = withSeparator(dir) + fileName;
    savePageFile(path, output.ResultsTextBox);
    // Set only after the save has returned: if it throws, the path of the previous page stays.
    output.LastReportFile = path;
    if (!output.viewer)
        return;
    // The viewer reads every image afresh when it loads a page file: a run may have rewritten them.
    if (QFileInfo::exists(pathText(path)))
        output.viewer->loadPageFile(path);
    else
        output.viewer->loadPageText(pageFileBytes(output.ResultsTextBox));
}

void ClearResultsWindow(ReportOutput &output)
{
    output.ResultsTextBox.clear();
    // The list names the files to delete, so it is emptied only after this loop.
    for (const std::string &path : output.FilesUsedLB.entries())
        std::remove(path.c_str());  // a file already gone, or that cannot go, is passed over
    output.FilesUsedLB.clear();
    if (output.viewer)
        output.viewer->loadPageText(std::string());
    output.LastReportFile.clear();
}

void CopyReportFile(const std::string &source, const std::string &target)
{
    QFile in(pathText(source));
    if (!in.open(QIODevice::ReadOnly))
        throw FileError("Cannot open file \"" + source + "\". " + pathBytes(in.errorString()));
    // The source is read whole and closed before the target is written, so a failed read leaves
    // the target untouched.
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        throw FileError("Cannot read file \"" + source + "\". " + pathBytes(in.errorString()));
    in.close();
    saveAtomically(target, [&](QIODevice &device) {
        writeAll(device, std::string_view(bytes.constData(), size_t(bytes.size())));
    });
}

void saveReportAs(const ReportOutput &output, const std::string &pagePath)
{
    savePageFile(pagePath, output.ResultsTextBox);
    const std::string folder = folderOf(pagePath);
    for (const std::string &entry : output.FilesUsedLB.entries()) {
        // Only the file name of the entry is kept, which puts the copy directly beside the page.
        const std::string target = folder + fileNameOf(entry);
        // Saving beside the files themselves: each already is its own copy.
        if (sameFile(entry, target))
            continue;
        CopyReportFile(entry, target);
    }
}

size_t writeReportRun(ReportOutput &output, const LogTable &table, const std::vector<TQueryObject *> &queries,
                      const ReportRunSettings &settings)
{
    // Without a callback the run counts as never cancelled.
    const auto running = [&] { return !settings.running || settings.running(); };
    const std::string outDir = withSeparator(settings.outDir);
    if (!outDir.empty())
        QDir().mkdir(pathText(outDir));

    resetLinkedGraphTemplate(output, settings.reportName);
    if (output.ClearBeforeReport)
        ClearResultsWindow(output);
    {
        Timed t(settings.times ? &settings.times->html : nullptr);
        appendReportHeader(output, settings.reportName, table.count());
    }

    ReportPass pass(queries);
    {
        Timed t(settings.times ? &settings.times->scan : nullptr);
        pass.prepare();
        // The scan's result is not needed here: the loop below asks running() again before each
        // query.
        pass.scan(table, [&](int64_t counted) {
            if (settings.progress)
                settings.progress(counted);
            output.pump();
            return running();
        });
    }

    size_t finished = 0;
    const SortYield yield = [&] { output.pump(); };
    for (TQueryObject *query : queries) {
        if (!running())
            break;
        FinishQuery(output, *query, outDir, yield, settings.times);
        ++finished;
    }
    {
        Timed t(settings.times ? &settings.times->html : nullptr);
        MakeHTML(output, outDir, pathOfName(settings.reportName + ".htm"));
    }
    // Less than queries.size() when the run was stopped early; the page was still written with the
    // sections finished by then.
    return finished;
}

} // namespace vantrel
