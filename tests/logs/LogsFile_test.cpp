/*
 * Checks how a log's settings are laid out in a 3078-byte record and how a file of such records is
 * read and written. The layout tests compare the encoder and decoder with a record assembled from
 * hand-written offsets, then change single bytes of it to probe texts, booleans and lengths. The
 * file tests run LogsFile on a temporary home folder with no keyring, so a list can be written
 * only if its records carry no passwords. The last tests cover the record writer and the list on
 * their own.
 */
#include <gtest/gtest.h>

#include <QBuffer>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "logs/LogsFile.h"
#include "logs/LogRecordSample.h"
#include "support/RecordBytes.h"

using namespace vantrel;
using vantrel::test::asString;
using vantrel::test::LayoutRow;

namespace {

using test::sampleLogRecord;

// A text field has room for 255 bytes behind its length byte, which makes the step of 256 between
// neighbouring text offsets, as from 256 to 512.
std::string shortString(const std::string &text) { return test::storedShortString(text, 255); }

// The layout written out offset by offset, independent of the encoder's own constants.
std::vector<LayoutRow> layoutRows()
{
    // The rows follow each other without gaps: twelve texts of 256 bytes, the spare byte and five
    // booleans make 3072 + 1 + 5 = 3078. False is written as std::string(1, '\0') because the
    // literal "\0" would give an empty string and so no byte. The values have to match
    // sampleLogRecord.
    return {
        {"LogName", 0, shortString("Main site")},
        {"UploadServer", 256, shortString("up.example.org")},
        {"UploadUserName", 512, shortString("uploader")},
        {"UploadPassword", 768, shortString("up-secret")},
        {"Spare", 1024, "\x5a"},
        {"RemoteServer", 1025, shortString("logs.example.org")},
        {"RemoteFilePath", 1281, shortString("/var/log/access_log")},
        {"RemoteUserName", 1537, shortString("fetcher")},
        {"RemotePassword", 1793, shortString("fetch-secret")},
        {"DatabaseFile", 2049, shortString("/home/u/site.dbf")},
        {"ClearDatabase", 2305, "\x01"},
        {"AutoRunReport", 2306, std::string(1, '\0')},
        {"AutoReportName", 2307, shortString("Weekly")},
        {"LocalCLOGFile", 2563, shortString("/home/u/access_log")},
        {"FileIsRemote", 2819, std::string(1, '\0')},
        {"UploadDirectory", 2820, shortString("/pub/")},
        {"AutoUpload", 3076, "\x01"},
        {"DeleteCLOGAfterImport", 3077, "\x01"},
    };
}

std::string handBuiltRecord() { return test::recordOf(layoutRows(), 3078); }

TLogRecord decode(const std::string &b) { return decodeLogRecord(test::recordBytes(b)); }

class LogRecordLayoutTest : public testing::TestWithParam<LayoutRow> {};

// Compares one field per test, so a shifted offset is reported under the name of the field that
// moved.
TEST_P(LogRecordLayoutTest, FieldSitsAtItsOffset)
{
    const std::string bytes = asString(encodeLogRecord(sampleLogRecord()));
    const LayoutRow &row = GetParam();
    EXPECT_EQ(bytes.substr(row.offset, row.bytes.size()), row.bytes);
}

INSTANTIATE_TEST_SUITE_P(EveryOffset, LogRecordLayoutTest, testing::ValuesIn(layoutRows()),
                         [](const auto &info) { return std::string(info.param.field); });

TEST(LogRecord, RowsCoverTheWholeRecord) { test::expectRowsCoverTheRecord(layoutRows(), 3078); }

// Each direction is checked against the hand-built bytes, not only against the other, because an
// error made alike in encoder and decoder would cancel out in a round trip.
TEST(LogRecord, EncodesToTheHandBuiltBytesAndBack)
{
    EXPECT_EQ(asString(encodeLogRecord(sampleLogRecord())), handBuiltRecord());
    EXPECT_EQ(decode(handBuiltRecord()), sampleLogRecord());
}

TEST(LogRecord, BytesPastTheTextsAreIgnoredAndWrittenAsZero)
{
    std::string b = handBuiltRecord();
    // Starts after the length byte and the nine characters of "Main site" and ends before offset
    // 256, where UploadServer begins. The length byte alone decides where the text stops.
    for (size_t k = 1 + 9; k < 256; ++k)   // past "Main site"
        b[k] = 'x';
    for (size_t k = 2820 + 1 + 5; k < 3076; ++k)   // past "/pub/"
        b[k] = '\xff';
    const TLogRecord r = decode(b);
    EXPECT_EQ(r, sampleLogRecord());
    EXPECT_EQ(asString(encodeLogRecord(r)), handBuiltRecord());
}

struct BoolByteRow {
    const char *name;
    unsigned char byte;
    bool value;
};

class LogRecordBooleanTest : public testing::TestWithParam<BoolByteRow> {};

// The five offsets are those of the boolean fields. A byte of 2 or 0xff reads as true but is not
// kept: it is written back as 1.
TEST_P(LogRecordBooleanTest, AnyNonZeroByteIsTrueAndIsWrittenAsOne)
{
    std::string b = handBuiltRecord();
    for (size_t at : {2305u, 2306u, 2819u, 3076u, 3077u})
        b[at] = char(GetParam().byte);
    const TLogRecord r = decode(b);
    EXPECT_EQ(r.ClearDatabase, GetParam().value);
    EXPECT_EQ(r.AutoRunReport, GetParam().value);
    EXPECT_EQ(r.FileIsRemote, GetParam().value);
    EXPECT_EQ(r.AutoUpload, GetParam().value);
    EXPECT_EQ(r.DeleteCLOGAfterImport, GetParam().value);
    const std::string again = asString(encodeLogRecord(r));
    for (size_t at : {2305u, 2306u, 2819u, 3076u, 3077u})
        EXPECT_EQ(again[at], GetParam().value ? 1 : 0) << at;
}

INSTANTIATE_TEST_SUITE_P(Bytes, LogRecordBooleanTest,
                         testing::Values(BoolByteRow{"Zero", 0, false}, BoolByteRow{"One", 1, true},
                                         BoolByteRow{"Two", 2, true}, BoolByteRow{"High", 0xff, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Unlike the booleans, this byte is carried through unchanged. A new record starts with 0 there,
// while the sample holds 0x5a.
TEST(LogRecord, SpareIsKeptAsRead)
{
    std::string b = handBuiltRecord();
    b[1024] = '\xc3';
    const TLogRecord r = decode(b);
    EXPECT_EQ(r.Spare, 0xc3);
    EXPECT_EQ(asString(encodeLogRecord(r))[1024], '\xc3');
    EXPECT_EQ(TLogRecord{}.Spare, 0);
}

// The text fills bytes 1 to 255, and byte 256 is already the length of UploadServer. A decoder
// that looked for a closing zero would run on into that field.
TEST(LogRecord, LengthByteOf255WithoutTerminatorReadsTheWholeRoomOnly)
{
    std::string b = handBuiltRecord();
    b[0] = char(255);
    std::memset(b.data() + 1, 'N', 255);   // runs up to the next field's length byte
    const TLogRecord r = decode(b);
    EXPECT_EQ(r.LogName, std::string(255, 'N'));
    EXPECT_EQ(r.UploadServer, "up.example.org");
}

// length is what goes in, stored what must remain: 300 characters are cut to 255, the largest
// number the length byte can hold.
struct NameLengthRow {
    const char *name;
    size_t length;
    size_t stored;
};

class LogNameLengthTest : public testing::TestWithParam<NameLengthRow> {};

TEST_P(LogNameLengthTest, NameIsStoredUpTo255Characters)
{
    TLogRecord r = sampleLogRecord();
    r.LogName = std::string(GetParam().length, 'n');
    const TLogObject log(r);
    EXPECT_EQ(log.Log.LogName.size(), GetParam().stored);
    // Encodes r and not log.Log, which the TLogObject constructor has already cut, so the encoder
    // gets the full 300 characters. The check of UploadServer shows that nothing spills into the
    // next field.
    const LogRecordBytes b = encodeLogRecord(r);   // the encoder cuts as well
    EXPECT_EQ(b[0], GetParam().stored);
    EXPECT_EQ(decodeLogRecord(b.data()).LogName, std::string(GetParam().stored, 'n'));
    EXPECT_EQ(decodeLogRecord(b.data()).UploadServer, "up.example.org");
}

INSTANTIATE_TEST_SUITE_P(Lengths, LogNameLengthTest,
                         testing::Values(NameLengthRow{"Empty", 0, 0}, NameLengthRow{"Exactly255", 255, 255},
                                         NameLengthRow{"Long300", 300, 255}),
                         [](const auto &info) { return std::string(info.param.name); });

// Of the five booleans only FileIsRemote starts as true. The sample record has it false, so the
// tests built on the sample do not show this default.
TEST(LogRecord, NewLogValues)
{
    const TLogRecord r;
    EXPECT_TRUE(r.FileIsRemote);
    EXPECT_FALSE(r.AutoRunReport || r.AutoUpload || r.DeleteCLOGAfterImport || r.ClearDatabase);
    EXPECT_TRUE(r.LogName.empty() && r.DatabaseFile.empty() && r.UploadDirectory.empty());
}

// ---- the file, without a keyring ----

std::vector<std::string> names(const LogList &list)
{
    std::vector<std::string> n;
    for (size_t i = 0; i < list.size(); ++i)
        n.push_back(list.at(i).Log.LogName);
    return n;
}

// A record without passwords, which the file keeps as they are.
TLogRecord named(const std::string &name)
{
    TLogRecord r = sampleLogRecord();
    r.LogName = name;
    // With both passwords empty there is nothing to move to a keyring, so LogsFile can write these
    // records when it is given nullptr for one.
    r.RemotePassword.clear();
    r.UploadPassword.clear();
    return r;
}

// Reading creates the missing file as well as giving an empty list. Its size of 0 shows that the
// format has no header: the file is nothing but its records.
TEST(LogsFile, MissingFileIsCreatedEmptyAndWrittenEmptyAgain)
{
    const test::HomeFile logs("logs.dat");
    LogsFile file(logs.home(), nullptr);
    LogList list;
    file.read(list);
    EXPECT_TRUE(list.empty());
    ASSERT_TRUE(std::filesystem::exists(logs.path()));
    EXPECT_EQ(std::filesystem::file_size(logs.path()), 0u);
    file.write(list);
    EXPECT_EQ(std::filesystem::file_size(logs.path()), 0u);
}

TEST(LogsFile, RecordsKeepTheirOrderDuplicateNamesIncluded)
{
    const test::HomeFile logs("logs.dat");
    logs.write(asString(encodeLogRecord(named("b"))) + asString(encodeLogRecord(named("A"))) +
               asString(encodeLogRecord(named("b"))));
    LogsFile file(logs.home(), nullptr);
    LogList list;
    file.read(list);
    EXPECT_EQ(names(list), (std::vector<std::string>{"b", "A", "b"}));
    EXPECT_EQ(list.at(1).Log, named("A"));
    // The last moved to the top is the first record of the next file.
    list.move(2, 0);
    // The two records named "b" are equal, so this one is marked after the move. The order b, b, A
    // in the output would otherwise not tell which of them came first.
    list.at(0).Log.RemoteFilePath = "moved";
    file.write(list);
    const std::string out = logs.read();
    ASSERT_EQ(out.size(), 3 * 3078u);
    TLogRecord first = named("b");
    first.RemoteFilePath = "moved";
    EXPECT_EQ(out.substr(0, 3078), asString(encodeLogRecord(first)));
    EXPECT_EQ(out.substr(3078, 3078), asString(encodeLogRecord(named("b"))));
    EXPECT_EQ(out.substr(2 * 3078), asString(encodeLogRecord(named("A"))));
}

// The exception does not mean an empty list: both whole records are in it by the time read throws,
// and a caller may still use them. The message gives the size of the rest against that of a full
// record.
TEST(LogsFile, ShortTailLoadsTheWholeRecordsAndThrows)
{
    const test::HomeFile logs("logs.dat");
    const std::string two = asString(encodeLogRecord(named("one"))) + asString(encodeLogRecord(named("two")));
    logs.write(two + std::string(100, 'z'));
    LogsFile file(logs.home(), nullptr);
    LogList list;
    try {
        file.read(list);
        ADD_FAILURE() << "no error";
    } catch (const FileError &e) {
        EXPECT_NE(std::string(e.what()).find("100 of 3078"), std::string::npos) << e.what();
    }
    EXPECT_EQ(names(list), (std::vector<std::string>{"one", "two"}));
}

// A folder under the file's name must not be taken for a missing file, which read would answer by
// creating one.
TEST(LogsFile, FolderInPlaceOfTheFileThrows)
{
    const test::HomeFile logs("logs.dat");
    std::filesystem::create_directory(logs.path());
    LogsFile file(logs.home(), nullptr);
    LogList list;
    EXPECT_THROW(file.read(list), FileError);
}

// A password found in the file is usable at once and reported as no problem. Writing is refused as
// a whole, since the file would lose the password with no other place to hold it.
TEST(LogsFile, ClearTextPasswordsAreReadButNeverWrittenWithoutAKeyring)
{
    const test::HomeFile logs("logs.dat");
    TLogRecord r = named("old");
    r.RemotePassword = "in-the-clear";
    logs.write(asString(encodeLogRecord(r)));
    LogsFile file(logs.home(), nullptr);
    LogList list;
    file.read(list);
    EXPECT_EQ(list.at(0).Log.RemotePassword, "in-the-clear");
    EXPECT_TRUE(list.at(0).passwordProblem(PasswordKind::Remote).empty());
    // The password cannot move anywhere: nothing is written, the old file stays as it was.
    EXPECT_THROW(file.write(list), CredentialError);
    EXPECT_EQ(logs.read(), asString(encodeLogRecord(r)));
}

// This function does not refuse records with passwords as LogsFile::write does without a keyring;
// it writes them with both fields empty.
TEST(LogRecords, WriterEmptiesBothPasswordFields)
{
    LogList list;
    list.append(std::make_unique<TLogObject>(sampleLogRecord()));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeLogRecords(buffer, list);
    // The size is passed because the record is full of zero bytes, and the first of them would end
    // a string built from the pointer alone.
    const std::string out(buffer.data().constData(), size_t(buffer.data().size()));
    TLogRecord expected = sampleLogRecord();
    expected.RemotePassword.clear();
    expected.UploadPassword.clear();
    EXPECT_EQ(out, asString(encodeLogRecord(expected)));
    // Both sample passwords, "up-secret" and "fetch-secret", contain this word, so one search
    // covers them wherever they might have landed in the record.
    EXPECT_EQ(out.find("secret"), std::string::npos);
}

// The second argument of move is the position after the move: taking "a" from 0 to 2 gives b, c,
// a, B. find returns the first match in any case, so "b" gives 0, where "B" stands, although the
// exact "b" is at 1; no match gives -1.
TEST(LogList, MovesAndFindsWithoutRegardToCase)
{
    LogList list;
    for (const char *n : {"a", "b", "c", "B"})
        list.append(std::make_unique<TLogObject>(named(n)));
    list.move(0, 2);
    EXPECT_EQ(names(list), (std::vector<std::string>{"b", "c", "a", "B"}));
    list.move(3, 0);
    EXPECT_EQ(names(list), (std::vector<std::string>{"B", "b", "c", "a"}));
    EXPECT_EQ(list.find("b"), 0);
    EXPECT_EQ(list.find("C"), 2);
    EXPECT_EQ(list.find("d"), -1);
}

} // namespace
