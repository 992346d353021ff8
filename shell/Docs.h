#pragma once
// The documentation's logic: where help pages are found, the pages the Sections menu and Print All
// Sections name, the web links of the documentation and About windows and what their failures say.
// The windows (shell/ui/DocsBox, shell/ui/AboutBox) bind it.
#include <QByteArray>
#include <QString>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace vantrel {

// ---- web pages of the product and its maker (set here and nowhere else; stored in no file) ----
inline constexpr const char *kCorvaleHomePage = "https://www.corvale.example/";
inline constexpr const char *kCorvaleAboutPage = "https://www.corvale.example/about/";
inline constexpr const char *kCorvaleEmailSignup = "https://www.corvale.example/mailing-list/";
inline constexpr const char *kVantrelHomePage = "https://www.vantrel.example/";

// ---- pages ----
inline constexpr const char *kContentsPage = "contents.htm";   // shown by the documentation at start
inline constexpr const char *kIntroPage = "intro.htm";         // shown by the About window at start

// One item of the Sections menu; a null caption is a separator.
struct SectionItem {
    const char *caption;
    const char *page;
};

// The Sections menu from top to bottom, the five pages about the maker's other products last.
extern const std::array<SectionItem, 17> kSectionsMenu;

// The pages Print All Sections prints, in order.
std::vector<std::string> printAllSectionsPages();

// ---- finding a page ----

// A help page as read: the file it came from and its bytes.
struct HelpPage {
    QString path;
    QByteArray bytes;
};

// The help folders: <home>/help, then the program's own help folder. Page names match file names
// without regard to letter case.
class HelpPages {
public:
    HelpPages() = default;
    HelpPages(std::string homeDir, std::string programHelpDir);

    // <home>/help (no trailing "/").
    std::string homeHelpDir() const;
    // The folders looked in, in order.
    std::vector<QString> folders() const;

    // The file of a page, empty when no folder holds it.
    QString locate(const std::string &page) const;
    // Reads a page. A page that no folder holds, or that cannot be read, raises FileError "Can't locate
    // file: " followed by its path under <home>/help.
    HelpPage read(const std::string &page) const;

    // The file a link inside a page leads to: the target named by its absolute path, matched without
    // regard to case in its folder; a page of a help folder that this folder does not hold is looked
    // for in the help folders. Empty when there is none.
    QString locateLink(const QString &target) const;

private:
    std::string homeDir_;
    std::string programHelpDir_;
};

// The file in folder whose name is name in any letter case (the exact name first); empty when none.
QString fileInFolderAnyCase(const QString &folder, const QString &name);

// The program's own help folder, beside its executable.
std::string programHelpDir();

// ---- web links ----

// Opens a web page in the browser; true on success (the shell-open helper).
using WebOpener = std::function<bool(const std::string &)>;

// The documentation's web-link menu items: on failure "Could not open web browser." and then "Go to ",
// the address and "directly in your browser".
void OpenWebPage(const WebOpener &open, const std::string &url);

// The two "Visit Corvale Home Page..." buttons: on failure "Could not open web browser." and then "Go to "
// and the address.
void VisitWebPage(const WebOpener &open, const std::string &url);

// ---- printing ----

// The message when there is no printer to print on.
inline constexpr const char *kNoPrinterMessage =
    "No printer is installed. Please add a printer in the system's printer settings and try again.";

// Print All Sections: for each page in order, open then print. A page that cannot be opened raises its
// failure there, and no page after it is printed.
void PrintAllSections(const std::function<void(const std::string &)> &openSection,
                      const std::function<void()> &printCurrentSection);

} // namespace vantrel
