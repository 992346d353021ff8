#pragma once
// The documentation window: one help page at a time in an HTML viewer, switched from its Sections menu,
// printed from its Print menu, and the web pages of the product and its maker from its web-links menu.
#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>

#include "shell/Docs.h"
#include "shell/Settings.h"

class QAction;
class QMenu;
class QMenuBar;
class QPrinter;
class QPushButton;

namespace vantrel {

class THtmlViewer;

class TDocsBox : public QMainWindow {
    Q_OBJECT
public:
    explicit TDocsBox(HelpPages pages, QWidget *parent = nullptr);

    // Creation handler: the saved bounds (when their Left is not 0), then the contents page when there
    // is one (nothing is reported when there is none).
    void FormCreate(const WindowBounds &saved);

    // Loads a help page into the viewer from its top; does not show the window. A page that cannot be
    // found or read raises "Can't locate file: <home>/help/<page>" and the viewer keeps its page.
    void OpenSection(const std::string &page);
    // Opens an address in the browser and reports a failure.
    void OpenWebPage(const std::string &url);
    void VisitCorvaleClick();
    // Prints the page shown (sheets 1 to 9999) on the default printer, without a dialog.
    void PrintCurrentSectionClick();
    // Prints the listed pages in order; stops at a page that cannot be found.
    void PrintAllSectionsClick();

    const HelpPages &helpPages() const { return pages_; }

    // ---- hooks the program and the tests set ----
    // Opens a web address with the desktop's default program; true on success (the shell-open helper).
    WebOpener shellOpen;
    // The printer to print on: by default one on the system's default printer; none when no printer is
    // installed.
    std::function<std::unique_ptr<QPrinter>()> makePrinter;

    THtmlViewer *HTMLViewer1;
    QWidget *Panel1;
    QPushButton *VisitCorvale;
    QMenuBar *MainMenu1;
    QMenu *SectionsMenu, *PrintMenu, *WebLinksMenu;
    QAction *PrintCurrentSection, *PrintAllSections;
    QAction *CorvaleHomePage, *CorvaleEmailListSignup, *VantrelHomePage;

private:
    // Prints the page shown on printer; false (after its message) when the printer failed.
    bool printShown(QPrinter &printer);

    HelpPages pages_;
};

// The main window's Help/Documentation button and the Help buttons of the dialogs: shows the window
// without waiting, with the page it holds, in front of the others.
void ShowDocsBox(TDocsBox &box);

// The printer on the system's default printer, none when no printer is installed.
std::unique_ptr<QPrinter> defaultPrinter();

} // namespace vantrel
