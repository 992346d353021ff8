#pragma once
// The transfer status window "Internet Upload/Download Status": follows FTP1's events (the server, the
// remote file, the bytes moved) and stops a transfer with its Cancel.
#include <QWidget>

#include "logs/FtpTransferStatus.h"
#include "logs/UploadContext.h"

class QLabel;
class QPushButton;

namespace vantrel {

class TTransferProgressWindow : public QWidget, public FtpTransferStatus {
    Q_OBJECT
public:
    // Follows the events of context.ftp() from now on.
    explicit TTransferProgressWindow(UploadContext &context, QWidget *parent = nullptr);

    // FtpTransferStatus
    void beginRoad(const std::string &server, const std::string &transferKind) override;
    void beginDeletion() override;
    void setTransferKind(const std::string &transferKind) override;
    void hideStatus() override;

    // The status window's part of the main window's handlers of FTP1's events (FTP1StartTransfer,
    // FTP1Transfer, FTP1EndTransfer); the main window adds to the end-of-transfer what the update needs.
    void FTP1StartTransfer();
    void FTP1Transfer(qint64 bytesTransferred);
    void FTP1EndTransfer();

    // Cancel: sets the cancel flag, hides the window and stops the running action.
    void CancelButtonClick();

    QLabel *StatusLabel;
    QLabel *FTPServerLabel;
    QLabel *TransferLabel;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *BytesLabel;
    QPushButton *CancelButton;

private:
    UploadContext &context_;
};

} // namespace vantrel
