/*
 * Checks the settings file format from both sides: text is parsed and asked for single keys, and
 * values set in memory are written out and compared byte by byte or parsed again. The reading
 * tests accept untidy input, while the writing tests demand one fixed form with CR LF line ends
 * and escaped control characters. The last group works on real files in a temporary folder, where
 * a missing file is no error, an unreadable one is reported by readError() and a failed save
 * throws FileError. The settings path test changes the environment and the application name for
 * the whole process and puts both back.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "base/Errors.h"
#include "shell/IniFile.h"
#include "support/TestSupport.h"

using namespace vantrel;
using vantrel::test::TempDir;

namespace {

// The bytes save() is expected to put into a file, taken through a memory buffer. The conversion
// goes by length, so a NUL byte would not cut the result short.
std::string bytesOf(const IniFile &ini)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ini.write(buffer);
    return buffer.data().toStdString();
}

// ---- reading: what a key gives ----

struct ParseCase {
    const char *name;
    std::string file;
    const char *section;
    const char *key;
    // No value means that the key is not found, which differs from an empty string: "k=" gives "".
    std::optional<std::string> value;
};

class IniParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(IniParseTest, KeyReadsAsExpected)
{
    const ParseCase &c = GetParam();
    EXPECT_EQ(IniFile::parse(c.file).value(c.section, c.key), c.value);
}

// Escapes are read from left to right. In EscapesRestored the text a\r\nb\0c\\n becomes eight
// bytes: a, CR, LF, b, NUL, c, one backslash and the letter n, since the double backslash is used
// up before the n is seen. A backslash before another character, or at the end, stays as it is, so
// Windows paths survive. Expected values with a NUL need their length given, or the literal would
// end there.
INSTANTIATE_TEST_SUITE_P(
    Files, IniParseTest,
    testing::Values(
        ParseCase{"CrLfLineEnds", "[A]\r\nk=v\r\nj=w\r\n", "A", "j", "w"},
        ParseCase{"LfLineEnds", "[A]\nk=v\nj=w\n", "A", "j", "w"},
        ParseCase{"LoneCrLineEnds", "[A]\rk=v\rj=w\r", "A", "j", "w"},
        ParseCase{"NoTrailingLineEnd", "[A]\nk=v", "A", "k", "v"},
        ParseCase{"SectionsAndKeysIgnoreCase", "[mainform]\nSTATUS=1\n", "MainForm", "Status", "1"},
        ParseCase{"FirstOfTwoKeysCounts", "[A]\nk=1\nK=2\n", "A", "k", "1"},
        ParseCase{"RepeatedSectionContinuesTheFirst", "[A]\nk=1\n[B]\nx=0\n[a]\nj=2\nk=3\n", "A", "j", "2"},
        ParseCase{"RepeatedSectionDoesNotOverrideAKey", "[A]\nk=1\n[B]\nx=0\n[a]\nk=3\n", "A", "k", "1"},
        ParseCase{"JunkLinesAreSkipped", "garbage\n[A]\nno pair here\n=nokey\n;k=comment\nk=v\n", "A", "k", "v"},
        ParseCase{"KeyBeforeAnySectionIsIgnored", "k=v\n[A]\n", "A", "k", std::nullopt},
        ParseCase{"BlanksAroundNamesAndValuesDrop", "[ A ]\n \tk  =  v w \t\n", "A", "k", "v w"},
        ParseCase{"EnclosingQuotesDrop", "[A]\nk=\" v \"\n", "A", "k", " v "},
        ParseCase{"LoneQuoteStays", "[A]\nk=\"\n", "A", "k", "\""},
        ParseCase{"EqualsSignInValue", "[A]\nk=a=b\n", "A", "k", "a=b"},
        ParseCase{"ForeignBackslashesStay", "[A]\nk=C:\\temp\\x\\\n", "A", "k", "C:\\temp\\x\\"},
        ParseCase{"EscapesRestored", "[A]\nk=a\\r\\nb\\0c\\\\n\n", "A", "k", std::string("a\r\nb\0c\\n", 8)},
        ParseCase{"ByteOrderMarkSkipped", "\xEF\xBB\xBF[A]\nk=v\n", "A", "k", "v"},
        ParseCase{"UnclosedHeaderDropsItsKeys", "[A]\nk=1\n[B\nj=2\n", "A", "j", std::nullopt},
        ParseCase{"TextAfterHeaderIgnored", "[A] junk\nk=v\n", "A", "k", "v"},
        ParseCase{"RawNulByteKept", std::string("[A]\nk=x\0y\n", 10), "A", "k", std::string("x\0y", 3)},
        ParseCase{"MissingSection", "[A]\nk=v\n", "B", "k", std::nullopt},
        ParseCase{"EmptyFile", "", "A", "k", std::nullopt},
        ParseCase{"EmptyValue", "[A]\nk=\n", "A", "k", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- reading: integers and booleans ----

struct IntegerCase {
    const char *name;
    std::optional<std::string> text;   // none: the key is missing
    // No valid text in the list stands for 7, so a 7 always shows that the default was taken.
    int value;                         // with 7 as the default
};

class IniIntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(IniIntegerTest, ReadsDecimalOrTheDefault)
{
    const IntegerCase &c = GetParam();
    IniFile ini;
    // A missing key is left out altogether, to tell it from one with an empty value.
    if (c.text)
        ini.setValue("S", "k", *c.text);
    EXPECT_EQ(ini.readInteger("S", "k", 7), c.value);
}

// The whole text must be a decimal number within int: "12px" gives the default, not 12, and
// 2147483648 is one too many. The smallest int is written as a subtraction because 2147483648 does
// not fit an int literal.
INSTANTIATE_TEST_SUITE_P(
    Texts, IniIntegerTest,
    testing::Values(IntegerCase{"Plain", "42", 42}, IntegerCase{"Negative", "-5", -5},
                    IntegerCase{"PlusSign", "+5", 5}, IntegerCase{"Zero", "0", 0},
                    IntegerCase{"Missing", std::nullopt, 7}, IntegerCase{"Empty", "", 7},
                    IntegerCase{"TextAfterTheNumber", "12px", 7}, IntegerCase{"NotANumber", "wide", 7},
                    IntegerCase{"Hexadecimal", "0x10", 7}, IntegerCase{"Fraction", "1.5", 7},
                    IntegerCase{"BlankAfterSign", "- 5", 7}, IntegerCase{"Largest", "2147483647", 2147483647},
                    IntegerCase{"Smallest", "-2147483648", -2147483647 - 1},
                    IntegerCase{"JustBeyondTheRange", "2147483648", 7},
                    IntegerCase{"Huge", "99999999999999999999999", 7}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(IniFile, BooleanIsAnIntegerThatIsNotZero)
{
    const IniFile ini = IniFile::parse("[S]\nzero=0\none=1\ntwo=2\nminus=-1\nyes=yes\n");
    // For the numbers the default is the opposite of the expected result, so falling back to it
    // would fail the test.
    EXPECT_FALSE(ini.readBool("S", "zero", true));
    EXPECT_TRUE(ini.readBool("S", "one", false));
    EXPECT_TRUE(ini.readBool("S", "two", false));
    EXPECT_TRUE(ini.readBool("S", "minus", false));
    // "yes" is not a number, so it gives whichever default is passed, true or false.
    EXPECT_TRUE(ini.readBool("S", "yes", true));
    EXPECT_FALSE(ini.readBool("S", "yes", false));
    EXPECT_TRUE(ini.readBool("S", "missing", true));
}

// ---- writing: no value changes the structure, every value comes back ----

struct ValueCase {
    const char *name;
    std::string value;
};

class IniValueRoundTripTest : public testing::TestWithParam<ValueCase> {};

TEST_P(IniValueRoundTripTest, ValueComesBackOnOneLine)
{
    IniFile ini;
    ini.writeString("S", "k", GetParam().value);
    // This second key would be lost or changed if the first value spilled over its line.
    ini.writeString("S", "after", "x");
    const std::string bytes = bytesOf(ini);
    const IniFile back = IniFile::parse(bytes);
    EXPECT_EQ(back.value("S", "k"), GetParam().value);
    EXPECT_EQ(back.value("S", "after"), "x");
    // A header and two keys: three lines, whatever the value holds.
    size_t lines = 0;
    // Each line ends in one LF, so a raw LF inside the value would make the count exceed three.
    for (const char c : bytes)
        lines += c == '\n';
    EXPECT_EQ(lines, 3u);
    EXPECT_EQ(bytes.find('\0'), std::string::npos);
    // Two CRs in a row would mean that a line end had received a second CR.
    EXPECT_EQ(bytes.find("\r\r"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Values, IniValueRoundTripTest,
    testing::Values(ValueCase{"Empty", ""}, ValueCase{"Plain", "report.htm"},
                    ValueCase{"CrLf", "line one\r\nline two"}, ValueCase{"LoneLf", "\n"},
                    ValueCase{"LoneCr", "a\rb"}, ValueCase{"Nul", std::string("x\0y", 3)},
                    ValueCase{"Backslashes", "C:\\new\\"}, ValueCase{"EscapeLookalike", "\\n\\0\\r"},
                    ValueCase{"LeadingBlank", " lead"}, ValueCase{"TrailingBlank", "trail\t"},
                    ValueCase{"OnlyBlanks", "  "}, ValueCase{"Quoted", "\"quoted\""}, ValueCase{"OneQuote", "\""},
                    ValueCase{"SectionHeader", "[MainForm]"}, ValueCase{"KeyLine", "\r\n[X]\r\nStatus=1"},
                    ValueCase{"EqualsSigns", "a=b=c"}, ValueCase{"Latin1Bytes", "Caf\xE9 \xFF"},
                    ValueCase{"Utf8Bytes", "Caf\xC3\xA9"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(IniFile, OrderIsKeptAndNewKeysGoToTheEndOfTheirSection)
{
    IniFile ini = IniFile::parse("[B]\nz=1\na=2\n[A]\nm=3\n");
    ini.setValue("A", "n", "4");
    ini.setValue("b", "Z", "9");   // the key keeps its place and its spelling
    ini.setValue("C", "c", "5");
    EXPECT_EQ(bytesOf(ini), "[B]\r\nz=9\r\na=2\r\n[A]\r\nm=3\r\nn=4\r\n[C]\r\nc=5\r\n");
    // Names are matched without regard to case here too, so "A" removes the key a; the section
    // stays with its other key.
    ini.remove("B", "A");
    EXPECT_EQ(bytesOf(ini), "[B]\r\nz=9\r\n[A]\r\nm=3\r\nn=4\r\n[C]\r\nc=5\r\n");
}

TEST(IniFile, JunkAndRepeatsAreDroppedWhenWrittenBack)
{
    const IniFile ini = IniFile::parse("junk\r\n[A]\r\nk=1\r\nk=2\r\n[B]\r\nj= x \r\n[a]\r\nl=3");
    // The second k is dropped because the first one counts, and l moves up into [A] because [a]
    // continues that section.
    EXPECT_EQ(bytesOf(ini), "[A]\r\nk=1\r\nl=3\r\n[B]\r\nj=x\r\n");
    // What is written reads back to the same bytes.
    EXPECT_EQ(bytesOf(IniFile::parse(bytesOf(ini))), bytesOf(ini));
}

// ---- the file ----

TEST(IniFile, MissingFileGivesNoSettingsAndNoError)
{
    TempDir dir;
    const IniFile ini = IniFile::load(dir.file("stats.ini"));
    EXPECT_TRUE(ini.readError().empty());
    EXPECT_EQ(bytesOf(ini), "");
}

TEST(IniFile, UnreadableFileGivesNoSettingsAndSaysWhy)
{
    TempDir dir;
    // The path exists but is no readable file, which must not pass for the harmless case of a
    // missing one.
    std::filesystem::create_directory(dir.file("stats.ini"));   // a folder cannot be read as a file
    const IniFile ini = IniFile::load(dir.file("stats.ini"));
    EXPECT_NE(ini.readError().find(dir.file("stats.ini")), std::string::npos);
    EXPECT_EQ(ini.readInteger("MainForm", "Status", 5), 5);
}

TEST(IniFile, SaveCreatesTheFolderAndLoadReadsItBack)
{
    TempDir dir;
    // Neither config nor Vantrel exists yet, so save() has to make both levels.
    const std::string path = dir.file("config/Vantrel/stats.ini");
    IniFile ini;
    ini.writeInteger("MainForm", "Top", -3);
    ini.writeString("Filter", "TextEdit1", "a\r\nb");
    ini.save(path);
    // The CR LF inside the value is written as the four characters \r\n; only the line ends are
    // real ones.
    EXPECT_EQ(test::readFile(path), "[MainForm]\r\nTop=-3\r\n[Filter]\r\nTextEdit1=a\\r\\nb\r\n");
    const IniFile back = IniFile::load(path);
    EXPECT_TRUE(back.readError().empty());
    EXPECT_EQ(back.readInteger("MainForm", "Top", 0), -3);
    EXPECT_EQ(back.value("Filter", "TextEdit1"), "a\r\nb");
}

TEST(IniFile, FailedSaveSaysUnableToWriteAndKeepsThePreviousFile)
{
    TempDir dir;
    const std::string path = dir.file("stats.ini");
    test::writeFile(path, "previous");
    IniFile ini;
    // The keys come to about 490 bytes with their header: ten lines of 8, forty of 10 and the
    // section line. That is far beyond the limit set below, so the write breaks off partway.
    for (int k = 0; k < 50; ++k)
        ini.writeInteger("Filter", "Key" + std::to_string(k), k);
    std::string message;
    try {
        const test::FileSizeLimit limit(100);   // the new file cannot be completed
        ini.save(path);
    } catch (const FileError &e) {
        message = e.what();
    }
    EXPECT_EQ(message, "Unable to write to " + path);
    EXPECT_EQ(test::readFile(path), "previous");
    // The old file must be the only entry: a failed save may not leave a partly written file
    // beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(IniFile, SaveIntoAFolderThatCannotBeMadeFails)
{
    TempDir dir;
    // A plain file already has the folder's name, so the folder cannot be created.
    test::writeFile(dir.file("config"), "a file where the folder should be");
    const std::string path = dir.file("config/stats.ini");
    try {
        IniFile().save(path);
        // Without this a save that throws nothing would pass unnoticed, as the check is in the
        // handler.
        ADD_FAILURE() << "saved";
    } catch (const FileError &e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
}

TEST(IniFile, SettingsFileLivesInTheConfigurationFolder)
{
    TempDir dir;
    const char *previous = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the text getenv returned; afterwards previous
    // only tells whether the variable was set.
    const std::string saved = previous ? previous : "";
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    const QString name = QCoreApplication::applicationName();
    // The application name becomes the folder below the configuration folder, so it is set before
    // the path is asked for.
    QCoreApplication::setApplicationName(QStringLiteral("Vantrel"));
    const std::string path = settingsFilePath();
    QCoreApplication::setApplicationName(name);
    // A variable that was not set is removed again, not left behind empty.
    if (previous)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(path, dir.path() + "/Vantrel/stats.ini");
}

} // namespace
