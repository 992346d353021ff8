/*
 * Shows a row of eight record buttons and passes their clicks on to a LogTableModel. The value of
 * the Button enum ties everything together: it selects the name, hint, picture, slot in buttons_
 * and action. Control runs both ways, since a click calls the model, while the model's dataChange
 * and modelReset signals bring the enabled states up to date. The model is not owned, and with
 * none set all buttons are disabled.
 */
#include "shell/ui/DBNavigator.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "logs/LogTable.h"
#include "base/Guard.h"
#include "shell/ui/LogTableModel.h"

namespace vantrel {
namespace {

struct ButtonInfo {
    const char *name;
    const char *hint;
};

// Indexed by Button, so the order must follow the enum: entry 5 is nbDelete. A new button needs an
// entry here, a larger kButtons, and cases in glyph() and click().
constexpr ButtonInfo kInfo[TDBNavigator::kButtons] = {
    {"nbFirst", "First record"},   {"nbPrior", "Prior record"},   {"nbNext", "Next record"},
    {"nbLast", "Last record"},     {"nbInsert", "Insert record"}, {"nbDelete", "Delete record"},
    {"nbPost", "Post edit"},       {"nbCancel", "Cancel edit"},
};

// The button pictures, drawn so that they do not depend on an icon theme.
QIcon glyph(TDBNavigator::Button which, const QColor &colour)
{
    QPixmap pixmap(16, 16);
    // A new QPixmap has undefined contents, so it is filled before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // x is the left edge of a triangle 6 wide and 10 high. For nbFirst the bar covers 3 to 5 and
    // the triangle 6 to 12, which leaves a gap of one pixel.
    const auto triangle = [&p](bool left, qreal x) {
        QPainterPath path;
        if (left) {
            path.moveTo(x + 6, 3);
            path.lineTo(x, 8);
            path.lineTo(x + 6, 13);
        } else {
            path.moveTo(x, 3);
            path.lineTo(x + 6, 8);
            path.lineTo(x, 13);
        }
        path.closeSubpath();
        p.drawPath(path);
    };
    switch (which) {
    case TDBNavigator::nbFirst:
        p.drawRect(QRectF(3, 3, 2, 10));
        triangle(true, 6);
        break;
    case TDBNavigator::nbPrior:
        triangle(true, 5);
        break;
    case TDBNavigator::nbNext:
        triangle(false, 5);
        break;
    case TDBNavigator::nbLast:
        triangle(false, 4);
        p.drawRect(QRectF(11, 3, 2, 10));
        break;
    case TDBNavigator::nbInsert:
        p.drawRect(QRectF(3, 7, 10, 2));
        p.drawRect(QRectF(7, 3, 2, 10));
        break;
    case TDBNavigator::nbDelete:
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case TDBNavigator::nbPost: {
        // The tick and the cross are stroked in fixed colours; the colour argument affects the
        // other six pictures.
        QPen pen(QColor(0, 128, 0), 2.2);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(6.5, 12), QPointF(13, 4)}));
        break;
    }
    case TDBNavigator::nbCancel: {
        QPen pen(QColor(176, 0, 0), 2.2);
        p.setPen(pen);
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    }
    }
    return QIcon(pixmap);
}

} // namespace

TDBNavigator::TDBNavigator(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < kButtons; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(kInfo[i].name));
        b->setToolTip(QString::fromLatin1(kInfo[i].hint));
        b->setAccessibleName(QString::fromLatin1(kInfo[i].hint));
        b->setIcon(glyph(Button(i), palette().color(QPalette::ButtonText)));
        b->setFixedSize(25, 23);
        b->setAutoRaise(false);
        // A click leaves the keyboard focus where it was, for instance in the grid.
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
        buttons_[size_t(i)] = b;
        // i is captured by value, because the loop variable is gone when the click arrives.
        connect(b, &QToolButton::clicked, this, guardedSlot([this, i] { click(Button(i)); }));
    }
    updateButtons();
}

// Drops the connections to the previous model first, otherwise its changes would go on refreshing
// these buttons. The pointer is kept as it is, so pass null before the model is destroyed.
void TDBNavigator::setDataSource(LogTableModel *source)
{
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) {
        connect(source_, &LogTableModel::dataChange, this, guardedSlot([this] { updateButtons(); }));
        connect(source_, &QAbstractItemModel::modelReset, this, guardedSlot([this] { updateButtons(); }));
    }
    updateButtons();
}

void TDBNavigator::updateButtons()
{
    const bool open = source_ && source_->table().isOpen();
    const bool inserting = open && source_->inserting();
    const bool hasCurrent = open && source_->currentRow() >= 0;
    // A closed table counts as being at both ends, and the short circuit keeps a null source_ from
    // being used.
    const bool atFirst = !open || source_->atFirst();
    const bool atLast = !open || source_->atLast();
    button(nbFirst)->setEnabled(open && !atFirst);
    button(nbPrior)->setEnabled(open && !atFirst);
    button(nbNext)->setEnabled(open && !atLast);
    button(nbLast)->setEnabled(open && !atLast);
    button(nbInsert)->setEnabled(open && !inserting);
    button(nbDelete)->setEnabled(hasCurrent);
    button(nbPost)->setEnabled(inserting);
    button(nbCancel)->setEnabled(inserting);
}

void TDBNavigator::click(Button which)
{
    if (!source_ || !source_->table().isOpen())
        return;
    switch (which) {
    case nbFirst: source_->first(); break;
    case nbPrior: source_->prior(); break;
    case nbNext: source_->next(); break;
    case nbLast: source_->last(); break;
    case nbInsert: source_->insert(); break;
    case nbDelete:
        // The order matters: when the change is refused, the user is not asked to confirm a
        // deletion that cannot happen.
        if (source_->changeRefused() || (confirmDelete_ && !ask("Delete record?")))
            return;
        source_->remove();
        break;
    case nbPost: source_->post(); break;
    case nbCancel: source_->cancel(); break;
    }
    updateButtons();
}

} // namespace vantrel
