// The Report Viewer as part of the running program: created once in its place, shown by the main
// window's button, fed by the main window's one report output, and handing its page to the desktop and
// to the program's upload window, which read the same state.
#include <QCheckBox>
#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/QueryObject.h"
#include "base/Clock.h"
#include "analysis/ReportWriter.h"
#include "analysis/ui/HtmlViewer.h"
#include "analysis/ui/ResultsWindow.h"
#include "logs/ftp/FtpTestServer.h"
#include "logs/ui/ProgressWindow.h"
#include "logs/ui/UploadSettingsWindow.h"
#include "shell/FakeOpener.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Program.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

// Tests the viewer inside the full set of windows, so the links between viewer, main window and
// upload window are the ones the program itself makes.
class ReportViewerTest : public testing::Test {
protected:
    TForm1 &form() { return *windows.Form1; }
    TResultsWindow &viewer() { return *windows.ResultsWindow; }

    // Imports the small CLOG fixture into a new table and writes a report of one query over it, with an
    // inline and a linked graph, through the main window's output.
    void writeReport()
    {
        form().ImportCLOGFile(test::fixturePath("analysis/fixtures/query/small.clog"), dir.file("log.dbf"));
        ASSERT_TRUE(form().Table1.isOpen());
        ASSERT_EQ(form().Table1.recCount(), 9);
        const FixedClock fixed(QDate(1998, 3, 14));
        TQueryRecord r;
        r.Name = "Top Files";
        r.FirstBreakDown = "File";
        r.GraphType = 1;
        r.GraphWidth = 320;
        r.GraphHeight = 200;
        r.LinkedGraph = 1;
        r.LinkedWidth = 500;
        r.LinkedHeight = 300;
        // The run is given a pointer to this local query, which outlives the call.
        TQueryObject query(r);
        ReportRunSettings s;
        s.reportName = "Daily";
        s.outDir = dir.file("Daily");
        // The result is compared with 1 because the run holds one query.
        ASSERT_EQ(writeReportRun(form().Output, form().Table1, {&query}, s), 1u);
    }

    // Gets the picture the page shows under this name. The document may hold a resource as an
    // image, a pixmap or raw file bytes, so each form is handled; with no resource the bytes are
    // empty and the result is a null image, whose size matches no real graph.
    QImage shownImage(const QString &name)
    {
        const QVariant v = viewer().HTMLViewer1->document()->resource(QTextDocument::ImageResource, QUrl(name));
        if (v.typeId() == QMetaType::QImage)
            return v.value<QImage>();
        if (v.typeId() == QMetaType::QPixmap)
            return v.value<QPixmap>().toImage();
        QImage image;
        image.loadFromData(v.toByteArray());
        return image;
    }

    test::RecordedMessages messages;
    test::TempDir dir;
    // Declared last so that the windows are destroyed first, before the folder and the message
    // recorder.
    ProgramWindows windows;
};

TEST_F(ReportViewerTest, IsCreatedOnceHiddenAsTheViewerOfTheMainWindowsOutput)
{
    const std::vector<std::string> order = ProgramWindows::creationOrder();
    // Gives the position of a name, or order.size() when it is absent. That is why the viewer's
    // own position is checked against the size before it is compared with the others.
    const auto at = [&](const char *name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    ASSERT_LT(at("ResultsWindow"), std::ptrdiff_t(order.size()));
    EXPECT_GT(at("ResultsWindow"), at("ImportProgress"));
    EXPECT_LT(at("ResultsWindow"), at("TransferProgressWindow"));

    ASSERT_NE(windows.ResultsWindow, nullptr);
    EXPECT_FALSE(viewer().isVisible());
    EXPECT_EQ(viewer().windowTitle(), "Report Viewer");
    EXPECT_EQ(viewer().geometry(), QRect(10, 9, 702, 374));   // no saved bounds yet
    EXPECT_TRUE(viewer().ClearBeforeReport->isChecked());
    EXPECT_TRUE(form().Output.ClearBeforeReport);
    // The link is checked in both directions: the output points to this viewer, and the viewer
    // works on this very output.
    EXPECT_EQ(form().Output.viewer, windows.ResultsWindow);
    EXPECT_EQ(&viewer().output(), &form().Output);
    EXPECT_EQ(viewer().UploadSettingsWindow, windows.UploadSettingsWindow);
    // One state: the main window's names are the output's members.
    EXPECT_EQ(&form().LastReportFile, &form().Output.LastReportFile);
    // Addresses are compared, not values, since two separate copies could hold equal values.
    EXPECT_EQ(&form().FilesUsedLB, &form().Output.FilesUsedLB);
    EXPECT_EQ(form().Output.webAddress, kDefaultProductWebAddress);
    // The clear-before-run box is the output's choice.
    viewer().ClearBeforeReport->setChecked(false);
    EXPECT_FALSE(form().Output.ClearBeforeReport);
}

TEST_F(ReportViewerTest, ShowReportViewerBringsItBackWithItsPage)
{
    // No report is run here; the page text is put into the output and the viewer by hand, so the
    // test depends only on showing and hiding.
    form().Output.ResultsTextBox.push_back("<B>Kept</B>");
    form().Output.viewer->loadPageText("<B>Kept</B>");
    form().ShowReportViewWindow->click();
    EXPECT_TRUE(viewer().isVisible());
    viewer().close();   // its close box only hides it
    EXPECT_FALSE(viewer().isVisible());
    form().ShowReportViewWindow->click();
    EXPECT_TRUE(viewer().isVisible());
    // The plain text drops the bold tags, and finding it after the close shows that hiding kept
    // the page.
    EXPECT_EQ(viewer().HTMLViewer1->toPlainText(), "Kept");
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(messages.errors.empty());
}

TEST_F(ReportViewerTest, ProgressLabelOfARunIsTheProgressWindowsStatusLine)
{
    // Calls the output's callback directly, as a stand-alone check that the main window's output
    // is wired to the progress window.
    form().Output.progressLabel("Drawing Top Files graph...");
    EXPECT_EQ(windows.ProgressWindow->Label3->text(), "Drawing Top Files graph...");
}

TEST_F(ReportViewerTest, ReportOfAnImportedLogIsShownAndTheUploadSideSeesTheSameFiles)
{
    writeReport();
    const std::string out = dir.file("Daily") + "/";
    const std::string page = out + "Daily.htm";

    EXPECT_TRUE(viewer().isVisible());   // shown by the run
    EXPECT_EQ(form().LastReportFile, page);
    EXPECT_EQ(viewer().HTMLViewer1->currentFile().toStdString(), page);
    const QString shown = viewer().HTMLViewer1->toPlainText();
    EXPECT_TRUE(shown.contains("Report: Daily")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("9 requests analyzed.")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Query: Top Files")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("index.html")) << shown.toStdString();
    // The inline graph has the GraphWidth and GraphHeight set in writeReport; the linked one was
    // asked for at 500 by 300.
    EXPECT_EQ(shownImage("Top_Files.jpg").size(), QSize(320, 200));

    // The files besides the page, in the order they are listed: the inline graph, then the linked
    // graph and its own page, both with a b after the name. Top Files becomes Top_Files in all
    // three, and the report page is not in the list.
    const std::vector<std::string> files{out + "Top_Files.jpg", out + "Top_Filesb.jpg", out + "Top_Filesb.htm"};
    EXPECT_EQ(form().FilesUsedLB.entries(), files);
    // What the upload windows read of the main window.
    const UploadContext &context = form();
    EXPECT_EQ(context.lastReportFile(), page);
    EXPECT_EQ(context.filesUsed(), files);

    // The viewer's Clear empties the one state for every reader.
    viewer().ClearButton->click();
    // The context was taken before the Clear, so empty answers here mean it reads the live state
    // and not a snapshot.
    EXPECT_TRUE(context.lastReportFile().empty());
    EXPECT_TRUE(context.filesUsed().empty());
    // Clear also removes the graph from disk but leaves the report page there.
    EXPECT_FALSE(std::filesystem::exists(files[0]));
    EXPECT_TRUE(std::filesystem::exists(page));
    // With no last report the button answers with a message, so no modal window opens and the
    // click returns at once.
    viewer().UploadViaFTPButton->click();
    EXPECT_EQ(messages.texts, std::vector<std::string>{"There is nothing to upload."});
    EXPECT_TRUE(messages.errors.empty());
}

TEST_F(ReportViewerTest, UploadViaFtpSendsThePageAndItsFilesThroughTheProgramsUploadWindow)
{
    writeReport();
    const std::string out = dir.file("Daily") + "/";
    test::FtpTestServer server;
    TUploadSettingsWindow &upload = *windows.UploadSettingsWindow;
    upload.UploadFileServerEdit->setText(QString::fromStdString(server.host()));
    upload.UploadDirectoryEdit->setText("stats");
    upload.UploadUserNameEdit->setText("writer");
    upload.UploadPasswordEdit->setText("writer-pw");
    upload.UploadFileNameEdit->setText("index.htm");
    // The target folder is made on the server side before the upload starts.
    std::filesystem::create_directories(server.file("stats"));

    bool shownModally = false;
    // Must be queued before the button is clicked: the upload window is modal and holds that click
    // until it closes, so only its event loop can press Upload.
    QTimer::singleShot(0, &upload, [&] {
        shownModally = upload.isVisible() && upload.isModal();
        upload.Upload->click();
    });
    viewer().UploadViaFTPButton->click();

    EXPECT_TRUE(shownModally);
    EXPECT_FALSE(upload.isVisible());
    // The page arrives under the name typed in the window, index.htm, while the files it refers to
    // keep their own names so that its links still work.
    EXPECT_EQ(test::readFile(server.file("stats/index.htm")), test::readFile(out + "Daily.htm"));
    for (const char *name : {"Top_Files.jpg", "Top_Filesb.jpg", "Top_Filesb.htm"})
        EXPECT_EQ(test::readFile(server.file(std::string("stats/") + name)), test::readFile(out + name)) << name;
    EXPECT_TRUE(messages.texts.empty());
    // The text after << is evaluated only when the expectation fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(messages.errors.empty()) << messages.errors.front();
}

// One way the desktop's opener can end, and the exact messages the user must then see.
struct OpenCase {
    const char *name;
    int status;                    // the opener's exit status
    std::vector<std::string> shown;
};

// The fixture derives from plain testing::Test, so the parameter interface is added beside it to
// make TEST_P usable.
class OpenInBrowserTest : public ReportViewerTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(OpenInBrowserTest, HandsTheReportPageToTheDesktop)
{
    writeReport();
    // Put in place after the report is written and before the click, and it stays until the test
    // ends.
    test::FakeOpener opener(GetParam().status);
    viewer().OpenInBrowserButton->click();
    // The path must be handed over whatever the exit status; only the message differs.
    EXPECT_EQ(opener.opened(), form().LastReportFile);
    EXPECT_EQ(messages.texts, GetParam().shown);
    EXPECT_TRUE(messages.errors.empty());
}

// Status 0 expects no message, and status 4 expects the one about the browser. The names become
// parts of test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Opener, OpenInBrowserTest,
                         testing::Values(OpenCase{"Accepted", 0, {}},
                                         OpenCase{"Refused", 4, {"Could not open web browser."}}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace vantrel
