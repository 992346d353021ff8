/*
 * Tests where log passwords are kept: LogsFile writes logs.dat with empty password fields and
 * moves the passwords to a CredentialStore backed by the keyring. An entry is keyed by directory,
 * list position and kind, and carries a server and user that must match the log before its
 * password is handed back. A write stores entries first, then the file, then removes entries no
 * longer needed; the tests with a failing file or keyring rest on that order. Tests with a keyring
 * share one session, kept apart by service name and directory, while the case without a bus runs
 * in a child process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <thread>

#include "logs/KeyringSession.h"
#include "logs/LogsFile.h"
#include "support/RecordBytes.h"
#include "support/TestSupport.h"

using namespace vantrel;
using vantrel::test::TempDir;

namespace {

using test::asString;

// Fills the remote side alone; the upload server, user and password keep their defaults. Without a
// password argument the record looks like one whose password is not in the file.
TLogRecord logOn(const std::string &name, const std::string &server, const std::string &user,
                 const std::string &password = "")
{
    TLogRecord r;
    r.LogName = name;
    r.RemoteServer = server;
    r.RemoteUserName = user;
    r.RemotePassword = password;
    r.DatabaseFile = "/tmp/" + name + ".dbf";
    return r;
}

// Records follow one another with no header or separator, the same layout as logs.dat, so tests
// can use the result both as input and for a byte-for-byte comparison.
std::string fileOf(const std::vector<TLogRecord> &records)
{
    std::string bytes;
    for (const TLogRecord &r : records)
        bytes += asString(encodeLogRecord(r));
    return bytes;
}

// Every test files its entries under a service of its own, so that tests sharing the keyring of the
// process do not see each other's entries.
std::string serviceOfThisTest()
{
    // There is a current test just while one is running, so this must be called from SetUp or a
    // test body. Parameterized tests have slashes in their names, which become dots:
    // Entries/KeyringFillTest turns into Entries.KeyringFillTest.
    const auto *info = testing::UnitTest::GetInstance()->current_test_info();
    std::string s = std::string("VantrelTest.") + info->test_suite_name() + "." + info->name();
    std::replace(s.begin(), s.end(), '/', '.');
    return s;
}

// gtest builds a new fixture for each test, so the directory and the store are fresh while the
// keyring session is shared.
class KeyringTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        keyring = test::sharedKeyring(&why);
        // A fatal failure in SetUp keeps the test body from running, so the tests use keyring and
        // store without checking them.
        ASSERT_NE(keyring, nullptr) << why;
        service = serviceOfThisTest();
        store = std::make_unique<CredentialStore>(service, 20000);
    }

    // The key names a place in the list, counted from 0, and not a log. After a move the same key
    // holds the password of whichever log now stands there.
    std::string key(size_t position, PasswordKind kind = PasswordKind::Remote) const
    {
        return CredentialStore::logKey(home.path(), position, kind);
    }
    // Sorted so that the order in which the keyring lists its entries does not matter. Expected
    // lists must therefore be in sorted order too: the remote key of a position, its upload key,
    // then the next position.
    std::vector<std::string> storedKeys() const
    {
        std::vector<std::string> k = keyring->storedKeys(service);
        std::sort(k.begin(), k.end());
        return k;
    }

    // Not owned: the fixture does not delete the shared session.
    test::KeyringSession *keyring = nullptr;
    std::string service;
    std::unique_ptr<CredentialStore> store;
    TempDir home;
};

TEST_F(KeyringTest, EntryRoundTripsAndOnlyNoSuchEntryMeansNoPassword)
{
    EXPECT_EQ(store->read(key(0)).status, CredentialStore::Status::NotFound);
    // The secret has a NUL and a byte above 127, so it must be stored by length and not as text
    // that ends at a zero. The explicit 4 keeps the literal from stopping at the NUL.
    const StoredCredential c{"ftp.example.org", "ann", std::string("p\0w\xe9", 4)};
    ASSERT_EQ(store->write(key(0), c), "");
    const CredentialStore::ReadResult r = store->read(key(0));
    EXPECT_EQ(r.status, CredentialStore::Status::Found);
    EXPECT_EQ(r.value, c);
    EXPECT_EQ(storedKeys(), (std::vector<std::string>{key(0)}));
    ASSERT_EQ(store->remove(key(0)), "");
    EXPECT_EQ(store->read(key(0)).status, CredentialStore::Status::NotFound);
    EXPECT_EQ(store->remove(key(0)), "");   // removing what is not there is no failure
}

TEST_F(KeyringTest, WriteMovesClearTextPasswordsToTheKeyringAndEmptiesTheFields)
{
    TLogRecord r = logOn("site", "ftp.example.org", "ann", "clear-remote");
    r.UploadServer = "up.example.org";
    r.UploadUserName = "bob";
    r.UploadPassword = "clear-upload";
    test::writeFile(home.file("logs.dat"), fileOf({r}));

    LogList list;
    LogsFile file(home.path(), store.get());
    file.read(list);
    // Reading leaves clear-text passwords in memory and usable; it is the write below that moves
    // them.
    EXPECT_EQ(list.at(0).Log.RemotePassword, "clear-remote");
    EXPECT_EQ(list.at(0).Log.UploadPassword, "clear-upload");
    file.write(list);

    const std::string bytes = test::readFile(home.file("logs.dat"));
    ASSERT_EQ(bytes.size(), 3078u);
    // The whole field must be zero, not just its first byte, or the rest of an old password would
    // stay readable in the file.
    EXPECT_EQ(bytes.substr(768, 256), std::string(256, '\0'));    // UploadPassword
    EXPECT_EQ(bytes.substr(1793, 256), std::string(256, '\0'));   // RemotePassword
    EXPECT_EQ(bytes.find("clear-"), std::string::npos);
    EXPECT_EQ(store->read(key(0)).value, (StoredCredential{"ftp.example.org", "ann", "clear-remote"}));
    EXPECT_EQ(store->read(key(0, PasswordKind::Upload)).value, (StoredCredential{"up.example.org", "bob", "clear-upload"}));

    // The next start finds them in the keyring.
    LogList again;
    // A new LogsFile and an empty list hold nothing from before, and the file has no passwords, so
    // the values can come just from the store.
    LogsFile(home.path(), store.get()).read(again);
    EXPECT_EQ(again.at(0).Log.RemotePassword, "clear-remote");
    EXPECT_EQ(again.at(0).Log.UploadPassword, "clear-upload");
}

struct FillRow {
    const char *name;
    // When false, nothing is put in the keyring and stored is ignored.
    bool hasEntry;
    StoredCredential stored;
    std::string expected;
};

class KeyringFillTest : public KeyringTest, public testing::WithParamInterface<FillRow> {};

TEST_P(KeyringFillTest, EmptyFieldIsFilledOnlyByTheEntryOfItsServerAndUser)
{
    const FillRow &row = GetParam();
    if (row.hasEntry) {
        ASSERT_EQ(store->write(key(0), row.stored), "");
    }
    // The file's password fields are empty, so what turns up in memory comes from the entry at
    // position 0.
    test::writeFile(home.file("logs.dat"), fileOf({logOn("site", "ftp.example.org", "ann")}));
    LogList list;
    LogsFile(home.path(), store.get()).read(list);
    EXPECT_EQ(list.at(0).Log.RemotePassword, row.expected);
    // An entry for another server or user counts as no password, not as a problem; a problem is
    // kept for a keyring that could not answer.
    EXPECT_EQ(list.at(0).passwordProblem(PasswordKind::Remote), "");
    EXPECT_EQ(list.at(0).Log.UploadPassword, "");
}

// Server and user must match exactly: FTP.example.org does not match ftp.example.org, and the
// password is withheld.
INSTANTIATE_TEST_SUITE_P(
    Entries, KeyringFillTest,
    testing::Values(FillRow{"Matching", true, {"ftp.example.org", "ann", "s3cret"}, "s3cret"},
                    FillRow{"OtherServer", true, {"ftp.other.org", "ann", "s3cret"}, ""},
                    FillRow{"OtherUser", true, {"ftp.example.org", "bob", "s3cret"}, ""},
                    FillRow{"ServerCaseDiffers", true, {"FTP.example.org", "ann", "s3cret"}, ""},
                    FillRow{"NoEntry", false, {}, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(KeyringTest, EntriesOfDeletedLogsAndEmptiedPasswordsAreRemoved)
{
    LogList list;
    for (const char *n : {"a", "b", "c"})
        list.append(std::make_unique<TLogObject>(logOn(n, std::string(n) + ".example.org", "u", std::string("pw-") + n)));
    list.at(0).setPassword(PasswordKind::Upload, "up-a");
    LogsFile file(home.path(), store.get());
    file.write(list);
    // Three remote passwords and one upload password make four entries; logs b and c have no
    // upload password and so get no upload entry.
    EXPECT_EQ(storedKeys(), (std::vector<std::string>{key(0), key(0, PasswordKind::Upload), key(1), key(2)}));

    // Drops log c and empties one password of log a, so one write has to remove key(2) and the
    // upload entry of position 0 while keeping the others.
    list.remove(2);
    list.at(0).setPassword(PasswordKind::Upload, "");
    file.write(list);
    EXPECT_EQ(storedKeys(), (std::vector<std::string>{key(0), key(1)}));

    // The emptied password does not come back at the next start.
    LogList again;
    LogsFile(home.path(), store.get()).read(again);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again.at(0).Log.UploadPassword, "");
    EXPECT_EQ(again.at(1).Log.RemotePassword, "pw-b");

    // Deleting every log leaves no entry behind.
    LogsFile emptied(home.path(), store.get());
    LogList reread;
    // This LogsFile did not write the entries itself; it has only read the file, and its write
    // must still remove them.
    emptied.read(reread);
    reread.clear();
    emptied.write(reread);
    EXPECT_EQ(storedKeys(), std::vector<std::string>{});
}

TEST_F(KeyringTest, ReorderFollowedByAFailedFileWriteNeverGivesAPasswordToAnotherServer)
{
    LogList list;
    list.append(std::make_unique<TLogObject>(logOn("A", "a.example.org", "ann", "secret-of-a")));
    list.append(std::make_unique<TLogObject>(logOn("B", "b.example.org", "bob", "secret-of-b")));
    LogsFile file(home.path(), store.get());
    file.write(list);
    const std::string before = test::readFile(home.file("logs.dat"));

    list.move(1, 0);   // B A: both entries are written, then the file cannot be
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error that LogsFile can turn into FileError.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Two records take 2 * 3078 = 6156 bytes, well over 1000, so the write cannot finish. Lowering
    // just the soft limit lets the process raise it again afterwards.
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(file.write(list), FileError);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_EQ(test::readFile(home.file("logs.dat")), before);
    // Confirms that the keyring is ahead of the file: position 0 now holds the entry of B, while
    // logs.dat still has A there.
    ASSERT_EQ(store->read(key(0)).value.server, "b.example.org");

    // The next start reads A B again, with the entries of B A.
    LogList again;
    LogsFile(home.path(), store.get()).read(again);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again.at(0).Log.LogName, "A");
    // Log A finds an entry for b.example.org at its position and gets nothing. Losing the password
    // is accepted; sending it to the wrong server is not.
    EXPECT_EQ(again.at(0).Log.RemotePassword, "");
    EXPECT_EQ(again.at(1).Log.RemotePassword, "");
}

TEST_F(KeyringTest, WriteWithNothingChangedLeavesTheKeyringAlone)
{
    LogList list;
    list.append(std::make_unique<TLogObject>(logOn("A", "a.example.org", "ann", "secret-of-a")));
    LogsFile(home.path(), store.get()).write(list);

    // A new run: read, then write without a change.
    LogList again;
    LogsFile file(home.path(), store.get());
    file.read(again);
    const std::string keyringBefore = test::readFile(keyring->keyringFile());
    // Two failed reads would both be empty and compare equal, so the file must have content for
    // the comparison to mean something.
    ASSERT_FALSE(keyringBefore.empty());
    file.write(again);
    // Gives a save that the keyring makes a little later time to show up in its file.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(test::readFile(keyring->keyringFile()), keyringBefore);

    // A changed password is written, and the keyring's file shows it.
    again.at(0).setPassword(PasswordKind::Remote, "new-secret");
    file.write(again);
    bool changed = false;
    // Polls up to 50 times, 50 ms apart, about 2.5 seconds in all, and stops at the first
    // difference.
    for (int k = 0; k < 50 && !changed; ++k) {
        changed = test::readFile(keyring->keyringFile()) != keyringBefore;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(changed);
    EXPECT_EQ(store->read(key(0)).value.secret, "new-secret");
}

// ---- no keyring at all ----

// Runs in a process of its own (the keyring library keeps its first bus connection for the process),
// with a session bus address at which nothing listens. Exits 0 when every expectation holds.
[[noreturn]] void withoutASessionBus()
{
    int failures = 0;
    // Counts failures by hand, because the parent process sees just the exit code and the error
    // output of this one.
    const auto expect = [&](bool ok, const std::string &what) {
        if (!ok) {
            std::fprintf(stderr, "FAILED: %s\n", what.c_str());
            ++failures;
        }
    };
    TempDir home;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home.file("no-bus")).c_str(), 1);
    ::unsetenv("DISPLAY");
    // Comes after the environment is changed, so that the first bus connection already uses the
    // dead address.
    test::ensureCoreApplication();
    const CredentialStore store("VantrelTest.NoBus", 10000);

    const CredentialStore::ReadResult r = store.read("any");
    expect(r.status == CredentialStore::Status::Failed, "a read without a bus is a failure, not 'no entry'");
    expect(!r.error.empty(), "the failure names its cause");
    std::fprintf(stderr, "read: %s\n", r.error.c_str());

    // One log with an empty field, whose password could be in the keyring alone, and one with a
    // clear-text password that a write would have to move there.
    const std::string original = fileOf({logOn("stored", "s.example.org", "ann"),
                                         logOn("clear", "c.example.org", "bob", "in-the-clear")});
    test::writeFile(home.file("logs.dat"), original);
    LogList list;
    LogsFile file(home.path(), &store);
    file.read(list);
    expect(list.size() == 2, "both logs are read");
    expect(!list.at(0).passwordProblem(PasswordKind::Remote).empty(), "the stored password is unknown");
    expect(list.at(1).Log.RemotePassword == "in-the-clear", "the clear-text password is kept in memory");
    try {
        file.write(list);
        expect(false, "a write that needs the keyring fails");
    } catch (const CredentialError &e) {
        expect(std::string(e.what()).find("keyring") != std::string::npos, "the error names the keyring");
        std::fprintf(stderr, "write: %s\n", e.what());
    }
    // Storing the password fails before the file is touched, so the clear-text copy, the only one
    // on disk, is not lost.
    expect(test::readFile(home.file("logs.dat")) == original, "the file is left as it was");

    // Without a clear-text password nothing needs the keyring: the file is written, the unknown password
    // stays unknown and its field empty.
    const std::string one = fileOf({logOn("stored", "s.example.org", "ann")});
    test::writeFile(home.file("logs.dat"), one);
    LogList stored;
    LogsFile again(home.path(), &store);
    again.read(stored);
    stored.at(0).Log.RemoteFilePath = "/changed";
    try {
        again.write(stored);
    } catch (const std::exception &e) {
        expect(false, std::string("a write that needs no keyring succeeds: ") + e.what());
    }
    TLogRecord changed = logOn("stored", "s.example.org", "ann");
    changed.RemoteFilePath = "/changed";
    expect(test::readFile(home.file("logs.dat")) == fileOf({changed}), "the file holds the log, its password empty");

    // A deleted log whose entry cannot be removed: the file is saved, and the caller learns of the entry.
    list.remove(1);
    // The remaining log has no password to store, so the file is written first and the failure
    // comes afterwards, from removing the entry of position 1.
    try {
        file.write(list);
        expect(false, "a removal that cannot reach the keyring is reported");
    } catch (const CredentialError &e) {
        expect(std::string(e.what()).find("logs.dat is saved") != std::string::npos, "the error says the file is saved");
    }
    // The step before left /changed in the file, so this match also proves that the file was
    // written anew.
    expect(test::readFile(home.file("logs.dat")) == fileOf({logOn("stored", "s.example.org", "ann")}),
           "the file holds the remaining log");
    // _Exit runs no destructors or exit handlers and need not flush streams, so the messages are
    // flushed first.
    std::fflush(stderr);
    std::_Exit(failures == 0 ? 0 : 1);
}

TEST(CredentialStoreWithoutKeyring, EveryAnswerIsAFailureAndNothingIsWrittenInTheClear)
{
    // In this style gtest starts the test program again for the child instead of only forking, so
    // the child does not inherit a bus connection opened by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty pattern accepts whatever the child prints; the exit code alone decides.
    EXPECT_EXIT(withoutASessionBus(), testing::ExitedWithCode(0), "");
}

} // namespace
