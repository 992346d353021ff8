#pragma once
// The Report Viewer: shows the page of the last run with its images and linked graph pages, and saves
// it elsewhere, opens it in the web browser, uploads it by FTP or clears it. It is the viewer of the
// program's ReportOutput (the page text, the files-used list, the last report page), which the main
// window owns and every run writes into.
#include <functional>
#include <string>

#include <QWidget>

#include "analysis/ReportOutput.h"
#include "base/WindowBounds.h"

class QCheckBox;
class QDialog;
class QPushButton;

namespace vantrel {

class Session;
class THtmlViewer;

class TResultsWindow : public QWidget, public ReportViewer {
    Q_OBJECT
public:
    // Save as, Upload and Clear are refused while the session runs a long operation.
    TResultsWindow(ReportOutput &output, Session &session, QWidget *parent = nullptr);
    ~TResultsWindow() override;

    // Creation handler: the saved bounds (when their Left is not 0: a Left of 0 means nothing was saved)
    // and the saved clear choice.
    void FormCreate(const WindowBounds &saved, bool savedClearBeforeReport);

    // ---- ReportViewer ----
    void loadPageFile(const std::string &path) override;
    void loadPageText(const std::string &html) override;
    void showViewer() override;

    // ---- handlers ----
    void OpenInBrowserButtonClick();
    void SaveAsButtonClick();
    void UploadViaFTPButtonClick();
    void ClearButtonClick();

    // ---- hooks the program sets ----
    // Opens a file with the desktop's default program; true on success (the shell-open helper).
    std::function<bool(const std::string &)> shellOpen;
    // The manual upload window (TUploadSettingsWindow), shown modally by "Upload via FTP...".
    QDialog *UploadSettingsWindow = nullptr;
    // The save dialog: the chosen file's path, empty when the user cancels. By default SaveDialog1, a
    // file dialog for HTML documents that adds ".htm" when no extension is typed.
    std::function<QString()> chooseSaveFile;

    ReportOutput &output() { return output_; }

    THtmlViewer *HTMLViewer1;
    QWidget *Panel1;
    QPushButton *OpenInBrowserButton;
    QPushButton *SaveAsButton;
    QPushButton *UploadViaFTPButton;
    QPushButton *ClearButton;
    QCheckBox *ClearBeforeReport;

private:
    QString runSaveDialog();

    ReportOutput &output_;
    Session &session_;
};

// The main window's "Show Report Viewer" button: brings the viewer up with whatever it holds.
void ShowReportViewWindowClick(TResultsWindow &window);

} // namespace vantrel
