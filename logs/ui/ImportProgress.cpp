/*
 * Shows how many records an import has stored and lets the user ask it to stop. The Cancel button
 * answers only by raising a flag in the session, which the import must read itself; the window
 * stays up meanwhile. Hiding the window, by Escape or the close box, leaves that flag alone.
 */
#include "logs/ui/ImportProgress.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "base/ui/WindowPlacement.h"
#include "base/Guard.h"
#include "logs/Session.h"

namespace vantrel {

// CustomizeWindowHint turns off the default title-bar hints, so those wanted are listed one by
// one.
TImportProgress::TImportProgress(Session &session, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      session_(session)
{
    setObjectName(QStringLiteral("ImportProgress"));
    setWindowTitle(QStringLiteral("Importing Data..."));
    // Non-modal, so the rest of the program still takes input while the window is up.
    setModal(false);
    useProgramFont(this);
    setFixedSize(295, 72);

    Label1 = new QLabel(QStringLiteral("Importing Record #: "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setMinimumWidth(80);
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Keeps QDialog from making Cancel the default button that Enter presses.
    BitBtn1->setAutoDefault(false);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setVerticalSpacing(6);
    layout->addWidget(Label1, 0, 0);
    layout->addWidget(Label2, 0, 1);
    layout->setColumnStretch(1, 1);
    layout->addWidget(BitBtn1, 1, 0, 1, 2, Qt::AlignHCenter);

    connect(BitBtn1, &QPushButton::clicked, this, guardedSlot([this] { BitBtn1Click(); }));
}

void TImportProgress::BitBtn1Click()
{
    session_.setCancelImport(true);
}

void TImportProgress::setCount(int64_t count)
{
    Label2->setText(QString::number(count));
}

void TImportProgress::showEvent(QShowEvent *event)
{
    centreOnScreen(this);
    QDialog::showEvent(event);
}

void TImportProgress::keyPressEvent(QKeyEvent *event)
{
    // Escape would reject the dialog; the window closes only by its close box, which just hides it.
    if (event->key() == Qt::Key_Escape) {
        // Unlike reject(), hide() emits no rejected signal.
        hide();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace vantrel
