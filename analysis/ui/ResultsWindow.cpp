/*
 * Lays out the page view above a panel of buttons and turns clicks into work on the shared report
 * output. The constructor registers the window as that output's viewer and the destructor
 * withdraws it, so the output must outlive the window. Saving, uploading and clearing first ask
 * the session and stop when it refuses, while opening in the browser does not ask. The check box
 * writes its state straight into the output's clear flag.
 */
#include "analysis/ui/ResultsWindow.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/ReportWriter.h"
#include "analysis/ui/HtmlViewer.h"
#include "base/Errors.h"
#include "base/Guard.h"
#include "base/Messages.h"
#include "base/Text.h"
#include "logs/Session.h"

namespace vantrel {

namespace {

constexpr int kButtonWidth = 115;
constexpr int kButtonHeight = 25;
constexpr int kPanelHeight = 67;

// Panel1 has no layout, so each button gets its place here. The parent owns the button and deletes
// it.
QPushButton *button(QWidget *parent, const char *name, const char *caption, const char *hint, int x)
{
    auto *b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QString::fromLatin1(hint));
    b->setGeometry(x, 8, kButtonWidth, kButtonHeight);
    return b;
}

// Copies by length, so a zero byte inside the page does not cut it short.
QByteArray bytesOf(const std::string &s) { return QByteArray(s.data(), qsizetype(s.size())); }

} // namespace

TResultsWindow::TResultsWindow(ReportOutput &output, Session &session, QWidget *parent)
    : QWidget(parent, Qt::Window), output_(output), session_(session)
{
    setObjectName(QStringLiteral("ResultsWindow"));
    setWindowTitle(QStringLiteral("Report Viewer"));
    // Placed by its frame, as the main window is: the title bar stays on the screen.
    move(10, 9);
    resize(702, 374);

    HTMLViewer1 = new THtmlViewer(this);
    HTMLViewer1->setObjectName(QStringLiteral("HTMLViewer1"));
    HTMLViewer1->setAccessibleName(QStringLiteral("Report page"));

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(kPanelHeight);
    // x is the left edge of the latest button. Each further one adds 115 + 8, which gives 8, 131,
    // 254 and 377.
    int x = 8;
    OpenInBrowserButton = button(Panel1, "OpenInBrowserButton", "Open in Browser...",
                                 "Opens report in default web browser", x);
    SaveAsButton = button(Panel1, "SaveAsButton", "Save as...",
                          "Saves report file and associated files to directory you choose", x += kButtonWidth + 8);
    UploadViaFTPButton = button(Panel1, "UploadViaFTPButton", "Upload via FTP...",
                                "Uploads report and associated file to remote ftp directory", x += kButtonWidth + 8);
    ClearButton = button(Panel1, "ClearButton", "Clear", "Clears report window", x += kButtonWidth + 8);
    ClearBeforeReport = new QCheckBox(QStringLiteral("Clear Report Window Before Running Report or Query"), Panel1);
    ClearBeforeReport->setObjectName(QStringLiteral("ClearBeforeReport"));
    // The box starts at 8 + 25 + 6 = 39 and is 20 high, so it ends at 59 and leaves 8 of the
    // panel's 67 below it.
    ClearBeforeReport->setGeometry(8, 8 + kButtonHeight + 6, 4 * kButtonWidth + 3 * 8, 20);
    ClearBeforeReport->setChecked(output_.ClearBeforeReport);
    // The buttons stand at fixed places: the window is never narrower than the row they make, nor
    // than the check box's caption below them.
    const int buttonRow = ClearButton->geometry().right() + 1 + 8;
    const int checkRow = 8 + ClearBeforeReport->sizeHint().width() + 8;
    ClearBeforeReport->resize(std::max(ClearBeforeReport->width(), ClearBeforeReport->sizeHint().width()),
                              ClearBeforeReport->height());
    // right() is the last column inside the button, 377 + 115 - 1 = 491, so the row needs 491 + 1
    // + 8 = 500. A wide font can make the caption's need the larger one.
    setMinimumWidth(std::max(buttonRow, checkRow));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Only the page view has a stretch factor, so it takes all the height the fixed panel leaves.
    layout->addWidget(HTMLViewer1, 1);
    layout->addWidget(Panel1);

    connect(OpenInBrowserButton, &QPushButton::clicked, this, guardedSlot([this] { OpenInBrowserButtonClick(); }));
    connect(SaveAsButton, &QPushButton::clicked, this, guardedSlot([this] { SaveAsButtonClick(); }));
    connect(UploadViaFTPButton, &QPushButton::clicked, this, guardedSlot([this] { UploadViaFTPButtonClick(); }));
    connect(ClearButton, &QPushButton::clicked, this, guardedSlot([this] { ClearButtonClick(); }));
    connect(ClearBeforeReport, &QCheckBox::toggled, this, guardedSlot([this](bool on) { output_.ClearBeforeReport = on; }));

    // A default only: the program may put another function here after construction.
    chooseSaveFile = [this] { return runSaveDialog(); };
    // Registered last, because the loading calls of the viewer interface use HTMLViewer1, which
    // must exist by then.
    output_.viewer = this;
}

TResultsWindow::~TResultsWindow()
{
    // Another viewer may have registered since, and its registration must stay.
    if (output_.viewer == this)
        output_.viewer = nullptr;
}

void TResultsWindow::FormCreate(const WindowBounds &saved, bool savedClearBeforeReport)
{
    if (saved.Left != 0) {
        move(saved.Left, saved.Top);
        resize(saved.Width, saved.Height);
    }
    ClearBeforeReport->setChecked(savedClearBeforeReport);
    // setChecked signals only a change of state. When the box already shows the saved choice the
    // slot does not run, so the flag is set here as well.
    output_.ClearBeforeReport = savedClearBeforeReport;
}

void TResultsWindow::loadPageFile(const std::string &path)
{
    HTMLViewer1->loadFile(pathText(path));
}

void TResultsWindow::loadPageText(const std::string &html) { HTMLViewer1->loadText(bytesOf(html)); }

void TResultsWindow::showViewer()
{
    show();
    // show() does nothing for a window that is already visible, so raise() is what brings it out
    // from behind others.
    raise();
}

QString TResultsWindow::runSaveDialog()
{
    QFileDialog SaveDialog1(this);
    SaveDialog1.setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1.setAcceptMode(QFileDialog::AcceptSave);
    // Allows a name that does not exist yet, as a new copy needs.
    SaveDialog1.setFileMode(QFileDialog::AnyFile);
    // "*" and not "*.*": file names without a dot are files here too.
    SaveDialog1.setNameFilters({QStringLiteral("HTML Documents (*.htm)"), QStringLiteral("All Files (*)")});
    SaveDialog1.setDefaultSuffix(QStringLiteral("htm"));
    if (SaveDialog1.exec() != QDialog::Accepted || SaveDialog1.selectedFiles().isEmpty())
        return QString();
    return SaveDialog1.selectedFiles().front();
}

void TResultsWindow::OpenInBrowserButtonClick()
{
    if (output_.LastReportFile.empty()) {
        showMessage("Could not open file");
        return;
    }
    // Calling an empty std::function would throw, so an unset hook is tested first and reported
    // like a failed start.
    if (!shellOpen || !shellOpen(output_.LastReportFile))
        showMessage("Could not open web browser.");
}

void TResultsWindow::SaveAsButtonClick()
{
    // Asked before the dialog opens, so that the user does not pick a name only to be refused.
    if (session_.refuseWhileBusy())
        return;
    const QString chosen = chooseSaveFile ? chooseSaveFile() : QString();
    if (chosen.isEmpty())
        return;
    saveReportAs(output_, pathBytes(chosen));
}

void TResultsWindow::UploadViaFTPButtonClick()
{
    if (session_.refuseWhileBusy())
        return;
    if (output_.LastReportFile.empty()) {
        showMessage("There is nothing to upload.");
        return;
    }
    // Without an upload window the click ends here silently. Otherwise exec() returns when that
    // window is closed.
    if (UploadSettingsWindow)
        UploadSettingsWindow->exec();
}

void TResultsWindow::ClearButtonClick()
{
    if (session_.refuseWhileBusy())
        return;
    ClearResultsWindow(output_);
}

void ShowReportViewWindowClick(TResultsWindow &window) { window.showViewer(); }

} // namespace vantrel
