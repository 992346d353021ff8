#pragma once
// The About window: the introduction page (without its images) and a link to the maker's home page.
#include <QDialog>

#include "shell/Docs.h"

class QPushButton;
class QTabWidget;

namespace vantrel {

class THtmlViewer;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(HelpPages pages, QWidget *parent = nullptr);

    // Creation handler: the introduction page when there is one (nothing is reported when there is
    // none); the window is centred on the screen.
    void FormCreate();
    // Opens the maker's home page; a failure is reported.
    void VisitCorvaleClick();

    // Opens a web address with the desktop's default program; true on success (the shell-open helper).
    WebOpener shellOpen;

    QTabWidget *PageControl1;
    QWidget *TabSheet1;
    THtmlViewer *HTMLViewer1;
    QPushButton *VisitCorvale;
    QPushButton *Button1;

private:
    HelpPages pages_;
};

} // namespace vantrel
