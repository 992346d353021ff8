/*
 * Builds a date edit whose text alone holds the date. The spin buttons and the calendar read the
 * date from that text with editDate and write the new one back with editText, so typing, stepping
 * and picking all end in the edit's own textChanged, which is passed on as the widget's signal.
 * The popup calendar gets its date each time it is shown.
 */
#include "analysis/ui/DateDropDown.h"

#include <QCalendarWidget>
#include <QDate>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "analysis/GlobalFilter.h"
#include "logs/Dates.h"
#include "base/Clock.h"
#include "base/Guard.h"

namespace vantrel {
namespace {

QDate editDate(const QString &text)
{
    // Named so that the bytes outlive the view made from them. Text that gives no date comes back
    // as an invalid QDate, which the callers test with isValid.
    const QByteArray bytes = text.toLatin1();
    const std::optional<CivilDate> date = dateEditDate(std::string_view(bytes.constData(), size_t(bytes.size())));
    return date ? QDate(date->year, date->month, date->day) : QDate();
}

QString editText(const QDate &date)
{
    return QString::fromStdString(formatMdy(CivilDate{date.year(), date.month(), date.day()}));
}

} // namespace

TKSDropDown::TKSDropDown(QWidget *parent) : QWidget(parent)
{
    edit_ = new QLineEdit(this);
    // Month and day may be left blank, the year is required; "/" is kept in the text; blanks show as "_".
    edit_->setInputMask(QStringLiteral("00/00/99;_"));
    edit_->setMaxLength(8);
    edit_->setText(QString());

    up_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_ = new QToolButton(this);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton *b : {up_, down_}) {
        b->setFixedSize(15, 10);
        b->setFocusPolicy(Qt::NoFocus);
        // Holding a button down repeats clicked, so the date keeps stepping.
        b->setAutoRepeat(true);
    }
    up_->setAccessibleName(QStringLiteral("Next day"));
    down_->setAccessibleName(QStringLiteral("Previous day"));
    drop_ = new QToolButton(this);
    drop_->setObjectName(QStringLiteral("dropButton"));
    drop_->setArrowType(Qt::DownArrow);
    drop_->setFixedWidth(17);
    drop_->setFocusPolicy(Qt::NoFocus);
    drop_->setAccessibleName(QStringLiteral("Choose the date from a calendar"));

    auto *spin = new QVBoxLayout;
    spin->setContentsMargins(0, 0, 0, 0);
    spin->setSpacing(0);
    spin->addWidget(up_);
    spin->addWidget(down_);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(edit_, 1);
    layout->addLayout(spin);
    layout->addWidget(drop_);
    setFocusProxy(edit_);

    popup_ = new QWidget(this, Qt::Popup);
    calendar_ = new QCalendarWidget(popup_);
    calendar_->setAccessibleName(QStringLiteral("Calendar"));
    calendar_->setGridVisible(true);
    calendar_->setFirstDayOfWeek(Qt::Sunday);
    auto *popupLayout = new QVBoxLayout(popup_);
    popupLayout->setContentsMargins(1, 1, 1, 1);
    popupLayout->addWidget(calendar_);

    connect(edit_, &QLineEdit::textChanged, this, guardedSlot([this] { emit textChanged(text()); }));
    connect(up_, &QToolButton::clicked, this, guardedSlot([this] { step(1); }));
    connect(down_, &QToolButton::clicked, this, guardedSlot([this] { step(-1); }));
    connect(drop_, &QToolButton::clicked, this, guardedSlot([this] { showCalendar(); }));
    connect(calendar_, &QCalendarWidget::clicked, this, guardedSlot([this](const QDate &d) { pick(d); }));
    // activated adds the Enter key. A double click can reach pick more than once, which just sets
    // the same text again.
    connect(calendar_, &QCalendarWidget::activated, this, guardedSlot([this](const QDate &d) { pick(d); }));
}

// With a mask set, QLineEdit::text() would drop the blanks; displayText keeps them as "_".
QString TKSDropDown::text() const { return edit_->displayText(); }

void TKSDropDown::setText(const QString &text) { edit_->setText(text); }

void TKSDropDown::step(int days)
{
    QDate date = editDate(text());
    // Text without a valid date becomes today, without the step, in either direction.
    date = date.isValid() ? date.addDays(days) : clock().today();
    edit_->setText(editText(date));
    edit_->setFocus();
}

void TKSDropDown::showCalendar()
{
    const QDate date = editDate(text());
    calendar_->setSelectedDate(date.isValid() ? date : clock().today());
    popup_->adjustSize();
    // The popup is a window of its own, so its position is in screen coordinates: the point just
    // under the widget's lower left corner.
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
    calendar_->setFocus();
}

void TKSDropDown::pick(const QDate &date)
{
    popup_->hide();
    if (date.isValid())
        edit_->setText(editText(date));
    edit_->setFocus();
}

} // namespace vantrel
