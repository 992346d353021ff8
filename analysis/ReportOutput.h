#pragma once
// What the report writers share with the main window and the Report Viewer: the page text, the linked
// graph template, the files-used list, the path of the last report page, and the hooks through which
// the writers reach the windows (the progress window's label, the viewer, the GUI's event loop).
//
// One ReportOutput lives for the whole run of the program; the main window owns it (TForm1.LastReportFile
// and FilesUsedLB are its members here), the Report Viewer binds itself to it as its viewer, and every
// run writes into it. The writers themselves are in ReportWriter.h and DrawGraph.h.
#include <functional>
#include <string>
#include <vector>

#include "analysis/HtmlPage.h"

namespace vantrel {

// The product's web address: the default of its setting, shown in the footer of every chart.
inline constexpr const char *kDefaultProductWebAddress = "www.vantrel.example";

// The files written by runs since the viewer was last cleared, in the order written: full paths, the
// same path possibly more than once. The report page itself is never in the list.
class FilesUsedList {
public:
    const std::vector<std::string> &entries() const { return entries_; }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void add(const std::string &path)
    {
        entries_.push_back(path);
        if (changed)
            changed();
    }
    void clear()
    {
        entries_.clear();
        if (changed)
            changed();
    }
    // Called after every change (a window showing the list can follow it).
    std::function<void()> changed;

private:
    std::vector<std::string> entries_;
};

// What the writers need of the Report Viewer window.
class ReportViewer {
public:
    virtual ~ReportViewer() = default;
    // Shows the page file at path with its images read afresh from disk (a run may have rewritten them
    // under the same names); relative names resolve in the file's folder.
    virtual void loadPageFile(const std::string &path) = 0;
    // Shows a page given as text (the page file could not be found after saving; or the empty page).
    virtual void loadPageText(const std::string &html) = 0;
    // Brings the window up, not modally.
    virtual void showViewer() = 0;
};

struct ReportOutput {
    // ResultsTextBox: the page text of the runs since the last clear.
    PageLines ResultsTextBox;
    // TempMemo1: the linked graph template, two lines (back link, image line) set by every run.
    PageLines TempMemo1;
    // TForm1.LastReportFile: path of the last page saved by MakeHTML; empty at start and after a clear.
    std::string LastReportFile;
    // FilesUsedLB.
    FilesUsedList FilesUsedLB;
    // The viewer's ClearBeforeReport box: every run begins with ClearResultsWindow while it is ticked.
    bool ClearBeforeReport = true;

    // The viewer bound to this output (the Report Viewer window binds itself); none in the logic tests.
    ReportViewer *viewer = nullptr;
    // The progress window's Label3 caption.
    std::function<void(const std::string &)> setProgressLabel;
    // Lets the GUI process its pending messages during the long steps (sorting, drawing).
    std::function<void()> processMessages;
    // The product's web address, the second line of every chart's footer.
    std::string webAddress = kDefaultProductWebAddress;

    void progressLabel(const std::string &text) const
    {
        if (setProgressLabel)
            setProgressLabel(text);
    }
    void pump() const
    {
        if (processMessages)
            processMessages();
    }
};

// Today's date (clock()) in the system's short date format, for the "Report run on" line.
std::string systemShortDate();

} // namespace vantrel
