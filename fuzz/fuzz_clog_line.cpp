// Any byte sequence as one CLOG line: the parse either gives 16 fields, each inside the line or the
// record's own buffer, or raises a ConversionError; nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "logs/ClogParser.h"

using namespace vantrel;

static bool inside(std::string_view part, std::string_view whole)
{
    if (part.empty())
        return true;
    const char *p = part.data(), *w = whole.data();
    return w && p >= w && p + part.size() <= w + whole.size();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view line(reinterpret_cast<const char *>(data), size);
    ClogRecord r;
    try {
        parseClogLine(line, r);
    } catch (const ConversionError &) {
        return 0;
    }
    const std::string_view own(reinterpret_cast<const char *>(&r), sizeof r);
    for (int i = 0; i < kFieldCount; ++i) {
        const std::string_view f = r[i];
        const bool derived = i == fDate || i == fMonth || i == fDayOfWeek || i == fWeek || i == fDomExt;
        if (!inside(f, line) && !(derived && (inside(f, own) || f.size() <= 9)))
            std::abort();
    }
    if (r[fDomExt].size() > 3 || r[fWeek].empty() || r[fWeek].size() > 2 || r[fMonth].size() != 2
        || r[fDate].size() != 8 || r[fHour].size() > 2 || r[fDayOfWeek].size() < 6)
        std::abort();
    return 0;
}
