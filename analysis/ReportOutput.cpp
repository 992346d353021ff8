#include "analysis/ReportOutput.h"

#include <QDate>
#include <QLocale>

namespace vantrel {

std::string systemShortDate()
{
    const QLocale locale = QLocale::system();
    // The C locale has no short numeric date of its own: the table's MM/DD/YY stands in for it.
    const QString text = locale.language() == QLocale::C
                             ? QDate::currentDate().toString(QStringLiteral("MM/dd/yy"))
                             : locale.toString(QDate::currentDate(), QLocale::ShortFormat);
    return text.toLocal8Bit().toStdString();
}

std::string ReportOutput::reportDateText() const
{
    return reportDate ? reportDate() : systemShortDate();
}

} // namespace vantrel
