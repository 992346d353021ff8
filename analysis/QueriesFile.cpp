#include "analysis/QueriesFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/CompareItems.h"
#include "logs/Errors.h"

namespace vantrel {

bool queryNameLess(std::string_view a, std::string_view b) { return compareFolded(a, b) < 0; }

size_t QueryList::add(std::unique_ptr<TQueryObject> query)
{
    const std::string &name = query->Query.Name;
    auto at = std::upper_bound(items_.begin(), items_.end(), name,
                               [](const std::string &n, const std::unique_ptr<TQueryObject> &q) {
                                   return queryNameLess(n, q->Query.Name);
                               });
    at = items_.insert(at, std::move(query));
    return size_t(at - items_.begin());
}

long QueryList::find(std::string_view name) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (equalsFolded(items_[i]->Query.Name, name))
            return long(i);
    return -1;
}

std::unique_ptr<TQueryObject> QueryList::take(size_t i)
{
    std::unique_ptr<TQueryObject> q = std::move(items_.at(i));
    items_.erase(items_.begin() + long(i));
    return q;
}

size_t QueryList::resort(size_t i) { return add(take(i)); }

static std::string errnoText() { return std::strerror(errno); }

void readQueriesFile(const std::string &path, QueryList &list)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            throw FileError("Cannot open file \"" + path + "\". " + errnoText());
        const int created = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (created < 0 && errno != EEXIST)
            throw FileError("Cannot create file \"" + path + "\". " + errnoText());
        if (created >= 0)
            ::close(created);
        return;
    }
    unsigned char record[kQueryRecordSize];
    size_t filled = 0;
    while (true) {
        const ssize_t n = ::read(fd, record + filled, kQueryRecordSize - filled);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const std::string why = errnoText();
            ::close(fd);
            throw FileError("Cannot read file \"" + path + "\". " + why);
        }
        if (n == 0)
            break;
        filled += size_t(n);
        if (filled == kQueryRecordSize) {
            list.add(std::make_unique<TQueryObject>(decodeQueryRecord(record)));
            filled = 0;
        }
    }
    ::close(fd);
    if (filled != 0)
        throw FileError("Read beyond end of file \"" + path + "\": its last record is incomplete (" +
                        std::to_string(filled) + " of " + std::to_string(kQueryRecordSize) + " bytes).");
}

static bool writeAll(int fd, const unsigned char *p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

void writeQueriesFile(const std::string &path, const QueryList &list)
{
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw FileError("Cannot create file \"" + path + "\". " + errnoText());
    auto fail = [&](const char *what) {
        const std::string why = errnoText();
        ::close(fd);
        ::unlink(temp.c_str());
        throw FileError(std::string(what) + " \"" + path + "\". " + why);
    };
    for (size_t i = 0; i < list.size(); ++i) {
        const auto bytes = encodeQueryRecord(list.at(i).Query);
        if (!writeAll(fd, bytes.data(), bytes.size()))
            fail("Cannot write file");
    }
    // The new file takes the mode of the one it replaces, or the usual mode of a new file.
    struct stat old {};
    mode_t mode = 0666;
    if (::stat(path.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        fail("Cannot write file");
    if (::close(fd) != 0) {
        const std::string why = errnoText();
        ::unlink(temp.c_str());
        throw FileError("Cannot write file \"" + path + "\". " + why);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string why = errnoText();
        ::unlink(temp.c_str());
        throw FileError("Cannot write file \"" + path + "\". " + why);
    }
}

} // namespace vantrel
