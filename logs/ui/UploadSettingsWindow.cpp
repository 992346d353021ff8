/*
 * Collects the server, log-on and file name for sending the last report page by FTP, and runs the
 * upload. The edits are filled once from the context's defaults and from then on are the only
 * place where the entries live; values() reads them back. A click on Upload gathers the entries,
 * takes the session's busy state, prepares the upload, closes the window and only then sends.
 * Progress and cancelling belong to the status window passed to the constructor, which must
 * outlive this one, as must the context.
 */
#include "logs/ui/UploadSettingsWindow.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "logs/FtpClient.h"
#include "logs/Session.h"
#include "logs/UploadReport.h"
#include "logs/ui/TransferProgressWindow.h"
#include "base/Guard.h"
#include "base/Messages.h"
#include "base/Paths.h"
#include "base/Text.h"

namespace vantrel {

namespace {

QLineEdit *makeEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

std::string textOf(const QLineEdit *edit) { return latin1Bytes(edit->text()); }

} // namespace

TUploadSettingsWindow::TUploadSettingsWindow(UploadContext &context, TTransferProgressWindow &status,
                                             QWidget *parent)
    : QDialog(parent), context_(context), status_(status)
{
    setObjectName(QStringLiteral("UploadSettingsWindow"));
    setWindowTitle(QStringLiteral("Upload Report to Remote FTP Server"));
    setModal(true);
    setFixedSize(482, 195);

    UploadFileServerEdit = makeEdit(this, "UploadFileServerEdit");
    UploadDirectoryEdit = makeEdit(this, "UploadDirectoryEdit");
    UploadUserNameEdit = makeEdit(this, "UploadUserNameEdit");
    UploadPasswordEdit = makeEdit(this, "UploadPasswordEdit");
    UploadPasswordEdit->setEchoMode(QLineEdit::Password);
    UploadPasswordEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // "*"
    UploadFileNameEdit = makeEdit(this, "UploadFileNameEdit");
    Upload = new QPushButton(QStringLiteral("Upload"), this);
    Upload->setObjectName(QStringLiteral("Upload"));
    // Enter in one of the edits starts the upload.
    Upload->setDefault(true);
    BitBtn1 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("Remote FTP Server:"), UploadFileServerEdit);
    form->addRow(QStringLiteral("Remote Directory:"), UploadDirectoryEdit);
    form->addRow(QStringLiteral("Username:"), UploadUserNameEdit);
    form->addRow(QStringLiteral("Password:"), UploadPasswordEdit);
    form->addRow(QStringLiteral("Remote File Name:"), UploadFileNameEdit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Upload);
    buttons->addWidget(BitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    setTabOrder(UploadFileServerEdit, UploadDirectoryEdit);
    setTabOrder(UploadDirectoryEdit, UploadUserNameEdit);
    setTabOrder(UploadUserNameEdit, UploadPasswordEdit);
    setTabOrder(UploadPasswordEdit, UploadFileNameEdit);
    setTabOrder(UploadFileNameEdit, Upload);
    setTabOrder(Upload, BitBtn1);

    connect(Upload, &QPushButton::clicked, this, guardedSlot([this] { UploadClick(); }));
    connect(BitBtn1, &QPushButton::clicked, this, guardedSlot([this] { BitBtn1Click(); }));
    // Must come after the edits are created, since it writes into them.
    FormCreate();
}

void TUploadSettingsWindow::FormCreate()
{
    const UploadDefaults &d = context_.uploadDefaults();
    UploadFileServerEdit->setText(latin1(d.server));
    UploadDirectoryEdit->setText(latin1(d.directory));
    UploadFileNameEdit->setText(latin1(d.fileName));
    UploadUserNameEdit->setText(latin1(d.userName));
    UploadPasswordEdit->setText(latin1(d.password));
}

// The initialisers go by position: the file name stands third, before the user name, although its
// edit is the last in the window. All five are strings, so a swapped pair would still compile and
// would put, say, the password into another field.
UploadDefaults TUploadSettingsWindow::values() const
{
    return UploadDefaults{textOf(UploadFileServerEdit), textOf(UploadDirectoryEdit), textOf(UploadFileNameEdit),
                          textOf(UploadUserNameEdit), textOf(UploadPasswordEdit)};
}

void TUploadSettingsWindow::showEvent(QShowEvent *event)
{
    // Puts the window's middle on the middle of the usable screen area at each show. With an area
    // of 1920 by 1080 at the origin the centres are (959, 539) and (240, 97), so the window goes
    // to (719, 442). Without a primary screen it stays where it is.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TUploadSettingsWindow::UploadClick()
{
    // The directory ends in "/" (written back, so the edit shows what is used); empty stays empty and
    // means the account's log-on directory.
    const std::string directory = withSeparator(textOf(UploadDirectoryEdit));
    UploadDirectoryEdit->setText(latin1(directory));

    ReportUpload upload;
    upload.server = textOf(UploadFileServerEdit);
    upload.userName = textOf(UploadUserNameEdit);
    upload.password = textOf(UploadPasswordEdit);
    upload.directory = directory;
    // The directory already ends in its separator, so plain joining is enough: "reports" and
    // "index.htm" give "reports/index.htm", and an empty directory gives "index.htm".
    upload.remotePage = directory + textOf(UploadFileNameEdit);
    upload.localPage = context_.lastReportFile();
    upload.files = context_.filesUsed();

    // The transfers hold the session's busy state; a close of the main window meanwhile stops them as
    // the status window's Cancel does.
    const Session::Token busy = context_.session().begin(Operation::Transfer, [this] { status_.CancelButtonClick(); });
    // No busy state means that nothing is sent and the window stays open. The token is a local of
    // the whole function, so it also covers the sending after the window has closed.
    if (!busy)
        return;
    // Done while the window is still open, so that after a failure the user can correct the
    // entries and click again.
    if (!guarded([&] { prepareReportUpload(context_.ftp(), upload); }))
        return;  // the window stays open with its entries
    // Closed before the transfers, so that the other windows are usable again once they are over.
    done(QDialog::Accepted);
    // A cancel is caught inside the guarded call, so it does not count as a failure there; other
    // exceptions pass on to guarded(). The result is not used, because the window is already
    // closed and there is nothing left to undo.
    guarded([&] {
        try {
            sendReportFiles(context_, status_, upload);
        } catch (const FtpAbortedError &) {
            // cancelled in the status window: nothing more is sent, nothing to say
        }
    });
}

// The edits are not put back, so values() still returns what was typed before the cancel.
void TUploadSettingsWindow::BitBtn1Click()
{
    hide();
    reject();
}

} // namespace vantrel
