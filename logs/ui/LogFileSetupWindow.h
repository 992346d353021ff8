#pragma once
// The Log File Setup dialog: the modal window in which a log definition is entered or changed. It holds
// the controls and runs the close-time checks of the log list page; New and Edit fill it and store it.
// Created once for the run, so that what a New does not reset shows what the dialog held last.
#include <QDialog>

#include <functional>

#include "logs/LogDefinitionRules.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace vantrel {

class TLogFileSetupWindow : public QDialog {
    Q_OBJECT
public:
    // page: the log list page whose dialog values, report names and name-check flag this window uses.
    explicit TLogFileSetupWindow(LogListPage &page, QWidget *parent = nullptr);

    // FormCreate: Validate on, the report names of the page as the items of AutoRunReportName.
    void FormCreate();
    // Shows the page's dialog values, runs the dialog modally and puts the controls back into the page's
    // values (whatever the result). True only for a close by OK that passed the checks.
    bool showFor();

    void setValues(const LogDialogValues &values);
    LogDialogValues values() const;

    void BrowseCLOGButtonClick();
    void BrowseLocalLocButtonClick();
    void DocsButtonClick();
    void CancelButtonClick();

    // TLogFileSetupWindow.Validate: the checks after the name check run; cleared by Cancel for its close.
    bool Validate = true;
    // What the Help button opens (the documentation window at "logs.htm").
    std::function<void()> onHelp;

    QLineEdit *LogNameEdit;
    QTabWidget *PageControl1;
    QWidget *TabSheet1;
    QWidget *TabSheet2;
    QRadioButton *FileIsRemoteCB;
    QLineEdit *RemoteFileServerEdit;
    QLineEdit *RemoteFilePathEdit;
    QLineEdit *RemoteUserNameEdit;
    QLineEdit *RemotePasswordEdit;
    QRadioButton *FileIsLocalCB;
    QLineEdit *LocalCLOGFileEdit;
    QPushButton *BrowseCLOGButton;
    QLineEdit *LocalFileLocationEdit;
    QPushButton *BrowseLocalLocButton;
    QCheckBox *ReplaceLocalFileCB;
    QCheckBox *DeleteAfterDownloadingCB;
    QCheckBox *AutoRunReportCB;
    QComboBox *AutoRunReportName;
    QCheckBox *SaveRemoteReportCB;
    QLineEdit *UploadFileServerEdit;
    QLineEdit *RemoteReportFileNameEdit;
    QLineEdit *UploadUserNameEdit;
    QLineEdit *UploadPasswordEdit;
    QPushButton *OK;
    QPushButton *CancelButton;
    QPushButton *DocsButton;
    QFileDialog *OpenDialog1;
    QFileDialog *SaveDialog1;

    // Every close but the Cancel button's runs the checks; a refused close shows every message and
    // keeps the dialog open.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    LogListPage &page_;
};

} // namespace vantrel
