/*
 * Checks writing and reading of a fixed-size text field: one length byte, then room for a set
 * number of characters. Writing cuts the text to the room and fills what is left with zeros;
 * reading takes the smaller of the stored length and the room, and ignores the bytes after that.
 */
#include "base/ShortString.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

// Views the string's own memory without a copy, so the pointer is good only while s lives and is
// unchanged.
const unsigned char *bytes(const std::string &s) { return reinterpret_cast<const unsigned char *>(s.data()); }

struct PutCase {
    const char *name;
    // Counts the characters alone; the field is one byte longer for the length.
    size_t room;
    std::string text;
    std::string field;  // the 1 + room bytes written
};

class PutShortString : public testing::TestWithParam<PutCase> {};

// The field is written over bytes that are not 0, with a guard byte after it that must stay.
TEST_P(PutShortString, WritesLengthCharactersAndZeroToTheEndOfTheRoom)
{
    const PutCase &c = GetParam();
    // For a room of 4 that makes 6 bytes: the length, four characters and the guard.
    std::string buffer(1 + c.room + 1, '\xAA');
    putShortString(reinterpret_cast<unsigned char *>(buffer.data()), c.room, c.text);
    EXPECT_EQ(buffer.substr(0, 1 + c.room), c.field);
    EXPECT_EQ(buffer.back(), '\xAA') << "wrote past the field";
}

// The literals are split after the length because a hex escape runs on over hex digits: "\x02ab"
// would be a single escape. Texts holding a zero byte need the constructor with a size, since the
// other one stops at the zero.
const PutCase kPuts[] = {
    {"Empty", 4, "", std::string("\x00\x00\x00\x00\x00", 5)},
    {"Shorter", 4, "ab", std::string("\x02" "ab\x00\x00", 5)},
    {"FillsTheRoom", 4, "abcd", "\x04" "abcd"},
    {"OverLongIsCut", 4, "abcdef", "\x04" "abcd"},
    {"HighBytesAsThemselves", 4, "Caf\xE9", "\x04" "Caf\xE9"},
    {"NulIsACharacter", 4, std::string("a\0b", 3), std::string("\x03" "a\0b\x00", 5)},
    {"WholeRoomOf255", 255, std::string(300, 'n'), "\xFF" + std::string(255, 'n')},
};

INSTANTIATE_TEST_SUITE_P(Texts, PutShortString, testing::ValuesIn(kPuts),
                         [](const auto &info) { return std::string(info.param.name); });

struct GetCase {
    const char *name;
    size_t room;
    std::string field;  // 1 + room bytes, then what follows the field
    std::string text;
};

class GetShortString : public testing::TestWithParam<GetCase> {};

TEST_P(GetShortString, ReadsNoFurtherThanTheLengthAndTheRoom)
{
    const GetCase &c = GetParam();
    EXPECT_EQ(getShortString(bytes(c.field), c.room), c.text);
}

// A length byte of 0xC8 claims 200 characters; with a room of 4 just "abcd" is returned, and
// "next" stays unread.
const GetCase kGets[] = {
    {"Empty", 4, std::string("\x00" "junk", 5), ""},
    {"BytesPastTheTextIgnored", 4, "\x02" "abxy", "ab"},
    {"FillsTheRoom", 4, "\x04" "abcd" "next", "abcd"},
    {"LengthBeyondTheRoomTakesTheRoom", 4, "\xC8" "abcd" "next", "abcd"},
    {"HighBytesAsThemselves", 4, "\x03\xC3\xA9\xFF" "x", "\xC3\xA9\xFF"},
    {"NulIsACharacter", 4, std::string("\x03" "a\0b" "x", 5), std::string("a\0b", 3)},
    {"WholeRoomOf255", 255, "\xFF" + std::string(255, 'n') + "next", std::string(255, 'n')},
};

INSTANTIATE_TEST_SUITE_P(Fields, GetShortString, testing::ValuesIn(kGets),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ShortString, RoundTripsEveryByteValue)
{
    std::string all;
    // The values 1 to 255 exactly fill the largest room one length byte can describe; 0 inside a
    // text has a row in each table above.
    for (int b = 1; b < 256; ++b)
        all += char(b);
    std::string field(256, '\0');
    putShortString(reinterpret_cast<unsigned char *>(field.data()), 255, all);
    EXPECT_EQ(getShortString(bytes(field), 255), all);
}

} // namespace
} // namespace vantrel
