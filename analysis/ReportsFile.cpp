/*
 * Turns the report names and a report's query names into bytes and back, and checks which names
 * can stand as file names. The writers build the whole content in memory and hand it to writeAll,
 * inside saveAtomically when given a path. The stats.set reader walks the bytes through one
 * StreamReader, whose position readReportSet, readNames and skipValue share, so each must stop
 * exactly after its own value. Faults in the bytes travel up as false with a reason, which
 * readReportSetFile turns into a FileError.
 */
#include "analysis/ReportsFile.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/AtomicFile.h"
#include "base/Errors.h"
#include "base/Text.h"

namespace vantrel {

namespace {

constexpr std::string_view kSignature = "TPF0";
constexpr std::string_view kClassName = "TListBox";
constexpr std::string_view kComponentName = "ReportsLB";
constexpr std::string_view kItemsProperty = "Items.Strings";

// The values are the tag bytes of the stream, so they must not change. The writer uses only
// EndOfList, List, String and LString; the rest let skipValue step over other properties.
enum Tag : uint8_t {
    EndOfList = 0,
    List = 1,
    Int8 = 2,
    Int16 = 3,
    Int32 = 4,
    Extended = 5,
    String = 6,
    Ident = 7,
    False = 8,
    True = 9,
    Binary = 10,
    Set = 11,
    LString = 12,
    Nil = 13,
};

// The length goes into one byte, so text must be at most 255 bytes; 256 would be written as 0.
// writeReportSet switches to LString above that limit.
void putShortText(std::string &out, std::string_view text)
{
    out += char(uint8_t(text.size()));
    out += text;
}

void putLe32(std::string &out, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out += char(uint8_t(v >> (8 * k)));
}

// Reads the stream front to back; every read checks what is left first.
class StreamReader {
public:
    explicit StreamReader(std::string_view bytes) : bytes_(bytes) {}

    bool byte(uint8_t &b)
    {
        if (at_ >= bytes_.size())
            return false;
        b = uint8_t(bytes_[at_++]);
        return true;
    }
    bool take(size_t n, std::string_view &out)
    {
        // at_ never passes the end, so the subtraction cannot wrap, and a huge n is refused
        // without a sum that could overflow. On failure nothing is consumed. The result is a view
        // into the input bytes, not a copy.
        if (bytes_.size() - at_ < n)
            return false;
        out = bytes_.substr(at_, n);
        at_ += n;
        return true;
    }
    bool skip(size_t n)
    {
        std::string_view ignored;
        return take(n, ignored);
    }
    bool shortText(std::string_view &out)
    {
        uint8_t n;
        return byte(n) && take(n, out);
    }
    // A 32-bit length: negative ones do not read.
    bool length32(size_t &n)
    {
        std::string_view b;
        if (!take(4, b))
            return false;
        // The stream has the lowest byte first, so the loop starts from the last one: 2C 01 00 00
        // gives 0x012C, which is 300.
        uint32_t v = 0;
        for (int k = 3; k >= 0; --k)
            v = (v << 8) | uint8_t(b[size_t(k)]);
        if (v > uint32_t(INT32_MAX))
            return false;
        n = v;
        return true;
    }

private:
    std::string_view bytes_;
    size_t at_ = 0;
};

constexpr const char *kShort = "it ends before its closing bytes";

// Skips one value, lists within lists included, without recursion. False with why set when it does
// not read.
bool skipValue(StreamReader &in, std::string &why)
{
    // Counts the open lists. A plain value leaves it at 0 and ends the loop after one pass; a list
    // holding an Int8 and an empty list takes it through 1, 1, 2, 1, 0. Deep nesting costs a
    // counter, not stack.
    size_t depth = 0;
    do {
        uint8_t tag;
        if (!in.byte(tag)) {
            why = kShort;
            return false;
        }
        bool ok = true;
        size_t n = 0;
        switch (tag) {
        case EndOfList:
            // A closing byte ends the innermost list; with none open it stands where a value
            // should begin, and the decrement would wrap depth.
            if (depth == 0) {
                why = "a property has no value";
                return false;
            }
            --depth;
            break;
        case List: ++depth; break;
        case Int8: ok = in.skip(1); break;
        case Int16: ok = in.skip(2); break;
        case Int32: ok = in.skip(4); break;
        case Extended: ok = in.skip(10); break;
        case String:
        case Ident: {
            std::string_view ignored;
            ok = in.shortText(ignored);
            break;
        }
        case False:
        case True:
        case Nil: break;
        case Binary:
        case LString: ok = in.length32(n) && in.skip(n); break;
        case Set: {
            std::string_view name;
            do
                ok = in.shortText(name);
            while (ok && !name.empty());
            break;
        }
        default:
            why = "it holds a value of the unknown kind " + std::to_string(tag);
            return false;
        }
        if (!ok) {
            why = kShort;
            return false;
        }
    } while (depth > 0);
    return true;
}

// The value of Items.Strings: a list of strings.
bool readNames(StreamReader &in, std::vector<std::string> &names, std::string &why)
{
    constexpr const char *kNotStrings = "its report names are not a list of strings";
    // If the property occurs twice, the later list replaces the earlier one.
    names.clear();
    uint8_t tag;
    if (!in.byte(tag)) {
        why = kShort;
        return false;
    }
    if (tag != List) {
        why = kNotStrings;
        return false;
    }
    while (true) {
        if (!in.byte(tag)) {
            why = kShort;
            return false;
        }
        if (tag == EndOfList)
            return true;
        std::string_view name;
        size_t n = 0;
        bool ok;
        if (tag == String) {
            ok = in.shortText(name);
        } else if (tag == LString) {
            ok = in.length32(n) && in.take(n, name);
        } else {
            why = kNotStrings;
            return false;
        }
        if (!ok) {
            why = kShort;
            return false;
        }
        // Copied here, since name is only a view into the stream's bytes.
        names.emplace_back(name);
    }
}

// The whole file; false when it does not exist.
bool readWholeFile(const std::string &path, std::string &bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // ENOENT also covers a missing folder on the path. Other failures, such as a lack of
        // permission, throw, so that they are not taken for an empty list.
        if (errno == ENOENT)
            return false;
        throw FileError("Cannot open file \"" + path + "\". " + std::strerror(errno));
    }
    bytes.clear();
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Kept before close, which may change errno.
            const std::string why = std::strerror(errno);
            ::close(fd);
            throw FileError("Cannot read file \"" + path + "\". " + why);
        }
        if (n == 0)
            break;
        bytes.append(buffer, size_t(n));
    }
    ::close(fd);
    return true;
}

} // namespace

// ---- stats.set ----

void writeReportSet(QIODevice &out, const std::vector<std::string> &names)
{
    std::string b(kSignature);
    putShortText(b, kClassName);
    putShortText(b, kComponentName);
    if (!names.empty()) {
        putShortText(b, kItemsProperty);
        b += char(List);
        for (const std::string &name : names) {
            // The length byte reaches 255; a name of 300 bytes is written with tag 12 and the
            // length bytes 2C 01 00 00.
            if (name.size() <= 255) {
                b += char(String);
                putShortText(b, name);
            } else {
                b += char(LString);
                putLe32(b, uint32_t(name.size()));
                b += name;
            }
        }
        b += char(EndOfList);
    }
    b += '\0';   // end of the properties
    b += '\0';   // end of the contained components
    writeAll(out, b);
}

bool readReportSet(std::string_view bytes, std::vector<std::string> &names, std::string &why)
{
    names.clear();
    StreamReader in(bytes);
    std::string_view text;
    if (!in.take(kSignature.size(), text) || text != kSignature) {
        why = "it does not begin with the signature TPF0";
        return false;
    }
    if (!in.shortText(text) || !in.shortText(text)) {   // class and component name, not needed
        why = kShort;
        return false;
    }
    while (true) {
        std::string_view property;
        if (!in.shortText(property)) {
            why = kShort;
            return false;
        }
        // A zero length byte reads as an empty name, which is how the end of the properties is
        // recognised.
        if (property.empty())
            break;
        // On success either call leaves the reader at the next property name. Names already read
        // stay in place when a later property fails.
        const bool ok = property == kItemsProperty ? readNames(in, names, why) : skipValue(in, why);
        if (!ok)
            return false;
    }
    uint8_t endOfComponents;
    if (!in.byte(endOfComponents)) {
        why = kShort;
        return false;
    }
    return true;
}

void readReportSetFile(const std::string &path, std::vector<std::string> &names)
{
    // Cleared before the file is opened, so a missing file gives an empty list and a failed open
    // leaves no old names behind.
    names.clear();
    std::string bytes;
    if (!readWholeFile(path, bytes))
        return;
    std::string why;
    if (!readReportSet(bytes, names, why))
        throw FileError("Cannot read the report list \"" + path + "\": " + why + ".");
}

void writeReportSetFile(const std::string &path, const std::vector<std::string> &names)
{
    saveAtomically(path, [&](QIODevice &out) { writeReportSet(out, names); });
}

// ---- report names on disk ----

bool isUsableReportName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    size_t onDisk = 0;
    for (const char c : name) {
        const auto b = uint8_t(c);
        if (b < 0x20 || b == 0x7F || b == '/')
            return false;
        onDisk += b < 0x80 ? 1 : 2;   // UTF-8 length of the Latin-1 character
    }
    // With NAME_MAX at 255, as on Linux, 251 bytes are left for the name: 251 plain letters, or
    // 125 accented ones at two bytes each.
    return onDisk + std::string_view(".htm").size() <= NAME_MAX;
}

std::string reportFileName(std::string_view name)
{
    if (!isUsableReportName(name))
        throw FileError("The report name \"" + std::string(name) + "\" cannot serve as a file name.");
    return pathOfName(name);
}

std::string queryListPath(const std::string &home, std::string_view reportName)
{
    return home + "/reports/" + reportFileName(reportName);
}

// ---- query-list files ----

std::vector<std::string> splitQueryList(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> names;
    size_t start = 0;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '\r' && text[i] != '\n') {
            ++i;
            continue;
        }
        names.emplace_back(text.substr(start, i - start));
        // CR LF is passed as one line end, so it does not add an empty name. "A\r\nB\n\nC" gives
        // A, B, an empty name and C, the last one from the check after the loop.
        i += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        start = i;
    }
    if (start < text.size())
        names.emplace_back(text.substr(start));
    return names;
}

void writeQueryList(QIODevice &out, const std::vector<std::string> &queryNames)
{
    std::string b;
    for (const std::string &name : queryNames) {
        b += name;
        b += "\r\n";
    }
    writeAll(out, b);
}

void readQueryListFile(const std::string &path, std::vector<std::string> &queryNames)
{
    std::string bytes;
    // The file is read before the assignment, so queryNames keeps its old value when reading
    // throws.
    queryNames = readWholeFile(path, bytes) ? splitQueryList(bytes) : std::vector<std::string>{};
}

void writeQueryListFile(const std::string &path, const std::vector<std::string> &queryNames)
{
    saveAtomically(path, [&](QIODevice &out) { writeQueryList(out, queryNames); });
}

} // namespace vantrel
