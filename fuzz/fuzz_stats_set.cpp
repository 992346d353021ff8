// libFuzzer target of the stats.set reader: any bytes as a report list. Whatever they hold, reading
// ends with names or a reason, never a fault; names that read are written back and read the same, and
// what the writer gives is what it gives again.
#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/ReportsFile.h"

using namespace vantrel;

namespace {

std::string written(const std::vector<std::string> &names)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeReportSet(buffer, names);
    return buffer.data().toStdString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> names;
    std::string why;
    const bool read = readReportSet(bytes, names, why);
    if (read == !why.empty())
        __builtin_trap();
    if (!read)
        return 0;

    const std::string once = written(names);
    std::vector<std::string> again;
    if (!readReportSet(once, again, why) || again != names || written(again) != once)
        __builtin_trap();
    return 0;
}
