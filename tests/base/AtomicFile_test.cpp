/*
 * Checks that a save either replaces the target completely or leaves the earlier file as it was,
 * with no temporary file beside it. The content comes from a callback that writes to a device, so
 * a test can supply bytes, stop half way or throw. A FileError raised there comes back with the
 * target's path in front, while another exception passes unchanged. A listing of the folder after
 * the save shows what stayed behind.
 */
#include "base/AtomicFile.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <csignal>
#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/Errors.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

std::function<void(QIODevice &)> writing(std::string bytes)
{
    return [bytes = std::move(bytes)](QIODevice &device) { writeAll(device, bytes); };
}

// The names in a folder, so a test sees that no temporary file stayed behind.
std::vector<std::string> namesIn(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // The order of a directory listing is unspecified; sorting makes it comparable with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

mode_t modeOf(const std::string &path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    // Drops the file type bits and keeps the permission, set-id and sticky bits: 0100640 becomes
    // 0640.
    return st.st_mode & 07777;
}

class AtomicFileTest : public testing::Test {
protected:
    test::TempDir dir;
    // Has to stay below dir, since members are initialised in the order of their declaration and
    // this one calls dir.file.
    const std::string target = dir.file("Queries.dat");
};

TEST_F(AtomicFileTest, NewFileGetsTheUsualMode)
{
    // The mask belongs to the whole process, so it is put back right after the save. A new file
    // gets 0666 without the bits of 027, which is 0640.
    const mode_t mask = ::umask(027);
    saveAtomically(target, writing("new"));
    ::umask(mask);
    EXPECT_EQ(test::readFile(target), "new");
    EXPECT_EQ(modeOf(target), mode_t(0640));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Queries.dat"});
}

TEST_F(AtomicFileTest, ReplacedFileKeepsItsPermissions)
{
    test::writeFile(target, "old");
    // A new file under a common mask such as 022 would not get 0604, so finding it afterwards
    // shows that the mode came from the replaced file.
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    saveAtomically(target, writing("new content"));
    EXPECT_EQ(test::readFile(target), "new content");
    EXPECT_EQ(modeOf(target), mode_t(0604));
}

TEST_F(AtomicFileTest, ReadOnlyTargetIsRefusedAndKept)
{
    test::writeFile(target, "old");
    // Renaming over a file needs write permission on its folder, not on the file, so the refusal
    // does not follow from a rename by itself.
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    try {
        saveAtomically(target, writing("new"));
        FAIL() << "a read-only file was replaced";
    } catch (const FileError &e) {
        EXPECT_EQ(std::string(e.what()), "Cannot write file \"" + target + "\". Permission denied");
    }
    EXPECT_EQ(test::readFile(target), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Queries.dat"});
}

TEST_F(AtomicFileTest, SymbolicLinkIsWrittenThrough)
{
    fs::create_directory(dir.file("real"));
    const std::string real = dir.file("real/Queries.dat");
    test::writeFile(real, "old");
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    // The relative link is resolved from the folder that holds the link, so it leads to real
    // inside dir.
    ASSERT_EQ(::symlink("real/Queries.dat", target.c_str()), 0);
    saveAtomically(target, writing("new"));
    EXPECT_TRUE(fs::is_symlink(target));
    EXPECT_EQ(test::readFile(real), "new");
    EXPECT_EQ(modeOf(real), mode_t(0600));
    EXPECT_EQ(namesIn(dir.file("real")), std::vector<std::string>{"Queries.dat"});
}

struct FailureCase {
    const char *name;
    std::function<void(QIODevice &)> write;
    std::string reason;
};

class WriterFailure : public AtomicFileTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(WriterFailure, LeavesTheEarlierFileAndNoTemporary)
{
    test::writeFile(target, "old");
    try {
        saveAtomically(target, GetParam().write);
        FAIL() << "the save went through";
    } catch (const FileError &e) {
        EXPECT_EQ(std::string(e.what()), "Cannot write file \"" + target + "\". " + GetParam().reason);
    }
    EXPECT_EQ(test::readFile(target), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Queries.dat"});
}

const FailureCase kFailures[] = {
    {"EncoderFailsHalfWay",
     [](QIODevice &d) {
         // Some bytes are already written when the error comes, so a save writing straight into
         // the target would have damaged it.
         writeAll(d, "half");
         throw FileError("The picture could not be encoded as JPEG: broken");
     },
     "The picture could not be encoded as JPEG: broken"},
    {"EncoderFailsBeforeWriting", [](QIODevice &) { throw FileError("The picture to save as JPEG is empty."); },
     "The picture to save as JPEG is empty."},
};

INSTANTIATE_TEST_SUITE_P(Failures, WriterFailure, testing::ValuesIn(kFailures),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AtomicFileTest, OtherExceptionsPassThroughAndLeaveNothing)
{
    test::writeFile(target, "old");
    EXPECT_THROW(saveAtomically(target, [](QIODevice &) { throw std::bad_alloc(); }), std::bad_alloc);
    EXPECT_EQ(test::readFile(target), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Queries.dat"});
}

TEST_F(AtomicFileTest, MissingFolderIsReported)
{
    const std::string path = dir.file("missing/Hours.jpg");
    try {
        saveAtomically(path, writing("x"));
        FAIL();
    } catch (const FileError &e) {
        EXPECT_EQ(std::string(e.what()), "Cannot write file \"" + path + "\". No such file or directory");
    }
}

TEST(WriteAll, FailingDeviceIsReportedWithItsError)
{
    // The device takes 5 bytes and then fails, so "01234" arrives and the rest is refused.
    test::FailingDevice device(5);
    try {
        writeAll(device, "0123456789");
        FAIL();
    } catch (const FileError &e) {
        EXPECT_EQ(std::string(e.what()), "No space left on device");
    }
    EXPECT_EQ(device.taken, QByteArray("01234"));
}

TEST(WriteAll, PartialWritesAreContinued)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const std::string big(1 << 20, 'x');
    writeAll(buffer, big);
    EXPECT_EQ(buffer.data().size(), qsizetype(big.size()));
}

// A full disk, made real: a child process whose files may not grow beyond 100 bytes.
TEST_F(AtomicFileTest, FullDiskLeavesTheEarlierFile)
{
    test::writeFile(target, "old");
    // The size limit and the signal setting stay in the child, so the test process can go on
    // writing files.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ ends the process; ignored, it lets the write past the limit fail with
        // EFBIG, the "File too large" expected below.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            saveAtomically(target, writing(std::string(4096, 'n')));
        } catch (const FileError &e) {
            // _exit skips destructors and exit handlers, so the child does not tear down the
            // fixture that the parent still examines.
            const std::string expected = "Cannot write file \"" + target + "\". File too large";
            ::_exit(std::string(e.what()) == expected ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save went through; 2: another message";
    EXPECT_EQ(test::readFile(target), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Queries.dat"});
}

// File names up to the limit of 255 bytes: the temporary name never is longer than the limit.
class LongName : public AtomicFileTest, public testing::WithParamInterface<int> {};

TEST_P(LongName, IsWrittenAndReplaced)
{
    // The extension takes 4 of the bytes, so the parameter must not be below 4: 5 gives "q.jpg"
    // and 255 gives 251 letters before ".jpg".
    const std::string name = std::string(size_t(GetParam()) - 4, 'q') + ".jpg";
    const std::string path = dir.file(name);
    saveAtomically(path, writing("one"));
    saveAtomically(path, writing("two"));
    EXPECT_EQ(test::readFile(path), "two");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{name});
    EXPECT_LE(temporaryNameFor(name, 255).size(), 255u);
}

// From 245 upwards there is little or no room for a suffix: a 252-byte name leaves 3 bytes before
// the limit.
INSTANTIATE_TEST_SUITE_P(Lengths, LongName, testing::Values(1 + 4, 100, 245, 248, 251, 252, 255),
                         [](const auto &info) { return std::to_string(info.param) + "Bytes"; });

} // namespace
} // namespace vantrel
