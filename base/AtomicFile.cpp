/*
 * Saves a file by writing a temporary one in the same folder and renaming it over the target, so
 * the old content stays in place until the new content is complete. Links are resolved and the
 * target's permissions checked before anything is created. A failing step throws FileError with
 * the path the caller gave, and the TemporaryFile object then removes the unfinished file.
 */
#include "base/AtomicFile.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Errors.h"
#include "base/Paths.h"
#include "base/Text.h"

namespace vantrel {
namespace {

[[noreturn]] void fail(const std::string &path, const std::string &reason)
{
    throw FileError("Cannot write file \"" + path + "\". " + reason);
}

[[noreturn]] void failErrno(const std::string &path, int error) { fail(path, std::strerror(error)); }

// The file a path finally names, through any symbolic links (a dangling link names the file it would
// create).
std::string followLinks(const std::string &path)
{
    std::string current = path;
    // The limit ends a circle of links, which is reported as ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0)
            failErrno(path, errno);
        // readlink adds no terminating zero, so its result alone tells the length.
        target.resize(size_t(n));
        // A relative target counts from the link's own folder: /a/link pointing to b.txt gives
        // /a/b.txt.
        current = target.starts_with('/') ? target : folderOf(current) + target;
    }
    failErrno(path, ELOOP);
}

// Removes the temporary file unless the save went through.
class TemporaryFile {
public:
    TemporaryFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    ~TemporaryFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;
    int fd() const { return fd_; }
    const std::string &path() const { return path_; }
    // Closes the descriptor; the error number of a failed close, else 0.
    int close()
    {
        const int result = ::close(fd_);
        // Cleared even after a failed close, so that the destructor does not close the same number
        // again.
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }
    // An empty path tells the destructor to remove nothing.
    void keep() { path_.clear(); }

private:
    std::string path_;
    int fd_;
};

} // namespace

std::string temporaryNameFor(std::string_view fileName, size_t nameMax)
{
    constexpr std::string_view suffix = ".XXXXXX";
    // With a limit of 255 the name keeps its first 248 bytes, and the 7 of the suffix still fit.
    const size_t room = nameMax > suffix.size() ? nameMax - suffix.size() : 0;
    return std::string(fileName.substr(0, room)) + std::string(suffix);
}

void writeAll(QIODevice &device, std::string_view data)
{
    while (!data.empty()) {
        const qint64 n = device.write(data.data(), qint64(data.size()));
        // A device may take only part of the data, and the loop goes on with the rest. Zero counts
        // as failure, since it would otherwise repeat forever.
        if (n <= 0) {
            const QString reason = device.errorString();
            throw FileError(reason.isEmpty() ? std::string("The device took no more data.")
                                             : pathBytes(reason));
        }
        data.remove_prefix(size_t(n));
    }
}

void saveAtomically(const std::string &path, const std::function<void(QIODevice &)> &write)
{
    if (path.empty())
        failErrno(path, ENOENT);
    const std::string target = followLinks(path);
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    mode_t mode = 0666;
    if (replacing) {
        if (S_ISDIR(old.st_mode))
            failErrno(path, EISDIR);
        // No write permission for anyone is read-only, also for a user whom access() would let in.
        if ((old.st_mode & 0222) == 0)
            failErrno(path, EACCES);
        // A rename needs rights on the folder only, so without this test a file the user may not
        // write would still be replaced.
        if (::access(target.c_str(), W_OK) != 0)
            failErrno(path, errno);
        mode = old.st_mode & 07777;
    } else {
        // The mask can be read only by setting it, so it is put back at once.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // A mask of 022 turns 0666 into 0644.
        mode &= ~mask;
    }

    const std::string folder = folderOf(target);
    const long nameMax = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    std::string temp = folder + temporaryNameFor(fileNameOf(target), nameMax > 0 ? size_t(nameMax) : 255);
    // mkstemp writes the name it chose into temp, which the later steps use.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        failErrno(path, errno);
    TemporaryFile file(temp, fd);
    // mkstemp creates the file for its owner alone, so the intended mode must be set explicitly.
    if (::fchmod(fd, mode) != 0)
        failErrno(path, errno);
    {
        QFile device;
        // The descriptor stays with TemporaryFile, because it is still needed for fsync after the
        // QFile is gone.
        if (!device.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
            fail(path, pathBytes(device.errorString()));
        try {
            write(device);
        } catch (const FileError &e) {
            // The reason from writeAll names no file, so the path is added here.
            fail(path, e.what());
        }
        // Catches a failed write that the callback did not report itself.
        if (device.error() != QFileDevice::NoError)
            fail(path, pathBytes(device.errorString()));
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    if (::fsync(fd) != 0)
        failErrno(path, errno);
    if (const int error = file.close())
        failErrno(path, error);
    if (::rename(temp.c_str(), target.c_str()) != 0)
        failErrno(path, errno);
    // The temporary name no longer exists after the rename, so there is nothing left to remove.
    file.keep();
}

} // namespace vantrel
