#include "shell/ui/Program.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QMetaObject>
#include <malloc.h>

#include <iterator>
#include <utility>

#include "analysis/ui/FilterWindowSetup.h"
#include "analysis/ui/QueryWindow.h"
#include "analysis/ui/ResultsWindow.h"
#include "logs/ui/ImportProgress.h"
#include "logs/ui/LogFileSetupWindow.h"
#include "logs/ui/ProgressWindow.h"
#include "logs/ui/TransferProgressWindow.h"
#include "logs/ui/UploadSettingsWindow.h"
#include "base/Guard.h"
#include "base/Text.h"
#include "shell/Docs.h"
#include "shell/ShellOpen.h"
#include "shell/ui/AboutBox.h"
#include "shell/ui/DocsBox.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/MessageBoxSink.h"

namespace vantrel {

namespace {

// The report pass counts on several threads, each into grids of its own. glibc gives every thread that
// allocates an arena of its own, which keeps what it freed; a few shared arenas keep the program's peak
// memory some tens of MiB lower at no measurable cost to the pass. Set before any thread starts.
int &withFewArenas(int &argc)
{
    mallopt(M_ARENA_MAX, 4);
    return argc;
}

} // namespace

VantrelApplication::VantrelApplication(int &argc, char **argv) : QApplication(withFewArenas(argc), argv) {}

bool VantrelApplication::notify(QObject *receiver, QEvent *event)
{
    bool result = false;
    guarded([&] { result = QApplication::notify(receiver, event); });
    return result;
}

// One window of the creation list: its instance name, how it is created, and how it is removed.
struct ProgramWindows::Step {
    const char *instance;
    void (*create)(ProgramWindows &);
    void (*destroy)(ProgramWindows &);
};

namespace {

// The Help buttons of the dialogs: the page into the documentation window, then the window shown without
// waiting. A page that cannot be found raises its error and shows nothing.
void showHelpPage(ProgramWindows &w, const std::string &page)
{
    if (!w.DocsBox)
        return;
    w.DocsBox->OpenSection(page);
    ShowDocsBox(*w.DocsBox);
}

// The Log File Setup dialog's report list after a change of the report names: the same change at the
// same index, and the report chosen there stays chosen with its entry (none when its entry goes).
void followReportNames(TLogFileSetupWindow &dialog, LogListPage &page, const ReportNameChange &change)
{
    int chosen = dialog.AutoRunReportName->currentIndex();
    using Kind = ReportNameChange::Kind;
    switch (change.kind) {
    case Kind::Added:
    case Kind::Renamed: break;
    case Kind::Removed:
        chosen = chosen == change.index ? -1 : chosen > change.index ? chosen - 1 : chosen;
        break;
    case Kind::Moved:
        if (chosen == change.index)
            chosen = change.to;
        else if (chosen >= 0) {
            // Out at index, in at to.
            if (chosen > change.index)
                --chosen;
            if (chosen >= change.to)
                ++chosen;
        }
        break;
    case Kind::Reset: chosen = -1; break;
    }
    applyReportNameChange(page.reportNames, change);
    dialog.AutoRunReportName->clear();
    for (const std::string &name : page.reportNames)
        dialog.AutoRunReportName->addItem(latin1(name));
    dialog.AutoRunReportName->setCurrentIndex(chosen);
}

// The windows in the order program start creates them. A window that joins the program adds its line
// here, at its place in the order.
const ProgramWindows::Step kCreationOrder[] = {
    {"Form1",
     [](ProgramWindows &w) {
         w.Form1 = new TForm1;
         w.Form1->FormCreate();
     },
     [](ProgramWindows &w) { delete std::exchange(w.Form1, nullptr); }},
    {"AboutBox",
     [](ProgramWindows &w) {
         w.Form1->AboutBox = w.AboutBox = new TAboutBox(HelpPages(w.Form1->HomeDir, programHelpDir()));
         w.AboutBox->FormCreate();
     },
     [](ProgramWindows &w) { delete std::exchange(w.AboutBox, nullptr); }},
    {"DocsBox",
     [](ProgramWindows &w) {
         w.Form1->DocsBox = w.DocsBox = new TDocsBox(HelpPages(w.Form1->HomeDir, programHelpDir()));
         w.DocsBox->FormCreate(w.Form1->DocsBounds);
     },
     [](ProgramWindows &w) { delete std::exchange(w.DocsBox, nullptr); }},
    {"ProgressWindow",
     [](ProgramWindows &w) { w.Form1->ProgressWindow = w.ProgressWindow = new TProgressWindow(w.Form1->session()); },
     [](ProgramWindows &w) { delete std::exchange(w.ProgressWindow, nullptr); }},
    {"ImportProgress",
     [](ProgramWindows &w) { w.Form1->ImportProgress = w.ImportProgress = new TImportProgress(w.Form1->session()); },
     [](ProgramWindows &w) { delete std::exchange(w.ImportProgress, nullptr); }},
    {"QueryWindow",
     [](ProgramWindows &w) {
         // Modal to the main window; New, Edit and the double-click of "All Queries:" show it.
         w.QueryWindow = new TQueryWindow(w.Form1->AllQueries.definitions(), w.Form1->SkipQueryNameCheck, w.Form1);
         w.Form1->AllQueries.editor = w.QueryWindow;
         // Its Help button: the page first (a page that cannot be found ends the handler there), then
         // the documentation window, without waiting.
         w.QueryWindow->openHelp = [&w](const std::string &page) { showHelpPage(w, page); };
     },
     [](ProgramWindows &w) {
         if (w.Form1)
             w.Form1->AllQueries.editor = nullptr;
         delete std::exchange(w.QueryWindow, nullptr);
     }},
    {"ResultsWindow",
     [](ProgramWindows &w) {
         w.Form1->ResultsWindow = w.ResultsWindow = new TResultsWindow(w.Form1->Output, w.Form1->session());
         w.ResultsWindow->shellOpen = ShellOpen;
         w.ResultsWindow->FormCreate(w.Form1->ResultsBounds, w.Form1->SavedClearBeforeReport);
     },
     [](ProgramWindows &w) { delete std::exchange(w.ResultsWindow, nullptr); }},
    {"LogFileSetupWindow",
     [](ProgramWindows &w) {
         // Modal to the main window; it offers the report names the main window's start-up has loaded,
         // and follows every later change of them.
         LogListPage &page = w.Form1->LogFiles().page();
         page.reportNames = w.Form1->Reports.names();
         w.Form1->LogFileSetupWindow = w.LogFileSetupWindow = new TLogFileSetupWindow(page, w.Form1);
         w.Form1->Reports.nameChanged.push_back([&w](const ReportNameChange &change) {
             if (w.LogFileSetupWindow)
                 followReportNames(*w.LogFileSetupWindow, w.Form1->LogFiles().page(), change);
         });
         // A page the documentation window cannot find shows its error; the dialog stays open as it was.
         w.LogFileSetupWindow->onHelp = [&w] { guarded([&] { showHelpPage(w, "logs.htm"); }); };
     },
     [](ProgramWindows &w) { delete std::exchange(w.LogFileSetupWindow, nullptr); }},
    {"TransferProgressWindow",
     [](ProgramWindows &w) {
         w.Form1->TransferStatus = w.TransferProgressWindow = new TTransferProgressWindow(*w.Form1);
     },
     [](ProgramWindows &w) {
         if (w.Form1)
             w.Form1->TransferStatus = nullptr;
         delete std::exchange(w.TransferProgressWindow, nullptr);
     }},
    {"FilterWindowSetup",
     [](ProgramWindows &w) {
         // Modal over the Query Editor, whose "Edit Filter..." shows it.
         w.FilterWindowSetup = new TFilterWindowSetup(w.QueryWindow ? static_cast<QWidget *>(w.QueryWindow) : w.Form1);
         if (w.QueryWindow) {
             w.FilterWindowSetup->setValues(w.QueryWindow->values().filter);
             w.QueryWindow->FilterWindowSetup = w.FilterWindowSetup;
         }
     },
     [](ProgramWindows &w) {
         if (w.QueryWindow)
             w.QueryWindow->FilterWindowSetup = nullptr;
         delete std::exchange(w.FilterWindowSetup, nullptr);
     }},
    {"UploadSettingsWindow",
     [](ProgramWindows &w) {
         if (!w.TransferProgressWindow)
             return;
         w.UploadSettingsWindow = new TUploadSettingsWindow(*w.Form1, *w.TransferProgressWindow);
         // The Report Viewer's "Upload via FTP..." shows this window.
         if (w.ResultsWindow)
             w.ResultsWindow->UploadSettingsWindow = w.UploadSettingsWindow;
     },
     [](ProgramWindows &w) {
         if (w.ResultsWindow)
             w.ResultsWindow->UploadSettingsWindow = nullptr;
         delete std::exchange(w.UploadSettingsWindow, nullptr);
     }},
};

} // namespace

ProgramWindows::ProgramWindows()
{
    for (const Step &step : kCreationOrder) {
        // A failure in a creation handler is shown and ends that handler; creation goes on. Later
        // windows rely on the main window, so nothing goes on without it.
        if (!Form1 && &step != &kCreationOrder[0])
            break;
        guarded([&] { step.create(*this); });
    }
}

ProgramWindows::~ProgramWindows()
{
    destroyAll();
}

void ProgramWindows::destroyAll()
{
    for (auto it = std::rbegin(kCreationOrder); it != std::rend(kCreationOrder); ++it)
        it->destroy(*this);
}

std::vector<std::string> ProgramWindows::creationOrder()
{
    std::vector<std::string> names;
    for (const Step &step : kCreationOrder)
        names.emplace_back(step.instance);
    return names;
}

int runProgram(int argc, char **argv)
{
    VantrelApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    QApplication::setFont(font);
    // The program ends when the main window accepts a close, whatever other windows are open.
    QApplication::setQuitOnLastWindowClosed(false);

    MessageBoxSink sink;
    MessageSink *previous = setMessageSink(&sink);
    int code = 0;
    {
        ProgramWindows windows;
        if (windows.Form1) {
            windows.Form1->show();
            code = QApplication::exec();
        }
    }
    setMessageSink(previous);
    return code;
}

} // namespace vantrel
