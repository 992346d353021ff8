#pragma once
// Text of the log table is bytes; the windows show and take it one character per byte.
#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

namespace vantrel {

inline QString latin1(std::string_view bytes) { return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())); }

inline std::string latin1Bytes(const QString &text)
{
    const QByteArray b = text.toLatin1();
    return std::string(b.constData(), size_t(b.size()));
}

} // namespace vantrel
