/*
 * Blocks the caller until the user closes the box; both notices share one helper, differing only
 * in icon.
 */
#include "shell/ui/MessageBoxSink.h"

#include <QApplication>
#include <QMessageBox>

#include "base/Text.h"

namespace vantrel {
namespace {

void box(QMessageBox::Icon icon, const std::string &text)
{
    QMessageBox message(icon, QApplication::applicationName(),
                        pathText(text), QMessageBox::Ok,
                        QApplication::activeWindow());
    // Qt would otherwise guess the format and could render text that looks like HTML as markup.
    message.setTextFormat(Qt::PlainText);
    message.exec();
}

} // namespace

void MessageBoxSink::showMessage(const std::string &text) { box(QMessageBox::NoIcon, text); }

void MessageBoxSink::showError(const std::string &text) { box(QMessageBox::Critical, text); }

bool MessageBoxSink::ask(const std::string &question)
{
    // Cancel is the default button, so Enter or Escape gives false; only OK gives true.
    return QMessageBox::question(QApplication::activeWindow(), QStringLiteral("Confirm"), pathText(question),
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Ok;
}

} // namespace vantrel
