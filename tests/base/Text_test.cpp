/*
 * Checks the conversions between stored Latin-1 bytes, Qt text and file system paths. In Latin-1
 * each byte is one character with the same number, so the conversion loses nothing either way. A
 * path is UTF-8 here, so a stored byte from 0x80 upwards becomes two bytes on disk.
 */
#include "base/Text.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(Latin1, EveryByteIsOneCharacterAndComesBack)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString text = latin1(all);
    ASSERT_EQ(text.size(), 256);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(text[b].unicode(), b);
    EXPECT_EQ(latin1Bytes(text), all);
}

TEST(Latin1, ATrailingHighByteIsKept)
{
    // A byte such as 0xE9 at the end is a character of its own, not the start of a sequence.
    EXPECT_EQ(latin1("Caf\xE9"), QStringLiteral("Caf\u00E9"));
    // Nothing carries from one call to the next.
    EXPECT_EQ(latin1("\xC3"), QStringLiteral("\u00C3"));
    EXPECT_EQ(latin1("\xA9"), QStringLiteral("\u00A9"));
}

struct NameCase {
    const char *name;
    std::string stored;
    std::string onDisk;
};

class PathOfName : public testing::TestWithParam<NameCase> {};

TEST_P(PathOfName, IsTheFileNameEncodingOfTheLatin1Text)
{
    EXPECT_EQ(pathOfName(GetParam().stored), GetParam().onDisk);
    // Reading the path back as text must give the same characters as decoding the stored name
    // directly.
    EXPECT_EQ(pathText(pathOfName(GetParam().stored)), latin1(GetParam().stored));
}

// Stored bytes are not examined for UTF-8: C3 A9 counts as two characters, so C3 becomes C3 83 and
// A9 becomes C2 A9.
const NameCase kNames[] = {
    {"Ascii", "Hours", "Hours"},
    {"TrailingE9", "Caf\xE9", "Caf\xC3\xA9"},
    {"LowestHigh", "\x80", "\xC2\x80"},
    {"HighestByte", "\xFF", "\xC3\xBF"},
    {"LooksLikeUtf8", "\xC3\xA9", "\xC3\x83\xC2\xA9"},
    {"Backslash", "a\\b", "a\\b"},
    {"Empty", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Names, PathOfName, testing::ValuesIn(kNames),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PathText, RoundTripsAPathOfTheFileSystem)
{
    // In a path, unlike in a stored name, C3 A9 is the single character U+00E9.
    const std::string path = "/tmp/Caf\xC3\xA9/x.htm";
    EXPECT_EQ(pathText(path), QStringLiteral("/tmp/Caf\u00E9/x.htm"));
    EXPECT_EQ(pathBytes(pathText(path)), path);
}

} // namespace
} // namespace vantrel
