/*
 * Shows how an FTP transfer is going, fed from two sides. The code that runs the transfers
 * announces the phases through the FtpTransferStatus calls, while the signals of the context's
 * TFTP object fill in the host, the file and the byte count. Both sides write the same labels, so
 * the later call decides what is read. Cancel goes the other way: it marks the session as
 * cancelled and then stops the TFTP object.
 */
#include "logs/ui/TransferProgressWindow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Text.h"
#include "base/Guard.h"
#include "logs/FtpClient.h"
#include "logs/Session.h"

namespace vantrel {

namespace {

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

TTransferProgressWindow::TTransferProgressWindow(UploadContext &context, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), context_(context)
{
    setObjectName(QStringLiteral("TransferProgressWindow"));
    setWindowTitle(QStringLiteral("Internet Upload/Download Status"));
    setAttribute(Qt::WA_ShowWithoutActivating);  // shown without taking the input from other windows
    setFixedSize(309, 109);

    StatusLabel = makeLabel(this, "StatusLabel", QString());
    FTPServerLabel = makeLabel(this, "FTPServerLabel", QString());
    TransferLabel = makeLabel(this, "TransferLabel", QStringLiteral("Tranferring:"));
    Label1 = makeLabel(this, "Label1", QString());
    Label2 = makeLabel(this, "Label2", QStringLiteral("Bytes Transferred:"));
    BytesLabel = makeLabel(this, "BytesLabel", QString());
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    grid->addWidget(StatusLabel, 0, 0);
    grid->addWidget(FTPServerLabel, 0, 1);
    grid->addWidget(TransferLabel, 1, 0);
    grid->addWidget(Label1, 1, 1);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(BytesLabel, 2, 1);
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelButton);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(CancelButton, &QPushButton::clicked, this, guardedSlot([this] { CancelButtonClick(); }));
    // The window keeps a reference to the context and listens to its TFTP object, so the context
    // must outlive the window.
    TFTP &ftp = context_.ftp();
    connect(&ftp, &TFTP::OnStartTransfer, this, guardedSlot([this] { FTP1StartTransfer(); }));
    connect(&ftp, &TFTP::OnTransfer, this, guardedSlot([this](qint64 bytes, const QString &) { FTP1Transfer(bytes); }));
    connect(&ftp, &TFTP::OnEndTransfer, this, guardedSlot([this] { FTP1EndTransfer(); }));
}

// Runs before there is a connection, so the server shown is the one asked for. The file and byte
// labels are cleared because they may still hold the previous transfer; FTP1StartTransfer fills in
// the file.
void TTransferProgressWindow::beginRoad(const std::string &server, const std::string &transferKind)
{
    StatusLabel->setText(QStringLiteral("Logging on to..."));
    FTPServerLabel->setText(latin1(server));
    TransferLabel->setText(latin1(transferKind));
    Label1->clear();
    BytesLabel->clear();
    show();
}

// Changes the status text and clears the byte count; the server, transfer kind and file labels
// keep what they last showed.
void TTransferProgressWindow::beginDeletion()
{
    StatusLabel->setText(QStringLiteral("Deleting:"));
    BytesLabel->clear();
    show();
}

void TTransferProgressWindow::setTransferKind(const std::string &transferKind)
{
    TransferLabel->setText(latin1(transferKind));
}

void TTransferProgressWindow::hideStatus() { hide(); }

void TTransferProgressWindow::FTP1StartTransfer()
{
    // The host and file are read from the TFTP object when the signal arrives, so they replace
    // what beginRoad announced. The show() is needed because FTP1EndTransfer hides the window
    // after each file.
    const TFTP &ftp = context_.ftp();
    Label1->setText(latin1(ftp.remoteFile()));
    StatusLabel->setText(QStringLiteral("Connected to:"));
    FTPServerLabel->setText(latin1(ftp.remoteHost()));
    show();
}

void TTransferProgressWindow::FTP1Transfer(qint64 bytesTransferred)
{
    // The number is shown as it comes and is not added up here: 1024 followed by 2048 reads
    // "2048".
    BytesLabel->setText(QString::number(bytesTransferred));
}

void TTransferProgressWindow::FTP1EndTransfer() { hide(); }

void TTransferProgressWindow::CancelButtonClick()
{
    // The flag is set before the abort, so that code woken by the abort already finds the transfer
    // marked as cancelled. UploadSettingsWindow also hands this method to the session as its stop
    // action, so it must work without a click.
    context_.session().setCancelTransfer(true);
    hide();
    TFTP &ftp = context_.ftp();
    ftp.setAction(ftpAbort);
    ftp.setAction(ftpIdle);
}

} // namespace vantrel
