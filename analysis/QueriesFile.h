#pragma once
// The list of query definitions ("All Queries:") and Queries.dat, the file that holds them: records of
// 1508 bytes one after the other, no header.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/QueryObject.h"

class QIODevice;

namespace vantrel {

// The order of the list: names compared byte by byte with only the letters a to z folded.
bool queryNameLess(std::string_view a, std::string_view b);

// Query definitions kept sorted by name; the list owns them. Names that are equal apart from letter case
// keep the order in which they were added.
class QueryList {
public:
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    TQueryObject &at(size_t i) { return *items_.at(i); }
    const TQueryObject &at(size_t i) const { return *items_.at(i); }

    // Places the definition by its name; returns its position.
    size_t add(std::unique_ptr<TQueryObject> query);
    // The first definition whose name equals name apart from letter case; -1 when none.
    long find(std::string_view name) const;
    // Takes the definition at i out of the list and returns it.
    std::unique_ptr<TQueryObject> take(size_t i);
    void remove(size_t i) { take(i); }
    // Places the definition at i again after its name changed; returns its new position.
    size_t resort(size_t i);
    void clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TQueryObject>> items_;
};

// Reads Queries.dat into list, in file order (the list places each record by name). A missing file is
// created empty. An unreadable file, or one whose length is not a whole number of records, throws
// FileError after the whole records before the fault have been added.
void readQueriesFile(const std::string &path, QueryList &list);

// Writes the records of the list in list order. The file is replaced only once the new one is
// complete: on failure FileError is thrown and the previous file is left as it was.
void writeQueriesFile(const std::string &path, const QueryList &list);

// The records of the list in list order, as Queries.dat holds them. Throws FileError when the device
// takes less than all of them.
void writeQueryRecords(QIODevice &device, const QueryList &list);

} // namespace vantrel
