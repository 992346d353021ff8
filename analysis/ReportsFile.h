#pragma once
// The two files that keep the reports: stats.set (the report names, in order) and one query-list file
// per report, reports/<report name> (the report's query names, in order), both in the home folder.
//
// stats.set is a component stream of the report list box:
//   "TPF0", class name (length byte, "TListBox"), component name (length byte, "ReportsLB"),
//   properties (each a name with a length byte, then one value that begins with a tag byte), a 0 byte
//   ending the properties, and a 0 byte ending the (empty) list of contained components.
// The writer puts one property, "Items.Strings", and only when there are reports: tag 1 (a list), one
// string value per report (tag 6 and a length byte, or tag 12 and a 32-bit length for names longer
// than 255 characters), and a 0 byte. Integers are little-endian; text is 8-bit.
// The reader skips any other property by its tag, before and after the list.
//
// A query-list file holds each query name followed by CR LF. Reading splits at CR LF, a lone CR and a
// lone LF; a line end just before the end starts no further name, a last name without one counts, an
// empty line is an empty name, and the text ends at its first NUL byte.
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

namespace vantrel {

// ---- stats.set ----

void writeReportSet(QIODevice &out, const std::vector<std::string> &names);

// Reads the bytes of a stats.set into names (replacing what they held). False when the bytes are not
// a report list, with the reason in why; names then hold the names read before the fault.
bool readReportSet(std::string_view bytes, std::vector<std::string> &names, std::string &why);

// A missing file gives no names. A file that cannot be opened or read, or whose bytes are not a report
// list, throws FileError after the names read before the fault have been stored.
void readReportSetFile(const std::string &path, std::vector<std::string> &names);

// Replaces the file once the new one is complete; on failure FileError is thrown and the previous file
// is left as it was.
void writeReportSetFile(const std::string &path, const std::vector<std::string> &names);

// ---- report names on disk ----

// A report name becomes the query-list file reports/<name> and the report folder <name>/ with its page
// <name>.htm. A name serves as such only when it stays inside its folder: not empty, not "." or "..",
// no "/", no control character, and its file name on disk (its UTF-8 bytes, with ".htm") within the
// file-name limit.
bool isUsableReportName(std::string_view name);

// The file name on disk of a report name (its Latin-1 text in the file-name encoding). A name that
// cannot serve throws FileError, saying so.
std::string reportFileName(std::string_view name);

// <home>/reports/<file name of the report>; throws FileError like reportFileName.
std::string queryListPath(const std::string &home, std::string_view reportName);

// ---- query-list files ----

std::vector<std::string> splitQueryList(std::string_view text);
void writeQueryList(QIODevice &out, const std::vector<std::string> &queryNames);

// A missing file gives an empty list; one that cannot be opened or read throws FileError.
void readQueryListFile(const std::string &path, std::vector<std::string> &queryNames);
// Atomic, like writeReportSetFile.
void writeQueryListFile(const std::string &path, const std::vector<std::string> &queryNames);

} // namespace vantrel
