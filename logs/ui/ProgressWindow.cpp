/*
 * Builds a small modeless dialog with a label, a bar that runs from 0 to 100 and a Cancel button.
 * Cancel is the one control here that acts on the session: it turns the running flag off and hides
 * the window. The close and key handlers keep a close request or Escape from hiding the window
 * while that flag is still set.
 */
#include "logs/ui/ProgressWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "base/ui/WindowPlacement.h"
#include "base/Guard.h"
#include "logs/Session.h"

namespace vantrel {

TProgressWindow::TProgressWindow(Session &session, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      session_(session)
{
    setObjectName(QStringLiteral("ProgressWindow"));
    setWindowTitle(QStringLiteral("Analyzing database..."));
    setModal(false);
    useProgramFont(this);
    setFixedSize(338, 92);

    Label3 = new QLabel(QStringLiteral("% Completed"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Progress1 = new QProgressBar(this);
    Progress1->setObjectName(QStringLiteral("Progress1"));
    Progress1->setAccessibleName(QStringLiteral("Progress"));
    Progress1->setRange(0, 100);
    Progress1->setValue(0);
    Progress1->setTextVisible(false);
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Push buttons in a QDialog are auto-default, so without this line Enter would press Cancel
    // and stop the pass.
    BitBtn1->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);
    layout->addWidget(Label3);
    layout->addWidget(Progress1);
    layout->addWidget(BitBtn1, 0, Qt::AlignHCenter);

    connect(BitBtn1, &QPushButton::clicked, this, guardedSlot([this] { BitBtn1Click(); }));
}

void TProgressWindow::BitBtn1Click()
{
    session_.setRunning(false);
    hide();
}

void TProgressWindow::showEvent(QShowEvent *event)
{
    centreOnScreen(this);
    QDialog::showEvent(event);
}

// A close request from the window system, such as Alt+F4, arrives here and is dropped. hide() does
// not pass through here, so Cancel still works.
void TProgressWindow::closeEvent(QCloseEvent *event)
{
    // No close box: only Cancel or the end of the pass hides the window.
    event->ignore();
}

void TProgressWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape would reject the dialog, which hides it without clearing the flag.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace vantrel
