#pragma once
// The masked MM/DD/YY date edit with a spin button and a drop-down calendar. Its text is the edit text
// exactly as typed, blanks shown as "_" ("__/__/__" when empty).
#include <QWidget>

class QCalendarWidget;
class QLineEdit;
class QToolButton;

namespace vantrel {

class TKSDropDown : public QWidget {
    Q_OBJECT
public:
    explicit TKSDropDown(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QLineEdit *lineEdit() const { return edit_; }
    QToolButton *dropButton() const { return drop_; }
    QToolButton *upButton() const { return up_; }
    QToolButton *downButton() const { return down_; }
    // Shows the calendar under the edit, on the edit's date (today when it holds none).
    void showCalendar();
    QCalendarWidget *calendar() const { return calendar_; }

signals:
    void textChanged(const QString &text);

private:
    void step(int days);
    void pick(const QDate &date);

    QLineEdit *edit_;
    QToolButton *up_;
    QToolButton *down_;
    QToolButton *drop_;
    QWidget *popup_;
    QCalendarWidget *calendar_;
};

} // namespace vantrel
