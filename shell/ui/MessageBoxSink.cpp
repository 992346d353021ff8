#include "shell/ui/MessageBoxSink.h"

#include <QApplication>
#include <QMessageBox>

namespace vantrel {
namespace {

void box(QMessageBox::Icon icon, const std::string &text)
{
    QMessageBox message(icon, QApplication::applicationName(),
                        QString::fromLocal8Bit(text.data(), qsizetype(text.size())), QMessageBox::Ok,
                        QApplication::activeWindow());
    message.setTextFormat(Qt::PlainText);
    message.exec();
}

} // namespace

void MessageBoxSink::showMessage(const std::string &text) { box(QMessageBox::NoIcon, text); }

void MessageBoxSink::showError(const std::string &text) { box(QMessageBox::Critical, text); }

} // namespace vantrel
