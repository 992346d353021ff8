#pragma once
// The import's progress window: the count of records stored so far and the Cancel button that sets
// the import's cancel flag. Its close box only hides it; the import goes on.
#include <QDialog>
#include <cstdint>

class QLabel;
class QPushButton;

namespace vantrel {

class Session;

class TImportProgress : public QDialog {
    Q_OBJECT
public:
    // Cancel sets the session's cancel flag of the import (CancelImport).
    explicit TImportProgress(Session &session, QWidget *parent = nullptr);

    QLabel *Label1;
    QLabel *Label2;
    QPushButton *BitBtn1;

    void BitBtn1Click();
    // Label2 := count in decimal.
    void setCount(int64_t count);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Session &session_;
};

} // namespace vantrel
