#pragma once
// The conversions between bytes and Qt's text, one named rule each.
//
// Stored texts (log fields, query and report names, page text) are 8-bit: one character per byte,
// Latin-1, nothing dropped and no state carried from one call to the next. Paths are the bytes the
// file system is given; a stored name becomes part of a path only through pathOfName, which is the
// platform's file name encoding of its Latin-1 text (UTF-8 here: "Caf\xE9" is "Café" on disk).
#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

namespace vantrel {

// Stored 8-bit text as characters, one per byte.
inline QString latin1(std::string_view bytes) { return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())); }

// Characters back to stored 8-bit text (a character beyond U+00FF becomes "?").
inline std::string latin1Bytes(const QString &text)
{
    const QByteArray b = text.toLatin1();
    return std::string(b.constData(), size_t(b.size()));
}

// The bytes of a path for a stored name (a query or report name, a file name made from one).
std::string pathOfName(std::string_view storedName);

// A path's bytes as Qt names the file, and back: the platform's file name encoding.
QString pathText(std::string_view path);
std::string pathBytes(const QString &path);

} // namespace vantrel
