#include "analysis/ReportOutput.h"

#include <QDate>
#include <QLocale>

namespace vantrel {

std::string systemShortDate()
{
    return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toLocal8Bit().toStdString();
}

std::string ReportOutput::reportDateText() const
{
    return reportDate ? reportDate() : systemShortDate();
}

} // namespace vantrel
