#pragma once
// The file of a log table: creating one, opening one after checking that it is ours and sound, and the
// temporary files that a create leaves behind when it is interrupted.
#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace vantrel::table {

// Creates a new, empty table file at path, replacing what is there only once the new file is complete.
// False on failure, with the reason in *error.
bool createTableFile(const std::string &path, std::string *error);

// The name a create builds the new file under, beside path; create and open remove a stale one.
std::string temporaryName(const std::string &path);

struct OpenedFile {
    sqlite3 *db = nullptr;
    int64_t records = 0;   // numbered 1 … records
};

// Opens the table file at path for reading and writing. Throws TableError, saying what is wrong, when
// it does not exist, is not one of our tables, is damaged, is locked by another program, or needs a
// recovery that cannot be made; such a file is never modified.
OpenedFile openTableFile(const std::string &path);

} // namespace vantrel::table
