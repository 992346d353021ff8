// Scans whose table changes under them, plain and with fast reading.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <functional>
#include <thread>
#include <tuple>

#include "LogTableTestSupport.h"
#include "logs/LogTable.h"
#include "logs/LogTableReadAhead.h"
#include "support/TestSupport.h"

using namespace vantrel;
using vantrel::test::makeRecord;
using vantrel::test::TempDir;

namespace {

// Large enough to be read ahead with fast reading on: records "h1" … "h60000".
constexpr int kRecords = 60000;

const std::string &sharedTable()
{
    static TempDir dir;
    static const std::string path = [] {
        const std::string p = dir.file("shared.dbf");
        LogTable t;
        LogTable::create(p);
        t.openPath(p);
        for (int i = 1; i <= kRecords; ++i)
            t.append(makeRecord("h" + std::to_string(i)));
        t.close();
        return p;
    }();
    return path;
}

class ScanTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy_file(sharedTable(), path);
        table.openPath(path);
    }

    TempDir dir;
    std::string path = dir.file("access.dbf");
    LogTable table;
};

struct ChangeCase {
    const char *name;
    std::function<void(LogTable &, const std::string &dir)> change;
};

const ChangeCase kChanges[] = {
    {"Append", [](LogTable &t, const std::string &) { t.append(makeRecord("new")); }},
    {"Edit", [](LogTable &t, const std::string &) { t.writeField(kRecords, fCode, "404"); }},
    {"RewriteByAnother", [](LogTable &t, const std::string &) { t.rewriteField0(kRecords, "other"); }},
    {"Mark", [](LogTable &t, const std::string &) { t.markDeleted(kRecords); }},
    {"Unmark", [](LogTable &t, const std::string &) { t.markDeleted(kRecords, false); }},
    {"Filter", [](LogTable &t, const std::string &) { t.setFilter("Code == \"200\""); }},
    {"DeletedShown", [](LogTable &t, const std::string &) { t.setDeletedHidden(false); }},
    {"Close", [](LogTable &t, const std::string &) { t.close(); }},
    {"OpenedAgain", [](LogTable &t, const std::string &) { t.openPath(t.path()); }},
    {"Replaced",
     [](LogTable &t, const std::string &dir) {
         const std::string other = dir + "/other.dbf";
         LogTable::create(other);
         t.openPath(other);
     }},
};

class ChangedUnderAScan : public ScanTest, public testing::WithParamInterface<std::tuple<ChangeCase, bool>> {};

// Any change by anyone but the scan's owner ends the scan with an error at its next record, so that a
// partial or mixed count is never taken for a whole one.
TEST_P(ChangedUnderAScan, EndsTheScanWithAnError)
{
    const auto &[change, fast] = GetParam();
    table.setFastRead(fast);
    auto s = table.scan(1u << fDomain);
    ASSERT_TRUE(s.next());
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.field(fDomain), "h2");
    change.change(table, dir.path());
    try {
        s.next();
        FAIL() << "the scan went on";
    } catch (const TableError &e) {
        EXPECT_NE(std::string(e.what()).find("changed while it was being read"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(s.next());
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedUnderAScan, testing::Combine(testing::ValuesIn(kChanges), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<ChangeCase, bool>> &i) {
                             return std::string(std::get<0>(i.param).name) +
                                    (std::get<1>(i.param) ? "_FastReading" : "_Plain");
                         });

class OwnWritesDuringAScan : public ScanTest, public testing::WithParamInterface<bool> {};

// The owner's own writes do not end its scan: it goes on with the record it would have visited next,
// as the table is after the write (a record hidden by the write is not visited, a value written ahead
// is read as written). Another scan of the table ends.
TEST_P(OwnWritesDuringAScan, GoOnWithTheNextRecord)
{
    table.setFastRead(GetParam());
    table.setFilter("upper(Domain) = \"H\"");
    auto other = table.scan(1u << fDomain);
    ASSERT_TRUE(other.next());
    auto s = table.scan(1u << fDomain);
    std::vector<int64_t> seen;
    std::string fifth;
    while (s.next()) {
        seen.push_back(s.recNo());
        if (s.recNo() == 2) {
            table.rewriteField0(2, "x-resolved", &s);   // the record stood on leaves the filter
            table.rewriteField0(5, "h-ahead", &s);
            table.rewriteField0(6, "x-hidden", &s);     // a record ahead leaves it
            EXPECT_EQ(s.field(fDomain), "h2");           // as read, until the next step
        }
        if (s.recNo() == 5)
            fifth = s.field(fDomain);
        if (s.recNo() == kRecords - 10)
            table.rewriteField0(kRecords, "h-last", &s);
    }
    EXPECT_EQ(fifth, "h-ahead");
    ASSERT_EQ(int64_t(seen.size()), kRecords - 1);
    EXPECT_EQ(int64_t(seen.size()), table.count() + 1);   // record 2 was visited before it left
    EXPECT_EQ(seen[1], 2);
    EXPECT_EQ(seen[2], 3);
    EXPECT_EQ(seen[4], 5);
    EXPECT_EQ(seen[5], 7);
    EXPECT_EQ(seen.back(), kRecords);
    EXPECT_THROW(other.next(), TableError);
}

INSTANTIATE_TEST_SUITE_P(Reading, OwnWritesDuringAScan, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &i) { return i.param ? "FastReading" : "Plain"; });

class ChangedUnderARangeScan : public ScanTest, public testing::WithParamInterface<ChangeCase> {};

// The readers of a split scan never look at the table; its owner's check fails once anyone changed it.
TEST_P(ChangedUnderARangeScan, TheOwnersCheckFails)
{
    const LogTable::RangeScan ranges = table.scanRanges(1u << fDomain, 3);
    ASSERT_EQ(ranges.rangeCount(), 3);
    EXPECT_NO_THROW(ranges.check());
    GetParam().change(table, dir.path());
    try {
        ranges.check();
        FAIL() << "the check passed";
    } catch (const TableError &e) {
        EXPECT_NE(std::string(e.what()).find("changed while it was being read"), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedUnderARangeScan, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<ChangeCase> &i) { return std::string(i.param.name); });

struct SplitCase {
    const char *name;
    int parts;
    const char *filter;
};

class SplitScan : public ScanTest, public testing::WithParamInterface<SplitCase> {};

// The ranges, read on threads of their own, hold every visible record once, in record order, with the
// values a scan reads; their sizes add up to the visible count.
TEST_P(SplitScan, RangesHoldTheVisibleRecordsInOrder)
{
    for (int64_t r = 3; r <= kRecords; r += 1000)
        table.markDeleted(r);
    table.append(makeRecord("appended"));   // not committed yet: the split commits it
    table.setFilter(GetParam().filter);
    std::vector<std::pair<int64_t, std::string>> expected;
    for (auto s = table.scan(1u << fDomain); s.next();)
        expected.emplace_back(s.recNo(), std::string(s.field(fDomain)));

    const LogTable::RangeScan ranges = table.scanRanges((1u << fDomain) | (1u << fCode), GetParam().parts);
    const int n = ranges.rangeCount();
    EXPECT_EQ(n, std::min<int64_t>(GetParam().parts, table.count()));
    std::vector<std::vector<std::pair<int64_t, std::string>>> read(static_cast<size_t>(n));
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&, i] {
            const auto reader = ranges.reader(i);
            while (reader->next()) {
                read[size_t(i)].emplace_back(reader->recNo(), std::string(reader->field(fDomain)));
                if (reader->field(fCode) != "200" || !reader->field(fUser).empty())
                    read[size_t(i)].emplace_back(-1, "unexpected fields");
            }
        });
    for (auto &t : threads)
        t.join();
    std::vector<std::pair<int64_t, std::string>> all;
    int64_t sizes = 0;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(int64_t(read[size_t(i)].size()), ranges.rangeSize(i)) << "range " << i;
        sizes += ranges.rangeSize(i);
        all.insert(all.end(), read[size_t(i)].begin(), read[size_t(i)].end());
    }
    EXPECT_EQ(sizes, table.count());
    EXPECT_EQ(all, expected);
    EXPECT_NO_THROW(ranges.check());
}

INSTANTIATE_TEST_SUITE_P(Parts, SplitScan, testing::Values(
    SplitCase{"OneRange", 1, ""},
    SplitCase{"SevenRanges", 7, ""},
    SplitCase{"UnderAFilter", 5, "Domain = \"h7\" .or. Domain == \"appended\""},
    SplitCase{"MoreRangesThanRecords", 40, "Domain == \"h1\" .or. Domain == \"h59999\""},
    SplitCase{"NoVisibleRecord", 4, "Domain == \"none\""}),
    [](const testing::TestParamInfo<SplitCase> &i) { return std::string(i.param.name); });

TEST_F(ScanTest, AClosedTableHasNoRanges)
{
    table.close();
    EXPECT_EQ(table.scanRanges(1u << fDomain, 4).rangeCount(), 0);
}

TEST_F(ScanTest, ARangeWhoseFileIsGoneFailsToRead)
{
    const LogTable::RangeScan ranges = table.scanRanges(1u << fDomain, 2);
    ASSERT_EQ(ranges.rangeCount(), 2);
    std::filesystem::remove(path);
    const auto reader = ranges.reader(1);
    try {
        reader->next();
        FAIL() << "the range was read";
    } catch (const TableError &e) {
        EXPECT_NE(std::string(e.what()).find("Cannot read the log table"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(reader->next());
}

TEST_F(ScanTest, AWriteNamingAScanOfAnotherTableIsRefused)
{
    LogTable second;
    second.openPath(path);
    auto s = second.scan(1u << fDomain);
    ASSERT_TRUE(s.next());
    EXPECT_THROW(table.rewriteField0(1, "x", &s), TableError);
    EXPECT_EQ(table.read(1)[fDomain], "h1");
}

} // namespace
