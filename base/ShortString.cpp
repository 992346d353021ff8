/*
 * Writes and reads length-prefixed fields, with both directions limiting the length to the same
 * room.
 */
#include "base/ShortString.h"

#include <algorithm>
#include <cstring>

namespace vantrel {

void putShortString(unsigned char *field, size_t room, std::string_view text)
{
    room = std::min(room, kShortStringMaxRoom);
    const size_t n = std::min(text.size(), room);
    field[0] = static_cast<unsigned char>(n);
    // An empty view may hold a null pointer, which memcpy must not be given.
    if (n > 0)
        std::memcpy(field + 1, text.data(), n);
    // "abc" in a room of 5 is stored as 3, a, b, c, 0, 0.
    std::memset(field + 1 + n, 0, room - n);
}

std::string getShortString(const unsigned char *field, size_t room)
{
    const size_t n = std::min({size_t(field[0]), room, kShortStringMaxRoom});
    return std::string(reinterpret_cast<const char *>(field + 1), n);
}

} // namespace vantrel
