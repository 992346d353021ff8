#pragma once
// Program start: the application object, the windows of the program, each created once, hidden, in a
// fixed order, and the message loop.
#include <QApplication>
#include <string>
#include <vector>

namespace vantrel {

class TForm1;
class TAboutBox;
class TDocsBox;
class TFilterWindowSetup;
class TProgressWindow;
class TQueryWindow;
class TResultsWindow;
class TImportProgress;
class TLogFileSetupWindow;
class TTransferProgressWindow;
class TUploadSettingsWindow;

// Every window of the program. The constructor creates them in the order of the creation list (see
// Program.cpp), each creation handler running to its end before the next window is created; the
// destructor removes them in the reverse order. The main window reaches the later windows through the
// pointers program start gives it; the windows are given the main window's session.
class ProgramWindows {
public:
    ProgramWindows();
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows &) = delete;
    ProgramWindows &operator=(const ProgramWindows &) = delete;

    // Instance names of the windows in the order they are created.
    static std::vector<std::string> creationOrder();

    TForm1 *Form1 = nullptr;
    TAboutBox *AboutBox = nullptr;
    TDocsBox *DocsBox = nullptr;
    TProgressWindow *ProgressWindow = nullptr;
    TImportProgress *ImportProgress = nullptr;
    TQueryWindow *QueryWindow = nullptr;
    TResultsWindow *ResultsWindow = nullptr;
    TLogFileSetupWindow *LogFileSetupWindow = nullptr;
    TTransferProgressWindow *TransferProgressWindow = nullptr;
    TFilterWindowSetup *FilterWindowSetup = nullptr;
    TUploadSettingsWindow *UploadSettingsWindow = nullptr;

    struct Step;

private:
    void destroyAll();
};

// The application object: the last net under every event handler, so that no exception ever travels
// into the event loop (it is shown as any handler's failure is).
class VantrelApplication final : public QApplication {
public:
    VantrelApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// The application's title, shown by the desktop for its windows.
inline constexpr const char *kApplicationTitle = "Vantrel";

// The whole program: application object, windows, message loop. Returns the exit code.
int runProgram(int argc, char **argv);

} // namespace vantrel
