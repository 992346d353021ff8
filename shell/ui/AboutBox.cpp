/*
 * Builds the About dialog around an HTML viewer and fills it in a separate step. The constructor
 * creates the widgets and connects the buttons but loads no page, so FormCreate has to be called
 * afterwards to centre the window and show the introduction. The page itself and the targets of
 * its links are both looked up through pages_.
 */
#include "shell/ui/AboutBox.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "analysis/ui/HtmlViewer.h"
#include "base/Guard.h"
#include "shell/ShellOpen.h"
#include "base/ui/WindowPlacement.h"

namespace vantrel {

// CustomizeWindowHint switches off the default title bar set, which leaves just the title and the
// close button named after it.
TAboutBox::TAboutBox(HelpPages pages, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      pages_(std::move(pages))
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About Vantrel --- The Ultimate Web Stats Analyzer for Windows 95 & NT 4.0!"));
    useProgramFont(this);
    resize(560, 420);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setAccessibleName(QStringLiteral("About Vantrel!"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    PageControl1->addTab(TabSheet1, QStringLiteral("About Vantrel!"));
    HTMLViewer1 = new THtmlViewer(TabSheet1);
    HTMLViewer1->setObjectName(QStringLiteral("HTMLViewer1"));
    HTMLViewer1->setAccessibleName(QStringLiteral("About Vantrel page"));
    HTMLViewer1->setShowImages(false);
    // Captures this, so a link followed later is resolved against the dialog's own copy of the
    // help pages.
    HTMLViewer1->pageLocator = [this](const QString &target) { return pages_.locateLink(target); };
    auto *sheet = new QVBoxLayout(TabSheet1);
    sheet->setContentsMargins(4, 4, 4, 4);
    sheet->addWidget(HTMLViewer1);

    VisitCorvale = new QPushButton(QStringLiteral("Visit Corvale Home Page..."), this);
    VisitCorvale->setObjectName(QStringLiteral("VisitCorvale"));
    VisitCorvale->setToolTip(QStringLiteral("Click here to learn more about Vantrel and our other products!"));
    // Push buttons in a QDialog are auto-default and would take over the Enter key when focused;
    // turning that off keeps Enter on Button1.
    VisitCorvale->setAutoDefault(false);
    Button1 = new QPushButton(QStringLiteral("Go To Main Window"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(VisitCorvale);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    connect(VisitCorvale, &QPushButton::clicked, this, guardedSlot([this] { VisitCorvaleClick(); }));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    // The click handler reads this member at the time of the click, so an opener assigned after
    // construction takes effect.
    shellOpen = ShellOpen;
}

void TAboutBox::FormCreate()
{
    centreOnScreen(this);
    // An empty path means there is no page, and returning here keeps read() from being tried; the
    // window is already centred by then.
    const QString path = pages_.locate(kIntroPage);
    if (path.isEmpty())
        return;
    try {
        const HelpPage intro = pages_.read(kIntroPage);
        HTMLViewer1->showPage(intro.bytes, intro.path);
    } catch (const std::exception &) {
        // An introduction page that cannot be read leaves the viewer empty, as a missing one does.
    }
}

void TAboutBox::VisitCorvaleClick() { VisitWebPage(shellOpen, kCorvaleHomePage); }

} // namespace vantrel
