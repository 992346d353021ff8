#pragma once
// The manual upload window "Upload Report to Remote FTP Server": sends the last report page under the
// name typed here, and every existing file of the files-used list beside it, to an FTP server.
#include <QDialog>

#include "logs/UploadContext.h"

class QLineEdit;
class QPushButton;

namespace vantrel {

class TTransferProgressWindow;

class TUploadSettingsWindow : public QDialog {
    Q_OBJECT
public:
    // Created once for the run; its edits keep what the user typed between uses.
    TUploadSettingsWindow(UploadContext &context, TTransferProgressWindow &status, QWidget *parent = nullptr);

    // Copies TForm1.UploadDefaults into the edits (called once, by the constructor).
    void FormCreate();
    // Upload: sends the page and its files; the window closes before the transfers begin.
    void UploadClick();
    // Cancel: closes the window; nothing is sent.
    void BitBtn1Click();

    // What the edits hold now (saved at shutdown; the password goes to the credential store only).
    UploadDefaults values() const;

    QLineEdit *UploadFileServerEdit;
    QLineEdit *UploadDirectoryEdit;
    QLineEdit *UploadUserNameEdit;
    QLineEdit *UploadPasswordEdit;
    QLineEdit *UploadFileNameEdit;
    QPushButton *Upload;
    QPushButton *BitBtn1;

protected:
    void showEvent(QShowEvent *event) override;

private:
    UploadContext &context_;
    TTransferProgressWindow &status_;
};

} // namespace vantrel
