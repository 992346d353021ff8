/*
 * Runs real reports over a small log table in a temporary folder and checks how the viewer shows,
 * follows, saves, uploads and clears them. SetUp fills the table, byFile makes a query, and run
 * writes the page and images through writeReportRun into the ReportOutput that the window was
 * built on, which is how the window learns of a new page. The buttons then work from that shared
 * output: its last report file and its list of associated files. Dialogs, browser and upload are
 * replaced through the window's hooks, so the tests need no user.
 */
#include "analysis/ui/ResultsWindow.h"
#include "base/Clock.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include "analysis/HtmlPage.h"
#include "analysis/QueryObject.h"
#include "analysis/ReportWriter.h"
#include "analysis/StripSpaces.h"
#include "analysis/ui/HtmlViewer.h"
#include "base/Text.h"
#include "logs/LogTable.h"
#include "logs/Session.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

bool exists(const std::string &path) { return QFileInfo::exists(QString::fromStdString(path)); }

class ResultsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table needs a file on disk, which must be created before it can be opened.
        const std::string path = dir.file("log.dbf");
        ASSERT_TRUE(LogTable::create(path));
        table.openPath(path);
        // Two different files in three hits, so the break-down has a repeated value to count. The
        // name with "<b>" would turn into markup if the page writer did not escape it.
        for (const char *file : {"/a.htm", "/<b>.htm", "/a.htm"}) {
            Record r;
            r[fFile] = file;
            table.append(r);
        }
        table.flush();
    }

    // A query by file with a linked graph, which makes three files beside the page: an image, a
    // linked image and a linked page. The width is a parameter so that two runs can be told apart
    // by the size of their images, while the linked one stays 300 by 200.
    TQueryRecord byFile(int width) const
    {
        TQueryRecord r;
        r.Name = "Files";
        r.FirstBreakDown = "File";
        r.GraphType = 1;
        r.GraphWidth = width;
        r.GraphHeight = 120;
        r.LinkedGraph = 1;
        r.LinkedWidth = 300;
        r.LinkedHeight = 200;
        return r;
    }

    void run(const std::string &report, const TQueryRecord &query)
    {
        // writeReportRun takes pointers, so the copy has to live until the call has returned.
        TQueryObject copy(query);
        ReportRunSettings s;
        s.reportName = report;
        // Each report gets a folder of its own name, so "R" ends up as R/R.htm in the temporary
        // folder.
        s.outDir = dir.file(pathOfName(report));
        writeReportRun(output, table, {&copy}, s);
    }

    // The image the viewer's document holds for a name in the page.
    QImage shownImage(const QString &name)
    {
        const QVariant v = window.HTMLViewer1->document()->resource(QTextDocument::ImageResource, QUrl(name));
        // The document may hold the image decoded, as a pixmap or as the bytes of the file, so all
        // three forms are brought to a QImage. If nothing can be loaded the result is a null image
        // of size 0 by 0, and the size checks fail.
        if (v.typeId() == QMetaType::QImage)
            return v.value<QImage>();
        if (v.typeId() == QMetaType::QPixmap)
            return v.value<QPixmap>().toImage();
        QImage image;
        image.loadFromData(v.toByteArray());
        return image;
    }

    // Members are destroyed in reverse, so the clock and the folder declared first outlive the
    // table and the window, and the output outlives the window that was built on it.
    const FixedClock fixed{QDate(2026, 12, 24)};
    test::TempDir dir;
    LogTable table;
    ReportOutput output;
    Session session;
    TResultsWindow window{output, session};
    test::RecordedMessages messages;
};

TEST_F(ResultsWindowTest, DesignControlsAndCaptions)
{
    EXPECT_EQ(window.windowTitle(), "Report Viewer");
    EXPECT_EQ(window.size(), QSize(702, 374));
    EXPECT_EQ(window.Panel1->height(), 67);
    // The order is that on the panel from left to right, which the loop also checks.
    const std::vector<std::array<const char *, 3>> buttons{
        {"OpenInBrowserButton", "Open in Browser...", "Opens report in default web browser"},
        {"SaveAsButton", "Save as...", "Saves report file and associated files to directory you choose"},
        {"UploadViaFTPButton", "Upload via FTP...", "Uploads report and associated file to remote ftp directory"},
        {"ClearButton", "Clear", "Clears report window"}};
    int left = -1;
    for (const auto &[name, caption, hint] : buttons) {
        auto *b = window.findChild<QPushButton *>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text(), caption);
        EXPECT_EQ(b->toolTip(), hint);
        EXPECT_EQ(b->size(), QSize(115, 25));
        // Each button has to begin to the right of the one before. Starting at -1 lets the first
        // stand at 0.
        EXPECT_GT(b->x(), left) << name;
        left = b->x();
    }
    EXPECT_EQ(window.ClearBeforeReport->text(), "Clear Report Window Before Running Report or Query");
}

// The viewer is placed by its frame, as the main window is, at its design place and at saved bounds.
struct PlacementCase {
    const char *name;
    // Top comes before left: {40, 50, 600, 300} puts the frame at x 50, y 40. An empty value has
    // left 0 and so means the design place.
    WindowBounds saved;
    QPoint frameAt;
    QSize size;
};

class ViewerPlacementTest : public ResultsWindowTest, public testing::WithParamInterface<PlacementCase> {};

TEST_P(ViewerPlacementTest, FrameStandsWhereAsked)
{
    const PlacementCase &c = GetParam();
    window.FormCreate(c.saved, true);
    window.show();
    QApplication::processEvents();
    // For a top-level window both pos and frameGeometry include the frame, while size does not.
    // Checking them after the window is shown catches a placement that puts the inner area at the
    // asked point and the frame above and left of it.
    EXPECT_EQ(window.frameGeometry().topLeft(), c.frameAt);
    EXPECT_EQ(window.pos(), c.frameAt);
    EXPECT_EQ(window.size(), c.size);
    window.hide();
}

INSTANTIATE_TEST_SUITE_P(Viewer, ViewerPlacementTest,
                         testing::Values(PlacementCase{"Design", {}, QPoint(10, 9), QSize(702, 374)},
                                         PlacementCase{"Saved", {40, 50, 600, 300}, QPoint(50, 40), QSize(600, 300)}),
                         [](const testing::TestParamInfo<PlacementCase> &info) { return std::string(info.param.name); });

TEST_F(ResultsWindowTest, NarrowWindowKeepsEveryButtonWhole)
{
    // The saved width of 200 and the later 150 are both meant to be too small; the window has to
    // hold its minimum width against them.
    window.FormCreate({40, 50, 200, 300}, true);
    window.show();
    window.resize(150, 300);
    QApplication::processEvents();
    EXPECT_GE(window.width(), window.minimumWidth());
    const QRect panel = window.Panel1->rect();
    for (QWidget *w : std::initializer_list<QWidget *>{window.OpenInBrowserButton, window.SaveAsButton,
                                                         window.UploadViaFTPButton, window.ClearButton,
                                                         window.ClearBeforeReport}) {
        // geometry is in the coordinates of the parent, so it is compared with the panel's own
        // rectangle.
        EXPECT_TRUE(panel.contains(w->geometry())) << w->objectName().toStdString();
    }
    // Lying inside the panel is not enough for the check box, as one squeezed to fit would cut off
    // its caption.
    EXPECT_GE(window.ClearBeforeReport->width(), window.ClearBeforeReport->sizeHint().width());
    window.hide();
}

TEST_F(ResultsWindowTest, ReadOnlyPageShowsNoTextCursor)
{
    window.loadPageText("<p>Report</p>");
    window.show();
    // Keyboard focus goes only to a widget in the active window, so without this the later
    // setFocus could have no effect.
    QApplication::setActiveWindow(&window);
    window.ClearButton->setFocus();
    QApplication::processEvents();
    // Both focus checks are assertions that stop the test, because equal pictures prove nothing
    // unless the focus really moved between them.
    ASSERT_FALSE(window.HTMLViewer1->hasFocus());
    const QImage unfocused = window.HTMLViewer1->viewport()->grab().toImage();
    window.HTMLViewer1->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(window.HTMLViewer1->hasFocus());
    // A text cursor would show up as differing pixels.
    EXPECT_EQ(window.HTMLViewer1->viewport()->grab().toImage(), unfocused);
    window.hide();
}

TEST_F(ResultsWindowTest, SaveDialogOffersEveryFile)
{
    QStringList filters;
    window.chooseSaveFile = nullptr;
    TResultsWindow viewer(output, session);   // with its own save dialog
    // Runs inside the dialog's event loop and looks for it among the top-level widgets, since the
    // viewer does not hand it out. The filters are read first, then the dialog is rejected so that
    // SaveAsButtonClick can return.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible()) {
                filters = dialog->nameFilters();
                dialog->reject();
            }
    });
    viewer.SaveAsButtonClick();
    EXPECT_EQ(filters, (QStringList{"HTML Documents (*.htm)", "All Files (*)"}));
}

TEST_F(ResultsWindowTest, FormCreateAppliesSavedBoundsUnlessLeftIsZero)
{
    // Left is 0 here, so the saved values are ignored as a whole: neither the top of 100 nor the
    // size of 500 by 300 is applied.
    window.FormCreate({100, 0, 500, 300}, false);
    EXPECT_EQ(window.geometry().size(), QSize(702, 374));
    EXPECT_FALSE(window.ClearBeforeReport->isChecked());
    EXPECT_FALSE(output.ClearBeforeReport);
    window.FormCreate({40, 50, 500, 300}, true);
    EXPECT_EQ(window.geometry(), QRect(50, 40, 500, 300));
    EXPECT_TRUE(output.ClearBeforeReport);
    // Unchecking the box reaches the output at once, without a further call.
    window.ClearBeforeReport->setChecked(false);
    EXPECT_FALSE(output.ClearBeforeReport);
}

TEST_F(ResultsWindowTest, ShowsThePageWithItsImagesAndReadsRewrittenImagesAgain)
{
    run("R", byFile(200));
    // Nothing in the test showed the window; writing the report brought it up.
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.HTMLViewer1->currentFile(), QString::fromStdString(dir.file("R/R.htm")));
    const QString text = window.HTMLViewer1->toPlainText();
    EXPECT_TRUE(text.contains("Query: Files")) << text.toStdString();
    EXPECT_TRUE(text.contains("/<b>.htm")) << text.toStdString();  // the label's "<", shown as text
    EXPECT_EQ(shownImage("Files.jpg").size(), QSize(200, 120));

    // Every query title starts a line of its own, also after a linked graph's image.
    TQueryRecord second = byFile(200);
    second.Name = "Second";
    // Empties the text gathered by the first run, so that the count of two titles below covers
    // this run alone.
    output.ResultsTextBox.clear();
    TQueryObject a(byFile(200)), b(second);
    ReportRunSettings s;
    s.reportName = "R";
    s.outDir = dir.file("R");
    writeReportRun(output, table, {&a, &b}, s);
    int titles = 0;
    // A block is one paragraph of the document. A title placed behind an image in the same
    // paragraph would contain "Query:" without starting with it.
    for (QTextBlock block = window.HTMLViewer1->document()->begin(); block.isValid(); block = block.next())
        if (block.text().contains("Query:")) {
            EXPECT_TRUE(block.text().startsWith("Query:")) << block.text().toStdString();
            ++titles;
        }
    EXPECT_EQ(titles, 2);

    run("R", byFile(260));  // the same image name, rewritten
    // An image kept from the earlier run would still be 200 wide.
    EXPECT_EQ(shownImage("Files.jpg").size(), QSize(260, 120));
}

TEST_F(ResultsWindowTest, FollowsLinksToLocalPagesOnly)
{
    run("R", byFile(200));
    THtmlViewer &v = *window.HTMLViewer1;
    // Emitting the signal stands for a click on the link. The bare name is resolved against the
    // folder of the page now shown.
    emit v.anchorClicked(QUrl("Filesb.htm"));
    EXPECT_EQ(v.currentFile(), QString::fromStdString(dir.file("R/Filesb.htm")));
    EXPECT_EQ(shownImage("Filesb.jpg").size(), QSize(300, 200));
    emit v.anchorClicked(QUrl("R.htm"));
    EXPECT_EQ(v.currentFile(), QString::fromStdString(dir.file("R/R.htm")));
    // Foreign schemes, an existing file that is not a page and a page that does not exist all
    // leave the current page in place. The first link needs no server, as it must not be
    // requested.
    for (const char *link : {"http://127.0.0.1:9/x.htm", "javascript:alert(1)", "mailto:a@b", "Files.jpg",
                             "missing.htm"}) {
        emit v.anchorClicked(QUrl(QString::fromLatin1(link)));
        EXPECT_EQ(v.currentFile(), QString::fromStdString(dir.file("R/R.htm"))) << link;
    }
}

TEST_F(ResultsWindowTest, ClearDeletesTheListedFilesAndEmptiesTheViewer)
{
    run("R", byFile(200));
    // Copied before the click, because the files are still to be looked up by name after Clear has
    // run.
    const std::vector<std::string> files = output.FilesUsedLB.entries();
    ASSERT_EQ(files.size(), 3u);
    window.ClearButton->click();
    for (const std::string &f : files)
        EXPECT_FALSE(exists(f)) << f;
    // The report page is not among the three listed files, so Clear leaves it on disk.
    EXPECT_TRUE(exists(dir.file("R/R.htm")));
    EXPECT_TRUE(window.HTMLViewer1->toPlainText().isEmpty());
    EXPECT_TRUE(output.LastReportFile.empty());
    // Both buttons go by the last report file, now empty, and so find nothing to act on although
    // R.htm still exists.
    window.OpenInBrowserButton->click();
    window.UploadViaFTPButton->click();
    EXPECT_EQ(messages.texts, (std::vector<std::string>{"Could not open file", "There is nothing to upload."}));
}

TEST_F(ResultsWindowTest, SaveAsCopiesBesideTheChosenPageAndCancelWritesNothing)
{
    run("R", byFile(200));
    const QString target = QString::fromStdString(dir.file("saved/report.htm"));
    QDir().mkdir(QString::fromStdString(dir.file("saved")));
    // An empty name is how the chooser reports a cancelled dialog. The folder was made beforehand
    // so that its being empty says something.
    window.chooseSaveFile = [] { return QString(); };
    window.SaveAsButton->click();
    EXPECT_TRUE(QDir(QString::fromStdString(dir.file("saved"))).isEmpty());

    window.chooseSaveFile = [&] { return target; };
    window.SaveAsButton->click();
    EXPECT_EQ(test::readFile(dir.file("saved/report.htm")), test::readFile(dir.file("R/R.htm")));
    // Only the page takes the chosen name. The associated files keep theirs, since the links in
    // the page refer to them.
    for (const char *name : {"Files.jpg", "Filesb.jpg", "Filesb.htm"})
        EXPECT_EQ(test::readFile(dir.file(std::string("saved/") + name)),
                  test::readFile(dir.file(std::string("R/") + name)))
            << name;

    // Saved into the report's own folder: every listed file stays whole.
    const std::string image = test::readFile(dir.file("R/Files.jpg"));
    // Source and target are the same path for the listed files here. A copy that emptied its
    // target before reading would destroy them.
    window.chooseSaveFile = [&] { return QString::fromStdString(dir.file("R/copy.htm")); };
    window.SaveAsButton->click();
    EXPECT_EQ(test::readFile(dir.file("R/Files.jpg")), image);
    // Guards the comparison above, which two empty strings would also pass.
    EXPECT_FALSE(image.empty());
    EXPECT_TRUE(messages.errors.empty());

    // A listed file gone meanwhile: the copy fails with the file's name, shown as an error.
    std::remove(dir.file("R/Filesb.jpg").c_str());
    window.chooseSaveFile = [&] { return target; };
    window.SaveAsButton->click();
    ASSERT_EQ(messages.errors.size(), 1u);
    EXPECT_NE(messages.errors[0].find("Filesb.jpg"), std::string::npos);
}

TEST_F(ResultsWindowTest, OpenInBrowserAndUploadUseTheLastPage)
{
    run("R", byFile(200));
    std::vector<std::string> opened;
    // Captured by reference, so changing it between the clicks changes what the same hook answers.
    bool accept = true;
    window.shellOpen = [&](const std::string &p) {
        opened.push_back(p);
        return accept;
    };
    // A stand-in for the upload window that closes itself once it is up, modally.
    QDialog upload;
    int uploads = 0;
    QObject::connect(&upload, &QDialog::finished, [&] { ++uploads; });
    window.UploadSettingsWindow = &upload;
    // The timer fires once the upload window runs its own event loop. Without accept the click on
    // the upload button would not return.
    QTimer::singleShot(0, &upload, [&] {
        EXPECT_TRUE(upload.isModal());
        upload.accept();
    });
    window.OpenInBrowserButton->click();
    accept = false;
    window.OpenInBrowserButton->click();
    window.UploadViaFTPButton->click();
    // The path is noted before the answer is given, so the refused attempt counts as well; only
    // that one brings a message.
    EXPECT_EQ(opened, (std::vector<std::string>{dir.file("R/R.htm"), dir.file("R/R.htm")}));
    EXPECT_EQ(messages.texts, std::vector<std::string>{"Could not open web browser."});
    EXPECT_EQ(uploads, 1);
}

TEST_F(ResultsWindowTest, ShowReportViewerBringsItBack)
{
    window.hide();
    ShowReportViewWindowClick(window);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(ResultsWindowTest, PageTextIsReadOneCharacterAByte)
{
    // A trailing 0xE9 is a character, not an unfinished sequence; valid UTF-8 is two characters too.
    for (const auto &[bytes, shown] : std::vector<std::pair<std::string, QString>>{
             {"Caf\xE9", QStringLiteral("Caf\u00E9")},
             {"Caf\xC3\xA9", QStringLiteral("Caf\u00C3\u00A9")},
             {"\x80\xFF", QStringLiteral("\u0080\u00FF")}}) {
        // Text given directly and text read from a file take different ways in, so each sequence
        // goes through both. 0x80 has to become U+0080 and not the euro sign that code page 1252
        // has there.
        window.loadPageText(bytes);
        EXPECT_EQ(window.HTMLViewer1->toPlainText(), shown);
        const std::string file = dir.file("page.htm");
        // The closing tag directly after the bytes would suffer if a decoder took a final 0xE9 for
        // the start of a longer sequence.
        test::writeFile(file, "<B>" + bytes + "</B>");
        window.loadPageFile(file);
        EXPECT_EQ(window.HTMLViewer1->toPlainText(), shown);
    }
}

// Report and query names are stored 8-bit text: every byte 0x80-0xFF, and a backslash, makes a file
// whose name on disk is the name's text, through every writer, the viewer, Save as and Clear.
struct EightBitName {
    const char *name;
    std::string report;
    std::string query;
};

class EightBitNamesTest : public ResultsWindowTest, public testing::WithParamInterface<EightBitName> {
protected:
    // The file of a stored name in a folder.
    static std::string fileIn(const std::string &folder, const std::string &storedName)
    {
        // Only the stored name is converted, as the folder is already a path. A nested call
        // therefore converts each part exactly once.
        return folder + "/" + pathOfName(storedName);
    }
};

TEST_P(EightBitNamesTest, NamesAreFileNamesThroughEveryWriter)
{
    const std::string report = GetParam().report;
    TQueryRecord query = byFile(200);
    query.Name = GetParam().query;
    run(report, query);
    // The streamed part is evaluated only when the check fails, so front is not called on an empty
    // list.
    EXPECT_TRUE(messages.errors.empty()) << messages.errors.front();

    const std::string folder = fileIn(dir.path(), report);
    // The page keeps the report name with its blanks, while the files of a query use the stripped
    // form. Report "50% #1" gives "50% #1.htm", but query "What? 100%: #2" gives
    // "What?_100%:_#2.jpg".
    const std::string page = fileIn(folder, report + ".htm");
    // The extensions are added after stripping, because their dot would become an underscore too.
    const std::string base = StripSpaces(query.Name);
    EXPECT_EQ(output.LastReportFile, page);
    EXPECT_TRUE(exists(page)) << page;
    EXPECT_EQ(output.FilesUsedLB.entries(), (std::vector<std::string>{fileIn(folder, base + ".jpg"),
                                                                      fileIn(folder, base + "b.jpg"),
                                                                      fileIn(folder, base + "b.htm")}));
    for (const std::string &f : output.FilesUsedLB.entries())
        EXPECT_TRUE(QFileInfo(pathText(f)).isFile()) << f;

    // The viewer shows the page with its image, found through the page's own link.
    EXPECT_EQ(window.HTMLViewer1->currentFile(), pathText(page));
    EXPECT_TRUE(window.HTMLViewer1->toPlainText().contains(latin1("Query: " + query.Name)));
    // The image is looked up by the link text the page uses, not by the file name. In a link a
    // bare '#' would begin a fragment and '%' an escape, so such names differ from their links.
    EXPECT_EQ(shownImage(latin1(htmlLinkTarget(base + ".jpg"))).size(), QSize(200, 120));

    // Save as into a folder of an 8-bit name: the page and every listed file arrive.
    const std::string saved = fileIn(dir.path(), "saved\xE9");
    ASSERT_TRUE(QDir().mkdir(pathText(saved)));
    window.chooseSaveFile = [&] { return pathText(fileIn(saved, report + ".htm")); };
    window.SaveAsButton->click();
    EXPECT_TRUE(messages.errors.empty()) << messages.errors.front();
    EXPECT_EQ(test::readFile(fileIn(saved, report + ".htm")), test::readFile(page));
    for (const std::string &name : {base + ".jpg", base + "b.jpg", base + "b.htm"})
        EXPECT_EQ(test::readFile(fileIn(saved, name)), test::readFile(fileIn(folder, name))) << name;

    // Clear leaves nothing behind but the report page.
    window.ClearButton->click();
    // The whole folder is listed, so a file written under a wrongly converted name would show up
    // here even if it was missing from the list of used files.
    EXPECT_EQ(QDir(pathText(folder)).entryList(QDir::Files), QStringList{pathText(pathOfName(report + ".htm"))});
}

// A hex escape takes in each hex digit that follows it, so a new name must not put a digit or a
// letter from a to f straight after one. The third report begins with a valid UTF-8 pair and ends
// in a byte that is not, which shows up code that guesses the encoding.
const EightBitName kEightBitNames[] = {
    {"TrailingE9", "Caf\xE9", "Caf\xE9"},
    {"LowestAndHighest", "\x80 \xFF", "\x80x\xFF"},
    {"LooksLikeUtf8", "\xC3\xA9t\xE9", "Ann\xE9\xE9s"},
    {"Backslash", "a\\b", "Top\\Files"},
    {"LinkCharacters", "50% #1", "What? 100%: #2"},
};

INSTANTIATE_TEST_SUITE_P(Names, EightBitNamesTest, testing::ValuesIn(kEightBitNames),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace vantrel
