/*
 * Keeps query definitions in a list sorted by folded name and moves that list to and from a file
 * of fixed-size records. Reading decodes each full record and hands it to add, so the file's own
 * order matters only among names that are equal when folded. Writing encodes the records in list
 * order to a device, and the path version wraps that in an atomic save. A definition renamed
 * through at() has to go through resort before the next add, whose binary search relies on the
 * order.
 */
#include "analysis/QueriesFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "analysis/CompareItems.h"
#include "base/AtomicFile.h"
#include "base/Errors.h"

namespace vantrel {

bool queryNameLess(std::string_view a, std::string_view b) { return compareFolded(a, b) < 0; }

size_t QueryList::add(std::unique_ptr<TQueryObject> query)
{
    const std::string &name = query->Query.Name;
    // The upper bound lies behind equal names: with "a" and "B" listed, adding "b" returns 2.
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
        // EEXIST means the file appeared between the two opens; that counts as success, and
        // nothing is read from it.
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
        // A read may bring less than asked for: after 1000 of 1508 bytes the next call asks for
        // the remaining 508.
        const ssize_t n = ::read(fd, record + filled, kQueryRecordSize - filled);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The text is taken before close, which may change errno.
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

void writeQueryRecords(QIODevice &device, const QueryList &list)
{
    for (size_t i = 0; i < list.size(); ++i) {
        const auto bytes = encodeQueryRecord(list.at(i).Query);
        writeAll(device, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    }
}

void writeQueriesFile(const std::string &path, const QueryList &list)
{
    saveAtomically(path, [&](QIODevice &device) { writeQueryRecords(device, list); });
}

} // namespace vantrel
