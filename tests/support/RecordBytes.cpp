/*
 * Builds the expected bytes of stored records from field values and checks that a layout table has
 * no gaps or overlaps.
 */
#include "support/RecordBytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vantrel::test {

// The text must fit in room: "ab" with room 3 gives 02 61 62 00.
std::string storedShortString(const std::string &text, size_t room)
{
    std::string s(1 + room, '\0');
    s[0] = char(text.size());
    std::memcpy(s.data() + 1, text.data(), text.size());
    return s;
}

std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

std::string le64(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, 8);
    std::string s;
    for (int k = 0; k < 8; ++k)
        s += char(u >> (8 * k));
    return s;
}

std::string recordOf(const std::vector<LayoutRow> &rows, size_t size)
{
    std::string b(size, '\0');
    // Replaces equal lengths, so the record keeps its size while rows stay inside it.
    for (const auto &row : rows)
        b.replace(row.offset, row.bytes.size(), row.bytes);
    return b;
}

void expectRowsCoverTheRecord(const std::vector<LayoutRow> &rows, size_t size)
{
    size_t at = 0;
    for (const auto &row : rows) {
        EXPECT_EQ(row.offset, at) << row.field;
        at = row.offset + row.bytes.size();
    }
    EXPECT_EQ(at, size);
}

} // namespace vantrel::test
