#pragma once
// The short strings of the fixed-layout records (logs.dat, Queries.dat): a length byte, then a room of
// a fixed number of bytes for the characters. The characters are stored 8-bit text (see Text.h), copied
// as the bytes they are: nothing is converted, a high byte or a NUL byte is one character like any other.
#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel {

// A length byte says at most 255: no room is larger.
constexpr size_t kShortStringMaxRoom = 255;

// Writes text into the 1 + room bytes at field: its length cut to the room, its characters, then 0 to
// the end of the room, whatever the bytes held before.
void putShortString(unsigned char *field, size_t room, std::string_view text);

// The text of the 1 + room bytes at field. A length byte larger than the room takes the whole room, so
// nothing past the field is read; the bytes past the text are ignored.
std::string getShortString(const unsigned char *field, size_t room);

} // namespace vantrel
