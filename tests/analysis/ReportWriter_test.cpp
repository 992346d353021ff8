/*
 * Runs the report writers over a three-record table and checks what they leave behind: page text,
 * files on disk, the list of generated files and the calls made on the viewer. The fixture ties
 * one ReportOutput to a recording viewer, and run() turns query definitions into working copies
 * for writeReportRun. Text and file list gather in that output from run to run unless
 * ClearBeforeReport is set. Other tests call the clear, save and single-query steps directly.
 */
#include "analysis/ReportWriter.h"
#include "base/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <QDir>
#include <QFileInfo>

#include "analysis/fixtures/report/ReportTestGrids.h"
#include "base/Errors.h"
#include "logs/LogTable.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

bool exists(const std::string &path) { return QFileInfo::exists(QString::fromStdString(path)); }

// Records what the writers ask of the viewer window.
class RecordingViewer : public ReportViewer {
public:
    void loadPageFile(const std::string &path) override { calls.push_back("file " + path); }
    // The blank belongs to the prefix, so an emptied page is recorded as "text " with nothing
    // behind it, the entry the tests expect from a clear.
    void loadPageText(const std::string &html) override { calls.push_back("text " + html); }
    void showViewer() override { calls.push_back("show"); }
    std::vector<std::string> calls;
};

// GoogleTest makes a new fixture object per test, so each starts with its own folder, an empty
// output and three records, in hours 09, 10 and 10.
class ReportWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::ensureGuiApplication())
            GTEST_SKIP() << "another test made a non-GUI application object";
        output.viewer = &viewer;
        output.ClearBeforeReport = true;
        const std::string path = dir.file("log.dbf");
        ASSERT_TRUE(LogTable::create(path));
        table.openPath(path);
        for (const auto &[host, file, hour] : std::vector<std::array<const char *, 3>>{
                 {"a.com", "/index.htm", "09"}, {"b.org", "/<b>.htm", "10"}, {"a.com", "/index.htm", "10"}}) {
            Record r;
            r[fDomain] = host;
            r[fFile] = file;
            r[fHour] = hour;
            r[fDate] = "12/24/26";
            table.append(r);
        }
        table.flush();
    }

    // A working copy per definition, as a run makes them.
    std::vector<TQueryObject *> copies(const std::vector<TQueryRecord> &records)
    {
        // Frees the copies of the previous call: pointers handed out earlier dangle from here on,
        // and owned shows the latest run only.
        owned.clear();
        std::vector<TQueryObject *> list;
        for (const TQueryRecord &r : records) {
            owned.push_back(std::make_unique<TQueryObject>(r));
            // The raw pointer stays good when owned grows, because reallocation moves the
            // unique_ptr and not the object it holds.
            list.push_back(owned.back().get());
        }
        return list;
    }

    static TQueryRecord byHour(const std::string &name, bool linked)
    {
        TQueryRecord r;
        r.Name = name;
        r.FirstBreakDown = "Hour";
        r.FirstSortByCount = 0;
        r.GraphWidth = 200;
        r.GraphHeight = 150;
        r.LinkedGraph = linked;
        r.LinkedWidth = 300;
        r.LinkedHeight = 200;
        return r;
    }

    // Makes fresh copies on each call, so a definition run twice does not carry its counts over.
    // Returns the number of queries finished: 2 for two, 0 for a cancelled run.
    size_t run(const std::string &report, const std::vector<TQueryRecord> &records,
               std::function<bool()> running = {})
    {
        ReportRunSettings s;
        s.reportName = report;
        s.outDir = dir.file(report) + "/";
        s.running = std::move(running);
        return writeReportRun(output, table, copies(records), s);
    }

    // No test names it, but it has to live as long as the test does: the header prints the run
    // date, and the expected pages hold 12/24/26.
    const FixedClock fixed{QDate(2026, 12, 24)};
    test::TempDir dir;
    LogTable table;
    ReportOutput output;
    RecordingViewer viewer;
    std::vector<std::unique_ptr<TQueryObject>> owned;
};

// The linked query leaves three files and the unlinked one a single image. The blank in "By hour"
// becomes an underscore in the file names, while the heading keeps it.
TEST_F(ReportWriterTest, ReportRunWritesPageImagesAndLinkedPages)
{
    EXPECT_EQ(run("Daily", {byHour("By hour", true), byHour("Files", false)}), 2u);
    const std::string out = dir.file("Daily") + "/";
    EXPECT_EQ(output.LastReportFile, out + "Daily.htm");
    EXPECT_EQ(output.FilesUsedLB.entries(),
              (std::vector<std::string>{out + "By_hour.jpg", out + "By_hourb.jpg", out + "By_hourb.htm",
                                        out + "Files.jpg"}));
    for (const std::string &f : output.FilesUsedLB.entries())
        EXPECT_TRUE(exists(f)) << f;
    EXPECT_EQ(test::readFile(out + "By_hourb.htm"),
              "<A HREF=\"Daily.htm\">Go back to Report</A><P>\r\n<P><P><IMG SRC=\"By_hourb.jpg\"><P><P>\r\n");
    const std::string page = test::readFile(out + "Daily.htm");
    EXPECT_TRUE(page.starts_with("<B>Report: Daily</B><P>\r\nReport run on 12/24/26.<P><P>\r\n"
                                 "3 requests analyzed.<P><P>\r\n<B>Query: By hour</B><P><P>\r\n"))
        << page;
    // A linked query's section ends with the small image inside a link, directly before the next
    // heading; an unlinked one ends with the bare image.
    EXPECT_NE(page.find("<A HREF = \"By_hourb.htm\">Click here to see a larger graph.</A><P>\r\n"
                        "<P><A HREF=\"By_hourb.htm\"><IMG SRC=\"By_hour.jpg\"></A></P>\r\n<B>Query: Files</B>"),
              std::string::npos);
    EXPECT_TRUE(page.ends_with("</TABLE><P><P>\r\n<P><P><IMG SRC=\"Files.jpg\"><P><P>\r\n")) << page;
    // Shown after every query, then the page file loaded; the grids are freed.
    EXPECT_EQ(viewer.calls, (std::vector<std::string>{"text ", "show", "show", "file " + out + "Daily.htm"}));
    for (const auto &q : owned)
        EXPECT_EQ(q->aGrid, nullptr);
}

TEST_F(ReportWriterTest, WithoutClearRunsAccumulateAndTheSameFileIsListedTwice)
{
    output.ClearBeforeReport = false;
    run("R", {byHour("Q", false)});
    // Same name and folder again: the page file is rewritten from the whole gathered text, hence
    // two headers, while Q.jpg is one file on disk with two entries in the list.
    run("R", {byHour("Q", false)});
    const std::string page = test::readFile(dir.file("R/R.htm"));
    size_t headers = 0;
    for (size_t i = page.find("<B>Report: R</B>"); i != std::string::npos; i = page.find("<B>Report: R</B>", i + 1))
        ++headers;
    EXPECT_EQ(headers, 2u);
    EXPECT_EQ(page.find("<B>Report: R</B>"), 0u);
    EXPECT_EQ(output.FilesUsedLB.size(), 2u);

    // With the box ticked the next run starts from nothing and deletes the files of the earlier runs.
    output.ClearBeforeReport = true;
    // Q.jpg is still listed twice, so the second deletion meets a file already gone and must not
    // fail the run.
    run("Other", {byHour("Z", false)});
    EXPECT_FALSE(exists(dir.file("R/Q.jpg")));
    EXPECT_TRUE(exists(dir.file("R/R.htm")));
    EXPECT_EQ(output.FilesUsedLB.entries(), std::vector<std::string>{dir.file("Other") + "/Z.jpg"});
    EXPECT_EQ(test::readFile(dir.file("Other/Other.htm")).find("<B>Report: Other</B>"), 0u);
}

// The callback answers false, so no query finishes and the run returns 0, yet the page is written:
// the line kept from before, then the header with the table's 3 requests.
TEST_F(ReportWriterTest, CancelDuringTheScanWritesTheHeaderOnly)
{
    output.ResultsTextBox = {"earlier"};
    output.ClearBeforeReport = false;
    EXPECT_EQ(run("C", {byHour("Q", true)}, [] { return false; }), 0u);
    EXPECT_EQ(test::readFile(dir.file("C/C.htm")),
              "earlier\r\n<B>Report: C</B><P>\r\nReport run on 12/24/26.<P><P>\r\n3 requests analyzed.<P><P>\r\n");
    EXPECT_TRUE(output.FilesUsedLB.empty());
    // The page is loaded but the window is not brought up: only a finished query shows it.
    EXPECT_EQ(viewer.calls, std::vector<std::string>{"file " + dir.file("C") + "/C.htm"});
}

// The added record has the month "x", which cannot be converted to a number. Q stands first in the
// list, so its section is already in the text when the exception leaves the run.
TEST_F(ReportWriterTest, AFailedFinishEndsTheRunWithoutAPage)
{
    TQueryRecord bad = byHour("Months", false);
    bad.FirstBreakDown = "Month";
    Record r;
    r[fMonth] = "x";
    table.append(r);
    table.flush();
    EXPECT_THROW(run("M", {byHour("Q", false), bad}), ConversionError);
    EXPECT_FALSE(exists(dir.file("M/M.htm")));
    EXPECT_EQ(output.LastReportFile, "");
    // The section of the query finished before stays in the page text.
    EXPECT_NE(std::find(output.ResultsTextBox.begin(), output.ResultsTextBox.end(), "<B>Query: Q</B><P><P>"),
              output.ResultsTextBox.end());
}

TEST_F(ReportWriterTest, MakeHtmlFailureKeepsLastReportFile)
{
    output.LastReportFile = "/earlier/page.htm";
    output.ResultsTextBox = {"x"};
    // MakeHTML does not create the folder, so the write fails; LastReportFile may change only once
    // the page has been written.
    EXPECT_THROW(MakeHTML(output, dir.file("missing"), "p.htm"), FileError);
    EXPECT_EQ(output.LastReportFile, "/earlier/page.htm");
    MakeHTML(output, dir.path(), "p.htm");
    EXPECT_EQ(output.LastReportFile, dir.file("p.htm"));
    EXPECT_EQ(test::readFile(dir.file("p.htm")), "x\r\n");
}

TEST_F(ReportWriterTest, ClearDeletesTheListedFilesButNotThePage)
{
    run("R", {byHour("Q", true)});
    // A copy, since the clear empties the list itself. It holds Q.jpg, Qb.jpg and Qb.htm.
    const std::vector<std::string> files = output.FilesUsedLB.entries();
    ASSERT_EQ(files.size(), 3u);
    std::remove(files[1].c_str());  // one already gone: passed over
    viewer.calls.clear();
    ClearResultsWindow(output);
    for (const std::string &f : files)
        EXPECT_FALSE(exists(f)) << f;
    EXPECT_TRUE(exists(dir.file("R/R.htm")));
    EXPECT_TRUE(output.ResultsTextBox.empty());
    EXPECT_TRUE(output.FilesUsedLB.empty());
    EXPECT_EQ(output.LastReportFile, "");
    EXPECT_EQ(viewer.calls, std::vector<std::string>{"text "});
}

TEST_F(ReportWriterTest, SaveAsCopiesTheListedFilesBesideThePage)
{
    output.ClearBeforeReport = false;
    // Three files in R and one in S. Their names differ, so none overwrites another when they are
    // copied into one folder.
    run("R", {byHour("Q", true)});
    run("S", {byHour("T", false)});
    ASSERT_EQ(output.FilesUsedLB.size(), 4u);
    QDir().mkdir(QString::fromStdString(dir.file("saved")));
    saveReportAs(output, dir.file("saved/copy.htm"));
    EXPECT_EQ(test::readFile(dir.file("saved/copy.htm")), pageFileBytes(output.ResultsTextBox));
    for (const std::string &f : output.FilesUsedLB.entries()) {
        const std::string name = f.substr(f.rfind('/') + 1);
        EXPECT_EQ(test::readFile(dir.file("saved/" + name)), test::readFile(f)) << name;
    }
}

TEST_F(ReportWriterTest, SaveAsIntoTheReportFolderLeavesTheFilesWhole)
{
    run("R", {byHour("Q", true)});
    std::vector<std::string> before;
    for (const std::string &f : output.FilesUsedLB.entries())
        before.push_back(test::readFile(f));
    // Each file's source and target are now the same. Opening the target for writing first would
    // empty the source before it was read.
    saveReportAs(output, dir.file("R/again.htm"));
    for (size_t i = 0; i < before.size(); ++i) {
        // Two empty files compare equal, so without this check the comparison below could pass on
        // files that never held anything.
        EXPECT_FALSE(before[i].empty());
        EXPECT_EQ(test::readFile(output.FilesUsedLB.entries()[i]), before[i]) << i;
    }
    // A copy onto itself, asked for directly, keeps the file whole as well.
    const std::string jpg = output.FilesUsedLB.entries()[0];
    CopyReportFile(jpg, jpg);
    EXPECT_EQ(test::readFile(jpg), before[0]);
}

// The page is written first, then the files are copied in list order. The missing second one ends
// the copying, so one.jpg arrives and three.jpg does not.
TEST_F(ReportWriterTest, SaveAsStopsAtAListedFileThatIsGone)
{
    output.ResultsTextBox = {"page"};
    test::writeFile(dir.file("one.jpg"), "1");
    test::writeFile(dir.file("three.jpg"), "3");
    output.FilesUsedLB.add(dir.file("one.jpg"));
    output.FilesUsedLB.add(dir.file("two.jpg"));
    output.FilesUsedLB.add(dir.file("three.jpg"));
    QDir().mkdir(QString::fromStdString(dir.file("to")));
    try {
        saveReportAs(output, dir.file("to/p.htm"));
        ADD_FAILURE() << "no error";
    } catch (const FileError &e) {
        EXPECT_NE(std::string(e.what()).find(dir.file("two.jpg")), std::string::npos) << e.what();
    }
    EXPECT_EQ(test::readFile(dir.file("to/p.htm")), "page\r\n");
    EXPECT_EQ(test::readFile(dir.file("to/one.jpg")), "1");
    EXPECT_FALSE(exists(dir.file("to/three.jpg")));
}

TEST_F(ReportWriterTest, SingleQueryStepsLinkBackToTheQueryPage)
{
    // A single-query run: no header, the template names the query's own page.
    auto copy = copies({byHour("Top 10 / day.x", true)});
    // Has to come before FinishQuery, which writes the linked page with this name in its link
    // back. Blanks, slash and dot each become an underscore, so " / " turns into three.
    resetLinkedGraphTemplate(output, "Top_10___day_x");
    InitializeQuery(*copy[0]);
    LogTable::Scanner scan = table.scan();
    while (scan.next()) {
        test::Rec rec;
        for (int i = 0; i < kFieldCount; ++i)
            rec.values[size_t(i)] = std::string(scan.field(i));
        DoQuery(*copy[0], rec, 0);
    }
    FinishQuery(output, *copy[0], dir.path());
    MakeHTML(output, dir.path(), "Top_10___day_x.htm");
    EXPECT_TRUE(test::readFile(dir.file("Top_10___day_xb.htm"))
                    .starts_with("<A HREF=\"Top_10___day_x.htm\">Go back to Report</A><P>\r\n"));
    EXPECT_EQ(test::readFile(dir.file("Top_10___day_x.htm")).find("<B>Query: Top 10 / day.x</B><P><P>\r\n"), 0u);
}

} // namespace
} // namespace vantrel
