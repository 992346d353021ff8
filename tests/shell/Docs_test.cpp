// Where help pages are found, the pages Print All Sections prints and where it stops, the help pages of
// the repository, and what the web links say when no browser starts.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "shell/Docs.h"
#include "shell/FakeOpener.h"
#include "shell/ShellOpen.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// A home folder and a program folder, each with a help folder holding the given pages.
class HelpFolders {
public:
    // Each list fills one help folder. An empty list makes the root folder without a help folder,
    // which is a case of its own in the lookup tests.
    HelpFolders(const std::vector<std::string> &homePages, const std::vector<std::string> &programPages)
    {
        fill(home(), homePages);
        fill(program(), programPages);
    }
    std::string home() const { return dir_.file("home"); }
    std::string program() const { return dir_.file("program"); }
    // The two arguments differ in kind: the home folder is passed as such and HelpPages adds /help
    // itself, while the program side is passed as the help folder.
    HelpPages pages() const { return HelpPages(home(), program() + "/help"); }

private:
    static void fill(const std::string &root, const std::vector<std::string> &pages)
    {
        fs::create_directories(root);
        if (pages.empty())
            return;
        fs::create_directories(root + "/help");
        for (const std::string &page : pages) {
            // A name ending in a slash makes a folder, so a test can put a folder where a page is
            // expected. Names must not be empty, as back() needs a character.
            if (page.back() == '/')
                fs::create_directories(root + "/help/" + page);
            else
                test::writeFile(root + "/help/" + page, "<p>" + root + "/" + page + "</p>");
        }
    }
    // The fixture owns both trees, so a HelpFolders object has to outlive any use of the paths it
    // hands out.
    test::TempDir dir_;
};

struct LookupCase {
    const char *name;
    std::vector<std::string> home, program;
    const char *page;
    const char *found;   // "home/<file>", "program/<file>", or "" when the page is missing
};

class HelpLookupTest : public testing::TestWithParam<LookupCase> {};

TEST_P(HelpLookupTest, FindsThePageOrNamesItsHomePath)
{
    const LookupCase &c = GetParam();
    HelpFolders folders(c.home, c.program);
    const HelpPages pages = folders.pages();
    const std::string found = c.found;
    if (!found.empty()) {
        // The part before the slash picks the root and the rest is the file: "program/Host.htm"
        // becomes the program folder plus "/help/Host.htm".
        const std::string root = found.substr(0, found.find('/'));
        const std::string expected = (root == "home" ? folders.home() : folders.program()) + "/help/" +
                                     found.substr(found.find('/') + 1);
        // The result carries the name as it is on disk, not as it was asked for: asking for
        // Contents.htm gives .../help/contents.htm.
        EXPECT_EQ(pages.locate(c.page).toStdString(), expected);
        const HelpPage page = pages.read(c.page);
        // Rebuilds the text that fill() wrote by cutting "/help/" out of the path; 6 is the length
        // of that piece. It relies on the temporary folder's own path not containing "/help/".
        EXPECT_EQ(page.bytes.toStdString(), "<p>" + expected.substr(0, expected.find("/help/")) + "/" +
                                                 expected.substr(expected.find("/help/") + 6) + "</p>");
        return;
    }
    EXPECT_TRUE(pages.locate(c.page).isEmpty());
    // A missing page is reported in two ways: locate() returns an empty path, while read() throws.
    // The message names the home path even though both folders were searched, with the page
    // spelled as requested.
    try {
        pages.read(c.page);
        // Reached only when read() returned normally; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "no failure";
    } catch (const FileError &e) {
        EXPECT_EQ(std::string(e.what()), "Can't locate file: " + folders.home() + "/help/" + c.page);
    }
}

// The order tested is home before program and, within a folder, the exact name before one in
// another case. The case with both Queries.htm and queries.htm needs a file system that tells them
// apart.
INSTANTIATE_TEST_SUITE_P(
    Pages, HelpLookupTest,
    testing::Values(LookupCase{"ExactNameAtHome", {"logs.htm"}, {}, "logs.htm", "home/logs.htm"},
                    LookupCase{"OtherCaseAtHome", {"contents.htm"}, {}, "Contents.htm", "home/contents.htm"},
                    LookupCase{"UpperCaseFile", {"QUERIES.HTM"}, {}, "queries.htm", "home/QUERIES.HTM"},
                    LookupCase{"ExactNameWinsOverOtherCase", {"Queries.htm", "queries.htm"}, {}, "queries.htm",
                               "home/queries.htm"},
                    LookupCase{"HomeBeforeProgram", {"host.htm"}, {"host.htm"}, "host.htm", "home/host.htm"},
                    LookupCase{"ProgramWhenHomeLacksIt", {"logs.htm"}, {"Host.htm"}, "host.htm",
                               "program/Host.htm"},
                    LookupCase{"ProgramWhenHomeHasNoHelpFolder", {}, {"contact.htm"}, "contact.htm",
                               "program/contact.htm"},
                    LookupCase{"FolderOfThatNameIsNoPage", {"reports.htm/"}, {}, "reports.htm", ""},
                    LookupCase{"MissingEverywhere", {"logs.htm"}, {"logs.htm"}, "reports.htm", ""},
                    LookupCase{"NoHelpFolderAnywhere", {}, {}, "contents.htm", ""}),
    [](const testing::TestParamInfo<LookupCase> &info) { return std::string(info.param.name); });

TEST(HelpLinkTest, LinksMatchWithoutCaseAndFallBackToTheOtherHelpFolder)
{
    // Each folder has one page the other lacks, and logs.htm is in both, so a link into the home
    // folder has to prefer the home copy.
    HelpFolders folders({"contents.htm", "logs.htm"}, {"host.htm", "logs.htm"});
    fs::create_directories(folders.home() + "/other");
    test::writeFile(folders.home() + "/other/Page.HTML", "x");
    const HelpPages pages = folders.pages();
    const QString home = QString::fromStdString(folders.home());
    const QString program = QString::fromStdString(folders.program());
    // A page beside the one shown, in another case.
    EXPECT_EQ(pages.locateLink(home + "/help/LOGS.htm"), home + "/help/logs.htm");
    // A page of the program's help folder that the home folder lacks, and the other way round.
    EXPECT_EQ(pages.locateLink(home + "/help/host.htm"), program + "/help/host.htm");
    EXPECT_EQ(pages.locateLink(program + "/help/Contents.htm"), home + "/help/contents.htm");
    // Outside the help folders only the folder named is looked in.
    EXPECT_EQ(pages.locateLink(home + "/other/page.html"), home + "/other/Page.HTML");
    // host.htm does exist in the program's help folder, but a link from an outside folder must not
    // fall back to it.
    EXPECT_TRUE(pages.locateLink(home + "/other/host.htm").isEmpty());
    EXPECT_TRUE(pages.locateLink(home + "/help/missing.htm").isEmpty());
}

TEST(PrintAllSectionsTest, PrintsTheListedPagesInOrder)
{
    // The spelling counts here, as the names are compared exactly; files on disk may differ in
    // case because the lookup ignores it.
    const std::vector<std::string> expected{"Contents.htm", "aboutCorvale.htm", "logs.htm",      "reports.htm",
                                            "queries.htm",  "host.htm",         "contact.htm",   "linkcheck.htm",
                                            "sitemap.htm",  "formmail.htm",     "pageproof.htm", "upwatch.htm"};
    EXPECT_EQ(printAllSectionsPages(), expected);
    std::vector<std::string> opened, printed;
    std::string shown;
    // The print callback is given no page, so it records the one opened last. Equal lists then
    // prove that each page is printed after its own opening and before the next.
    PrintAllSections([&](const std::string &page) { opened.push_back(shown = page); },
                     [&] { printed.push_back(shown); });
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(printed, expected);
}

TEST(PrintAllSectionsTest, StopsAtAPageThatCannotBeOpened)
{
    // reports.htm is fourth in the printing order and is left out, while queries.htm and host.htm,
    // which follow it, are present. A loop that skipped the gap would go on to print them.
    HelpFolders folders({"contents.htm", "aboutCorvale.htm", "logs.htm", "queries.htm", "host.htm"}, {});
    const HelpPages pages = folders.pages();
    std::vector<std::string> printed;
    std::string shown;
    try {
        // read() comes first in the comma expression, so when it throws, shown keeps the previous
        // page.
        PrintAllSections([&](const std::string &page) { pages.read(page), shown = page; },
                         [&] { printed.push_back(shown); });
        ADD_FAILURE() << "no failure";
    } catch (const FileError &e) {
        EXPECT_EQ(std::string(e.what()), "Can't locate file: " + folders.home() + "/help/reports.htm");
    }
    // The three pages before the gap stay printed; the page that failed is not printed, nor is any
    // after it.
    EXPECT_EQ(printed, (std::vector<std::string>{"Contents.htm", "aboutCorvale.htm", "logs.htm"}));
}

// ---- the pages of the repository ----

class RepositoryHelpTest : public testing::Test {
protected:
    // The repository is the home folder: its help folder is <home>/help.
    HelpPages pages{QDir::cleanPath(QString::fromStdString(test::fixturePath(".."))).toStdString(), ""};
    QStringList files() const
    {
        // Qt's name filters ignore case by default, so a page ending in .HTM is counted as well.
        return QDir(QString::fromStdString(pages.homeHelpDir())).entryList({"*.htm"}, QDir::Files, QDir::Name);
    }
};

TEST_F(RepositoryHelpTest, EveryPageTheProgramNamesIsThere)
{
    // Names may repeat in this list, since each is only looked up.
    std::vector<std::string> named{kContentsPage, kIntroPage, "Queries.htm"};
    // Menu items that open no page have a null page pointer, which must not reach the string
    // constructor.
    for (const SectionItem &item : kSectionsMenu)
        if (item.page)
            named.emplace_back(item.page);
    for (const std::string &page : printAllSectionsPages())
        named.push_back(page);
    for (const std::string &page : named)
        EXPECT_FALSE(pages.locate(page).isEmpty()) << page;
    // No page beyond those: the Sections menu's pages, the contents page and the introduction page.
    EXPECT_EQ(files().size(), 14);
}

TEST_F(RepositoryHelpTest, EveryLinkLeadsToAPageAndNoneLeavesTheComputer)
{
    // Captures what stands between the double quotes of an href or src, in any letter case and
    // with spaces allowed around the equals sign.
    static const QRegularExpression href(QStringLiteral("(?:href|src)\\s*=\\s*\"([^\"]*)\""),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString folder = QString::fromStdString(pages.homeHelpDir());
    for (const QString &name : files()) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        // Web addresses open from the menus; the viewer follows no link to one.
        EXPECT_FALSE(text.contains("http", Qt::CaseInsensitive)) << name.toStdString();
        // The whole text is searched, not just the links, so even a mention of a web address in a
        // sentence fails.
        EXPECT_FALSE(text.contains("www.", Qt::CaseInsensitive)) << name.toStdString();
        for (auto m = href.globalMatch(text); m.hasNext();) {
            const QString target = m.next().captured(1);
            // Cuts off the anchor: "logs.htm#top" gives "logs.htm". A link such as "#top" gives an
            // empty page name and is skipped, as it stays on the same page.
            const QString page = target.section('#', 0, 0);
            if (page.isEmpty())
                continue;
            // Goes through the viewer's own link lookup, so a link that differs from the file only
            // in case passes.
            EXPECT_FALSE(pages.locateLink(folder + "/" + page).isEmpty())
                << name.toStdString() << " links to " << target.toStdString();
        }
    }
}

// ---- web links ----

struct WebLinkCase {
    const char *name;
    bool visit;   // the Visit Corvale buttons, else the menu items
    // What the fake opener reports: 0 means the browser started, any other value used here means
    // it did not.
    int openerStatus;
    std::vector<std::string> messages;
};

class WebLinkTest : public testing::TestWithParam<WebLinkCase> {};

TEST_P(WebLinkTest, BrowserFailureIsReportedInTheCallersWords)
{
    const WebLinkCase &c = GetParam();
    test::RecordedMessages messages;
    // Stands in for the system's opener while it exists, so it is made before ShellOpen is used
    // and no real browser starts.
    test::FakeOpener opener(c.openerStatus);
    if (c.visit)
        VisitWebPage(ShellOpen, kCorvaleAboutPage);
    else
        OpenWebPage(ShellOpen, kVantrelHomePage);
    // The address is recorded even when the opening fails, so this holds for each case.
    EXPECT_EQ(opener.opened(), c.visit ? kCorvaleAboutPage : kVantrelHomePage);
    // Order and number both count: a failure gives two separate messages, the notice and then the
    // address, and a success gives none.
    EXPECT_EQ(messages.texts, c.messages);
    EXPECT_TRUE(messages.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Links, WebLinkTest,
    testing::Values(WebLinkCase{"MenuItemOpens", false, 0, {}},
                    WebLinkCase{"MenuItemFails",
                                false,
                                3,
                                {"Could not open web browser.",
                                 "Go to https://www.vantrel.example/directly in your browser"}},
                    WebLinkCase{"VisitButtonOpens", true, 0, {}},
                    WebLinkCase{"VisitButtonFails",
                                true,
                                1,
                                {"Could not open web browser.", "Go to https://www.corvale.example/about/"}}),
    [](const testing::TestParamInfo<WebLinkCase> &info) { return std::string(info.param.name); });

TEST(WebLinkTest, NoOpenerIsAFailure)
{
    test::RecordedMessages messages;
    // A default-made opener has nothing to call; that has to end in the same two messages as a
    // failed start, not in an exception.
    OpenWebPage(WebOpener(), kCorvaleEmailSignup);
    EXPECT_EQ(messages.texts, (std::vector<std::string>{"Could not open web browser.",
                                                        std::string("Go to ") + kCorvaleEmailSignup +
                                                            "directly in your browser"}));
}

} // namespace
} // namespace vantrel
