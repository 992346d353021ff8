#pragma once
// The progress window of the passes over the log table (host names, report and query runs): a status
// line, a progress bar and the Cancel button that clears the passes' go-on flag.
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vantrel {

class Session;

class TProgressWindow : public QDialog {
    Q_OBJECT
public:
    // Cancel clears the session's go-on flag of the passes (Running).
    explicit TProgressWindow(Session &session, QWidget *parent = nullptr);

    QLabel *Label3;
    QProgressBar *Progress1;
    QPushButton *BitBtn1;

    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Session &session_;
};

} // namespace vantrel
