/*
 * Shows help pages one at a time in a viewer and prints them, either the page shown or the listed
 * ones in turn. The constructor builds the window and its menus, and FormCreate must follow to
 * apply the saved bounds and load the contents page. Menu entries, start-up and printing all
 * change the page through OpenSection, so printing all sections leaves the viewer on the last page
 * it opened. The web links go through shellOpen and the print jobs through makePrinter, both read
 * at the moment of use.
 */
#include "shell/ui/DocsBox.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include "analysis/ui/HtmlViewer.h"
#include "base/Guard.h"
#include "shell/ShellOpen.h"
#include "base/ui/WindowPlacement.h"

namespace vantrel {
namespace {

constexpr const char *kVisitHint = "Click here to learn more about Vantrel and our other products!";
constexpr int kFirstSheet = 1;
constexpr int kLastSheet = 9999;

// An object name from a caption: its letters and digits.
QString nameOf(const char *caption)
{
    // Spaces, dots and the & of a menu shortcut are dropped: "&First Steps..." becomes
    // "FirstSteps".
    QString name;
    for (QChar c : QString::fromLatin1(caption))
        if (c.isLetterOrNumber())
            name += c;
    return name;
}

} // namespace

std::unique_ptr<QPrinter> defaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // Callers take a null result as "no printer installed" and show kNoPrinterMessage.
    if (info.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

TDocsBox::TDocsBox(HelpPages pages, QWidget *parent) : QMainWindow(parent), pages_(std::move(pages))
{
    setObjectName(QStringLiteral("DocsBox"));
    setWindowTitle(QStringLiteral("Vantrel Documentation"));
    useProgramFont(this);
    resize(640, 480);

    auto *central = new QWidget(this);
    HTMLViewer1 = new THtmlViewer(central);
    HTMLViewer1->setObjectName(QStringLiteral("HTMLViewer1"));
    HTMLViewer1->setAccessibleName(QStringLiteral("Documentation page"));
    // Links inside a page are resolved by the same HelpPages object that OpenSection reads from.
    HTMLViewer1->pageLocator = [this](const QString &target) { return pages_.locateLink(target); };

    Panel1 = new QWidget(central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    VisitCorvale = new QPushButton(QStringLiteral("Visit Corvale Home Page..."), Panel1);
    VisitCorvale->setObjectName(QStringLiteral("VisitCorvale"));
    VisitCorvale->setToolTip(QString::fromLatin1(kVisitHint));
    VisitCorvale->setAutoDefault(false);
    auto *panel = new QHBoxLayout(Panel1);
    panel->setContentsMargins(8, 6, 8, 6);
    panel->addWidget(VisitCorvale);
    panel->addStretch(1);

    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(HTMLViewer1, 1);
    layout->addWidget(Panel1);
    setCentralWidget(central);

    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    SectionsMenu = MainMenu1->addMenu(QStringLiteral("&Sections"));
    SectionsMenu->setObjectName(QStringLiteral("SectionsMenu"));
    for (const SectionItem &item : kSectionsMenu) {
        // An entry without a caption stands for a separator; its page is not used.
        if (!item.caption) {
            SectionsMenu->addSeparator();
            continue;
        }
        QAction *action = SectionsMenu->addAction(QString::fromLatin1(item.caption));
        action->setObjectName(nameOf(item.caption));
        // The slot holds its own copy of the page name, so it does not depend on the loop's item.
        const std::string page = item.page;
        connect(action, &QAction::triggered, this, guardedSlot([this, page] { OpenSection(page); }));
    }

    PrintMenu = MainMenu1->addMenu(QStringLiteral("&Print"));
    PrintMenu->setObjectName(QStringLiteral("PrintMenu"));
    PrintCurrentSection = PrintMenu->addAction(QStringLiteral("Print Current Section"));
    PrintCurrentSection->setObjectName(QStringLiteral("PrintCurrentSection"));
    PrintCurrentSection->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    PrintAllSections = PrintMenu->addAction(QStringLiteral("Print All Sections"));
    PrintAllSections->setObjectName(QStringLiteral("PrintAllSections"));

    WebLinksMenu = MainMenu1->addMenu(QStringLiteral("&Corvale Web Site Links"));
    WebLinksMenu->setObjectName(QStringLiteral("WebLinksMenu"));
    CorvaleHomePage = WebLinksMenu->addAction(QStringLiteral("Corvale Home Page"));
    CorvaleHomePage->setObjectName(QStringLiteral("CorvaleHomePage"));
    CorvaleEmailListSignup = WebLinksMenu->addAction(QStringLiteral("Corvale Email List Signup"));
    CorvaleEmailListSignup->setObjectName(QStringLiteral("CorvaleEmailListSignup"));
    WebLinksMenu->addSeparator();
    VantrelHomePage = WebLinksMenu->addAction(QStringLiteral("Vantrel Home Page"));
    VantrelHomePage->setObjectName(QStringLiteral("VantrelHomePage"));

    connect(PrintCurrentSection, &QAction::triggered, this, guardedSlot([this] { PrintCurrentSectionClick(); }));
    connect(PrintAllSections, &QAction::triggered, this, guardedSlot([this] { PrintAllSectionsClick(); }));
    connect(CorvaleHomePage, &QAction::triggered, this, guardedSlot([this] { OpenWebPage(kCorvaleHomePage); }));
    connect(CorvaleEmailListSignup, &QAction::triggered, this,
            guardedSlot([this] { OpenWebPage(kCorvaleEmailSignup); }));
    connect(VantrelHomePage, &QAction::triggered, this, guardedSlot([this] { OpenWebPage(kVantrelHomePage); }));
    connect(VisitCorvale, &QPushButton::clicked, this, guardedSlot([this] { VisitCorvaleClick(); }));

    shellOpen = ShellOpen;
    // Both hooks are set at the end of construction and can be replaced afterwards. An empty
    // makePrinter is treated like a missing printer.
    makePrinter = defaultPrinter;
}

void TDocsBox::FormCreate(const WindowBounds &saved)
{
    // Left decides for the whole set: with Left 0 and Width 800 nothing is applied, and the window
    // keeps its 640 by 480.
    if (saved.Left != 0) {
        // Placed by its frame, as the main window is.
        move(saved.Left, saved.Top);
        resize(saved.Width, saved.Height);
    }
    // A missing contents page is passed over here without an exception; the catch below handles a
    // page that exists but fails to load.
    if (!pages_.locate(kContentsPage).isEmpty()) {
        try {
            OpenSection(kContentsPage);
        } catch (const std::exception &) {
            // A contents page that cannot be read leaves the viewer empty, as a missing one does.
        }
    }
}

void TDocsBox::OpenSection(const std::string &page)
{
    // The page is read in full before the viewer is touched, so a failing read leaves the old page
    // in place and the exception goes to the caller.
    const HelpPage shown = pages_.read(page);
    HTMLViewer1->showPage(shown.bytes, shown.path);
}

// The qualification is needed: inside the class the plain name finds this one-argument member,
// which hides the free function.
void TDocsBox::OpenWebPage(const std::string &url) { vantrel::OpenWebPage(shellOpen, url); }

void TDocsBox::VisitCorvaleClick() { VisitWebPage(shellOpen, kCorvaleAboutPage); }

bool TDocsBox::printShown(QPrinter &printer)
{
    // The range is an upper limit, and QTextDocument stops at its own last page: a document of 12
    // sheets prints 12.
    printer.setFromTo(kFirstSheet, kLastSheet);
    printer.setDocName(windowTitle());
    HTMLViewer1->document()->print(&printer);
    // print() returns nothing, so a failure can be seen only in the printer's state afterwards.
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
        showMessage("Printing failed: the printer reported an error.");
        return false;
    }
    return true;
}

void TDocsBox::PrintCurrentSectionClick()
{
    // Calling an empty std::function would throw, hence the test before the call.
    std::unique_ptr<QPrinter> printer = makePrinter ? makePrinter() : nullptr;
    if (!printer) {
        showMessage(kNoPrinterMessage);
        return;
    }
    // The result can be ignored, as printShown has already told the user and no further page
    // follows.
    printShown(*printer);
}

void TDocsBox::PrintAllSectionsClick()
{
    // Without a printer, one message and nothing else: the pages are not gone through one by one.
    std::unique_ptr<QPrinter> first = makePrinter ? makePrinter() : nullptr;
    if (!first) {
        showMessage(kNoPrinterMessage);
        return;
    }
    // Shared by the two callbacks below: the printing one sets it, and both then do nothing for
    // the remaining pages, so the user sees a single message.
    bool printerFailed = false;
    // After a printer failure nothing further is opened or printed.
    vantrel::PrintAllSections([&](const std::string &page) {
                                  if (!printerFailed)
                                      OpenSection(page);
                              },
                              [&] {
                                  if (printerFailed)
                                      return;
                                  // Each page is a print job of its own, as Print Current Section makes it.
                                  std::unique_ptr<QPrinter> printer = first ? std::move(first) : makePrinter();
                                  // The printer obtained before the walk serves the first page;
                                  // moving it out leaves first null, so later pages ask
                                  // makePrinter again. Three pages thus make three calls in all. A
                                  // null here means that the printer disappeared between two
                                  // pages.
                                  if (!printer) {
                                      showMessage(kNoPrinterMessage);
                                      printerFailed = true;
                                      return;
                                  }
                                  printerFailed = !printShown(*printer);
                              });
}

void ShowDocsBox(TDocsBox &box)
{
    // show() alone does not bring a window that is already open to the front, so it is also raised
    // and activated.
    box.show();
    box.raise();
    box.activateWindow();
}

} // namespace vantrel
