/*
 * Converts paths through QFile's name encoding in both directions; a stored name is first read as
 * Latin-1, then encoded for the disk.
 */
#include "base/Text.h"

#include <QFile>

namespace vantrel {

std::string pathOfName(std::string_view storedName) { return pathBytes(latin1(storedName)); }

QString pathText(std::string_view path)
{
    return QFile::decodeName(QByteArray(path.data(), qsizetype(path.size())));
}

std::string pathBytes(const QString &path)
{
    const QByteArray b = QFile::encodeName(path);
    return std::string(b.constData(), size_t(b.size()));
}

} // namespace vantrel
