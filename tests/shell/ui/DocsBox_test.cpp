// The documentation and About windows as program start creates them in a home folder with real help
// pages: their pages, menus, printing to PDF files, web links through the shell-open helper with a
// stand-in opener, and the main window's two buttons.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/ui/HtmlViewer.h"
#include "shell/Docs.h"
#include "shell/FakeOpener.h"
#include "analysis/ui/QueryWindow.h"
#include "shell/ui/AboutBox.h"
#include "shell/ui/DocsBox.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Program.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// A page whose text names it, so that what is shown and printed tells which page it is.
std::string pageText(const std::string &name, int paragraphs = 1)
{
    std::string body;
    for (int i = 0; i < paragraphs; ++i)
        body += "<p>Section " + name + " line " + std::to_string(i) + "</p>\n";
    return "<html><body><h2>Page " + name + "</h2>\n" + body + "</body></html>\n";
}

// Output of a poppler tool on a file.
std::string run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    // A tool that is missing, exceeds 30 seconds or exits with an error yields a short text
    // instead of output. The text searches of the callers then fail in the test rather than
    // finding an empty result.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return "(" + program.toStdString() + " failed)";
    return p.readAllStandardOutput().toStdString();
}

int pdfPages(const std::string &path)
{
    const std::string info = run("pdfinfo", {QString::fromStdString(path)});
    const size_t at = info.find("Pages:");
    // The 6 skips the length of "Pages:", and stoi passes over the blanks that follow. When
    // pdfinfo fails, its replacement text has no such label and the result is -1, which no
    // expected page count equals.
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// The "-" makes pdftotext write to standard output, where run() collects it, instead of to a file
// beside the PDF.
std::string pdfText(const std::string &path) { return run("pdftotext", {QString::fromStdString(path), "-"}); }

// Order matters in the tests built on this fixture: help pages are written first, then start()
// creates the windows, then printToFiles() replaces the printer source of the documentation
// window. The accessors docs() and about() dereference the windows, so they are usable only after
// start().
class DocsWindowsTest : public testing::Test {
protected:
    // The help pages of a home folder: those not listed in missing, each naming itself.
    void writeHelp(const std::vector<std::string> &missing = {})
    {
        fs::create_directories(home.file("help"));
        std::vector<std::string> pages = printAllSectionsPages();
        // These two are added to the pages of the print list because the About window starts on
        // intro.htm and a menu item shows Introduction.htm.
        pages.insert(pages.end(), {"Introduction.htm", "intro.htm"});
        for (std::string page : pages) {
            // The name is compared before the change of case below, so a page is left out only
            // when missing spells it as the list does.
            if (std::find(missing.begin(), missing.end(), page) != missing.end())
                continue;
            if (page == "Contents.htm")
                page = "contents.htm";   // the file's name differs in case from the name asked for
            // The text is made from the name the file gets, so the first page calls itself "Page
            // contents.htm" although the list says "Contents.htm".
            test::writeFile(home.file("help/" + page), pageText(page));
        }
    }

    // Program start in the home folder.
    void start()
    {
        // The windows find their help pages through the current folder, so it has to change before
        // they are created. The old folder is kept for TearDown.
        previous_ = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(home.path()));
        windows.emplace();
    }
    void TearDown() override
    {
        // The windows go first, while the home folder is still current and the fixture members
        // captured by the printer source still exist. An empty previous_ means start() was not
        // called and there is no folder to restore.
        windows.reset();
        if (!previous_.isEmpty())
            QDir::setCurrent(previous_);
    }

    TDocsBox &docs() { return *windows->DocsBox; }
    TAboutBox &about() { return *windows->AboutBox; }
    // Gives the bare name of the file in the viewer, or an empty string when it holds no page.
    QString shown() { return QFileInfo(docs().HTMLViewer1->currentFile()).fileName(); }
    QString shownText() { return docs().HTMLViewer1->toPlainText(); }
    QAction *section(const char *caption)
    {
        // Matches the caption exactly and only among the menu's direct actions. A caption that is
        // not there is recorded as a test failure and gives null.
        for (QAction *a : docs().SectionsMenu->actions())
            if (a->text() == QString::fromLatin1(caption))
                return a;
        ADD_FAILURE() << caption;
        return nullptr;
    }

    // Prints go to PDF files print-1.pdf, print-2.pdf ... in the output folder.
    void printToFiles()
    {
        fs::create_directories(out.file("prints"));
        // Each call makes a new printer with the next file name, so the number of files tells how
        // many print jobs were started. Jobs are counted from 1 because the counter is raised
        // before the name is built.
        docs().makePrinter = [this] {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(QString::fromStdString(printFile(++jobs)));
            return printer;
        };
    }
    std::string printFile(int job) { return out.file("prints/print-" + std::to_string(job) + ".pdf"); }
    int printed() const
    {
        int n = 0;
        // The folder must exist, since iterating over a missing one throws; printToFiles() creates
        // it even when nothing is printed later.
        for (const auto &entry : fs::directory_iterator(out.file("prints")))
            n += entry.is_regular_file();
        return n;
    }

    test::RecordedMessages messages;
    test::TempDir home;
    test::TempDir out;
    // Optional, so that a test can fill the home folder before the windows are created and look
    // for their start pages.
    std::optional<ProgramWindows> windows;
    int jobs = 0;

private:
    QString previous_;
};

TEST_F(DocsWindowsTest, CreatedHiddenWithTheirStartPages)
{
    writeHelp();
    start();
    ASSERT_NE(windows->DocsBox, nullptr);
    ASSERT_NE(windows->AboutBox, nullptr);
    EXPECT_FALSE(docs().isVisible());
    EXPECT_FALSE(about().isVisible());
    EXPECT_EQ(docs().windowTitle(), "Vantrel Documentation");
    EXPECT_EQ(about().windowTitle(), "About Vantrel --- The Ultimate Web Stats Analyzer for Windows 95 & NT 4.0!");
    EXPECT_EQ(shown(), "contents.htm");
    EXPECT_TRUE(shownText().contains("Page contents.htm"));
    EXPECT_EQ(QFileInfo(about().HTMLViewer1->currentFile()).fileName(), "intro.htm");
    EXPECT_EQ(about().PageControl1->tabText(0), "About Vantrel!");
    EXPECT_EQ(docs().VisitCorvale->text(), "Visit Corvale Home Page...");
    EXPECT_EQ(about().VisitCorvale->text(), "Visit Corvale Home Page...");
    for (QPushButton *b : {docs().VisitCorvale, about().VisitCorvale})
        EXPECT_EQ(b->toolTip(), "Click here to learn more about Vantrel and our other products!");
    EXPECT_EQ(about().Button1->text(), "Go To Main Window");
    EXPECT_EQ(docs().PrintCurrentSection->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    // Creating the windows must not report anything to the user.
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(messages.errors.empty());
}

TEST_F(DocsWindowsTest, WithoutHelpPagesBothStartEmptyAndAboutStillCloses)
{
    // No writeHelp() here: the home folder has no help folder at all, and a missing start page is
    // silent, unlike a missing page picked from the menu.
    start();
    EXPECT_TRUE(docs().HTMLViewer1->currentFile().isEmpty());
    EXPECT_TRUE(docs().HTMLViewer1->toPlainText().isEmpty());
    EXPECT_TRUE(about().HTMLViewer1->toPlainText().isEmpty());
    bool wasShown = false;
    // The About window is modal and the click below does not return until it closes. The timer is
    // therefore set beforehand; it fires inside the window's own event loop, notes that the window
    // is up and closes it with its button.
    QTimer::singleShot(0, [&] {
        wasShown = about().isVisible() && about().isModal();
        about().Button1->click();
    });
    windows->Form1->About->click();
    EXPECT_TRUE(wasShown);
    EXPECT_FALSE(about().isVisible());
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(messages.errors.empty());
}

struct SectionCase {
    const char *caption;
    const char *file;
};

class SectionsMenuTest : public DocsWindowsTest, public testing::WithParamInterface<SectionCase> {};

TEST_P(SectionsMenuTest, EachItemShowsItsPage)
{
    writeHelp();
    start();
    // Moves away from the start page first. Otherwise the "Table of Contents" case would pass even
    // if its menu item did nothing, because contents.htm is already shown.
    docs().OpenSection("host.htm");
    section(GetParam().caption)->trigger();
    EXPECT_EQ(shown(), GetParam().file);
    EXPECT_TRUE(shownText().contains(QString("Page ") + GetParam().file, Qt::CaseInsensitive));
    EXPECT_TRUE(messages.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Items, SectionsMenuTest,
                         testing::Values(SectionCase{"Table of Contents", "contents.htm"},
                                         SectionCase{"About Vantrel", "Introduction.htm"},
                                         SectionCase{"About Corvale", "aboutCorvale.htm"},
                                         SectionCase{"Logs", "logs.htm"}, SectionCase{"Reports", "reports.htm"},
                                         SectionCase{"Queries", "queries.htm"},
                                         SectionCase{"Contact Information", "contact.htm"},
                                         SectionCase{"Corvale UpWatch", "upwatch.htm"}),
                         [](const testing::TestParamInfo<SectionCase> &info) {
                             // Test names may hold only letters, digits and underscores, so "Table
                             // of Contents" becomes "TableofContents". The cast is needed because
                             // isalnum is undefined for negative char values.
                             std::string name;
                             for (const char *c = info.param.caption; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

TEST_F(DocsWindowsTest, QueriesMenuAndTheQueryEditorsPageAreOnePage)
{
    writeHelp();
    start();
    section("Queries")->trigger();
    const QString fromMenu = docs().HTMLViewer1->currentFile();
    // Leaves the page in between, so the second opening has to find it again. The whole path is
    // compared, which shows that "Queries.htm" and the menu's item lead to the same file.
    docs().OpenSection("contents.htm");
    docs().OpenSection("Queries.htm");
    EXPECT_EQ(docs().HTMLViewer1->currentFile(), fromMenu);
}

TEST_F(DocsWindowsTest, MissingPageIsReportedAndTheViewerKeepsItsPage)
{
    writeHelp({"reports.htm"});
    start();
    section("Logs")->trigger();
    const QString before = shownText();
    section("Reports")->trigger();
    // The message carries the full path under the home folder, and comparing the whole list also
    // proves that it is reported only once.
    EXPECT_EQ(messages.errors, std::vector<std::string>{"Can't locate file: " + home.path() + "/help/reports.htm"});
    EXPECT_EQ(shown(), "logs.htm");
    EXPECT_EQ(shownText(), before);
}

TEST_F(DocsWindowsTest, LinksInsidePagesMatchWithoutCase)
{
    writeHelp();
    // Replaces the contents page that writeHelp() made, before start() loads it. The link is in
    // capitals while the file on disk is logs.htm.
    test::writeFile(home.file("help/contents.htm"),
                    "<html><body><a href=\"LOGS.HTM\">Logs</a> <a href=\"Nowhere.htm\">gone</a></body></html>");
    start();
    // Emitting the signal stands for a click on the link. A link to a page that does not exist is
    // ignored: the page stays and, as the last check shows, no error is reported.
    emit docs().HTMLViewer1->anchorClicked(QUrl("Nowhere.htm"));
    EXPECT_EQ(shown(), "contents.htm");
    emit docs().HTMLViewer1->anchorClicked(QUrl("LOGS.HTM"));
    EXPECT_EQ(shown(), "logs.htm");
    EXPECT_TRUE(messages.errors.empty());
}

TEST_F(DocsWindowsTest, AboutShowsNoImagesWhereTheDocumentationDoes)
{
    writeHelp();
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(QString::fromStdString(home.file("help/logo.png"))));
    const std::string page = "<html><body><p>Before <img src=\"logo.png\" width=\"40\" height=\"20\"> after</p></body></html>";
    test::writeFile(home.file("help/intro.htm"), page);
    // Both windows get the same page, so a difference in the image count can come only from the
    // viewers.
    test::writeFile(home.file("help/contents.htm"), page);
    start();
    auto images = [](QTextDocument *doc) {
        int n = 0;
        // An image in a text document is a fragment whose character format is an image format, so
        // counting those over all blocks gives the number of images the viewer kept.
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                n += it.fragment().charFormat().isImageFormat();
        return n;
    };
    EXPECT_EQ(images(docs().HTMLViewer1->document()), 1);
    EXPECT_EQ(images(about().HTMLViewer1->document()), 0);
    // Only the image is dropped; the text on both sides of it stays.
    EXPECT_TRUE(about().HTMLViewer1->toPlainText().contains("Before"));
    EXPECT_TRUE(about().HTMLViewer1->toPlainText().contains("after"));
}

struct BoundsCase {
    const char *name;
    WindowBounds saved;
    bool applied;
};

class DocsBoundsTest : public testing::TestWithParam<BoundsCase> {};

TEST_P(DocsBoundsTest, SavedBoundsApplyOnlyWithALeft)
{
    test::RecordedMessages messages;
    // A folder that does not exist leaves the window without pages; only its geometry matters
    // here, so the rest of the program is not created.
    TDocsBox box(HelpPages("/nonexistent", ""));
    // Taken before FormCreate, which may move the window, to have the designed bounds to compare
    // with.
    const QRect designed = box.geometry();
    box.FormCreate(GetParam().saved);
    const WindowBounds &s = GetParam().saved;
    if (GetParam().applied) {
        EXPECT_EQ(box.pos(), QPoint(s.Left, s.Top));
        EXPECT_EQ(box.size(), QSize(s.Width, s.Height));
    } else {
        EXPECT_EQ(box.geometry(), designed);
    }
}

// The bounds start with Top and then Left. {40, 0, 500, 300} has a Left of 0 and is ignored as a
// whole, though the other three are set; {0, 7, 420, 310} has a Top of 0 and still applies,
// putting the window at x 7, y 0.
INSTANTIATE_TEST_SUITE_P(Bounds, DocsBoundsTest,
                         testing::Values(BoundsCase{"NothingSaved", {0, 0, 0, 0}, false},
                                         BoundsCase{"LeftZeroIgnoresTheRest", {40, 0, 500, 300}, false},
                                         BoundsCase{"Saved", {40, 120, 500, 300}, true},
                                         BoundsCase{"SavedAtTheTop", {0, 7, 420, 310}, true}),
                         [](const testing::TestParamInfo<BoundsCase> &info) { return std::string(info.param.name); });

TEST_F(DocsWindowsTest, DocsButtonShowsThePageItHoldsAndRaisesIt)
{
    writeHelp();
    start();
    // Chosen while the window is hidden: showing it must keep this page and not go back to the
    // contents.
    docs().OpenSection("host.htm");
    windows->Form1->DocsButton->click();
    EXPECT_TRUE(docs().isVisible());
    EXPECT_EQ(shown(), "host.htm");
    docs().hide();
    windows->Form1->DocsButton->click();
    EXPECT_TRUE(docs().isVisible());
    EXPECT_EQ(shown(), "host.htm");
    windows->Form1->DocsButton->click();   // already visible: stays, comes to the front
    EXPECT_TRUE(docs().isVisible());
    docs().hide();
}

// ---- printing ----

TEST_F(DocsWindowsTest, PrintCurrentSectionPrintsTheWholePage)
{
    writeHelp();
    // With 150 paragraphs the page needs more than two sheets, so a print of only the visible part
    // would fail the checks on the page count and the last line.
    test::writeFile(home.file("help/logs.htm"), pageText("logs.htm", 150));
    start();
    printToFiles();
    section("Logs")->trigger();
    docs().PrintCurrentSection->trigger();
    // Stops the test here if the count is wrong, since the checks below read the file of the first
    // job.
    ASSERT_EQ(printed(), 1);
    EXPECT_GT(pdfPages(printFile(1)), 2);
    const std::string text = pdfText(printFile(1));
    EXPECT_NE(text.find("Page logs.htm"), std::string::npos);
    EXPECT_NE(text.find("Section logs.htm line 149"), std::string::npos);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(messages.errors.empty());
}

TEST_F(DocsWindowsTest, PrintAllSectionsPrintsEveryListedPageInOrder)
{
    writeHelp();
    start();
    printToFiles();
    section("About Vantrel")->trigger();
    docs().PrintAllSections->trigger();
    const std::vector<std::string> pages = printAllSectionsPages();
    ASSERT_EQ(printed(), int(pages.size()));
    for (size_t i = 0; i < pages.size(); ++i) {
        // Every listed page is a print job of its own, and page i of the list is in file i + 1.
        // The short test pages fit on one sheet each.
        EXPECT_EQ(pdfPages(printFile(int(i) + 1)), 1) << pages[i];
        std::string expected = "Page " + pages[i];
        // The contents page is the exception because its text follows the name on disk, in lower
        // case.
        EXPECT_NE(pdfText(printFile(int(i) + 1)).find(pages[i] == "Contents.htm" ? "Page contents.htm" : expected),
                  std::string::npos)
            << pages[i];
    }
    // Printing goes through the viewer, so the last page of the list is left on show.
    EXPECT_EQ(shown(), "upwatch.htm");
    EXPECT_TRUE(messages.errors.empty());
}

TEST_F(DocsWindowsTest, PrintAllSectionsStopsAtAMissingPage)
{
    writeHelp({"reports.htm"});
    start();
    printToFiles();
    docs().PrintAllSections->trigger();
    // reports.htm is the fourth page of the list. The three before it are already printed when it
    // turns out to be missing, and nothing after it is.
    ASSERT_EQ(printed(), 3);
    EXPECT_NE(pdfText(printFile(1)).find("Page contents.htm"), std::string::npos);
    EXPECT_NE(pdfText(printFile(2)).find("Page aboutCorvale.htm"), std::string::npos);
    EXPECT_NE(pdfText(printFile(3)).find("Page logs.htm"), std::string::npos);
    EXPECT_EQ(messages.errors, std::vector<std::string>{"Can't locate file: " + home.path() + "/help/reports.htm"});
    // The viewer still holds the last page that could be opened.
    EXPECT_EQ(shown(), "logs.htm");
}

TEST_F(DocsWindowsTest, WithoutAPrinterOneMessageAndNothingElse)
{
    writeHelp();
    start();
    // A null printer is how the source says that there is none.
    docs().makePrinter = [] { return std::unique_ptr<QPrinter>(); };
    section("Logs")->trigger();
    docs().PrintCurrentSection->trigger();
    EXPECT_EQ(messages.texts, std::vector<std::string>{kNoPrinterMessage});
    // Messages accumulate over the test, so the list is emptied to check that the second command
    // also gives exactly one.
    messages.texts.clear();
    docs().PrintAllSections->trigger();
    EXPECT_EQ(messages.texts, std::vector<std::string>{kNoPrinterMessage});
    // Printing all sections without a printer must give up before opening the first page, or the
    // viewer would no longer show the logs.
    EXPECT_EQ(shown(), "logs.htm");
    EXPECT_TRUE(messages.errors.empty());
}

TEST_F(DocsWindowsTest, TheSystemsPrintersAreAskedForTheDefaultOne)
{
    // The real printer source is used in this test, so with a default printer installed the
    // command below would print on paper.
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "a printer is installed: nothing is printed on it from a test";
    writeHelp();
    start();
    EXPECT_EQ(defaultPrinter(), nullptr);
    docs().PrintCurrentSection->trigger();
    EXPECT_EQ(messages.texts, std::vector<std::string>{kNoPrinterMessage});
}

// ---- web links ----

struct LinkCase {
    const char *name;
    const char *control;   // a menu item of the documentation, or "DocsBox/VisitCorvale", "AboutBox/VisitCorvale"
    const char *address;
    int openerStatus;
    // The exact messages in order; empty when the address opens.
    std::vector<std::string> messages;
};

class WebLinksTest : public DocsWindowsTest, public testing::WithParamInterface<LinkCase> {};

TEST_P(WebLinksTest, OpensTheAddressOrSaysWhereToGo)
{
    const LinkCase &c = GetParam();
    start();
    test::FakeOpener opener(c.openerStatus);
    const std::string control = c.control;
    if (control == "DocsBox/VisitCorvale")
        docs().VisitCorvale->click();
    else if (control == "AboutBox/VisitCorvale")
        about().VisitCorvale->click();
    else
        docs().findChild<QAction *>(QString::fromStdString(control))->trigger();
    // The address is handed over in the failing cases too; only the messages differ.
    EXPECT_EQ(opener.opened(), c.address);
    EXPECT_EQ(messages.texts, c.messages);
    EXPECT_TRUE(messages.errors.empty());
}

std::vector<std::string> menuFailure(const char *address)
{
    return {"Could not open web browser.", std::string("Go to ") + address + "directly in your browser"};
}
// The buttons word the second message differently from the menu items, so each has its own helper.
std::vector<std::string> buttonFailure(const char *address)
{
    return {"Could not open web browser.", std::string("Go to ") + address};
}

// The two buttons share a caption but not a target: the one in the documentation window opens the
// about page, the one in the About window the home page.
INSTANTIATE_TEST_SUITE_P(
    Links, WebLinksTest,
    testing::Values(LinkCase{"CorvaleHomePage", "CorvaleHomePage", kCorvaleHomePage, 0, {}},
                    LinkCase{"CorvaleHomePageFails", "CorvaleHomePage", kCorvaleHomePage, 1, menuFailure(kCorvaleHomePage)},
                    LinkCase{"EmailSignupFails", "CorvaleEmailListSignup", kCorvaleEmailSignup, 4,
                             menuFailure(kCorvaleEmailSignup)},
                    LinkCase{"VantrelHomePage", "VantrelHomePage", kVantrelHomePage, 0, {}},
                    LinkCase{"VantrelHomePageFails", "VantrelHomePage", kVantrelHomePage, 2, menuFailure(kVantrelHomePage)},
                    LinkCase{"DocsVisitCorvale", "DocsBox/VisitCorvale", kCorvaleAboutPage, 0, {}},
                    LinkCase{"DocsVisitCorvaleFails", "DocsBox/VisitCorvale", kCorvaleAboutPage, 1,
                             buttonFailure(kCorvaleAboutPage)},
                    LinkCase{"AboutVisitCorvale", "AboutBox/VisitCorvale", kCorvaleHomePage, 0, {}},
                    LinkCase{"AboutVisitCorvaleFails", "AboutBox/VisitCorvale", kCorvaleHomePage, 1,
                             buttonFailure(kCorvaleHomePage)}),
    [](const testing::TestParamInfo<LinkCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace vantrel

namespace vantrel {
namespace {

TEST_F(DocsWindowsTest, ButtonsShowTheirCaptionsWhole)
{
    writeHelp();
    start();
    docs().show();
    about().show();
    // The layout settles only once the windows are shown and their events handled; widths read
    // earlier could be those of the design.
    QApplication::processEvents();
    // The 8 pixels beyond the text leave room for the button's frame, so a caption that just fits
    // is not enough.
    for (QPushButton *b : {docs().VisitCorvale, about().VisitCorvale, about().Button1})
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 8) << b->objectName().toStdString();
    EXPECT_GE(about().PageControl1->tabBar()->tabRect(0).width(),
              about().PageControl1->tabBar()->fontMetrics().horizontalAdvance("About Vantrel!"));
    about().hide();
    docs().hide();
}

} // namespace
} // namespace vantrel

namespace vantrel {
namespace {

TEST_F(DocsWindowsTest, QueryEditorsHelpButtonShowsItsPageOrNothing)
{
    writeHelp();
    start();
    ASSERT_NE(windows->QueryWindow, nullptr);
    // Puts another page on show, so that the button has to change it.
    docs().OpenSection("host.htm");
    windows->QueryWindow->DocsButton->click();
    EXPECT_TRUE(docs().isVisible());
    EXPECT_EQ(shown(), "queries.htm");
    // Hidden again so that the visibility check at the end shows whether the failed request
    // brought the window up.
    docs().hide();

    // Without the page: the failure is shown, and the documentation window neither changes nor comes up.
    fs::remove(home.file("help/queries.htm"));
    // The file is removed while the program runs, so the page has to be looked up at each request
    // and not remembered from the first one.
    docs().OpenSection("host.htm");
    windows->QueryWindow->DocsButton->click();
    // The path in the message has the spelling that was asked for, "Queries.htm", not that of the
    // removed file.
    EXPECT_EQ(messages.errors, std::vector<std::string>{"Can't locate file: " + home.path() + "/help/Queries.htm"});
    EXPECT_FALSE(docs().isVisible());
    EXPECT_EQ(shown(), "host.htm");
}

} // namespace
} // namespace vantrel
