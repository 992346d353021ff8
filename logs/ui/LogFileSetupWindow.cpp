/*
 * Builds the two-page log set-up dialog in code and moves its contents to and from the page
 * object's dialog values. showFor() fills the widgets, runs the dialog and reads them back; in
 * between, OK, Cancel, Esc and the close box all end in done(), which stores the values and lets
 * the page object refuse the close with messages. Validate is handed to that check: it is true at
 * the start of each showing and turned off by Cancel or Esc. The widgets are created once, so
 * whatever one showing changes must be reset at the next.
 */
#include "logs/ui/LogFileSetupWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "base/Guard.h"
#include "base/Messages.h"
#include "base/Text.h"
#include "base/ui/Named.h"

namespace vantrel {

namespace {

QLineEdit *passwordEdit(QWidget *parent, const char *name)
{
    auto *edit = named(new QLineEdit(parent), name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));   // "*"
    return edit;
}

// A label made the buddy of its control, so that the control is known by the label's text.
QLabel *labelFor(QWidget *control, const char *text)
{
    // The label shares the control's parent, so the control must already have been given its own.
    auto *label = new QLabel(QString::fromLatin1(text), control->parentWidget());
    label->setBuddy(control);
    // A mnemonic's & and outer blanks belong to the visible text only, so screen readers get the
    // name without them.
    control->setAccessibleName(label->text().remove(QLatin1Char('&')).trimmed());
    return label;
}

std::string bytesOf(const QLineEdit *edit) { return latin1Bytes(edit->text()); }

} // namespace

TLogFileSetupWindow::TLogFileSetupWindow(LogListPage &page, QWidget *parent) : QDialog(parent), page_(page)
{
    setObjectName(QStringLiteral("LogFileSetupWindow"));
    setWindowTitle(QStringLiteral("Log File Setup"));
    setModal(true);

    LogNameEdit = named(new QLineEdit(this), "LogNameEdit");
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    TabSheet1 = named(new QWidget, "TabSheet1");
    TabSheet2 = named(new QWidget, "TabSheet2");
    // The adding order fixes the index kept in LogDialogValues::page: 0 for this page, 1 for the
    // next.
    PageControl1->addTab(TabSheet1, QStringLiteral("Log File Information"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Auto-Report Settings"));

    // Page "Log File Information".
    QWidget *p1 = TabSheet1;
    // Radio buttons with the same parent exclude each other, so this one and FileIsLocalCB need no
    // button group.
    FileIsRemoteCB = named(new QRadioButton(QStringLiteral("Remote FTP Server:"), p1), "FileIsRemoteCB");
    FileIsRemoteCB->setChecked(true);
    RemoteFileServerEdit = named(new QLineEdit(p1), "RemoteFileServerEdit");
    // The radio button serves as the visible label here, so no labelFor() names the field and it
    // is done by hand.
    RemoteFileServerEdit->setAccessibleName(QStringLiteral("Remote FTP Server:"));
    RemoteFilePathEdit = named(new QLineEdit(p1), "RemoteFilePathEdit");
    RemoteUserNameEdit = named(new QLineEdit(p1), "RemoteUserNameEdit");
    RemotePasswordEdit = passwordEdit(p1, "RemotePasswordEdit");
    FileIsLocalCB = named(new QRadioButton(QStringLiteral("Local CLOG File:"), p1), "FileIsLocalCB");
    LocalCLOGFileEdit = named(new QLineEdit(p1), "LocalCLOGFileEdit");
    LocalCLOGFileEdit->setAccessibleName(QStringLiteral("Local CLOG File:"));
    BrowseCLOGButton = named(new QPushButton(QStringLiteral("Browse..."), p1), "BrowseCLOGButton");
    // Otherwise Enter with the focus here would open the file dialog instead of pressing OK.
    BrowseCLOGButton->setAutoDefault(false);
    LocalFileLocationEdit = named(new QLineEdit(p1), "LocalFileLocationEdit");
    BrowseLocalLocButton = named(new QPushButton(QStringLiteral("Browse..."), p1), "BrowseLocalLocButton");
    BrowseLocalLocButton->setAutoDefault(false);
    ReplaceLocalFileCB =
        named(new QCheckBox(QStringLiteral("Clear local database before importing data"), p1), "ReplaceLocalFileCB");
    DeleteAfterDownloadingCB =
        named(new QCheckBox(QStringLiteral("Delete CLOG file after importing data"), p1), "DeleteAfterDownloadingCB");

    auto *g1 = new QGridLayout(p1);
    g1->addWidget(FileIsRemoteCB, 0, 0);
    g1->addWidget(RemoteFileServerEdit, 0, 1, 1, 2);
    g1->addWidget(labelFor(RemoteFilePathEdit, "Remote Directory/Name:"), 1, 0, Qt::AlignRight);
    g1->addWidget(RemoteFilePathEdit, 1, 1, 1, 2);
    g1->addWidget(labelFor(RemoteUserNameEdit, "Username:"), 2, 0, Qt::AlignRight);
    g1->addWidget(RemoteUserNameEdit, 2, 1, 1, 2);
    g1->addWidget(labelFor(RemotePasswordEdit, "Password:"), 3, 0, Qt::AlignRight);
    g1->addWidget(RemotePasswordEdit, 3, 1, 1, 2);
    g1->addWidget(FileIsLocalCB, 4, 0);
    g1->addWidget(LocalCLOGFileEdit, 4, 1);
    g1->addWidget(BrowseCLOGButton, 4, 2);
    g1->addWidget(labelFor(LocalFileLocationEdit, "Local  Database Location:"), 5, 0, Qt::AlignRight);
    g1->addWidget(LocalFileLocationEdit, 5, 1);
    g1->addWidget(BrowseLocalLocButton, 5, 2);
    g1->addWidget(ReplaceLocalFileCB, 6, 0, 1, 3);
    g1->addWidget(DeleteAfterDownloadingCB, 7, 0, 1, 3);
    g1->setColumnMinimumWidth(1, 260);

    // Page "Auto-Report Settings".
    QWidget *p2 = TabSheet2;
    AutoRunReportCB = named(new QCheckBox(QStringLiteral("Auto-Run report after importing data"), p2), "AutoRunReportCB");
    AutoRunReportName = named(new QComboBox(p2), "AutoRunReportName");
    AutoRunReportName->setEditable(false);
    SaveRemoteReportCB = named(new QCheckBox(QStringLiteral("Remote FTP Server:"), p2), "SaveRemoteReportCB");
    UploadFileServerEdit = named(new QLineEdit(p2), "UploadFileServerEdit");
    // Names the section as well, since the first page has a field called Remote FTP Server too.
    UploadFileServerEdit->setAccessibleName(QStringLiteral("Auto-Upload report to: Remote FTP Server:"));
    RemoteReportFileNameEdit = named(new QLineEdit(p2), "RemoteReportFileNameEdit");
    UploadUserNameEdit = named(new QLineEdit(p2), "UploadUserNameEdit");
    UploadPasswordEdit = passwordEdit(p2, "UploadPasswordEdit");

    auto *g2 = new QGridLayout(p2);
    g2->addWidget(AutoRunReportCB, 0, 0, 1, 2);
    g2->addWidget(labelFor(AutoRunReportName, "Report Name:"), 1, 0, Qt::AlignRight);
    g2->addWidget(AutoRunReportName, 1, 1);
    g2->addWidget(new QLabel(QStringLiteral("Auto-Upload report to:"), p2), 2, 0, 1, 2);
    g2->addWidget(SaveRemoteReportCB, 3, 0);
    g2->addWidget(UploadFileServerEdit, 3, 1);
    g2->addWidget(labelFor(RemoteReportFileNameEdit, "Remote Directory:"), 4, 0, Qt::AlignRight);
    g2->addWidget(RemoteReportFileNameEdit, 4, 1);
    g2->addWidget(labelFor(UploadUserNameEdit, "Username:"), 5, 0, Qt::AlignRight);
    g2->addWidget(UploadUserNameEdit, 5, 1);
    g2->addWidget(labelFor(UploadPasswordEdit, "Password:"), 6, 0, Qt::AlignRight);
    g2->addWidget(UploadPasswordEdit, 6, 1);
    g2->setRowStretch(7, 1);

    OK = named(new QPushButton(QStringLiteral("OK"), this), "OK");
    // Enter in a text field thus presses OK, which goes through accept() to done().
    OK->setDefault(true);
    CancelButton = named(new QPushButton(QStringLiteral("Cancel"), this), "CancelButton");
    CancelButton->setAutoDefault(false);
    DocsButton = named(new QPushButton(QIcon::fromTheme(QStringLiteral("help-contents")), QStringLiteral("Help"), this),
                       "DocsButton");
    DocsButton->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(labelFor(LogNameEdit, "Log Name:"));
    top->addWidget(LogNameEdit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OK);
    buttons->addWidget(CancelButton);
    buttons->addWidget(DocsButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);   // a fixed-size dialog frame

    QWidget *order[] = {LogNameEdit, PageControl1, FileIsRemoteCB, RemoteFileServerEdit, RemoteFilePathEdit,
                        RemoteUserNameEdit, RemotePasswordEdit, FileIsLocalCB, LocalCLOGFileEdit, BrowseCLOGButton,
                        LocalFileLocationEdit, BrowseLocalLocButton, ReplaceLocalFileCB, DeleteAfterDownloadingCB,
                        AutoRunReportCB, AutoRunReportName, SaveRemoteReportCB, UploadFileServerEdit,
                        RemoteReportFileNameEdit, UploadUserNameEdit, UploadPasswordEdit, OK, CancelButton,
                        DocsButton};
    // Links neighbours: 24 widgets give 23 calls, and i + 1 stays inside the array. The pages
    // already sit in the tab widget, as setTabOrder needs widgets of one window.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    // Qt's own file dialogs, created once like the window.
    OpenDialog1 = named(new QFileDialog(this), "OpenDialog1");
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setNameFilter(QStringLiteral("All Files (*)"));   // "*.*" would hide access_log
    SaveDialog1 = named(new QFileDialog(this), "SaveDialog1");
    SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);
    // Picking an existing database raises no overwrite question; the dialog only supplies a path
    // and writes nothing.
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setDefaultSuffix(QStringLiteral("dbf"));
    SaveDialog1->setNameFilters({QStringLiteral("Database Files (*.dbf)"), QStringLiteral("All Files (*)")});

    // QDialog::accept() calls the virtual done(), so the checks run without an OK handler of their
    // own.
    connect(OK, &QPushButton::clicked, this, guardedSlot([this] { accept(); }));
    connect(CancelButton, &QPushButton::clicked, this, guardedSlot([this] { CancelButtonClick(); }));
    connect(DocsButton, &QPushButton::clicked, this, guardedSlot([this] { DocsButtonClick(); }));
    connect(BrowseCLOGButton, &QPushButton::clicked, this, guardedSlot([this] { BrowseCLOGButtonClick(); }));
    connect(BrowseLocalLocButton, &QPushButton::clicked, this, guardedSlot([this] { BrowseLocalLocButtonClick(); }));
    // Comes last because it fills AutoRunReportName, which must exist by now.
    FormCreate();
}

void TLogFileSetupWindow::FormCreate()
{
    Validate = true;
    // A second call would otherwise list each report twice.
    AutoRunReportName->clear();
    for (const std::string &name : page_.reportNames)
        AutoRunReportName->addItem(latin1(name));
    // Adding to an empty combo box selects the first entry; -1 takes that back, so no report is
    // chosen until setValues().
    AutoRunReportName->setCurrentIndex(-1);
}

void TLogFileSetupWindow::setValues(const LogDialogValues &v)
{
    LogNameEdit->setText(latin1(v.LogNameEdit));
    FileIsRemoteCB->setChecked(v.FileIsRemoteCB);
    // Qt ignores unchecking the checked button of an exclusive pair, so for a local file the line
    // above does nothing by itself; checking this one is what clears FileIsRemoteCB.
    FileIsLocalCB->setChecked(!v.FileIsRemoteCB);
    RemoteFileServerEdit->setText(latin1(v.RemoteFileServerEdit));
    RemoteFilePathEdit->setText(latin1(v.RemoteFilePathEdit));
    RemoteUserNameEdit->setText(latin1(v.RemoteUserNameEdit));
    RemotePasswordEdit->setText(latin1(v.RemotePasswordEdit));
    LocalCLOGFileEdit->setText(latin1(v.LocalCLOGFileEdit));
    LocalFileLocationEdit->setText(latin1(v.LocalFileLocationEdit));
    ReplaceLocalFileCB->setChecked(v.ReplaceLocalFileCB);
    DeleteAfterDownloadingCB->setChecked(v.DeleteAfterDownloadingCB);
    AutoRunReportCB->setChecked(v.AutoRunReportCB);
    // An empty name, or one findText() does not find among the reports, gives -1, and values()
    // then reads back an empty name.
    AutoRunReportName->setCurrentIndex(
        v.AutoRunReportName.empty() ? -1 : AutoRunReportName->findText(latin1(v.AutoRunReportName), Qt::MatchExactly));
    SaveRemoteReportCB->setChecked(v.SaveRemoteReportCB);
    UploadFileServerEdit->setText(latin1(v.UploadFileServerEdit));
    RemoteReportFileNameEdit->setText(latin1(v.RemoteReportFileNameEdit));
    UploadUserNameEdit->setText(latin1(v.UploadUserNameEdit));
    UploadPasswordEdit->setText(latin1(v.UploadPasswordEdit));
    PageControl1->setCurrentIndex(v.page);
}

// Mirror of setValues(): a field added to one must be added to the other, or edits to it are lost
// or stale entries return. FileIsLocalCB is left out since it is the opposite of FileIsRemoteCB.
LogDialogValues TLogFileSetupWindow::values() const
{
    LogDialogValues v;
    v.LogNameEdit = bytesOf(LogNameEdit);
    v.FileIsRemoteCB = FileIsRemoteCB->isChecked();
    v.RemoteFileServerEdit = bytesOf(RemoteFileServerEdit);
    v.RemoteFilePathEdit = bytesOf(RemoteFilePathEdit);
    v.RemoteUserNameEdit = bytesOf(RemoteUserNameEdit);
    v.RemotePasswordEdit = bytesOf(RemotePasswordEdit);
    v.LocalCLOGFileEdit = bytesOf(LocalCLOGFileEdit);
    v.LocalFileLocationEdit = bytesOf(LocalFileLocationEdit);
    v.ReplaceLocalFileCB = ReplaceLocalFileCB->isChecked();
    v.DeleteAfterDownloadingCB = DeleteAfterDownloadingCB->isChecked();
    v.AutoRunReportCB = AutoRunReportCB->isChecked();
    v.AutoRunReportName = AutoRunReportName->currentIndex() < 0 ? std::string() : latin1Bytes(AutoRunReportName->currentText());
    v.SaveRemoteReportCB = SaveRemoteReportCB->isChecked();
    v.UploadFileServerEdit = bytesOf(UploadFileServerEdit);
    v.RemoteReportFileNameEdit = bytesOf(RemoteReportFileNameEdit);
    v.UploadUserNameEdit = bytesOf(UploadUserNameEdit);
    v.UploadPasswordEdit = bytesOf(UploadPasswordEdit);
    v.page = PageControl1->currentIndex();
    return v;
}

// Runs the dialog modally on page_.dialog and tells whether it was accepted. The values are read
// back after Cancel too, so the caller must go by the result and not by page_.dialog having
// changed.
bool TLogFileSetupWindow::showFor()
{
    setValues(page_.dialog);
    LogNameEdit->setFocus();
    const int result = exec();
    page_.dialog = values();
    return result == QDialog::Accepted;
}

void TLogFileSetupWindow::showEvent(QShowEvent *event)
{
    // The window is used again, and a Cancel of the last showing left Validate false; without the
    // reset the next OK would pass false to closeMessages().
    Validate = true;
    QDialog::showEvent(event);
    LogNameEdit->setFocus();
}

void TLogFileSetupWindow::keyPressEvent(QKeyEvent *event)
{
    // Esc is the Cancel button: no checks.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // QDialog's own Esc handling would call reject() with Validate still true. With a modifier
        // held the key goes to the base class.
        CancelButtonClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// accept() and reject() both call this, and Qt's handling of the close box goes through reject().
// Returning without QDialog::done() keeps the window open and exec() running, so the user can
// correct the entries.
void TLogFileSetupWindow::done(int result)
{
    // Must precede closeMessages(), which is given only the Validate flag and no widget contents.
    page_.dialog = values();
    const std::vector<std::string> messages = page_.closeMessages(Validate);
    if (!messages.empty()) {
        for (const std::string &m : messages)
            showMessage(m);
        return;
    }
    QDialog::done(result);
}

void TLogFileSetupWindow::BrowseCLOGButtonClick()
{
    // Cancelling the file dialog leaves the field as it was; page_.dialog takes the new path only
    // when done() or showFor() reads the widgets.
    if (OpenDialog1->exec() == QDialog::Accepted && !OpenDialog1->selectedFiles().isEmpty())
        LocalCLOGFileEdit->setText(OpenDialog1->selectedFiles().constFirst());
}

void TLogFileSetupWindow::BrowseLocalLocButtonClick()
{
    if (SaveDialog1->exec() == QDialog::Accepted && !SaveDialog1->selectedFiles().isEmpty())
        LocalFileLocationEdit->setText(SaveDialog1->selectedFiles().constFirst());
}

void TLogFileSetupWindow::DocsButtonClick()
{
    // onHelp may be unset, and calling an empty std::function throws.
    if (onHelp)
        onHelp();
}

void TLogFileSetupWindow::CancelButtonClick()
{
    page_.cancelPressed();
    // Has to be set before reject(), which runs done() before it returns; done() reads the flag.
    Validate = false;
    reject();
}

} // namespace vantrel
