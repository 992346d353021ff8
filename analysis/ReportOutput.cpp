#include "analysis/ReportOutput.h"

#include <QDate>
#include <QLocale>

#include "base/Clock.h"
#include "base/Text.h"

namespace vantrel {

std::string systemShortDate()
{
    const QLocale locale = QLocale::system();
    const QDate today = clock().today();
    // The C locale has no short numeric date of its own: the table's MM/DD/YY stands in for it.
    const QString text = locale.language() == QLocale::C
                             ? today.toString(QStringLiteral("MM/dd/yy"))
                             : locale.toString(today, QLocale::ShortFormat);
    return latin1Bytes(text);
}

} // namespace vantrel
